//-----------------------------------------------------------------------------
// The script language's standard library: string functions, word, field and
// record lists, output, loading and evaluating scripts, variables, file
// queries through the resource manager and a few switches.
//
// Every function is a native function of the global namespace, entered by a
// static registration record. String results are built in the interpreter's
// return buffer, or are a tail of an argument where that is the answer.
//-----------------------------------------------------------------------------
#include "platform/platform.h"
#include "platform/gameInterface.h"
#include "console/codeBlock.h"
#include "console/cmdScan.h"
#include "console/compiledEval.h"
#include "console/console.h"
#include "console/consoleInternal.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/stream.h"
#include "core/stringTable.h"

// Anchors: the interpreter refers to this so the library is linked with it,
// and this refers to the file object class for the same reason.
int gConsoleFunctionsLinked = 1;
extern int gFileObjectLinked;
// Nothing reads this pointer, so the used attribute is what keeps it, and with it the reference
// that pulls the file object class into the link.
__attribute__((used)) static int *const sgFileObjectAnchor = &gFileObjectLinked;

// A native function of the global namespace: the callback c<name> and its
// registration record g<name>obj.
#define ConsoleFunction(name, returnType, minArgs, maxArgs, usage)                               \
   static returnType c##name(SimObject *, S32, const char **);                                  \
   static ConsoleConstructor g##name##obj(nullptr, #name, c##name, usage, minArgs, maxArgs);   \
   static returnType c##name(SimObject *, [[maybe_unused]] S32 argc, [[maybe_unused]] const char **argv)

namespace
{
   /// Results that grow with their arguments are refused past this size.
   const U64 MaxResultLength = Interpreter::MaxStringBytes;

   // The three sets nest: a newline ends a word, a field and a record, a tab ends a word and a
   // field, and a space ends only a word. The first character of each set also matters, because
   // setUnit pads missing units with it: a space for words, a tab for fields, a newline for
   // records.
   const char *const WordSeparators   = " \t\n";
   const char *const FieldSeparators  = "\t\n";
   const char *const RecordSeparators = "\n";

   // Nesting of exec calls and the depth at and below which loads are journaled.
   U32 execDepth = 0;
   U32 journalDepth = 1;

   // Where findNextFile continues.
   ResourceObject *firstMatch = nullptr;

   // A copy of n bytes of text in the return buffer.
   char *returnCopy(const char *text, dsize_t n)
   {
      // One extra byte is requested for the terminator, which is written last. The copy is a
      // memmove because the text may itself be an earlier result lying in the return area.
      char *ret = Con::getReturnBuffer(U32(n + 1));
      dMemmove(ret, text, n);
      ret[n] = 0;
      return ret;
   }

   // Result past the cap: one error, and the caller gives back its input.
   bool resultFits(U64 size, const char *fn)
   {
      // The size passed in includes the terminator, and a size equal to the limit still passes.
      // Callers add lengths up in 64 bits so that a huge sum is caught here instead of wrapping to
      // a small buffer size.
      if (size <= MaxResultLength)
         return true;
      Con::errorf(ConsoleLogEntry::Script, "%s: the result would exceed %d bytes; the text is left unchanged.", fn,
                  S32(MaxResultLength));
      return false;
   }

   // These are the characters that ltrim, rtrim and trim take off; a carriage return is not among
   // them and stays in the text.
   inline bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n'; }
}

//-----------------------------------------------------------------------------
// Strings
//-----------------------------------------------------------------------------

ConsoleFunction(strcmp, S32, 3, 3, "strcmp(one, two)")
{
   return dStrcmp(argv[1], argv[2]);
}

ConsoleFunction(stricmp, S32, 3, 3, "stricmp(one, two)")
{
   return dStricmp(argv[1], argv[2]);
}

ConsoleFunction(strlen, S32, 2, 2, "strlen(str)")
{
   return S32(dStrlen(argv[1]));
}

ConsoleFunction(strstr, S32, 3, 3, "strstr(string, substr)")
{
   const char *found = dStrstr(argv[1], argv[2]);
   // The answer is a zero-based byte offset, with -1 for no match since 0 is a valid position.
   return found ? S32(found - argv[1]) : -1;
}

ConsoleFunction(strpos, S32, 3, 4, "pos = strpos(string hay, string needle [, int offset]);")
{
   S32 offset = argc == 4 ? dAtoi(argv[3]) : 0;
   S64 n = S64(dStrlen(argv[2]));
   S64 m = S64(dStrlen(argv[1]));
   // A negative offset, or one that leaves less room than the needle needs, finds nothing. An
   // empty needle matches at the offset itself as long as that is no greater than the text's
   // length.
   if (offset < 0 || m < offset + n)
      return -1;
   // The last start tried is m - n, so the compare stays within the text. With "banana", "an" and
   // offset 2, position 2 holds "na" and position 3 matches, giving 3, counted from the start of
   // the text and not from the offset.
   for (S64 i = offset; i + n <= m; i++)
      if (!dMemcmp(argv[1] + i, argv[2], dsize_t(n)))
         return S32(i);
   return -1;
}

