//-----------------------------------------------------------------------------
// The chat word filter: the folding table, the trie, matching and
// overwriting, and the console functions.
//-----------------------------------------------------------------------------
#include "util/badWordFilter.h"
#include "platform/platform.h"
#include "console/console.h"

BadWordFilter *gBadWordFilter = nullptr;
bool BadWordFilter::filteringEnabled = true;

// Each byte's letter for matching, row by row of sixteen: ASCII letters in
// either case, 0 as O and 1 as I, Latin-1 letters as their base letter and a
// few symbols as the letter they look like; '-' for every other byte.
const char BadWordFilter::remapTable[257] =
   "----------------"   // 0x00
   "----------------"   // 0x10
   "----------------"   // 0x20
   "OI--------------"   // 0x30
   "-ABCDEFGHIJKLMNO"   // 0x40
   "PQRSTUVWXYZ-----"   // 0x50
   "-ABCDEFGHIJKLMNO"   // 0x60
   "PQRSTUVWXYZ-----"   // 0x70
   "C--F--TT--S-C-Z-"   // 0x80
   "----------S-C-ZY"   // 0x90
   "--CLOY-S-CA---R-"   // 0xA0
   "--UT-UP--IO-----"   // 0xB0
   "AAAAAAACEEEEIIII"   // 0xC0
   "DNOOOOOXOUUUUYDB"   // 0xD0
   "AAAAAAACEEEEIIII"   // 0xE0
   "DNOOOOO-OUUUUYDY";  // 0xF0

// Steps through the replacement characters, so one word is not overwritten
// the same way twice in a row. Odd and even mixed, none zero.
const U8 BadWordFilter::randomJunk[32] = {
   7, 18, 3, 29, 11, 2, 23, 5, 14, 31, 1, 9, 26, 13, 4, 21,
   17, 6, 27, 10, 19, 3, 15, 28, 8, 25, 12, 1, 22, 16, 5, 30,
};

static const char sgDefaultReplaceStr[] = "@!#$%^&*";
static_assert(sizeof(sgDefaultReplaceStr) <= BadWordFilter::ReplaceStrSize, "default replacement fits");

BadWordFilter::FilterTable::FilterTable()
{
   for (U32 i = 0; i < 26; i++)
      nextState[i] = TerminateNotFound;
}

BadWordFilter::BadWordFilter() : curOffset(0)
{
   dStrcpy(defaultReplaceStr, sgDefaultReplaceStr);
   filterTables.push_back(new FilterTable);
}

BadWordFilter::~BadWordFilter()
{
   for (U32 i = 0; i < filterTables.size(); i++)
      delete filterTables[i];
}

void BadWordFilter::create()
{
   destroy();
   gBadWordFilter = new BadWordFilter;
}

void BadWordFilter::destroy()
{
   delete gBadWordFilter;
   gBadWordFilter = nullptr;
}

//-----------------------------------------------------------------------------
// Adding a word. The walk is tried dry first, so a refusal at any point
// leaves the trie as it was. A word that ends where a longer listed word
// goes on, like one that goes on past a listed word, is refused: the table
// entry cannot say both "ends here" and "continues", and reporting success
// for a word that would never be found would be false.
//-----------------------------------------------------------------------------
bool BadWordFilter::addBadWord(const char *word)
{
   const dsize_t len = dStrlen(word);
   if (len > MaxBadWordLength)
      return false;
   for (dsize_t i = 0; i < len; i++)
      if (remap(U8(word[i])) == '-')
         return false;

   U32 state = 0;
   U32 newTables = 0;
   for (dsize_t i = 0; i < len; i++)
   {
      const U16 entry = filterTables[state]->nextState[remap(U8(word[i])) - 'A'];
      const bool lastLetter = i + 1 == len;
      if (entry == TerminateFound)
         return false;
      if (entry == TerminateNotFound)
      {
         // From here on every letter is new: one table per letter but the last.
         newTables = U32(len - i - 1);
         break;
      }
      if (lastLetter)
         return false;
      state = entry;
   }
   if (filterTables.size() + newTables > MaxFilterTables)
      return false;

   state = 0;
   for (dsize_t i = 0; i < len; i++)
   {
      U16 &entry = filterTables[state]->nextState[remap(U8(word[i])) - 'A'];
      if (i + 1 == len)
         entry = TerminateFound;
      else
      {
         if (entry == TerminateNotFound)
         {
            entry = U16(filterTables.size());
            filterTables.push_back(new FilterTable);
         }
         state = entry;
      }
   }
   return true;
}

