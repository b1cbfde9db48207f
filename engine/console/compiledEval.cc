//-----------------------------------------------------------------------------
// The bytecode interpreter: CodeBlock::exec and its value stacks.
//
// One dispatch loop runs the code words the compiler produced. The compiler
// has decided every operand's stack, so the stacks carry no type tags. Runs
// nest (script calls script, natives call back into script), so the stacks
// are shared by every level; each run remembers where it began so that a
// run ended early can put them back.
//-----------------------------------------------------------------------------
#include "console/compiledEval.h"

#include "platform/platform.h"
#include "console/arrayNames.h"
#include "console/scriptFields.h"
#include "console/methodLookup.h"
#include "console/codeBlock.h"
#include "console/compiler.h"
#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "console/localSlots.h"
#include "console/numberText.h"
#include "console/simBase.h"
#include "core/stringTable.h"
#include "core/tVector.h"

using namespace Compiler;
using namespace Interpreter;

// The standard library of built-in functions is linked wherever the
// interpreter is.
extern int gConsoleFunctionsLinked;
// The address of a symbol defined elsewhere is enough to make the linker take in the object that
// defines it, even from a static library. The used attribute keeps this otherwise unread pointer
// from being dropped.
__attribute__((used)) static int *const sgConsoleFunctionsAnchor = &gConsoleFunctionsLinked;

// Network string tags. The net layer's string table gives the real ids;
// without it, each distinct text gets the next id here, below the 4096 the
// tagged literal has room for.
__attribute__((weak)) U32 GameAddTaggedString(const char *string)
{
   // Position in this list decides the id: entry 0 has id 1. The entries are interned pointers, so
   // comparing pointers in the loop below compares texts.
   static Vector<StringTableEntry> sgTags;
   StringTableEntry text = StringTable->insert(string, true);
   for (U32 i = 0; i < sgTags.size(); i++)
      if (sgTags[i] == text)
         return i + 1;
   // Ids run from 1 to 4095. Once the list is full a new text gets 0, while a text already listed
   // is still found by the loop above.
   if (sgTags.size() >= 4095)
      return 0;
   sgTags.push_back(text);
   // The size after the push equals index + 1, the value the loop returns for the same text next
   // time. The first text lands at index 0 and gets 1, now and later.
   return sgTags.size();
}

//-----------------------------------------------------------------------------
// Stacks and run state
//-----------------------------------------------------------------------------

static U32 intStack[MaxStackSize];
// Index of the top value, not a count of the next free slot. Pushes increment first, so slot 0
// stays unused and 0 means an empty stack.
static U32 UINT = 0;
static F64 floatStack[MaxStackSize];
// Works as UINT does, for the float stack: 0 means empty and the first value goes to slot 1.
static U32 FLT = 0;

// Holds the current string value at buffer + start, with earlier texts and pending call arguments
// below or above it. Nested runs and natives work on this same buffer.
StringStack STR;

static U32         sgCallDepth = 0;        // runs now active
static AbortReason sgAbort = None;         // set when the outermost run must end
static U64         sgBudget = 0;           // instructions left; 0 means no limit
static bool        sgBudgeted = false;
static bool        sgWatching = false;     // an abort or a budget: each instruction looks at them
static char        traceBuffer[1024];
static char        errorBuffer[256];

// Ends every active run: the outermost run reports and restores the stacks.
static void abortRun(AbortReason why)
{
   if (sgAbort != None)
      return;
   sgAbort = why;
   sgWatching = true;
   switch (why)
   {
      case StackOverflow:
         Con::errorf(ConsoleLogEntry::Script, "Script stack overflow: the script was ended.");
         break;
      case StringTooLong:
         Con::errorf(ConsoleLogEntry::Script, "Script string longer than %d bytes: the script was ended.",
                     S32(MaxStringBytes));
         break;
      case CallTooDeep:
         Con::errorf(ConsoleLogEntry::Script, "Script calls nested deeper than %d: the script was ended.",
                     S32(MaxCallDepth));
         break;
      case BadCode:
         Con::errorf(ConsoleLogEntry::Script, "Script code out of step with its stacks: the script was ended.");
         break;
      case OutOfBudget:
         Con::errorf(ConsoleLogEntry::Script, "Script ran out of its instruction budget: the script was ended.");
         break;
      default:
         break;
   }
}

U32 Interpreter::intStackDepth()    { return UINT; }
U32 Interpreter::floatStackDepth()  { return FLT; }
U32 Interpreter::stringPositions()  { return STR.startStackSize; }
U32 Interpreter::stringFrames()     { return STR.numFrames; }
U32 Interpreter::stringStart()      { return STR.start; }
U32 Interpreter::callDepth()        { return sgCallDepth; }
U32 Interpreter::stringBufferSize() { return STR.bufferSize; }

void Interpreter::setInstructionBudget(U64 instructions)
{
   sgBudget = instructions;
   sgBudgeted = instructions != 0;
   sgWatching = sgBudgeted || sgAbort != None;
}

// NaN, infinities and values beyond 64 bits have no integer; they give 0,
// which is also what the hardware's 64-bit truncation leaves in the low word.
static inline U32 floatToU32(F64 v)
{
   return Dictionary::Entry::truncateToU32(v);
}

//-----------------------------------------------------------------------------
// String stack
//-----------------------------------------------------------------------------

StringStack::StringStack()
{
   bufferSize = 0;
   buffer = nullptr;
   argBufferSize = 0;
   argBuffer = nullptr;
   numFrames = start = len = startStackSize = functionOffset = 0;
   dMemset(knownBegin, 0, sizeof(knownBegin));
   dMemset(knownEnd, 0, sizeof(knownEnd));
   validateBufferSize(8092);
   validateArgBufferSize(2048);
   for (U32 i = 0; i < MaxArgs; i++)
      argv[i] = "";
}

StringStack::~StringStack()
{
   dFree(buffer);
   dFree(argBuffer);
   buffer = argBuffer = nullptr;
}

// Makes sure the buffer has at least size bytes. Growing may move it, so a char pointer into the
// buffer is stale after a true result that grew it; code that needs a place across this call keeps
// an offset, as startOffsets does. A refusal ends the script and leaves the old buffer usable.
bool StringStack::validateBufferSize(U32 size)
{
   if (size <= bufferSize)
      return true;
   if (size > U32(MaxStringBytes))
   {
      abortRun(StringTooLong);
      return false;
   }
   // The extra 2048 bytes keep a text that grows bit by bit from reallocating at each step. A
   // request for 12000 gives 14048, so the allocation itself can exceed MaxStringBytes by up to
   // 2048.
   bufferSize = size + 2048;
   buffer = (char *) dRealloc(buffer, bufferSize);
   return true;
}

// Unlike the main buffer this one has no cap and does not end the script, which is why
// getReturnBuffer can fall back on it.
bool StringStack::validateArgBufferSize(U32 size)
{
   if (size <= argBufferSize)
      return true;
   argBufferSize = size + 2048;
   argBuffer = (char *) dRealloc(argBuffer, argBufferSize);
   return true;
}

void StringStack::setStringValueSlow(const char *s)
{
   if (!s)
   {
      len = 0;
      buffer[start] = 0;
      return;
   }
   if (s == buffer + start)
   {
      len = U32(dStrlen(s));
      return;
   }
   dsize_t textLen = dStrlen(s);
   if (textLen >= dsize_t(MaxStringBytes))
   {
      abortRun(StringTooLong);
      len = 0;
      buffer[start] = 0;
      return;
   }
   // A text inside the buffer (a native's result that is a tail of one of
   // its arguments) must survive the buffer moving, and may overlap.
   bool inside = s >= buffer && s < buffer + bufferSize;
   dsize_t offset = inside ? dsize_t(s - buffer) : 0;
   if (!validateBufferSize(U32(start + textLen + 2)))
   {
      len = 0;
      buffer[start] = 0;
      return;
   }
   if (inside)
      s = buffer + offset;
   len = U32(textLen);
   dMemmove(buffer + start, s, textLen + 1);
}

void StringStack::setIntValueSlow(U32 value)
{
   if (!validateBufferSize(start + 32))
      return;
   len = NumberText::formatInt(buffer + start, S32(value));
}

void StringStack::setFloatValueSlow(F64 value)
{
   if (!validateBufferSize(start + 32))
      return;
   len = NumberText::formatFloat(buffer + start, value);
}

void StringStack::advance()
{
   if (startStackSize >= MaxStringPositions)
   {
      abortRun(StackOverflow);
      return;
   }
   knownBegin[startStackSize] = start;
   knownEnd[startStackSize] = start + len;
   startOffsets[startStackSize++] = start;
   start += len;
   len = 0;
}

void StringStack::advanceCharSlow(char c)
{
   if (startStackSize >= MaxStringPositions)
   {
      abortRun(StackOverflow);
      return;
   }
   if (!validateBufferSize(start + len + 2))
      return;
   knownBegin[startStackSize] = start;
   knownEnd[startStackSize] = c ? start + len + 1 : 0;
   startOffsets[startStackSize++] = start;
   start += len;
   buffer[start] = c;
   buffer[start + 1] = 0;
   start += 1;
   len = 0;
}

void StringStack::rewind()
{
   if (!startStackSize)
   {
      abortRun(BadCode);
      return;
   }
   // The element below and the top, joined: when the element holds no
   // terminator and the top ends where its length says, the lengths add.
   const U32 top = start, topLen = len;
   const U32 level = --startStackSize;
   start = startOffsets[level];
   if (knownBegin[level] == start && knownEnd[level] == top && !buffer[top + topLen])
      len = top - start + topLen;
   else
      len = U32(dStrlen(buffer + start));
}

void StringStack::rewindTerminate()
{
   if (!startStackSize)
   {
      abortRun(BadCode);
      return;
   }
   buffer[start] = 0;
   const U32 top = start;
   const U32 level = --startStackSize;
   start = startOffsets[level];
   if (knownBegin[level] == start && knownEnd[level] == top)
      len = top - start;
   else
      len = U32(dStrlen(buffer + start));
}