ConsoleFunction(ltrim, const char *, 2, 2, "ltrim(string)")
{
   const char *s = argv[1];
   while (isTrimmed(*s))
      s++;
   // The result points into the argument, since dropping leading characters needs no copy; rtrim
   // and trim must copy because they end the text earlier.
   return s;
}

ConsoleFunction(rtrim, const char *, 2, 2, "rtrim(string)")
{
   dsize_t n = dStrlen(argv[1]);
   // The test of n comes first so that a text of nothing but blanks stops at length 0 instead of
   // reading before its first character.
   while (n && isTrimmed(argv[1][n - 1]))
      n--;
   return returnCopy(argv[1], n);
}

ConsoleFunction(trim, const char *, 2, 2, "trim(string)")
{
   const char *s = argv[1];
   while (isTrimmed(*s))
      s++;
   // The length is taken after the leading blanks are skipped, so an all-blank text has length 0
   // here and the loop below does not run.
   dsize_t n = dStrlen(s);
   while (n && isTrimmed(s[n - 1]))
      n--;
   return returnCopy(s, n);
}

ConsoleFunction(stripChars, const char *, 3, 3, "stripChars( string, chars )")
{
   dsize_t n = dStrlen(argv[1]);
   char *ret = Con::getReturnBuffer(U32(n + 1));
   dsize_t out = 0;
   // The second argument is a set of single characters, not a substring: stripChars("a-b_c", "_-")
   // gives "abc". The result can't be longer than the input, so the buffer sized for the input is
   // enough.
   for (const char *s = argv[1]; *s; s++)
      if (!dStrchr(argv[2], *s))
         ret[out++] = *s;
   ret[out] = 0;
   return ret;
}

ConsoleFunction(strlwr, const char *, 2, 2, "strlwr(string)")
{
   char *ret = returnCopy(argv[1], dStrlen(argv[1]));
   return dStrlwr(ret);
}

ConsoleFunction(strupr, const char *, 2, 2, "strupr(string)")
{
   char *ret = returnCopy(argv[1], dStrlen(argv[1]));
   return dStrupr(ret);
}

ConsoleFunction(strchr, const char *, 3, 3, "strchr(string,char)")
{
   // Searching for a zero character would find the text's terminator, so an empty search string is
   // answered here. Otherwise only its first character counts, and the result is the rest of the
   // text from that character on.
   if (!argv[2][0])
      return "";
   const char *found = dStrchr(argv[1], argv[2][0]);
   return found ? found : "";
}

ConsoleFunction(strreplace, const char *, 4, 4, "strreplace(string, from, to)")
{
   const char *source = argv[1];
   dsize_t fromLen = dStrlen(argv[2]);
   // An empty search string would match at every position without moving the scan forward, so the
   // loops below would not end.
   if (!fromLen)
      return source;
   dsize_t toLen = dStrlen(argv[3]);

   U64 count = 0;
   // First pass: count the matches to learn the exact result size before asking for the buffer.
   // The scan resumes after each match, so matches do not overlap, and the copying pass must step
   // in the same way or the size would be wrong.
   for (const char *scan = dStrstr(source, argv[2]); scan; scan = dStrstr(scan + fromLen, argv[2]))
      count++;
   // For "aaa" with "aa" replaced by "b" there is one match, so the size is 3 - 2 + 1 + 1 = 3
   // bytes: "ba" and its terminator. The subtraction can't go below zero because the matches
   // counted are separate parts of the source.
   U64 size = U64(dStrlen(source)) - count * fromLen + count * toLen + 1;
   if (!resultFits(size, "strreplace"))
      return source;

   char *ret = Con::getReturnBuffer(U32(size));
   dsize_t out = 0;
   for (;;)
   {
      // Second pass: each round copies the text before the match, then the replacement, and moves
      // the source past the match. Replacement text is not searched again.
      const char *scan = dStrstr(source, argv[2]);
      if (!scan)
         break;
      dMemmove(ret + out, source, dsize_t(scan - source));
      out += dsize_t(scan - source);
      dMemmove(ret + out, argv[3], toLen);
      out += toLen;
      source = scan + fromLen;
   }
   dStrcpy(ret + out, source);
   return ret;
}

ConsoleFunction(getSubStr, const char *, 4, 4, "getSubStr(string, start, numChars)")
{
   S32 start = dAtoi(argv[2]);
   S32 numChars = dAtoi(argv[3]);
   if (start < 0 || numChars < 0)
   {
      Con::errorf(ConsoleLogEntry::Script,
                  "getSubStr(...): error, starting position and desired length must be >= 0: (%d, %d)", start,
                  numChars);
      return "";
   }
   dsize_t len = dStrlen(argv[1]);
   // A start at or past the end gives an empty string without an error. This also guarantees that
   // the subtraction below does not go below zero.
   if (dsize_t(start) >= len)
      return "";
   dsize_t n = dsize_t(numChars);
   // The count is compared with what remains, not start + count with the length, so a very large
   // count can't overflow. For "hello", 3, 10 the remainder is 2 and the result is "lo".
   if (n > len - dsize_t(start))
      n = len - dsize_t(start);
   return returnCopy(argv[1] + start, n);
}

//-----------------------------------------------------------------------------
// Word, field and record lists
//-----------------------------------------------------------------------------

