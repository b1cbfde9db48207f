//-----------------------------------------------------------------------------
// The chat word filter.
//
// Listed words are kept in a trie of 26-way state tables over a folded
// alphabet: every byte folds to an upper-case letter or to "not a letter",
// so case, the digits 0 and 1, Latin-1 accented letters and look-alike
// symbols do not hide a word, and anything that is not a letter may stand
// between its letters. Filtering overwrites only the letters of each match.
//
// One filter serves the program, gBadWordFilter; it exists from start-up.
//-----------------------------------------------------------------------------
#ifndef _EF_BADWORDFILTER_H_
#define _EF_BADWORDFILTER_H_

#include "platform/types.h"
#include "core/tVector.h"

class BadWordFilter
{
 public:
   enum
   {
      MaxBadWordLength   = 32,      ///< longest word addBadWord accepts
      TerminateNotFound  = 0xFFFE,  ///< table entry: no listed word goes on with this letter
      TerminateFound     = 0xFFFF,  ///< table entry: a listed word ends with this letter
      MaxFilterTables    = 0xFFFE,  ///< table indexes stay below the two markers
      ReplaceStrSize     = 32,      ///< room of the default replacement characters
   };

   /// One state of the trie: what follows each letter A to Z.
   struct FilterTable
   {
      U16 nextState[26];   ///< index of the next table, or one of the two markers
      FilterTable();       // every entry TerminateNotFound
   };

   BadWordFilter();                                 // an empty root table
   ~BadWordFilter();

   bool addBadWord(const char *word);               // false: refused, the trie is unchanged
   bool containsBadWords(const char *text);         // some listed word occurs in text
   void filterString(char *text, const char *replacement); // overwrite matches in place; null or "": the default

   static void create();                            // make gBadWordFilter (a fresh, empty filter)
   static void destroy();                           // delete it; gBadWordFilter becomes null
   static char remap(U8 c) { return remapTable[c]; } // the folded letter, or '-'

   static bool filteringEnabled;                    ///< whether received chat text is filtered

 private:
   BadWordFilter(const BadWordFilter &) = delete;
   BadWordFilter &operator=(const BadWordFilter &) = delete;

   /// Walks the trie from text: true at the end of a listed word, with the
   /// letters it took in positions (at most MaxBadWordLength of them).
   bool matchAt(char *text, char **positions, U32 &count) const;

   Vector<FilterTable *> filterTables;              ///< the trie; entry 0 is the root
   char                  defaultReplaceStr[ReplaceStrSize]; ///< used when the caller gives none
   U32                   curOffset;                 ///< position in the replacement characters, kept across calls

   static const char remapTable[257];               ///< each byte's folded letter, or '-'
   static const U8   randomJunk[32];                ///< steps of curOffset
};

/// The program's filter; null only before create and after destroy.
extern BadWordFilter *gBadWordFilter;

#endif // _EF_BADWORDFILTER_H_