// Compares the saved text with the current one, ignoring case, and gives 1 when they are equal.
// The saved text must have been closed with a 0 character (AdvanceStringNul), or it would run on
// into the second. "Foo" against "foo" gives 1. Both texts are used up and the current value
// becomes empty.
U32 StringStack::compare()
{
   if (!startStackSize)
   {
      abortRun(BadCode);
      return 0;
   }
   const char *oldStr = buffer + start;
   start = startOffsets[--startStackSize];
   U32 ret = !dStricmp(buffer + start, oldStr);
   len = 0;
   buffer[start] = 0;
   return ret;
}

void StringStack::pushFrameSlow()
{
   if (numFrames >= MaxArgFrames || startStackSize >= MaxStringPositions)
   {
      abortRun(StackOverflow);
      return;
   }
   if (!validateBufferSize(start + ReturnGap + 2))
      return;
   frameOffsets[numFrames++] = startStackSize;
   startOffsets[startStackSize++] = start;
   start += ReturnGap;
   buffer[start] = 0;
   len = 0;
}

// A frame whose opening position was rewound away (code that does not come
// from the compiler), or no frame at all: there are no arguments to hand out.
void StringStack::getArgcArgvBad(StringTableEntry name, U32 *argc, const char ***in_argv)
{
   abortRun(BadCode);
   argv[0] = name;
   *argc = 1;
   *in_argv = argv;
}

//-----------------------------------------------------------------------------
// Console services backed by the string stack
//-----------------------------------------------------------------------------

char *Con::getReturnBuffer(U32 bufferSize)
{
   // A string stack already at its cap hands out the separate buffer, so
   // the caller always gets the room it asked for.
   if (bufferSize > ReturnGap || !STR.validateBufferSize(STR.start + bufferSize))
   {
      // Also the way for results larger than ReturnGap, which would run into the argument texts if
      // they were written at start.
      STR.validateArgBufferSize(bufferSize);
      return STR.argBuffer;
   }
   // While a native runs, pushFrame has already reserved start + ReturnGap, so the check above
   // does not move the buffer under the native's arguments. A result returned from here is
   // recognised by setStringValue and not copied again.
   return STR.buffer + STR.start;
}

char *Con::getIntArg(S32 arg)
{
   // Slots are 32 bytes apart; more than 15 before one call reach the
   // argument area, so callers keep to executef's few numeric arguments.
   char *ret;
   if (STR.validateBufferSize(STR.start + STR.functionOffset + 32))
      ret = STR.buffer + STR.start + STR.functionOffset;
   else
   {
      // Used when the string stack is at its cap. The script is being ended by then, so one shared
      // slot is enough to give the caller a valid pointer.
      static char overflowArg[32];
      ret = overflowArg;
   }
   dSprintf(ret, 32, "%d", arg);
   // The next number goes into the next slot, so several can be held for one call. exec sets the
   // offset back to 0 when a run begins.
   STR.functionOffset += 32;
   return ret;
}

const char *getNamespaceList(Namespace *ns)
{
   // Starts at 1 for the terminator, and each name is counted with 4 bytes for an arrow. For
   // "Player" with parent "Base" that is 1 + 10 + 8 = 19, while "Player -> Base" needs 15; the
   // last name has no arrow.
   U32 size = 1;
   for (Namespace *walk = ns; walk; walk = walk->mParent)
      size += U32(dStrlen(walk->getName())) + 4;
   char *ret = Con::getReturnBuffer(size);
   ret[0] = 0;
   char *p = ret;
   for (Namespace *walk = ns; walk; walk = walk->mParent)
   {
      dsize_t n = dStrlen(walk->getName());
      dMemcpy(p, walk->getName(), n);
      p += n;
      if (walk->mParent)
      {
         dMemcpy(p, " -> ", 4);
         p += 4;
      }
   }
   *p = 0;
   return ret;
}

//-----------------------------------------------------------------------------
// Helpers of the dispatch loop
//-----------------------------------------------------------------------------

// Appends text to a fixed buffer, cutting what does not fit.
static void appendBounded(char *buf, U32 size, U32 &pos, const char *text)
{
   // Stops one byte short of size to leave room for the terminator. pos is carried from call to
   // call, so pieces follow each other, and further pieces add nothing once the buffer is full.
   while (*text && pos + 1 < size)
      buf[pos++] = *text++;
   buf[pos] = 0;
}

static void appendIndent(char *buf, U32 size, U32 &pos)
{
   U32 frames = gEvalState.getFrameCount();
   // Counting from 1 leaves the outermost function unindented. Both trace lines are built while
   // the function's own frame is open, so "Entering" and "Leaving" line up.
   for (U32 i = 1; i < frames; i++)
      appendBounded(buf, size, pos, "  ");
}

static inline const char *nsName(Namespace *ns)
{
   // A namespace without a name is the global one, and it prints as an empty text.
   return (ns && ns->mName) ? ns->mName : "";
}

// Selects a variable by name: globals in the global dictionary, locals in
// the innermost frame (none when no frame is open).
__attribute__((noinline, cold)) static Dictionary::Entry *noFrameForLocal(StringTableEntry name, bool create)
{
   if (create)
      Con::warnf(ConsoleLogEntry::Script, "Accessing local variable in global scope... failed: %s", name);
   return nullptr;
}

// A run finds the innermost frame once: the frames nested runs open are
// closed again before they return to it.
__attribute__((always_inline)) static inline Dictionary::Entry *selectVariable(StringTableEntry name, bool create,
                                                                               Dictionary *frame)
{
   if (!name)
      return nullptr;
   if (name[0] == '$')
      return create ? gEvalState.globalVars.add(name) : gEvalState.globalVars.lookup(name);
   if (!frame)
      return noFrameForLocal(name, create);
   return create ? frame->add(name) : frame->lookup(name);
}

// Selects a local a rewritten instruction names with its slot.
__attribute__((always_inline)) static inline Dictionary::Entry *selectLocal(CodeWord word, bool create, Dictionary *frame)
{
   StringTableEntry name = LocalSlots::nameOf(word);
   if (!frame)
      return noFrameForLocal(name, create);
   return create ? frame->addSlot(name, LocalSlots::slotOf(word)) : frame->lookupSlot(name, LocalSlots::slotOf(word));
}

// The object found for a name, id or path; ghosts are not visible to script.
static SimObject *findScriptObject(const char *name)
{
   SimObject *obj = Sim::findObject(name);
   if (obj && obj->isClientGhost())
      return nullptr;
   return obj;
}

static SimObject *findScriptObject(SimObjectId id)
{
   SimObject *obj = Sim::findObject(id);
   if (obj && obj->isClientGhost())
      return nullptr;
   return obj;
}

// The number a local holds when its text is plain decimal digits (a
// non-negative integer, or a whole float under a million that "%g" prints
// as its digits); false for any other value.
__attribute__((always_inline)) static inline bool wholeIndexOfInline(const Dictionary::Entry *var, U32 &out)
{
   if (var->type == Dictionary::Entry::TypeInternalInt)
   {
      out = var->ival;
      return S32(var->ival) >= 0;
   }
   if (var->type == Dictionary::Entry::TypeInternalFloat)
   {
      const F32 f = var->fval;
      if (!(f >= 0 && f < 1e6f) || f != F32(U32(f)) || std::signbit(f))
         return false;
      out = U32(f);
      return true;
   }
   return false;
}

// The same out of line, where objects are found (their names are most
// often text, and the loop stays smaller without it).
__attribute__((noinline)) static bool wholeIndexOf(const Dictionary::Entry *var, U32 &out)
{
   return wholeIndexOfInline(var, out);
}

// The object a method call made current, with its id: a script can delete
// that object while it is still current (a plain call of a delete method),
// and the id tells whether it is still there.
static SimObject  *sgThisSet = nullptr;
static SimObjectId sgThisSetId = 0;

// Sets the current object together with the pointer and id that objectForNative checks later.
// Writing gEvalState.thisObject alone would leave that check without a matching id.
static void setThisObject(SimObject *obj)
{
   gEvalState.thisObject = obj;
   sgThisSet = obj;
   sgThisSetId = obj ? obj->getId() : 0;
}

// The object handed to a native function. Natives of a class namespace work
// on an object of that class, so one reached by a plain or parent call gets
// the current object only when that object's namespaces include the
// native's; otherwise null, and the caller does not call it.
static SimObject *objectForNative(const Namespace::Entry *entry)
{
   SimObject *obj = gEvalState.thisObject;
   // The staleness test compares pointers and looks the id up; it does not touch the object, which
   // may already be freed. It applies to objects set through setThisObject, since for others no id
   // was recorded.
   if (obj && obj == sgThisSet && Sim::findObject(sgThisSetId) != obj)
   {
      setThisObject(nullptr);
      obj = nullptr;
   }
   // Functions of the unnamed namespace accept whatever object is current, null included.
   if (!obj || !entry->mNamespace || !entry->mNamespace->mName)
      return obj;
   // Walks from the object's own namespace up through its parents. A native of a base class is
   // found on the way up; a native of an unrelated class is not, and the result is null.
   for (Namespace *ns = obj->getNamespace(); ns; ns = ns->mParent)
      if (ns == entry->mNamespace)
         return obj;
   return nullptr;
}

//-----------------------------------------------------------------------------
// CodeBlock::exec
//-----------------------------------------------------------------------------

// One object under construction and where its failure jump goes; a new
// inside a field initialiser saves the outer one and restores it at its end.
struct NewObjectState
{
   // Null for the outermost new, whose saved state is that of a run with nothing under
   // construction.
   SimObject *object;
   // Code position to continue from when this object cannot be created or registered.
   U32        failJump;
   bool       added;      ///< registered: script may delete it, so it is not ours to free
};