// Unit `index` of the text; "" when the text has fewer units.
static const char *getUnit(const char *string, U32 index, const char *set)
{
   // Each round steps over one unit and its one separator, so two separators in a row enclose an
   // empty unit: in "a  b", word 1 is "" and word 2 is "b". Running out of text before the index
   // is reached gives "".
   while (index--)
   {
      if (!*string)
         return "";
      dsize_t sz = dStrcspn(string, set);
      if (!string[sz])
         return "";
      string += sz + 1;
   }
   return returnCopy(string, dStrcspn(string, set));
}

// Units index to endIndex with the separators between them.
static const char *getUnits(const char *string, U32 index, U32 endIndex, const char *set)
{
   if (endIndex < index)
      return "";
   for (U32 i = 0; i < index; i++)
   {
      if (!*string)
         return "";
      dsize_t sz = dStrcspn(string, set);
      if (!string[sz])
         return "";
      string += sz + 1;
   }
   const char *first = string;
   // The start stays fixed while the end moves on unit by unit, stopping at the separator after
   // endIndex or at the end of the text. For "a b c d" with 1 to 2 it stops after "c", and the
   // single copy "b c" keeps the original separators.
   for (U32 unit = index;; unit++)
   {
      string += dStrcspn(string, set);
      if (!*string || unit == endIndex)
         break;
      string++;
   }
   return returnCopy(first, dsize_t(string - first));
}

static U32 getUnitCount(const char *string, const char *set)
{
   U32 count = 0;
   const char *s = string;
   for (; *s; s++)
      if (dStrchr(set, *s))
         count++;
   // Separators close units, so a last unit without one is added here. "a b" has one separator
   // plus an open unit, giving 2; "a b " has two separators and nothing after them, also 2. An
   // empty text has none, and the first test keeps s[-1] from being read for it.
   if (s != string && !dStrchr(set, s[-1]))
      count++;
   return count;
}

static const char *setUnit(const char *string, U32 index, const char *replace, const char *set, const char *fn)
{
   const char *walk = string;
   U64 padCount = 0;
   for (U32 i = 0; i < index; i++)
   {
      dsize_t sz = dStrcspn(walk, set);
      if (!walk[sz])
      {
         // The text has no unit at this index, so work out how many separators must be appended to
         // create it. For setWord("a b", 4, "x") the walk stops at i = 1, so 4 - 1 = 3 spaces
         // follow "a b" and "x" becomes word 4, with empty words 2 and 3 between.
         padCount = U64(index) - i;
         break;
      }
      walk += sz + 1;
   }

   dsize_t textLen = dStrlen(string);
   dsize_t replaceLen = dStrlen(replace);
   if (padCount)
   {
      // The padding grows with the index and not with the text, so a large index, including a
      // negative one read as unsigned, can ask for an enormous result; the sum is kept in 64 bits
      // for this check.
      U64 size = U64(textLen) + padCount + replaceLen + 1;
      if (!resultFits(size, fn))
         return string;
      char *ret = Con::getReturnBuffer(U32(size));
      dMemmove(ret, string, textLen);
      dMemset(ret + textLen, set[0], dsize_t(padCount));
      dStrcpy(ret + textLen + dsize_t(padCount), replace);
      return ret;
   }

   // The unit exists: keep everything before it, and everything from the separator that ends it,
   // so that only the unit's own characters are exchanged. The separator stays as it was, even
   // when it is a tab or newline in a word list.
   dsize_t front = dsize_t(walk - string);
   const char *rest = walk + dStrcspn(walk, set);
   dsize_t restLen = dStrlen(rest);
   U64 size = U64(front) + replaceLen + restLen + 1;
   if (!resultFits(size, fn))
      return string;
   char *ret = Con::getReturnBuffer(U32(size));
   // The text may already lie in the return area: place the tail first so a
   // longer result never overwrites text still to be copied.
   dMemmove(ret + front + replaceLen, rest, restLen + 1);
   dMemmove(ret + front, replace, replaceLen);
   dMemmove(ret, string, front);
   return ret;
}

static const char *removeUnit(const char *string, U32 index, const char *set)
{
   const char *walk = string;
   for (U32 i = 0; i < index; i++)
   {
      dsize_t sz = dStrcspn(walk, set);
      // A text without a unit at this index is returned as it is, with no copy made.
      if (!walk[sz])
         return string;
      walk += sz + 1;
   }
   // The unit goes together with the separator after it, so its neighbours do not end up with two
   // separators between them: removing word 1 from "a b c" gives "a c". The last unit has no
   // separator after it, so the one before it stays: "a b" becomes "a ".
   const char *after = walk + dStrcspn(walk, set);
   if (*after)
      after++;
   dsize_t front = dsize_t(walk - string);
   dsize_t restLen = dStrlen(after);
   char *ret = Con::getReturnBuffer(U32(front + restLen + 1));
   dMemmove(ret, string, front);
   dMemmove(ret + front, after, restLen + 1);
   return ret;
}

// A negative index reads as a very large one.
static inline U32 unitIndex(const char *text) { return U32(dAtoi(text)); }