//-----------------------------------------------------------------------------
// Matching from one start position: characters that are not letters are
// stepped over without changing the state.
//-----------------------------------------------------------------------------
bool BadWordFilter::matchAt(char *text, char **positions, U32 &count) const
{
   U32 state = 0;
   count = 0;
   for (char *p = text; *p; p++)
   {
      const char letter = remap(U8(*p));
      if (letter == '-')
         continue;
      const U16 entry = filterTables[state]->nextState[letter - 'A'];
      if (entry == TerminateNotFound)
         return false;
      // The trie is at most MaxBadWordLength deep, so the letters fit.
      if (positions)
         positions[count] = p;
      count++;
      if (entry == TerminateFound)
         return true;
      state = entry;
   }
   return false;
}

bool BadWordFilter::containsBadWords(const char *text)
{
   U32 count;
   for (const char *start = text; *start; start++)
      if (matchAt(const_cast<char *>(start), nullptr, count))
         return true;
   return false;
}

void BadWordFilter::filterString(char *text, const char *replacement)
{
   // An empty replacement has no character to write; the default stands in.
   const char *chars = replacement && *replacement ? replacement : defaultReplaceStr;
   const U32 charCount = U32(dStrlen(chars));

   char *positions[MaxBadWordLength];
   U32 count;
   char *start = text;
   while (*start)
   {
      if (!matchAt(start, positions, count))
      {
         start++;
         continue;
      }
      for (U32 i = 0; i < count; i++)
      {
         *positions[i] = chars[curOffset % charCount];
         curOffset += randomJunk[curOffset % 32];
      }
      start = positions[count - 1] + 1;
   }
}

//-----------------------------------------------------------------------------
// The filter exists from start-up until the end of the program.
//-----------------------------------------------------------------------------
namespace
{
struct FilterLifetime
{
   FilterLifetime() { BadWordFilter::create(); }
   ~FilterLifetime() { BadWordFilter::destroy(); }
};
FilterLifetime sgFilterLifetime;
} // namespace

//=============================================================================
// Console functions
//=============================================================================

static bool caddBadWord(SimObject *, S32, const char **argv)
{
   return gBadWordFilter && gBadWordFilter->addBadWord(argv[1]);
}
static ConsoleConstructor gaddBadWordobj(nullptr, "addBadWord", caddBadWord, "addBadWord(someReallyNastyWord);", 2, 2);

static const char *cfilterString(SimObject *, S32 argc, const char **argv)
{
   const dsize_t len = dStrlen(argv[1]);
   char *ret = Con::getReturnBuffer(U32(len + 1));
   dMemmove(ret, argv[1], len + 1);
   if (gBadWordFilter)
      gBadWordFilter->filterString(ret, argc > 2 ? argv[2] : nullptr);
   return ret;
}
static ConsoleConstructor gfilterStringobj(nullptr, "filterString", cfilterString,
                                           "filterString(baseString,replacementChars);", 2, 3);

static bool ccontainsBadWords(SimObject *, S32, const char **argv)
{
   return gBadWordFilter && gBadWordFilter->containsBadWords(argv[1]);
}
static ConsoleConstructor gcontainsBadWordsobj(nullptr, "containsBadWords", ccontainsBadWords,
                                               "containsBadWords(text);", 2, 2);