// The arguments of a call into its function's kept frame. keepsFrame saw
// these entries, and nothing touches a kept frame. (Out of line: the
// interpreter loop's own code stays as it is laid out.)
__attribute__((noinline)) static void storeKeptParameters(Dictionary *kept, const CodeWord *params, U32 count,
                                                          const char **args)
{
   for (U32 i = 0; i < count; i++)
      kept->slotEntry(LocalSlots::slotOf(params[i]))->setKeptLocalText(args[i]);
}

// Whether the finished call of the function at ip may keep its frame for
// the next call: the run ended normally, untraced, and the frame holds
// entries of the parameters' names (plain values) and nothing else. The
// selected variable is forgotten with the frame, as when it is recycled.
__attribute__((noinline)) bool CodeBlock::keepsFrame(U32 ip)
{
   const CodeWord *const fn = code + ip;
   const U32 paramCount = U32(fn[5]);
   if (!(fn[3] & LocalSlots::DistinctParams) || !paramCount || (sgAbort != None) | gEvalState.traceOn)
      return false;
   Dictionary *frame = gEvalState.stack.last();
   if (U32(frame->getCount()) != paramCount || frame->getHashTableSize() != 15)
      return false;
   Dictionary::Entry *selected = gEvalState.currentVariable;
   bool holdsSelected = false;
   for (U32 i = 0; i < paramCount; i++)
   {
      CodeWord var = fn[6 + i];
      Dictionary::Entry *e = frame->slotEntry(LocalSlots::slotOf(var));
      if (!e || e->name != LocalSlots::nameOf(var) || e->type >= 0)
         return false;
      holdsSelected |= e == selected;
   }
   if (holdsSelected)
      gEvalState.currentVariable = nullptr;
   return true;
}