ConsoleFunction(getWord, const char *, 3, 3, "getWord(text, index)")
{
   return getUnit(argv[1], unitIndex(argv[2]), WordSeparators);
}
ConsoleFunction(getWords, const char *, 3, 4, "getWord(text, index [,endIndex])")
{
   // Without an end index, 1000000 stands in for "to the end"; getUnits stops at the end of the
   // text well before that for ordinary lists. The field and record versions use the same default.
   return getUnits(argv[1], unitIndex(argv[2]), argc == 4 ? unitIndex(argv[3]) : 1000000, WordSeparators);
}
ConsoleFunction(setWord, const char *, 4, 4, "newText = setWord(text, index, replace)")
{
   return setUnit(argv[1], unitIndex(argv[2]), argv[3], WordSeparators, "setWord");
}
ConsoleFunction(removeWord, const char *, 3, 3, "newText = removeWord(text, index)")
{
   return removeUnit(argv[1], unitIndex(argv[2]), WordSeparators);
}
ConsoleFunction(getWordCount, S32, 2, 2, "getWordCount(text)")
{
   return S32(getUnitCount(argv[1], WordSeparators));
}

ConsoleFunction(getField, const char *, 3, 3, "getField(text, index)")
{
   return getUnit(argv[1], unitIndex(argv[2]), FieldSeparators);
}
ConsoleFunction(getFields, const char *, 3, 4, "getFields(text, index [,endIndex])")
{
   return getUnits(argv[1], unitIndex(argv[2]), argc == 4 ? unitIndex(argv[3]) : 1000000, FieldSeparators);
}
ConsoleFunction(setField, const char *, 4, 4, "newText = setField(text, index, replace)")
{
   return setUnit(argv[1], unitIndex(argv[2]), argv[3], FieldSeparators, "setField");
}
ConsoleFunction(removeField, const char *, 3, 3, "newText = removeField(text, index)")
{
   return removeUnit(argv[1], unitIndex(argv[2]), FieldSeparators);
}
ConsoleFunction(getFieldCount, S32, 2, 2, "getFieldCount(text)")
{
   return S32(getUnitCount(argv[1], FieldSeparators));
}

ConsoleFunction(getRecord, const char *, 3, 3, "getRecord(text, index)")
{
   return getUnit(argv[1], unitIndex(argv[2]), RecordSeparators);
}
ConsoleFunction(getRecords, const char *, 3, 4, "getRecords(text, index [,endIndex])")
{
   return getUnits(argv[1], unitIndex(argv[2]), argc == 4 ? unitIndex(argv[3]) : 1000000, RecordSeparators);
}
ConsoleFunction(setRecord, const char *, 4, 4, "newText = setRecord(text, index, replace)")
{
   return setUnit(argv[1], unitIndex(argv[2]), argv[3], RecordSeparators, "setRecord");
}
ConsoleFunction(removeRecord, const char *, 3, 3, "newText = removeRecord(text, index)")
{
   return removeUnit(argv[1], unitIndex(argv[2]), RecordSeparators);
}
ConsoleFunction(getRecordCount, S32, 2, 2, "getRecordCount(text)")
{
   return S32(getUnitCount(argv[1], RecordSeparators));
}

ConsoleFunction(firstWord, const char *, 2, 2, "firstWord(text)")
{
   // Only a space ends the first word here, unlike getWord, which also splits at tabs and
   // newlines. restWords uses the same rule, so the two results fit together around that one
   // space.
   const char *space = dStrchr(argv[1], ' ');
   if (!space)
      return argv[1];
   return returnCopy(argv[1], dsize_t(space - argv[1]));
}

ConsoleFunction(restWords, const char *, 2, 2, "restWords(text)")
{
   const char *space = dStrchr(argv[1], ' ');
   return space ? space + 1 : "";
}

ConsoleFunction(detag, const char *, 2, 2, "detag(textTagString)")
{
   // A tagged string starts with the byte 0x01, followed by the tag, a space and the text.
   // Anything without that first byte is untagged and comes back whole; a tagged string without a
   // space has no text part, so the result is empty.
   if (U8(argv[1][0]) != 0x01)
      return argv[1];
   const char *space = dStrchr(argv[1], ' ');
   return space ? space + 1 : "";
}

ConsoleFunction(getTag, const char *, 2, 2, "getTag(textTagString)")
{
   if (U8(argv[1][0]) != 0x01)
      return argv[1];
   const char *space = dStrchr(argv[1], ' ');
   // The marker byte is left out of the count. For the byte 0x01 followed by "12 hello" the space
   // is at index 3, so n is 2 and the result is "12".
   dsize_t n = space ? dsize_t(space - argv[1]) - 1 : dStrlen(argv[1]) - 1;
   return returnCopy(argv[1] + 1, n);
}

//-----------------------------------------------------------------------------
// Output and escapes
//-----------------------------------------------------------------------------

// All arguments joined, after two spaces per frame beyond the first when
// tracing; null when the text would be too long.
static char *joinArguments(S32 argc, const char **argv)
{
   U32 indent = 0;
   // Three active frames give (3 - 1) * 2 = 4 spaces. The count is tested first because with no
   // frame at all the unsigned subtraction would wrap.
   if (gEvalState.traceOn && gEvalState.getFrameCount() > 1)
      indent = (gEvalState.getFrameCount() - 1) * 2;
   U64 size = indent + 1;
   for (S32 i = 1; i < argc; i++)
      size += dStrlen(argv[i]);
   // echo, warn and error share this helper, so argv[0] is passed to put the name of the function
   // actually called into the message.
   if (!resultFits(size, argv[0]))
      return nullptr;
   char *ret = Con::getReturnBuffer(U32(size));
   dMemset(ret, ' ', indent);
   char *p = ret + indent;
   for (S32 i = 1; i < argc; i++)
   {
      dsize_t n = dStrlen(argv[i]);
      dMemmove(p, argv[i], n);
      p += n;
   }
   *p = 0;
   return ret;
}

ConsoleFunction(echo, void, 2, 0, "echo(text [, ... ])")
{
   if (char *text = joinArguments(argc, argv))
   {
      // The text goes through "%s" and is not used as the format, so percent signs in script text
      // print as they are. The buffer is then emptied so the printed text does not remain there as
      // a leftover result; warn and error do the same.
      Con::printf("%s", text);
      text[0] = 0;
   }
}

ConsoleFunction(warn, void, 2, 0, "warn(text [, ... ])")
{
   if (char *text = joinArguments(argc, argv))
   {
      Con::warnf(ConsoleLogEntry::General, "%s", text);
      text[0] = 0;
   }
}

ConsoleFunction(error, void, 2, 0, "error(text [, ... ])")
{
   if (char *text = joinArguments(argc, argv))
   {
      Con::errorf(ConsoleLogEntry::General, "%s", text);
      text[0] = 0;
   }
}

ConsoleFunction(expandEscape, const char *, 2, 2, "expandEscape(text)")
{
   // Room is reserved for four output characters per input character plus the terminator, because
   // the expansion writes into the buffer without being given its size.
   U64 size = U64(dStrlen(argv[1])) * 4 + 1;
   if (!resultFits(size, "expandEscape"))
      return argv[1];
   char *ret = Con::getReturnBuffer(U32(size));
   // This calls the shared escape routine, not this function: the macro names the callback with a
   // leading c, which keeps the two apart. collapseEscape below relies on the same thing.
   expandEscape(ret, argv[1]);
   return ret;
}

// A malformed escape stops the collapse there; the text collapsed so far is
// the result.
ConsoleFunction(collapseEscape, const char *, 2, 2, "collapseEscape(text)")
{
   char *ret = returnCopy(argv[1], dStrlen(argv[1]));
   collapseEscape(ret);
   return ret;
}

//-----------------------------------------------------------------------------
// Control
//-----------------------------------------------------------------------------

// An optional status is the program's exit status (0 without one).
ConsoleFunction(quit, void, 1, 2, "quit()")
{
   Platform::postQuitMessage(argc > 1 ? U32(dAtoi(argv[1])) : 0);
}

ConsoleFunction(call, const char *, 2, 0, "call(funcName [,args ...])")
{
   // Dropping the first argument makes the requested function's name the new argv[0], as execute
   // expects. call("foo", "a") arrives with argc 3 and passes on 2: "foo" and "a".
   return Con::execute(argc - 1, argv + 1);
}

ConsoleFunction(trace, void, 2, 2, "trace(bool)")
{
   gEvalState.traceOn = dAtob(argv[1]);
   Con::printf("Console trace is %s", gEvalState.traceOn ? "on." : "off.");
}

ConsoleFunction(debug, void, 1, 1, "debug()")
{
   Platform::debugBreak();
}

ConsoleFunction(eval, const char *, 2, 2, "eval(consoleString)")
{
   return Con::evaluate(argv[1], false, nullptr, true);
}

ConsoleFunction(export, void, 2, 4, "export(searchString [, fileName [,append]])")
{
   gEvalState.globalVars.exportVariables(argv[1], argc > 2 ? argv[2] : nullptr, argc > 3 ? dAtob(argv[3]) : false);
}

ConsoleFunction(deleteVariables, void, 2, 2, "deleteVariables(wildCard)")
{
   gEvalState.globalVars.deleteVariables(argv[1]);
}

ConsoleFunction(setLogMode, void, 2, 2, "setLogMode(mode);")
{
   Con::setLogMode(dAtoi(argv[1]));
}

ConsoleFunction(setEchoFileLoads, void, 2, 2, "setEchoFileLoads(bool);")
{
   if (ResourceManager)
      ResourceManager->setFileNameEcho(dAtob(argv[1]));
}

ConsoleFunction(setPureServer, bool, 2, 2, "setPureServer(bool);")
{
   bool requested = dAtob(argv[1]);
   bool result = Con::setPureServer(requested);
   // The result is the mode now in force, which can differ from the request. The state is
   // announced only when the two agree; a refused switch to pure mode gets the separate message
   // below.
   if (result == requested)
      Con::errorf("PURE server is %s.", result ? "enable" : "disabled");
   if (requested && !result)
      Con::errorf("Unable to host a PURE server.");
   return result;
}

ConsoleFunction(isPureServer, bool, 1, 1, "isPureServer();")
{
   return Con::isPureServer();
}