const char *CodeBlock::exec(U32 ip, const char *functionName, Namespace *thisNamespace, U32 argc,
                            const char **argv, bool noCalls, bool pureStmtsOnly)
{
   if (pureStmtsOnly)
      noCalls = true;
   if (__builtin_expect(!localsResolved, 0))
      LocalSlots::resolve(*this);

   // Where the stacks stood when this run began, so an ended run can put
   // them back.
   const U32 baseUint = UINT, baseFlt = FLT;
   const U32 baseStart = STR.start, basePositions = STR.startStackSize, baseFrames = STR.numFrames;
   const U32 baseEvalFrames = gEvalState.getFrameCount();

   refCount++;
   if (sgCallDepth >= MaxCallDepth)
   {
      abortRun(CallTooDeep);
      STR.len = 0;
      STR.buffer[STR.start] = 0;
      decRefCount();
      return STR.getStringValue();
   }
   sgCallDepth++;
   STR.functionOffset = 0;

   bool isFunction = argv != nullptr;
   StringTableEntry thisFunctionName = nullptr;
   const U32 functionIp = ip;

   // The constant tables in use: the function's while a function runs.
   char *strings = globalStrings;
   F64 *floats = globalFloats;
   if (isFunction)
   {
      U32 paramCount = U32(code[ip + 5]);
      thisFunctionName = (StringTableEntry) code[ip];
      U32 given = argc ? argc - 1 : 0;
      U32 used = given < paramCount ? given : paramCount;
      // Distinct plain names (checked once, when the block first ran) go
      // straight into the new frame, each remembered by its slot.
      // (A marked function's parameter words carry their slots.)
      const bool marked = (code[ip + 3] & LocalSlots::DistinctParams) != 0;
      const bool direct = marked && !gEvalState.traceOn;
      // A frame this function kept at its last return holds entries of its
      // parameter names: when every argument is given and those entries are
      // all it holds, the arguments replace their values.
      Dictionary *kept = (direct && used && used == paramCount)
                            ? gEvalState.takeKeptFrame(this, ip, thisFunctionName, thisNamespace)
                            : nullptr;
      if (!kept)
         gEvalState.pushFrame(thisFunctionName, thisNamespace);
      if (gEvalState.traceOn)
      {
         U32 pos = 0;
         traceBuffer[0] = 0;
         appendIndent(traceBuffer, sizeof(traceBuffer), pos);
         appendBounded(traceBuffer, sizeof(traceBuffer), pos, "Entering ");
         appendBounded(traceBuffer, sizeof(traceBuffer), pos, nsName(thisNamespace));
         appendBounded(traceBuffer, sizeof(traceBuffer), pos, "::");
         appendBounded(traceBuffer, sizeof(traceBuffer), pos, thisFunctionName ? thisFunctionName : "");
         appendBounded(traceBuffer, sizeof(traceBuffer), pos, "(");
         for (U32 i = 0; i < used; i++)
         {
            appendBounded(traceBuffer, sizeof(traceBuffer), pos, argv[i + 1]);
            if (i != used - 1)
               appendBounded(traceBuffer, sizeof(traceBuffer), pos, ", ");
         }
         appendBounded(traceBuffer, sizeof(traceBuffer), pos, ")");
         Con::printf("%s", traceBuffer);
      }
      Dictionary *frame = gEvalState.stack.last();
      const CodeWord nameMask = marked ? LocalSlots::NameMask : ~CodeWord(0);
      if (kept)
      {
         storeKeptParameters(kept, code + ip + 6, used, argv + 1);
         used = 0;
      }
      if (direct)
      {
         for (U32 i = 0; i < used; i++)
         {
            CodeWord var = code[ip + 6 + i];
            frame->addNewSlot(LocalSlots::nameOf(var), LocalSlots::slotOf(var))->setNewLocalText(argv[i + 1]);
         }
         used = 0;
      }
      for (U32 i = 0; i < used; i++)
      {
         StringTableEntry var = (StringTableEntry) (code[ip + 6 + i] & nameMask);
         if (!var)
            var = StringTable->insert("");
         if (var[0] == '$')
         {
            gEvalState.globalVars.add(var)->setStringValue(argv[i + 1]);
            continue;
         }
         // The frame is new: a local is there already only when an earlier
         // parameter has the same name (or trace output ran something that
         // set one).
         bool repeated = !var[0] || gEvalState.traceOn;
         for (U32 j = 0; j < i && !repeated; j++)
            repeated = (StringTableEntry) (code[ip + 6 + j] & nameMask) == var;
         if (repeated)
            frame->add(var)->setStringValue(argv[i + 1]);
         else
            frame->addNew(var)->setNewLocalText(argv[i + 1]);
      }
      ip = ip + paramCount + 6;
      strings = functionStrings;
      floats = functionFloats;
   }

   Dictionary       *localFrame = gEvalState.stack.size() ? gEvalState.stack.last() : nullptr;
   SimObject        *curObject = nullptr;
   StringTableEntry  curField = nullptr;
   char              curFieldArray[256];
   curFieldArray[0] = 0;
   SimObject        *currentNewObject = nullptr;
   U32               failJump = 0;
   bool              currentAdded = false;
   NewObjectState    newStack[MaxNewNesting];
   U32               newDepth = 0;
   gEvalState.currentVariable = nullptr;

   // The tops of the numeric stacks and the code live in locals while the
   // run goes on, so the dispatch loop keeps them in registers. The globals
   // are written before anything that can run script again (calls, object
   // creation, field access, messages), so a nested run starts above this
   // one's values; it leaves the stacks as it found them, or, when it is
   // ended, put back to that same place, so the locals stay true.
   U32 uTop = UINT, fTop = FLT;
   CodeWord *const words = code;
   const U32 wordCount = codeSize;
   // The selected variable is kept in a local too. The global is what an
   // entry's owner clears when it frees the entry, so it is written at each
   // selection and read back after anything that may have freed one.
   Dictionary::Entry *curVar = nullptr;
   bool varStale = false;
#define SAVE_STACKS() do { UINT = uTop; FLT = fTop; varStale = true; } while (0)
#define SELECT_VARIABLE(entry) do { curVar = (entry); gEvalState.currentVariable = curVar; varStale = false; } while (0)
#define CURRENT_VARIABLE() \
   (__builtin_expect(varStale, 0) ? (varStale = false, curVar = gEvalState.currentVariable) : curVar)

   // Checked stack access: a push past the end or a pop below the base ends
   // the whole script.
#define NEED_UINT(n) do { if (uTop < (n)) { abortRun(BadCode); goto endRun; } } while (0)
#define NEED_FLT(n)  do { if (fTop < (n)) { abortRun(BadCode); goto endRun; } } while (0)
#define PUSH_UINT(v) do { if (uTop >= MaxStackSize - 1) { abortRun(StackOverflow); goto endRun; } intStack[++uTop] = (v); } while (0)
#define PUSH_FLT(v)  do { if (fTop >= MaxStackSize - 1) { abortRun(StackOverflow); goto endRun; } floatStack[++fTop] = (v); } while (0)

   // Each instruction ends by fetching and jumping to the next one itself
   // (one indirect jump per kind of instruction, which the processor
   // predicts far better than one shared jump); the switch remains for the
   // jump a breakpoint makes and for codes past the table.
   static void *const sgInstructionLabels[] = {
      &&op_DeclareFunction,
      &&op_CreateObject,
      &&op_Unused2,
      &&op_Unused3,
      &&op_AddObject,
      &&op_EndObject,
      &&op_JumpIfFloatZero,
      &&op_JumpIfUintZero,
      &&op_JumpIfFloatNonzero,
      &&op_JumpIfUintNonzero,
      &&op_JumpIfZeroKeep,
      &&op_JumpIfNonzeroKeep,
      &&op_Jump,
      &&op_Return,
      &&op_FloatEqual,
      &&op_FloatGreater,
      &&op_FloatGreaterEqual,
      &&op_FloatLess,
      &&op_FloatLessEqual,
      &&op_FloatNotEqual,
      &&op_UintXor,
      &&op_UintModulo,
      &&op_UintAnd,
      &&op_UintOr,
      &&op_UintNot,
      &&op_FloatNot,
      &&op_UintComplement,
      &&op_UintShiftRight,
      &&op_UintShiftLeft,
      &&op_UintLogicalAnd,
      &&op_UintLogicalOr,
      &&op_FloatAdd,
      &&op_FloatSubtract,
      &&op_FloatMultiply,
      &&op_FloatDivide,
      &&op_FloatNegate,
      &&op_SelectVariable,
      &&op_SelectVariableCreate,
      &&op_SelectVariableByString,
      &&op_SelectVariableByStringCreate,
      &&op_LoadVariableUint,
      &&op_LoadVariableFloat,
      &&op_LoadVariableString,
      &&op_StoreVariableUint,
      &&op_StoreVariableFloat,
      &&op_StoreVariableString,
      &&op_SelectObject,
      &&op_SelectNewObject,
      &&op_SelectField,
      &&op_SelectFieldIndex,
      &&op_LoadFieldUint,
      &&op_LoadFieldFloat,
      &&op_LoadFieldString,
      &&op_StoreFieldUint,
      &&op_StoreFieldFloat,
      &&op_StoreFieldString,
      &&op_StringToUint,
      &&op_StringToFloat,
      &&op_StringToNone,
      &&op_FloatToUint,
      &&op_FloatToString,
      &&op_FloatToNone,
      &&op_UintToFloat,
      &&op_UintToString,
      &&op_UintToNone,
      &&op_PushUint,
      &&op_PushFloat,
      &&op_PushTaggedString,
      &&op_PushString,
      &&op_PushIdentifier,
      &&op_CallResolve,
      &&op_Call,
      &&op_Unused72,
      &&op_AdvanceString,
      &&op_AdvanceStringAppendChar,
      &&op_AdvanceStringComma,
      &&op_AdvanceStringNul,
      &&op_RewindString,
      &&op_TerminateRewindString,
      &&op_CompareStrings,
      &&op_PushArgument,
      &&op_PushArgumentFrame,
      &&op_Breakpoint,
      &&op_default,
      &&op_default,
      &&op_default,   // Invalid
      &&op_LocalLoadFloat,
      &&op_LocalLoadUint,
      &&op_LocalLoadString,
      &&op_LocalSelect,
      &&op_LocalCreateStoreFloat,
      &&op_LocalCreateStoreUint,
      &&op_LocalCreateStoreString,
      &&op_LocalCreateLoadFloat,
      &&op_LocalCreate,
      &&op_LocalCompareJump,
      &&op_LocalOpAssign,
      &&op_LocalLoadFloatArith,
      &&op_LocalObjectByLocal,
      &&op_LocalIndexedByLocal,
   };
   static_assert(U32(NumOpcodes) == U32(Invalid) + 1, "in-memory opcodes follow the file ones");
   static_assert(sizeof(sgInstructionLabels) / sizeof(sgInstructionLabels[0]) == U32(LocalSlots::End),
                 "one label per instruction");
   U32 instruction;
#define NEXT_INSTRUCTION() \
   do \
   { \
      if (__builtin_expect(sgWatching, 0)) \
      { \
         if (sgAbort != None) \
            goto endRun; \
         if (sgBudgeted && !sgBudget--) \
         { \
            abortRun(OutOfBudget); \
            goto endRun; \
         } \
      } \
      instruction = U32(words[ip++]); \
      if (instruction < U32(LocalSlots::End)) \
         goto *sgInstructionLabels[instruction]; \
      goto dispatch; \
   } while (0)

   for (;;)
   {
      if (sgAbort != None)
         goto endRun;
      if (ip >= wordCount)
         goto endRun;
      if (sgBudgeted && !sgBudget--)
      {
         abortRun(OutOfBudget);
         goto endRun;
      }

      instruction = U32(words[ip++]);
   dispatch:
      switch (instruction)
      {
         case DeclareFunction: op_DeclareFunction:
         {
            SAVE_STACKS();
            if (!noCalls)
            {
               StringTableEntry fnName = (StringTableEntry) words[ip];
               StringTableEntry fnNamespace = (StringTableEntry) words[ip + 1];
               StringTableEntry fnPackage = (StringTableEntry) words[ip + 2];
               bool hasBody = words[ip + 3] != 0;
               Namespace::unlinkPackages();
               Namespace *ns = Namespace::find(fnNamespace, fnPackage);
               ns->addFunction(fnName, this, hasBody ? ip : 0);
               Namespace::relinkPackages();
            }
            ip = U32(words[ip + 4]);
            NEXT_INSTRUCTION();
         }

         case CreateObject: op_CreateObject:
         {
            SAVE_STACKS();
            StringTableEntry objParent = (StringTableEntry) words[ip];
            bool isDataBlock = words[ip + 1] != 0;
            U32 thisFail = U32(words[ip + 2]);
            U32 callArgc;
            const char **callArgv;

            if (noCalls)
            {
               STR.getArgcArgv(nullptr, &callArgc, &callArgv);
               ip = thisFail;
               NEXT_INSTRUCTION();
            }
            STR.getArgcArgv(nullptr, &callArgc, &callArgv);
            if (newDepth >= MaxNewNesting)
            {
               abortRun(StackOverflow);
               goto endRun;
            }
            newStack[newDepth].object = currentNewObject;
            newStack[newDepth].failJump = failJump;
            newStack[newDepth].added = currentAdded;
            newDepth++;
            failJump = thisFail;
            currentNewObject = nullptr;
            currentAdded = false;

            const char *className = callArgc > 1 ? callArgv[1] : "";
            const char *objName = callArgc > 2 ? callArgv[2] : "";

            if (isDataBlock && objName[0])
            {
               SimObject *existing = Sim::getDataBlockGroup()
                                        ? Sim::getDataBlockGroup()->findObject(objName)
                                        : nullptr;
               if (existing)
               {
                  AbstractClassRep *rep = existing->getClassRep();
                  if (!rep || dStricmp(rep->getClassName(), className))
                  {
                     Con::errorf(ConsoleLogEntry::General,
                                 "Cannot re-declare data block %s with a different class.", objName);
                     ip = failJump;
                     goto newFailed;
                  }
                  currentNewObject = existing;
                  currentAdded = true;
                  ip += 3;
                  NEXT_INSTRUCTION();
               }
            }

            {
               ConsoleObject *object = AbstractClassRep::create(className);
               if (!object)
               {
                  Con::warnf(ConsoleLogEntry::General, "%s: Unable to instantiate non-conobject class %s.",
                             getFileLine(ip - 1), className);
                  ip = failJump;
                  goto newFailed;
               }
               if (isDataBlock)
               {
                  SimDataBlock *dataBlock = dynamic_cast<SimDataBlock *>(object);
                  if (!dataBlock)
                  {
                     Con::warnf(ConsoleLogEntry::General, "%s: Unable to instantiate non-datablock class %s.",
                                getFileLine(ip - 1), className);
                     delete object;
                     ip = failJump;
                     goto newFailed;
                  }
                  gServerDBManager.addDataBlock(dataBlock);
                  if (objParent && objParent[0])
                  {
                     SimDataBlock *parent = dynamic_cast<SimDataBlock *>(Sim::findObject(objParent));
                     if (parent)
                        dataBlock->assignFieldsFrom(parent);
                     else
                        Con::warnf(ConsoleLogEntry::General, "%s: Unable to find parent object %s for %s.",
                                   getFileLine(ip - 1), objParent, className);
                  }
               }
               SimObject *simObject = dynamic_cast<SimObject *>(object);
               if (!simObject)
               {
                  Con::warnf(ConsoleLogEntry::General, "%s: Unable to instantiate non-SimObject class %s.",
                             getFileLine(ip - 1), className);
                  delete object;
                  ip = failJump;
                  goto newFailed;
               }
               if (objName[0])
                  simObject->assignName(objName);
               S32 extra = S32(callArgc) - 3;
               if (!simObject->processArguments(extra > 0 ? extra : 0, callArgv + 3))
               {
                  delete simObject;
                  ip = failJump;
                  goto newFailed;
               }
               if (!isDataBlock)
               {
                  simObject->setModStaticFields(true);
                  simObject->setModDynamicFields(true);
               }
               currentNewObject = simObject;
            }
            ip += 3;
            NEXT_INSTRUCTION();
         }

         case AddObject: op_AddObject:
         {
            SAVE_STACKS();
            bool placeAtRoot = words[ip++] != 0;
            // Registering runs the object's callbacks, which may delete the
            // selected object; field code after this selects again.
            curObject = nullptr;
            // Without an object being created in this run there is no
            // failure position of its own to go to: the code is not the
            // compiler's (which always creates first) and is ended.
            if (!newDepth)
            {
               abortRun(BadCode);
               goto endRun;
            }
            if (!currentNewObject)
            {
               ip = failJump;
               goto newFailed;
            }
            if (!currentNewObject->isProperlyAdded())
            {
               if (!currentNewObject->registerObject())
               {
                  Con::warnf(ConsoleLogEntry::General, "%s: Register object failed for object %s.",
                             getFileLine(ip - 2), currentNewObject->getName() ? currentNewObject->getName() : "");
                  delete currentNewObject;
                  currentNewObject = nullptr;
                  ip = failJump;
                  goto newFailed;
               }
            }
            currentAdded = true;
            if (SimDataBlock *dataBlock = dynamic_cast<SimDataBlock *>(currentNewObject))
            {
               errorBuffer[0] = 0;
               if (!dataBlock->preload(true, errorBuffer))
               {
                  errorBuffer[sizeof(errorBuffer) - 1] = 0;
                  Con::errorf(ConsoleLogEntry::General, "%s: preload failed for %s: %s.", getFileLine(ip - 2),
                              dataBlock->getName() ? dataBlock->getName() : "", errorBuffer);
                  dataBlock->deleteObject();
                  currentNewObject = nullptr;
                  ip = failJump;
                  goto newFailed;
               }
            }

            SimGroup *rootGroup = Sim::getRootGroup();
            if (placeAtRoot)
            {
               if (!currentNewObject->getGroup())
               {
                  SimGroup *group = dynamic_cast<SimGroup *>(Sim::findObject(Con::getVariable("instantGroup")));
                  if (!group)
                     group = rootGroup;
                  if (group)
                     group->addObject(currentNewObject);
               }
               NEED_UINT(1);
               intStack[uTop] = currentNewObject->getId();
            }
            else
            {
               NEED_UINT(1);
               SimObject *parent = Sim::findObject(SimObjectId(intStack[uTop]));
               if (SimGroup *group = dynamic_cast<SimGroup *>(parent))
                  group->addObject(currentNewObject);
               else if (SimSet *set = dynamic_cast<SimSet *>(parent))
               {
                  if (rootGroup)
                     rootGroup->addObject(currentNewObject);
                  set->addObject(currentNewObject);
               }
               else if (rootGroup)
                  rootGroup->addObject(currentNewObject);
               PUSH_UINT(currentNewObject->getId());
            }
            NEXT_INSTRUCTION();
         }

         case EndObject: op_EndObject:
         {
            bool keepId = words[ip++] != 0;
            if (!keepId)
            {
               NEED_UINT(1);
               uTop--;
            }
            if (newDepth)
            {
               newDepth--;
               currentNewObject = newStack[newDepth].object;
               failJump = newStack[newDepth].failJump;
               currentAdded = newStack[newDepth].added;
            }
            NEXT_INSTRUCTION();
         }

         newFailed:
            // The object was abandoned; its outer object (if any) carries on.
            if (newDepth)
            {
               newDepth--;
               currentNewObject = newStack[newDepth].object;
               failJump = newStack[newDepth].failJump;
               currentAdded = newStack[newDepth].added;
            }
            else
               currentNewObject = nullptr;
            NEXT_INSTRUCTION();

         case JumpIfFloatZero: op_JumpIfFloatZero:
            NEED_FLT(1);
            if (floatStack[fTop--] == 0)
               ip = U32(words[ip]);
            else
               ip++;
            NEXT_INSTRUCTION();
         case JumpIfFloatNonzero: op_JumpIfFloatNonzero:
            NEED_FLT(1);
            if (floatStack[fTop--] != 0)
               ip = U32(words[ip]);
            else
               ip++;
            NEXT_INSTRUCTION();
         case JumpIfUintZero: op_JumpIfUintZero:
            NEED_UINT(1);
            if (!intStack[uTop--])
               ip = U32(words[ip]);
            else
               ip++;
            NEXT_INSTRUCTION();
         case JumpIfUintNonzero: op_JumpIfUintNonzero:
            NEED_UINT(1);
            if (intStack[uTop--])
               ip = U32(words[ip]);
            else
               ip++;
            NEXT_INSTRUCTION();
         case JumpIfZeroKeep: op_JumpIfZeroKeep:
            NEED_UINT(1);
            if (!intStack[uTop])
               ip = U32(words[ip]);
            else
            {
               uTop--;
               ip++;
            }
            NEXT_INSTRUCTION();
         case JumpIfNonzeroKeep: op_JumpIfNonzeroKeep:
            NEED_UINT(1);
            if (intStack[uTop])
               ip = U32(words[ip]);
            else
            {
               uTop--;
               ip++;
            }
            NEXT_INSTRUCTION();
         case Jump: op_Jump:
            ip = U32(words[ip]);
            NEXT_INSTRUCTION();

         case FloatEqual: op_FloatEqual:
         {
            NEED_FLT(2);
            U32 r = floatStack[fTop] == floatStack[fTop - 1];
            fTop -= 2;
            PUSH_UINT(r);
            NEXT_INSTRUCTION();
         }
         case FloatGreater: op_FloatGreater:
         {
            NEED_FLT(2);
            U32 r = floatStack[fTop] > floatStack[fTop - 1];
            fTop -= 2;
            PUSH_UINT(r);
            NEXT_INSTRUCTION();
         }
         case FloatGreaterEqual: op_FloatGreaterEqual:
         {
            NEED_FLT(2);
            U32 r = floatStack[fTop] >= floatStack[fTop - 1];
            fTop -= 2;
            PUSH_UINT(r);
            NEXT_INSTRUCTION();
         }
         case FloatLess: op_FloatLess:
         {
            NEED_FLT(2);
            U32 r = floatStack[fTop] < floatStack[fTop - 1];
            fTop -= 2;
            PUSH_UINT(r);
            NEXT_INSTRUCTION();
         }
         case FloatLessEqual: op_FloatLessEqual:
         {
            NEED_FLT(2);
            U32 r = floatStack[fTop] <= floatStack[fTop - 1];
            fTop -= 2;
            PUSH_UINT(r);
            NEXT_INSTRUCTION();
         }
         case FloatNotEqual: op_FloatNotEqual:
         {
            NEED_FLT(2);
            U32 r = floatStack[fTop] != floatStack[fTop - 1];
            fTop -= 2;
            PUSH_UINT(r);
            NEXT_INSTRUCTION();
         }

         case UintXor: op_UintXor:
            NEED_UINT(2);
            intStack[uTop - 1] = intStack[uTop] ^ intStack[uTop - 1];
            uTop--;
            NEXT_INSTRUCTION();
         case UintModulo: op_UintModulo:
            NEED_UINT(2);
            // A zero divisor gives 0; the run goes on.
            intStack[uTop - 1] = intStack[uTop - 1] ? intStack[uTop] % intStack[uTop - 1] : 0;
            uTop--;
            NEXT_INSTRUCTION();
         case UintAnd: op_UintAnd:
            NEED_UINT(2);
            intStack[uTop - 1] = intStack[uTop] & intStack[uTop - 1];
            uTop--;
            NEXT_INSTRUCTION();
         case UintOr: op_UintOr:
            NEED_UINT(2);
            intStack[uTop - 1] = intStack[uTop] | intStack[uTop - 1];
            uTop--;
            NEXT_INSTRUCTION();
         case UintShiftRight: op_UintShiftRight:
            NEED_UINT(2);
            intStack[uTop - 1] = intStack[uTop] >> (intStack[uTop - 1] & 31);
            uTop--;
            NEXT_INSTRUCTION();
         case UintShiftLeft: op_UintShiftLeft:
            NEED_UINT(2);
            intStack[uTop - 1] = intStack[uTop] << (intStack[uTop - 1] & 31);
            uTop--;
            NEXT_INSTRUCTION();
         case UintLogicalAnd: op_UintLogicalAnd:
            NEED_UINT(2);
            intStack[uTop - 1] = intStack[uTop] && intStack[uTop - 1];
            uTop--;
            NEXT_INSTRUCTION();
         case UintLogicalOr: op_UintLogicalOr:
            NEED_UINT(2);
            intStack[uTop - 1] = intStack[uTop] || intStack[uTop - 1];
            uTop--;
            NEXT_INSTRUCTION();
         case UintNot: op_UintNot:
            NEED_UINT(1);
            intStack[uTop] = !intStack[uTop];
            NEXT_INSTRUCTION();
         case FloatNot: op_FloatNot:
         {
            NEED_FLT(1);
            U32 r = floatStack[fTop--] == 0;
            PUSH_UINT(r);
            NEXT_INSTRUCTION();
         }
         case UintComplement: op_UintComplement:
            NEED_UINT(1);
            intStack[uTop] = ~intStack[uTop];
            NEXT_INSTRUCTION();

         case FloatAdd: op_FloatAdd:
            NEED_FLT(2);
            floatStack[fTop - 1] = floatStack[fTop] + floatStack[fTop - 1];
            fTop--;
            NEXT_INSTRUCTION();
         case FloatSubtract: op_FloatSubtract:
            NEED_FLT(2);
            floatStack[fTop - 1] = floatStack[fTop] - floatStack[fTop - 1];
            fTop--;
            NEXT_INSTRUCTION();
         case FloatMultiply: op_FloatMultiply:
            NEED_FLT(2);
            floatStack[fTop - 1] = floatStack[fTop] * floatStack[fTop - 1];
            fTop--;
            NEXT_INSTRUCTION();
         case FloatDivide: op_FloatDivide:
            NEED_FLT(2);
            floatStack[fTop - 1] = floatStack[fTop] / floatStack[fTop - 1];
            fTop--;
            NEXT_INSTRUCTION();
         case FloatNegate: op_FloatNegate:
            NEED_FLT(1);
            floatStack[fTop] = -floatStack[fTop];
            NEXT_INSTRUCTION();

         // A selection is nearly always followed by a load or a store of the
         // variable, which then follows on directly (unless each instruction
         // is being counted or watched).
#define FOLLOW_WITH(op, label) \
   do \
   { \
      if (U32(words[ip]) == U32(op) && !sgWatching) \
      { \
         ip++; \
         goto label; \
      } \
   } while (0)
         case SelectVariable: op_SelectVariable:
            SELECT_VARIABLE(selectVariable((StringTableEntry) words[ip++], false, localFrame));
            FOLLOW_WITH(LoadVariableFloat, op_LoadVariableFloat);
            FOLLOW_WITH(LoadVariableUint, op_LoadVariableUint);
            FOLLOW_WITH(LoadVariableString, op_LoadVariableString);
            NEXT_INSTRUCTION();
         case SelectVariableCreate: op_SelectVariableCreate:
            SAVE_STACKS();
            SELECT_VARIABLE(selectVariable((StringTableEntry) words[ip++], true, localFrame));
            FOLLOW_WITH(StoreVariableFloat, op_StoreVariableFloat);
            FOLLOW_WITH(StoreVariableUint, op_StoreVariableUint);
            FOLLOW_WITH(StoreVariableString, op_StoreVariableString);
            FOLLOW_WITH(LoadVariableFloat, op_LoadVariableFloat);
            NEXT_INSTRUCTION();

         // A local's selection rewritten when the block first ran: its slot
         // finds the entry in the frame (localSlots.h); the instruction after
         // it is most likely the one the opcode names.
         case LocalSlots::LoadFloat: op_LocalLoadFloat:
            SELECT_VARIABLE(selectLocal(words[ip++], false, localFrame));
            FOLLOW_WITH(LoadVariableFloat, op_LoadVariableFloat);
            NEXT_INSTRUCTION();
         // A local's value taken into the float below it: its selection,
         // load and the arithmetic (the local on top) in one step. Which of
         // two NaNs a sum or product keeps is the machine's choice of
         // operand order, so one with two NaNs takes the steps one by one,
         // as it would unfused.
         case LocalSlots::LoadFloatArith: op_LocalLoadFloatArith:
         {
            if (__builtin_expect(sgWatching, 0) || fTop < 1 || fTop >= MaxStackSize - 1)
               goto op_LocalLoadFloat;
            Dictionary::Entry *var = selectLocal(words[ip], false, localFrame);
            SELECT_VARIABLE(var);
            F64 value = var ? F64(var->getFloatValue()) : 0.0;
            F64 below = floatStack[fTop];
            if (__builtin_expect(std::isnan(value) && std::isnan(below), 0))
            {
               PUSH_FLT(value);
               ip += 2;
               NEXT_INSTRUCTION();
            }
            switch (U32(words[ip + 2]))
            {
               case FloatAdd:      value = value + below; break;
               case FloatSubtract: value = value - below; break;
               case FloatMultiply: value = value * below; break;
               default:            value = value / below; break;
            }
            floatStack[fTop] = value;
            ip += 3;
            NEXT_INSTRUCTION();
         }
         case LocalSlots::LoadUint: op_LocalLoadUint:
            SELECT_VARIABLE(selectLocal(words[ip++], false, localFrame));
            FOLLOW_WITH(LoadVariableUint, op_LoadVariableUint);
            NEXT_INSTRUCTION();
         case LocalSlots::LoadString: op_LocalLoadString:
            SELECT_VARIABLE(selectLocal(words[ip++], false, localFrame));
            FOLLOW_WITH(LoadVariableString, op_LoadVariableString);
            NEXT_INSTRUCTION();
         case LocalSlots::Select: op_LocalSelect:
            SELECT_VARIABLE(selectLocal(words[ip++], false, localFrame));
            NEXT_INSTRUCTION();
         // An assignment statement stores and drops its value.
         case LocalSlots::CreateStoreFloat: op_LocalCreateStoreFloat:
            SAVE_STACKS();
            SELECT_VARIABLE(selectLocal(words[ip++], true, localFrame));
            if (U32(words[ip]) == U32(StoreVariableFloat) && !sgWatching)
            {
               NEED_FLT(1);
               if (curVar)
                  curVar->setFloatValue(F32(floatStack[fTop]));
               ip++;
               if (U32(words[ip]) == U32(FloatToNone))
               {
                  ip++;
                  fTop--;
               }
            }
            NEXT_INSTRUCTION();
         case LocalSlots::CreateStoreUint: op_LocalCreateStoreUint:
            SAVE_STACKS();
            SELECT_VARIABLE(selectLocal(words[ip++], true, localFrame));
            if (U32(words[ip]) == U32(StoreVariableUint) && !sgWatching)
            {
               NEED_UINT(1);
               if (curVar)
                  curVar->setIntValue(intStack[uTop]);
               ip++;
               if (U32(words[ip]) == U32(UintToNone))
               {
                  ip++;
                  uTop--;
               }
            }
            NEXT_INSTRUCTION();
         case LocalSlots::CreateStoreString: op_LocalCreateStoreString:
            SAVE_STACKS();
            SELECT_VARIABLE(selectLocal(words[ip++], true, localFrame));
            FOLLOW_WITH(StoreVariableString, op_StoreVariableString);
            NEXT_INSTRUCTION();
         case LocalSlots::CreateLoadFloat: op_LocalCreateLoadFloat:
            SAVE_STACKS();
            SELECT_VARIABLE(selectLocal(words[ip++], true, localFrame));
            FOLLOW_WITH(LoadVariableFloat, op_LoadVariableFloat);
            NEXT_INSTRUCTION();
         case LocalSlots::Create: op_LocalCreate:
            SAVE_STACKS();
            SELECT_VARIABLE(selectLocal(words[ip++], true, localFrame));
            NEXT_INSTRUCTION();

         // A test of a local against a float constant and its jump, in one
         // step: the words are PushFloat k, the local's selection and load,
         // the comparison (the local on top, k below it) and the jump.
         case LocalSlots::CompareJump: op_LocalCompareJump:
         {
            if (__builtin_expect(sgWatching, 0) || fTop >= MaxStackSize - 3 || uTop >= MaxStackSize - 2)
               goto op_PushFloat;
            F64 constant = floats[words[ip]];
            Dictionary::Entry *var = selectLocal(words[ip + 2], false, localFrame);
            SELECT_VARIABLE(var);
            F64 value = var ? F64(var->getFloatValue()) : 0.0;
            bool r;
            switch (U32(words[ip + 4]))
            {
               case FloatEqual:        r = value == constant; break;
               case FloatGreater:      r = value > constant; break;
               case FloatGreaterEqual: r = value >= constant; break;
               case FloatLess:         r = value < constant; break;
               case FloatLessEqual:    r = value <= constant; break;
               default:                r = value != constant; break;
            }
            if (r == (U32(words[ip + 5]) == U32(JumpIfUintNonzero)))
               ip = U32(words[ip + 6]);
            else
               ip += 7;
            NEXT_INSTRUCTION();
         }
         // `%x += k` and its kin (`%x++` among them) as one step: PushFloat
         // k, the local's selection and load, the arithmetic (the local on
         // top), the store and the drop.
         case LocalSlots::OpAssign: op_LocalOpAssign:
         {
            if (__builtin_expect(sgWatching, 0) || fTop >= MaxStackSize - 3)
               goto op_PushFloat;
            F64 constant = floats[words[ip]];
            SAVE_STACKS();
            Dictionary::Entry *var = selectLocal(words[ip + 2], true, localFrame);
            SELECT_VARIABLE(var);
            F64 value = var ? F64(var->getFloatValue()) : 0.0;
            if (__builtin_expect(std::isnan(value) && std::isnan(constant), 0))
            {
               // Two NaNs: the steps one by one (see LoadFloatArith).
               PUSH_FLT(constant);
               PUSH_FLT(value);
               ip += 4;
               NEXT_INSTRUCTION();
            }
            switch (U32(words[ip + 4]))
            {
               case FloatAdd:      value = value + constant; break;
               case FloatSubtract: value = value - constant; break;
               case FloatMultiply: value = value * constant; break;
               default:            value = value / constant; break;
            }
            if (var)
               var->setFloatValue(F32(value));
            ip += 7;
            NEXT_INSTRUCTION();
         }

         // A local's text used as an object's name or an array's index,
         // read from the local's entry instead of its copy on the string
         // stack. Whatever the steps would leave on top of the string stack
         // is never read by the instructions that follow them (a field's
         // selection, a variable's load or store, a terminating rewind), so
         // only the result is made. Texts the entry does not hold as such,
         // or a budget counting each step, take the steps one by one.
         case LocalSlots::ObjectByLocal: op_LocalObjectByLocal:
         {
            if (__builtin_expect(sgWatching, 0) || U32(words[ip + 1]) != U32(LoadVariableString) ||
                U32(words[ip + 2]) != U32(SelectObject))
               goto op_LocalLoadString;
            Dictionary::Entry *var = selectLocal(words[ip], false, localFrame);
            U32 id;
            if (var && var->type == Dictionary::Entry::TypeInternalString)
            {
               SELECT_VARIABLE(var);
               SAVE_STACKS();
               curObject = findScriptObject(var->sval);
            }
            else if (var && wholeIndexOf(var, id))
            {
               // The text of a whole number is its digits: an id.
               SELECT_VARIABLE(var);
               SAVE_STACKS();
               curObject = findScriptObject(SimObjectId(id));
            }
            else
               goto op_LocalLoadString;
            ip += 3;
            NEXT_INSTRUCTION();
         }
         case LocalSlots::IndexedByLocal: op_LocalIndexedByLocal:
         {
            // The base is the element below the top, made by the advance
            // just before the index: it ends where the top begins.
            const U32 level = STR.startStackSize;
            const U32 select = U32(words[ip + 3]);
            if (__builtin_expect(sgWatching, 0) || U32(words[ip + 1]) != U32(LoadVariableString) ||
                U32(words[ip + 2]) != U32(RewindString) ||
                (select != U32(SelectVariableByString) && select != U32(SelectVariableByStringCreate)) || !level ||
                STR.knownBegin[level - 1] != STR.startOffsets[level - 1] || STR.knownEnd[level - 1] != STR.start)
               goto op_LocalLoadString;
            Dictionary::Entry *var = selectLocal(words[ip], false, localFrame);
            U32 index;
            if (!var || !wholeIndexOfInline(var, index))
               goto op_LocalLoadString;
            const U32 baseStart = STR.startOffsets[level - 1];
            StringTableEntry name = ArrayNames::remembered(STR.buffer + baseStart, STR.start - baseStart, index);
            if (!name)
               goto op_LocalLoadString;
            // The rewind without the digits: the base alone on top.
            STR.buffer[STR.start] = 0;
            STR.len = STR.start - baseStart;
            STR.start = baseStart;
            STR.startStackSize = level - 1;
            if (select == U32(SelectVariableByStringCreate))
            {
               SAVE_STACKS();
               SELECT_VARIABLE(selectVariable(name, true, localFrame));
            }
            else
               SELECT_VARIABLE(selectVariable(name, false, localFrame));
            ip += 4;
            NEXT_INSTRUCTION();
         }
#undef FOLLOW_WITH
         case SelectVariableByString: op_SelectVariableByString:
            SELECT_VARIABLE(selectVariable(ArrayNames::intern(STR.getStringValue(), STR.len), false, localFrame));
            NEXT_INSTRUCTION();
         case SelectVariableByStringCreate: op_SelectVariableByStringCreate:
            SAVE_STACKS();
            SELECT_VARIABLE(selectVariable(ArrayNames::intern(STR.getStringValue(), STR.len), true, localFrame));
            NEXT_INSTRUCTION();

         case LoadVariableUint: op_LoadVariableUint:
         {
            Dictionary::Entry *var = CURRENT_VARIABLE();
            PUSH_UINT(var ? var->getIntValue() : 0);
            NEXT_INSTRUCTION();
         }
         case LoadVariableFloat: op_LoadVariableFloat:
         {
            Dictionary::Entry *var = CURRENT_VARIABLE();
            PUSH_FLT(var ? F64(var->getFloatValue()) : 0.0);
            NEXT_INSTRUCTION();
         }
         case LoadVariableString: op_LoadVariableString:
         {
            // Numbers held as numbers print as their console types print
            // them ("%g" of the 32-bit float, "%d"), written straight in.
            Dictionary::Entry *var = CURRENT_VARIABLE();
            if (var && var->type == Dictionary::Entry::TypeInternalFloat)
               STR.setFloatValue(F64(var->fval));
            else if (var && var->type == Dictionary::Entry::TypeInternalInt)
               STR.setIntValue(var->ival);
            else if (var && var->type == Dictionary::Entry::TypeInternalString)
               STR.setStringValue(var->sval);
            else
               STR.setStringValue(var ? var->getStringValue() : "");
            NEXT_INSTRUCTION();
         }

         case StoreVariableUint: op_StoreVariableUint:
            NEED_UINT(1);
            if (Dictionary::Entry *var = CURRENT_VARIABLE())
               var->setIntValue(intStack[uTop]);
            NEXT_INSTRUCTION();
         case StoreVariableFloat: op_StoreVariableFloat:
            NEED_FLT(1);
            if (Dictionary::Entry *var = CURRENT_VARIABLE())
               var->setFloatValue(F32(floatStack[fTop]));
            NEXT_INSTRUCTION();
         case StoreVariableString: op_StoreVariableString:
            if (Dictionary::Entry *var = CURRENT_VARIABLE())
            {
               // Integer text into a plain variable's own buffer is stored
               // here (the top of the string stack is never in that buffer).
               if (var->type < 0 && var->storePlainInteger(STR.getStringValue()))
                  NEXT_INSTRUCTION();
               // An empty text deletes a global: forget the entry then.
               bool mayVanish = var->type < 0 && var->name && var->name[0] == '$' && !STR.getStringValue()[0];
               var->setStringValue(STR.getStringValue());
               if (mayVanish)
                  SELECT_VARIABLE(nullptr);
            }
            NEXT_INSTRUCTION();

         case SelectObject: op_SelectObject:
            SAVE_STACKS();
            curObject = findScriptObject(STR.getStringValue());
            NEXT_INSTRUCTION();
         case SelectNewObject: op_SelectNewObject:
            curObject = currentNewObject;
            NEXT_INSTRUCTION();
         case SelectField: op_SelectField:
            curField = (StringTableEntry) words[ip++];
            curFieldArray[0] = 0;
            NEXT_INSTRUCTION();
         case SelectFieldIndex: op_SelectFieldIndex:
            dStrncpy(curFieldArray, STR.getStringValue(), sizeof(curFieldArray) - 1);
            curFieldArray[sizeof(curFieldArray) - 1] = 0;
            NEXT_INSTRUCTION();

         case LoadFieldUint: op_LoadFieldUint:
            SAVE_STACKS();
            PUSH_UINT(curObject ? U32(ScriptFields::loadInt(curObject, curField, curFieldArray)) : 0);
            NEXT_INSTRUCTION();
         case LoadFieldFloat: op_LoadFieldFloat:
            SAVE_STACKS();
            PUSH_FLT(curObject ? F64(ScriptFields::loadFloat(curObject, curField, curFieldArray)) : 0.0);
            NEXT_INSTRUCTION();
         case LoadFieldString: op_LoadFieldString:
            SAVE_STACKS();
            STR.setStringValue(curObject ? ScriptFields::loadText(curObject, curField, curFieldArray) : "");
            NEXT_INSTRUCTION();

         case StoreFieldUint: op_StoreFieldUint:
            SAVE_STACKS();
            NEED_UINT(1);
            STR.setIntValue(intStack[uTop]);
            if (curObject)
               ScriptFields::storeInt(curObject, curField, curFieldArray, S32(intStack[uTop]), STR.getStringValue(),
                                      STR.len);
            NEXT_INSTRUCTION();
         case StoreFieldFloat: op_StoreFieldFloat:
         {
            SAVE_STACKS();
            NEED_FLT(1);
            const F64 value = floatStack[fTop];
            STR.setFloatValue(value);
            if (curObject)
            {
               // A whole number under a million prints as its integer.
               if (value > -1e6 && value < 1e6 && value == F64(S32(value)) && !(value == 0 && std::signbit(value)))
                  ScriptFields::storeInt(curObject, curField, curFieldArray, S32(value), STR.getStringValue(), STR.len);
               else
                  ScriptFields::storeText(curObject, curField, curFieldArray, STR.getStringValue());
            }
            NEXT_INSTRUCTION();
         }
         case StoreFieldString: op_StoreFieldString:
            SAVE_STACKS();
            if (curObject)
               ScriptFields::storeText(curObject, curField, curFieldArray, STR.getStringValue());
            NEXT_INSTRUCTION();

         case StringToUint: op_StringToUint:
            PUSH_UINT(U32(NumberText::toInt(STR.getStringValue())));
            NEXT_INSTRUCTION();
         case StringToFloat: op_StringToFloat:
            PUSH_FLT(F64(NumberText::toFloat(STR.getStringValue())));
            NEXT_INSTRUCTION();
         case StringToNone: op_StringToNone:
         case Unused2: op_Unused2:
         case Unused3: op_Unused3:
         case Unused72: op_Unused72:
            NEXT_INSTRUCTION();

         case FloatToUint: op_FloatToUint:
         {
            NEED_FLT(1);
            F64 v = floatStack[fTop--];
            PUSH_UINT(floatToU32(v));
            NEXT_INSTRUCTION();
         }
         case FloatToString: op_FloatToString:
            NEED_FLT(1);
            STR.setFloatValue(floatStack[fTop--]);
            NEXT_INSTRUCTION();
         case FloatToNone: op_FloatToNone:
            NEED_FLT(1);
            fTop--;
            NEXT_INSTRUCTION();
         case UintToFloat: op_UintToFloat:
         {
            NEED_UINT(1);
            U32 v = intStack[uTop--];
            PUSH_FLT(F64(v));
            NEXT_INSTRUCTION();
         }
         case UintToString: op_UintToString:
            NEED_UINT(1);
            STR.setIntValue(intStack[uTop--]);
            NEXT_INSTRUCTION();
         case UintToNone: op_UintToNone:
            NEED_UINT(1);
            uTop--;
            NEXT_INSTRUCTION();

         case PushUint: op_PushUint:
            PUSH_UINT(U32(words[ip++]));
            NEXT_INSTRUCTION();
         case PushFloat: op_PushFloat:
            PUSH_FLT(floats[words[ip++]]);
            NEXT_INSTRUCTION();
         case PushTaggedString: op_PushTaggedString:
         {
            SAVE_STACKS();
            U32 offset = U32(words[ip]);
            words[ip - 1] = PushString;
            char *text = strings + offset;
            if (U8(text[0]) != 0x01)
            {
               U32 id = GameAddTaggedString(text);
               // The compiler reserved at least 7 bytes for a tagged
               // literal: the marker, up to 5 digits and the terminator.
               char digits[16];
               dSprintf(digits, sizeof(digits), "%d", S32(id));
               digits[5] = 0;
               text[0] = 0x01;
               dStrcpy(text + 1, digits);
            }
            STR.setStringValue(text);
            ip++;
            NEXT_INSTRUCTION();
         }
         case PushString: op_PushString:
            STR.setStringValue(strings + words[ip++]);
            NEXT_INSTRUCTION();
         case PushIdentifier: op_PushIdentifier:
         {
            StringTableEntry ident = (StringTableEntry) words[ip++];
            STR.setStringValue(ident ? ident : "");
            NEXT_INSTRUCTION();
         }

         case CallResolve: op_CallResolve:
         {
            SAVE_STACKS();
            StringTableEntry fnName = (StringTableEntry) words[ip];
            StringTableEntry fnNamespace = (StringTableEntry) words[ip + 1];
            Namespace *ns = Namespace::find(fnNamespace, nullptr);
            Namespace::Entry *entry = ns ? ns->lookup(fnName) : nullptr;
            if (!entry)
            {
               Con::warnf(ConsoleLogEntry::General, "%s: Unable to find function %s%s%s", getFileLine(ip - 1),
                          fnNamespace ? fnNamespace : "", fnNamespace ? "::" : "", fnName ? fnName : "");
               U32 dropArgc;
               const char **dropArgv;
               STR.getArgcArgv(fnName, &dropArgc, &dropArgv);
               STR.setStringValue("");
               ip += 3;
               NEXT_INSTRUCTION();
            }
            words[ip + 1] = CodeWord(entry);
            words[ip - 1] = Call;
         }
         [[fallthrough]];
         case Call: op_Call:
         {
            SAVE_STACKS();
            StringTableEntry fnName = (StringTableEntry) words[ip];
            U32 callType = U32(words[ip + 2]);
            U32 callSite = ip - 1;
            ip += 3;

            if (isFunction && localFrame)
            {
               localFrame->code = this;
               localFrame->ip = callSite;
            }

            U32 callArgc;
            const char **callArgv;
            STR.getArgcArgv(fnName, &callArgc, &callArgv);
            if (sgAbort != None)
               goto endRun;
            // The call may delete the selected object; compiled code selects
            // again after every call, so nothing is lost by forgetting it.
            curObject = nullptr;

            Namespace::Entry *entry = nullptr;
            SimObject *thisObj = nullptr;
            SimObject *nativeObject = nullptr;
            if (callType == 0)
               entry = (Namespace::Entry *) words[callSite + 2];
            else if (callType == 1)
            {
               thisObj = callArgc > 1 ? findScriptObject(callArgv[1]) : nullptr;
               setThisObject(thisObj);
               if (!thisObj)
               {
                  Con::warnf(ConsoleLogEntry::General,
                             "%s: Unable to find object: '%s' attempting to call function '%s'",
                             getFileLine(callSite), callArgc > 1 ? callArgv[1] : "", fnName ? fnName : "");
                  STR.setStringValue("");
                  NEXT_INSTRUCTION();
               }
               entry = MethodLookup::find(thisObj->getNamespace(), fnName);
            }
            else
            {
               Namespace *parent = thisNamespace ? thisNamespace->mParent : nullptr;
               entry = parent ? parent->lookup(fnName) : nullptr;
            }

            if (!entry || noCalls)
            {
               if (!noCalls)
               {
                  Con::warnf(ConsoleLogEntry::General, "%s: Unknown command %s.", getFileLine(callSite),
                             fnName ? fnName : "");
                  if (callType == 1 && thisObj)
                     Con::warnf(ConsoleLogEntry::General, "  Object %s(%d) %s",
                                thisObj->getName() ? thisObj->getName() : "", S32(thisObj->getId()),
                                getNamespaceList(thisObj->getNamespace()));
               }
               STR.setStringValue("");
               NEXT_INSTRUCTION();
            }

            if (entry->mType == Namespace::Entry::ScriptFunctionType)
            {
               if (!entry->mFunctionOffset || !entry->mCode)
                  STR.setStringValue("");
               else
                  STR.setStringValue(entry->mCode->exec(entry->mFunctionOffset, fnName, entry->mNamespace,
                                                        callArgc, callArgv, false, false));
            }
            else if (entry->mType == Namespace::Entry::InvalidFunctionType)
               STR.setStringValue("");
            else if ((entry->mMinArgs && S32(callArgc) < entry->mMinArgs) ||
                     (entry->mMaxArgs && S32(callArgc) > entry->mMaxArgs))
            {
               const char *fileLine = getFileLine(callSite);
               Con::warnf(ConsoleLogEntry::Script, "%s: %s::%s - wrong number of arguments.", fileLine,
                          nsName(entry->mNamespace), fnName ? fnName : "");
               Con::warnf(ConsoleLogEntry::Script, "%s: usage: %s", getFileLine(callSite),
                          entry->mUsage ? entry->mUsage : "");
               STR.setStringValue("");
            }
            else if (!(nativeObject = objectForNative(entry)) && entry->mNamespace && entry->mNamespace->mName)
            {
               Con::warnf(ConsoleLogEntry::Script, "%s: %s::%s - no object of that class to call it on.",
                          getFileLine(callSite), nsName(entry->mNamespace), fnName ? fnName : "");
               STR.setStringValue("");
            }
            else
            {
               SimObject *obj = nativeObject;
               U32 next = ip < wordCount ? U32(words[ip]) : U32(Invalid);
               switch (entry->mType)
               {
                  case Namespace::Entry::StringCallbackType:
                  {
                     STR.setStringValue(entry->cb.mStringCallbackFunc(obj, S32(callArgc), callArgv));
                     break;
                  }
                  case Namespace::Entry::IntCallbackType:
                  case Namespace::Entry::BoolCallbackType:
                  {
                     S32 result;
                     if (entry->mType == Namespace::Entry::IntCallbackType)
                        result = entry->cb.mIntCallbackFunc(obj, S32(callArgc), callArgv);
                     else
                        result = entry->cb.mBoolCallbackFunc(obj, S32(callArgc), callArgv) ? 1 : 0;
                     if (next == StringToUint)
                     {
                        ip++;
                        PUSH_UINT(U32(result));
                     }
                     else if (next == StringToFloat)
                     {
                        ip++;
                        PUSH_FLT(F64(result));
                     }
                     else if (next == StringToNone)
                        ip++;
                     else
                        STR.setIntValue(U32(result));
                     break;
                  }
                  case Namespace::Entry::FloatCallbackType:
                  {
                     F64 result = entry->cb.mFloatCallbackFunc(obj, S32(callArgc), callArgv);
                     if (next == StringToUint)
                     {
                        ip++;
                        PUSH_UINT(floatToU32(result));
                     }
                     else if (next == StringToFloat)
                     {
                        ip++;
                        PUSH_FLT(result);
                     }
                     else if (next == StringToNone)
                        ip++;
                     else
                        STR.setFloatValue(result);
                     break;
                  }
                  case Namespace::Entry::VoidCallbackType:
                     entry->cb.mVoidCallbackFunc(obj, S32(callArgc), callArgv);
                     if (next != StringToNone)
                        Con::warnf(ConsoleLogEntry::General, "%s: Call to %s in %s uses result of void function call.",
                                   getFileLine(callSite), fnName ? fnName : "", functionName ? functionName : "<input>");
                     STR.setStringValue("");
                     break;
                  default:
                     STR.setStringValue("");
                     break;
               }
            }
            if (callType == 1)
               setThisObject(nullptr);
            NEXT_INSTRUCTION();
         }

         case AdvanceString: op_AdvanceString:
            STR.advance();
            NEXT_INSTRUCTION();
         case AdvanceStringAppendChar: op_AdvanceStringAppendChar:
            STR.advanceChar(char(words[ip++]));
            NEXT_INSTRUCTION();
         case AdvanceStringComma: op_AdvanceStringComma:
            STR.advanceChar('_');
            NEXT_INSTRUCTION();
         case AdvanceStringNul: op_AdvanceStringNul:
         case PushArgument: op_PushArgument:
            STR.advanceChar(0);
            NEXT_INSTRUCTION();
         case RewindString: op_RewindString:
            STR.rewind();
            NEXT_INSTRUCTION();
         case TerminateRewindString: op_TerminateRewindString:
            STR.rewindTerminate();
            NEXT_INSTRUCTION();
         case CompareStrings: op_CompareStrings:
            PUSH_UINT(STR.compare());
            NEXT_INSTRUCTION();
         case PushArgumentFrame: op_PushArgumentFrame:
            STR.pushFrame();
            NEXT_INSTRUCTION();

         case Breakpoint: op_Breakpoint:
         {
            SAVE_STACKS();
            if (isFunction && gEvalState.stack.size())
            {
               gEvalState.stack.last()->code = this;
               gEvalState.stack.last()->ip = ip - 1;
            }
            U32 line, saved;
            if (!findBreakLine(ip - 1, line, saved) || saved == Breakpoint)
            {
               abortRun(BadCode);
               goto endRun;
            }
            instruction = saved;
            goto dispatch;
         }

         case Return: op_Return:
         default: op_default:
            goto endRun;
      }
   }

endRun:
   SAVE_STACKS();
#undef SAVE_STACKS
#undef SELECT_VARIABLE
#undef CURRENT_VARIABLE
#undef NEXT_INSTRUCTION
#undef NEED_UINT
#undef NEED_FLT
#undef PUSH_UINT
#undef PUSH_FLT

   // Code from the compiler leaves every stack as the run found it, with its
   // result at the run's base; code that does not (a damaged compiled file)
   // would leave the next runs less room each time, so it is ended.
   if (sgAbort == None && (UINT != baseUint || FLT != baseFlt || STR.startStackSize != basePositions ||
                           STR.numFrames != baseFrames || STR.start != baseStart))
      abortRun(BadCode);

   // Objects still being created when the run ends (it was ended inside an
   // object body) were never registered, so nothing else would free them.
   if (newDepth || currentNewObject)
      for (U32 i = 0; i <= newDepth; i++)
      {
         SimObject *pending = i < newDepth ? newStack[i].object : currentNewObject;
         bool added = i < newDepth ? newStack[i].added : currentAdded;
         if (pending && !added)
            delete pending;
      }

   if (sgAbort != None)
   {
      // An ended run leaves nothing behind: its frames close and the stacks
      // return to where it began.
      while (gEvalState.getFrameCount() > baseEvalFrames + (isFunction ? 1 : 0))
         gEvalState.popFrame();
      UINT = baseUint;
      FLT = baseFlt;
      STR.startStackSize = basePositions;
      STR.numFrames = baseFrames;
      STR.start = baseStart;
      STR.len = 0;
      if (STR.start < STR.bufferSize)
         STR.buffer[STR.start] = 0;
   }

   if (isFunction)
   {
      if (gEvalState.traceOn && sgAbort == None)
      {
         U32 pos = 0;
         traceBuffer[0] = 0;
         appendIndent(traceBuffer, sizeof(traceBuffer), pos);
         appendBounded(traceBuffer, sizeof(traceBuffer), pos, "Leaving ");
         appendBounded(traceBuffer, sizeof(traceBuffer), pos, nsName(thisNamespace));
         appendBounded(traceBuffer, sizeof(traceBuffer), pos, "::");
         appendBounded(traceBuffer, sizeof(traceBuffer), pos, thisFunctionName ? thisFunctionName : "");
         appendBounded(traceBuffer, sizeof(traceBuffer), pos, " - return ");
         appendBounded(traceBuffer, sizeof(traceBuffer), pos, STR.getStringValue());
         Con::printf("%s", traceBuffer);
      }
      if (keepsFrame(functionIp))
         gEvalState.keepFrame(this, functionIp);
      else
         gEvalState.popFrame();
   }
   else
   {
      // Top-level code runs once; its functions keep their own tables.
      dFree(globalStrings);
      dFree(globalFloats);
      globalStrings = nullptr;
      globalFloats = nullptr;
      globalStringsSize = 0;
      globalFloatsCount = 0;
   }

   sgCallDepth--;
   if (!sgCallDepth && sgAbort != None)
   {
      sgAbort = None;
      sgWatching = sgBudgeted;
      UINT = 0;
      FLT = 0;
      STR.startStackSize = 0;
      STR.numFrames = 0;
      STR.start = 0;
      STR.len = 0;
      STR.buffer[0] = 0;
   }
   // The block may go with its last holder here.
   if (refCount && --refCount == 0)
      delete this;
   return STR.getStringValue();
}