// Works in place on a scratch copy of the text: stores the next token in the
// caller's local variable and returns the rest.
ConsoleFunction(NextToken, const char *, 4, 4, "nextToken(str,token,delim)")
{
   char *str = const_cast<char *>(argv[1]);
   const char *token = argv[2];
   const char *delim = argv[3];

   // Delimiters in front of the token are skipped, so a run of them never produces an empty token.
   // A token is empty only when no text is left.
   while (*str && dStrchr(delim, *str))
      str++;
   char *tokenStart = str;
   while (*str && !dStrchr(delim, *str))
      str++;
   // The delimiter is overwritten with a terminator so that tokenStart reads as the token alone;
   // this must happen before the variable is set.
   if (*str)
      *str++ = 0;
   // Outside a function there is no frame to hold the token; it is dropped.
   Con::setLocalVariable(token, tokenStart);
   // Delimiters after the token are skipped too, so the rest is empty exactly when there are no
   // more tokens, and a script can loop until then. "a,,b" with "," stores "a" and returns "b".
   while (*str && dStrchr(delim, *str))
      str++;
   return str;
}

//-----------------------------------------------------------------------------
// Files through the resource manager
//-----------------------------------------------------------------------------

ConsoleFunction(findFirstFile, const char *, 2, 2, "findFirstFile(pattern)")
{
   const char *fn = nullptr;
   // The match is remembered in firstMatch for findNextFile. There is one such position for all
   // scripts, so starting a second search abandons the first.
   firstMatch = ResourceManager ? ResourceManager->findMatch(argv[1], &fn, nullptr) : nullptr;
   return firstMatch && fn ? fn : "";
}

ConsoleFunction(findNextFile, const char *, 2, 2, "findNextFile(pattern)")
{
   const char *fn = nullptr;
   // After the last match firstMatch is null, so further calls keep returning "" and do not start
   // the search again. The pattern is passed anew on each call and should be the one given to
   // findFirstFile.
   if (!firstMatch || !ResourceManager)
      return "";
   firstMatch = ResourceManager->findMatch(argv[1], &fn, firstMatch);
   return firstMatch && fn ? fn : "";
}

ConsoleFunction(getFileCount, S32, 2, 2, "getFileCount(pattern)")
{
   S32 count = 0;
   const char *fn = nullptr;
   // Counting ends any search in progress: findNextFile returns "" until findFirstFile is called
   // again.
   firstMatch = nullptr;
   if (!ResourceManager)
      return 0;
   for (ResourceObject *walk = ResourceManager->findMatch(argv[1], &fn, nullptr); walk;
        walk = ResourceManager->findMatch(argv[1], &fn, walk))
      count++;
   return count;
}

ConsoleFunction(getFileCRC, S32, 2, 2, "getFileCRC(filename)")
{
   U32 crc = 0;
   if (!ResourceManager || !ResourceManager->getCrc(argv[1], crc, 0xFFFFFFFF))
      return -1;
   // The checksum is handed to script as a signed number, so values with the top bit set appear
   // negative.
   return S32(crc);
}

ConsoleFunction(isFile, bool, 2, 2, "isFile(fileName)")
{
   return ResourceManager && ResourceManager->find(argv[1]) != nullptr;
}

ConsoleFunction(isWriteableFileName, bool, 2, 2, "isWriteableFileName(fileName)")
{
   if (!ResourceManager || !ResourceManager->isValidWriteFileName(argv[1]))
      return false;
   FileStream stream;
   // A name that is valid but can't be opened for reading is taken as a file that does not exist
   // yet and so can be created.
   if (!stream.open(argv[1], FileStream::Read))
      return true;
   stream.close();
   // An existing file is tested by really opening it. ReadWrite is used because the file already
   // holds data and the test writes nothing to it.
   bool writeable = stream.open(argv[1], FileStream::ReadWrite);
   stream.close();
   return writeable;
}

ConsoleFunction(fileExt, const char *, 2, 2, "fileExt(fileName)")
{
   const char *dot = dStrrchr(argv[1], '.');
   return dot ? dot : "";
}

ConsoleFunction(fileBase, const char *, 2, 2, "fileBase(fileName)")
{
   const char *slash = dStrrchr(argv[1], '/');
   const char *base = slash ? slash + 1 : argv[1];
   // The dot is searched for only after the last slash, so a dot in a directory name does not cut
   // the base name: "my.dir/readme" gives "readme".
   const char *dot = dStrrchr(base, '.');
   return returnCopy(base, dot ? dsize_t(dot - base) : dStrlen(base));
}

ConsoleFunction(filePath, const char *, 2, 2, "filePath(fileName)")
{
   const char *slash = dStrrchr(argv[1], '/');
   if (!slash)
      return "";
   return returnCopy(argv[1], dsize_t(slash - argv[1]));
}

//-----------------------------------------------------------------------------
// Compiling and running script files
//-----------------------------------------------------------------------------

enum { MaxCompiledNameLength = 511 };

// "<name>.dso"; false when it would be longer than the name buffer, since a
// cut name would name another file.
static bool buildCompiledName(char *buffer, const char *scriptName)
{
   // The 4 is the length of ".dso", so the longest accepted script name has 507 characters. The
   // caller's buffer must hold MaxCompiledNameLength + 1 bytes.
   if (dStrlen(scriptName) + 4 > MaxCompiledNameLength)
      return false;
   dSprintf(buffer, MaxCompiledNameLength + 1, "%s.dso", scriptName);
   return true;
}

// The whole script text with a terminator, or null when nothing was read.
static char *readScriptText(const char *fileName, U32 *outSize = nullptr)
{
   if (!ResourceManager)
      return nullptr;
   Stream *stream = ResourceManager->openStream(fileName);
   if (!stream)
      return nullptr;
   S32 size = ResourceManager->getSize(fileName);
   char *text = nullptr;
   // An empty file is treated like an unreadable one and leaves the text null. On success the text
   // belongs to the caller, who must release it with dFree.
   if (size > 0)
   {
      text = (char *) dMalloc(U32(size) + 1);
      if (!stream->read(U32(size), text))
      {
         dFree(text);
         text = nullptr;
      }
      else
         text[size] = 0;
   }
   ResourceManager->closeStream(stream);
   if (outSize)
      *outSize = text ? U32(size) : 0;
   return text;
}

ConsoleFunction(compile, bool, 2, 2, "compile(fileName)")
{
   char compiledName[MaxCompiledNameLength + 1];
   if (!buildCompiledName(compiledName, argv[1]))
   {
      Con::errorf(ConsoleLogEntry::Script, "exec: invalid script file name %s.", argv[1]);
      return false;
   }
   char *script = readScriptText(argv[1]);
   if (!script)
   {
      Con::errorf(ConsoleLogEntry::Script, "exec: invalid script file %s.", argv[1]);
      return false;
   }
   Con::printf("Compiling %s...", argv[1]);
   CodeBlock *code = new CodeBlock;
   code->compile(compiledName, StringTable->insert(argv[1]), script, false);
   delete code;
   dFree(script);
   return true;
}

// The compiled file loaded into a new code block, or null when it cannot be
// opened, is of another version (when checked) or is damaged: such a file
// is passed over like a missing one, so the script is compiled again.
static CodeBlock *loadCompiledFile(const char *compiledName, StringTableEntry scriptFileName, bool checkVersion)
{
   Stream *stream = ResourceManager->openStream(compiledName);
   if (!stream)
      return nullptr;
   // The version is the first value in the file and is taken off the stream before the block reads
   // the rest. exec asks for the check on a file found on disk and skips it for one it has just
   // written. ResourceManager must exist when this is called.
   U32 version = 0;
   bool readVersion = stream->read(&version);
   if (checkVersion && (!readVersion || version != CodeBlock::FileVersion))
   {
      ResourceManager->closeStream(stream);
      return nullptr;
   }
   Con::printf("Loading compiled script %s.", scriptFileName);
   CodeBlock *block = new CodeBlock;
   bool loaded = block->read(scriptFileName, *stream);
   ResourceManager->closeStream(stream);
   if (!loaded)
   {
      delete block;
      return nullptr;
   }
   return block;
}

// Journal records of a script load: the name, a byte saying whether the
// script was read, then its size and bytes.
static void journalWriteString(const char *text)
{
   // The length is stored in one byte, so longer names are cut to 255 characters. No terminator is
   // written.
   dsize_t n = dStrlen(text);
   U8 len = U8(n > 255 ? 255 : n);
   Game->journalWrite(1, &len);
   Game->journalWrite(len, text);
}

static void journalReadString(char *buffer)
{
   // The buffer must hold 256 bytes: up to 255 characters and the terminator added here.
   U8 len = 0;
   Game->journalRead(1, &len);
   Game->journalRead(len, buffer);
   buffer[len] = 0;
}

ConsoleFunction(exec, bool, 2, 4, "exec(fileName [, nocalls [,journalScript]])")
{
   // A guard object counts the nesting so that the depth is restored on every one of the many
   // returns below. The outermost exec runs at depth 1.
   struct DepthGuard
   {
      DepthGuard() { execDepth++; }
      ~DepthGuard() { execDepth--; }
   } depthGuard;

   bool journal = false;
   // An exec deeper than journalDepth was started from a journaled script and is journaled too.
   // Otherwise the limit moves one below the current depth, so ordinary nested loads stay
   // unjournaled: at depth 1 it becomes 2, and a nested exec at depth 2 does not exceed it.
   if (journalDepth < execDepth)
      journal = true;
   else
      journalDepth = execDepth + 1;

   bool noCalls = argc >= 3 && dAtoi(argv[2]) != 0;
   if (argc >= 4 && dAtoi(argv[3]) != 0 && !journal)
   {
      journal = true;
      // Setting the limit to this depth makes every exec nested in this script journaled: asked
      // for at depth 1, it stays 1, so a load at depth 2 passes the test above. The next plain
      // exec at depth 1 raises the limit again and ends it.
      journalDepth = execDepth;
   }

   const char *ext = dStrrchr(argv[1], '.');
   if (!ext)
   {
      Con::errorf(ConsoleLogEntry::Script, "exec: invalid script file name %s.", argv[1]);
      return false;
   }
   char compiledName[MaxCompiledNameLength + 1];
   if (!buildCompiledName(compiledName, argv[1]))
   {
      Con::errorf(ConsoleLogEntry::Script, "exec: invalid script file name %s.", argv[1]);
      return false;
   }
   StringTableEntry scriptFileName = StringTable->insert(argv[1]);

   // Compiled files are used neither for missions, nor in pure-server mode, nor for journaled
   // loads, which need the source text itself in the journal.
   bool compiled = dStricmp(ext, ".mis") && !journal && !Con::isPureServer();
   GameInterface::JournalMode mode = Game ? Game->mJournalMode : GameInterface::JournalOff;
   bool playing = journal && (mode == GameInterface::JournalPlay || mode == GameInterface::JournalLoad);
   bool recording = journal && mode == GameInterface::JournalSave;

   if (playing)
   {
      // During playback the script comes from the journal and the disk is not consulted, so a
      // later change to the file does not alter the replay. The reads must follow the order of the
      // recording branch exactly: name, presence byte, size, text.
      char recordedName[256];
      journalReadString(recordedName);
      U8 present = 0;
      Game->journalRead(1, &present);
      if (!present)
      {
         Con::errorf(ConsoleLogEntry::Script, "Journal script read (failed) for %s", recordedName);
         return false;
      }
      U32 size = 0;
      Game->journalRead(&size);
      // The size comes from the journal, so it is bounded before it is used; this also keeps size
      // + 1 from wrapping to zero.
      if (size > MaxResultLength)
      {
         Con::errorf(ConsoleLogEntry::Script, "Journal script read (failed) for %s", recordedName);
         return false;
      }
      char *script = (char *) dMalloc(size + 1);
      Game->journalRead(size, script);
      script[size] = 0;
      Con::printf("Executing (journal-read) %s.", scriptFileName);
      CodeBlock *block = new CodeBlock;
      block->compileExec(scriptFileName, script, noCalls, false);
      dFree(script);
      return true;
   }

   ResourceObject *scriptRecord = ResourceManager ? ResourceManager->find(scriptFileName) : nullptr;
   bool restricted = false;
   if (Con::isPureServer())
   {
      const char *base = dStrrchr(scriptFileName, '/');
      base = base ? base + 1 : scriptFileName;
      // In pure-server mode a script outside the pure set still runs, but with the restricted
      // flag, which is handed to the code block. console_end.cs is exempt in whatever directory it
      // lies.
      if (dStricmp(base, "console_end.cs") &&
          (!scriptRecord || !(scriptRecord->flags & ResourceObject::ResFlagPure)))
      {
         Con::printf("Executing non-PURE script %s.", scriptFileName);
         restricted = true;
      }
   }

   CodeBlock *compiledBlock = nullptr;
   if (compiled && ResourceManager)
   {
      ResourceObject *compiledRecord = ResourceManager->find(compiledName);
      // A time that cannot be read counts as the earliest time.
      FileTime compiledTime = {}, scriptTime = {};
      if (compiledRecord)
         compiledRecord->getFileTimes(nullptr, &compiledTime);
      if (scriptRecord)
         scriptRecord->getFileTimes(nullptr, &scriptTime);
      // Equal times count as up to date. A compiled file without its script is used as well, so
      // scripts can be shipped in compiled form only. If loading fails, compiledBlock stays null
      // and the source is used instead.
      if (compiledRecord && (!scriptRecord || Platform::compareFileTimes(compiledTime, scriptTime) >= 0))
         compiledBlock = loadCompiledFile(compiledName, scriptFileName, true);
   }

   if (recording)
      journalWriteString(scriptFileName);

   char *script = nullptr;
   // The source is read only when no compiled code was loaded. Journaled loads never have a
   // compiled block, so when recording, this branch or the one after it always writes the presence
   // byte that playback expects after the name.
   if (scriptRecord && !compiledBlock)
   {
      U32 size = 0;
      script = readScriptText(scriptFileName, &size);
      if (recording)
      {
         U8 present = script ? 1 : 0;
         Game->journalWrite(1, &present);
         if (script)
         {
            Game->journalWrite(size);
            Game->journalWrite(size, script);
         }
      }
      if (!script)
      {
         Con::errorf(ConsoleLogEntry::Script, "exec: invalid script file %s.", scriptFileName);
         return false;
      }
      if (compiled)
      {
         Con::printf("Compiling %s...", scriptFileName);
         CodeBlock *code = new CodeBlock;
         bool written = code->compile(compiledName, scriptFileName, script, restricted);
         // This block only produced the file; the code that runs is a new block read back from it,
         // so both first and later runs go through the same loading path.
         delete code;
         // Only a file this compilation wrote may run; an older one from
         // before a failed compilation is stale.
         if (written)
            compiledBlock = loadCompiledFile(compiledName, scriptFileName, false);
      }
   }
   else if (recording)
   {
      U8 present = 0;
      Game->journalWrite(1, &present);
   }

   // Without a compiled block the text is compiled in memory and run directly. This is the path
   // for missions, journaled loads and pure-server mode, and also when the compiled file could not
   // be written or loaded.
   if (scriptRecord && !compiledBlock && script)
   {
      Con::printf("Executing %s.", scriptFileName);
      CodeBlock *block = new CodeBlock;
      block->compileExec(scriptFileName, script, noCalls, restricted);
   }
   dFree(script);

   if (compiledBlock)
   {
      compiledBlock->exec(0, scriptFileName, nullptr, 0, nullptr, noCalls, restricted);
      return true;
   }

   if (compiled)
   {
      Con::warnf(ConsoleLogEntry::Script, "Missing file: %s!", scriptFileName);
      return false;
   }
   return true;
}
