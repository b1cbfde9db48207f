//-----------------------------------------------------------------------------
// The console core: logging, the log buffer and file, variables, command
// registration, running script and the pure-server check.
//-----------------------------------------------------------------------------
#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "console/scriptHooks.h"
#include "console/simBridge.h"
#include "core/stringTable.h"
#include "core/dataChunker.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/sha1.h"
#include "platform/platformConsole.h"

// Sends messages down one path: the wrappers and the platform's hookLog end in Con::_printf, which
// formats once, serves the consumers, then splits the text into lines for the log file and buffer.
// Variables and calls work on the shared gEvalState, with most names interned on the way in.
// Con::init creates the namespaces before it enters commands from the static ConsoleConstructor
// list, and Con::shutdown starts by detaching the platform layer. Script text goes to hooks
// installed from outside, while setPureServer feeds files in a fixed order into one SHA-1 digest
// and compares it with the expected one.
ConsoleConstructor *ConsoleConstructor::first = nullptr;
// Shared by the variable functions (globalVars, the top of stack), by _printf (traceOn and call
// depth) and by execute (thisObject).
ExprEvalState gEvalState;

namespace Con
{
// One registered consumer: console consumers and those of the platform layer
// differ only in the level's type.
struct Consumer
{
   // At most one of the two is non-null: addConsumer fills cb, hookAddConsumer fills platformCb.
   // _printf tests them in that order to choose the signature.
   ConsumerCallback                 cb;
   PlatformConsole::ConsumerCallback platformCb;
};

static bool                     active = false;
static Vector<Consumer>         gConsumers;
static Vector<ConsoleLogEntry>  consoleLog;
static DataChunker             *consoleLogChunker = nullptr;
// Bound to a script variable in init, so it can change between messages; _printf reads it anew for
// each one. Turning it off stops new entries but keeps those already stored.
static bool                     logBufferEnabled = true;
static S32                      printLevel = 10;
static S32                      consoleLogMode = 2;
static const char               defLogFileName[] = "console.log";
static FileStream              *consoleLogFile = nullptr;
// Asks log() for a dated header before its next line. It is cleared only once the header has been
// written, so a line dropped by a bad stream leaves the request standing.
static bool                     newLogFile = false;
static bool                     gPureServerMode = false;
// The digest setPureServer compares with, 20 bytes being the size of a SHA-1 digest. It has to be
// set before the check is run.
static U8                       gPureServerHash[20] = {0};
static LocalTimeSource          gLocalTimeSource = nullptr;
// Null until installScriptHooks is called; evaluate then reports an error and returns "" instead
// of running anything.
static const ConsoleScriptHooks *gScriptHooks = nullptr;

// The platform clipboard of this host: text kept inside the process.
static char *gClipboardText = nullptr;

// Creates the stream object on first use but does not open it; log() and setLogMode do that. The
// reference dies in shutdown, which deletes the object and resets the pointer, so fetch it through
// here each time.
static FileStream &logStream()
{
   if (!consoleLogFile)
      consoleLogFile = new (__FILE_NAME__, __LINE__) FileStream;
   return *consoleLogFile;
}

// Holds the text of the buffered lines. Like logStream it is made on demand, so messages can be
// stored before init has run.
static DataChunker &logChunker()
{
   if (!consoleLogChunker)
      consoleLogChunker = new (__FILE_NAME__, __LINE__) DataChunker(16376);
   return *consoleLogChunker;
}

//-----------------------------------------------------------------------------
// Names: "$" or "%" in front of a bare name. A growable buffer, since names
// come from script text of any length.

static StringTableEntry prefixedName(const char *name, char prefix)
{
   if (!name)
      name = "";
   // A name that already has its prefix is interned unchanged, so "foo" and "$foo" reach the same
   // global.
   if (name[0] == prefix)
      return StringTable->insert(name);
   dsize_t len = dStrlen(name);
   char  stackBuf[256];
   // The 2 extra bytes are the prefix and the terminator: a name of up to 254 characters fits the
   // 256-byte stack buffer, and a longer one takes the heap.
   char *buf = len + 2 <= sizeof(stackBuf) ? stackBuf : static_cast<char *>(dMalloc(len + 2));
   buf[0] = prefix;
   // Copies len + 1 bytes so that the terminator comes along.
   dMemcpy(buf + 1, name, len + 1);
   StringTableEntry ste = StringTable->insert(buf);
   if (buf != stackBuf)
      dFree(buf);
   return ste;
}

//-----------------------------------------------------------------------------
// Built-in commands of the core.

static const char *cgetClipboard(SimObject *, S32, const char **)
{
   // Hands out the stored buffer itself, so the pointer is good only until the next setClipboard
   // or shutdown.
   return gClipboardText ? gClipboardText : "";
}

static void ccls(SimObject *, S32, const char **)
{
   clearLogBuffer();
}

static bool csetClipboard(SimObject *, S32, const char **argv)
{
   dFree(gClipboardText);
   gClipboardText = dStrdup(argv[1]);
   return true;
}

//-----------------------------------------------------------------------------
// The hooks the platform layer reaches the console through.

static bool hookIsActive() { return isActive(); }

// Builds the va_list that _printf needs, letting hookLog choose both level and type; the public
// wrappers each fix the level.
static void logText(ConsoleLogEntry::Level level, ConsoleLogEntry::Type type, const char *fmt, ...)
{
   va_list args;
   va_start(args, fmt);
   _printf(level, type, fmt, args);
   va_end(args);
}

static void hookLog(S32 level, S32 type, const char *text)
{
   // The platform passes plain integers, so both are brought into range before the casts: a level
   // of 7, for instance, is logged as Normal.
   if (level < ConsoleLogEntry::Normal || level >= ConsoleLogEntry::NUM_CLASS)
      level = ConsoleLogEntry::Normal;
   if (type < ConsoleLogEntry::General || type >= ConsoleLogEntry::NUM_TYPE)
      type = ConsoleLogEntry::General;
   // The text is already formatted: pass it through "%s", never as a format.
   logText(ConsoleLogEntry::Level(level), ConsoleLogEntry::Type(type), "%s", text);
}

static const char *hookGetVariable(const char *name) { return getVariable(name); }
static void        hookSetVariable(const char *name, const char *value) { setVariable(name, value); }

static void hookAddConsumer(PlatformConsole::ConsumerCallback cb)
{
   Consumer c = {nullptr, cb};
   gConsumers.push_back(c);
}

static void hookRemoveConsumer(PlatformConsole::ConsumerCallback cb)
{
   // Removes only the first match, so a callback added twice needs two removals.
   for (U32 i = 0; i < gConsumers.size(); i++)
      if (gConsumers[i].platformCb == cb)
      {
         gConsumers.erase(i);
         return;
      }
}

static bool hookAddVariable(const char *name, S32 type, void *pointer) { return addVariable(name, type, pointer); }

// Filled by position, so the order must follow the fields of PlatformConsole::Hooks.
// hookAddVariable is not part of the table; init installs it separately through installBinder.
static const PlatformConsole::Hooks sgPlatformHooks = {
   hookIsActive, hookLog, hookGetVariable, hookSetVariable, hookAddConsumer, hookRemoveConsumer,
};

// Platform commands become global console functions with their limits.
static void registerPlatformCommands()
{
   for (PlatformConsole::Command *c = PlatformConsole::Command::first; c; c = c->next)
   {
      // The first non-null callback decides the kind, and the cast selects the matching addCommand
      // overload. A record without a callback is passed over.
      if (c->sc)
         addCommand(c->name, StringCallback(c->sc), c->usage, c->minArgs, c->maxArgs);
      else if (c->ic)
         addCommand(c->name, IntCallback(c->ic), c->usage, c->minArgs, c->maxArgs);
      else if (c->fc)
         addCommand(c->name, FloatCallback(c->fc), c->usage, c->minArgs, c->maxArgs);
      else if (c->vc)
         addCommand(c->name, VoidCallback(c->vc), c->usage, c->minArgs, c->maxArgs);
      else if (c->bc)
         addCommand(c->name, BoolCallback(c->bc), c->usage, c->minArgs, c->maxArgs);
   }
}

//-----------------------------------------------------------------------------
// Life cycle

void init()
{
   active = true;
   newLogFile = true;

   // Has to precede the addCommand calls, which enter their functions into Namespace::global().
   Namespace::init();

   addCommand("getClipboard", cgetClipboard, "getClipboard()", 1, 1);
   addCommand("cls", ccls, "cls()", 1, 1);
   addCommand("getClipboard", cgetClipboard, "getClipboard()", 1, 1);
   // The limits count the function's name, so 2, 2 means exactly one argument, found in argv[1].
   addCommand("setClipboard", csetClipboard, "setClipboard(text)", 2, 2);

   ConsoleConstructor::setup();
   registerPlatformCommands();

   setVariable("Con::prompt", "% ");

   // The bound variables need the standard converters in the type table.
   RegisterCoreTypes();
   addVariable("Con::logBufferEnabled", TypeBool, &logBufferEnabled);
   addVariable("Con::printLevel", TypeS32, &printLevel);

   AbstractClassRep::initialize();

   // Installed at the end, so that the platform layer reaches the console only when its commands,
   // variables and types are in place.
   PlatformConsole::install(&sgPlatformHooks);
   PlatformConsole::installBinder(hookAddVariable);
}

void shutdown()
{
   // The reverse of the end of init: the platform layer is detached before the log file,
   // namespaces and buffers behind its hooks are torn down.
   PlatformConsole::installBinder(nullptr);
   PlatformConsole::install(nullptr);
   active = false;
   if (consoleLogFile)
   {
      consoleLogFile->close();
      delete consoleLogFile;
      consoleLogFile = nullptr;
   }
   Namespace::shutdown();

   dFree(gClipboardText);
   gClipboardText = nullptr;
   // Entries point into the chunker's blocks, so they are dropped before the chunker itself is
   // deleted.
   clearLogBuffer();
   consoleLog.clear();
   delete consoleLogChunker;
   consoleLogChunker = nullptr;
}

bool isActive()
{
   return active;
}

//-----------------------------------------------------------------------------
// Logging

void addConsumer(ConsumerCallback cb)
{
   Consumer c = {cb, nullptr};
   gConsumers.push_back(c);
}

void removeConsumer(ConsumerCallback cb)
{
   // Stops at the first match, as hookRemoveConsumer does; the consumers behind it move up and
   // keep their order.
   for (U32 i = 0; i < gConsumers.size(); i++)
      if (gConsumers[i].cb == cb)
      {
         gConsumers.erase(i);
         return;
      }
}

void _printf(ConsoleLogEntry::Level level, ConsoleLogEntry::Type type, const char *fmt, va_list argptr)
{
   char buffer[MaxLineLength];
   U32  offset = 0;

   // Tracing indents by call depth; the indent never takes the whole buffer.
   if (gEvalState.traceOn && gEvalState.stack.size())
   {
      // Two spaces for each frame below the innermost: a depth of 4 gives (4 - 1) * 2 = 6. The cap
      // of 1023 leaves one byte, so the size passed to dVsprintf never reaches 0.
      offset = getMin<U32>((gEvalState.stack.size() - 1) * 2, sizeof(buffer) - 1);
      dMemset(buffer, ' ', offset);
   }
   dVsprintf(buffer + offset, sizeof(buffer) - offset, fmt, argptr);

   // Consumers see the message whole, with its tabs and newlines, because this loop runs before
   // the buffer is altered below. They are also served when both the log buffer and the log file
   // are off.
   for (U32 i = 0; i < gConsumers.size(); i++)
   {
      if (gConsumers[i].cb)
         gConsumers[i].cb(level, buffer);
      else if (gConsumers[i].platformCb)
         gConsumers[i].platformCb(S32(level), buffer);
   }

   if (!logBufferEnabled && !consoleLogMode)
      return;

   // Changes the buffer in place, so only the log file and the log buffer get '^' for a tab.
   for (char *p = buffer; *p; p++)
      if (*p == '\t')
         *p = '^';

   // Cuts the message at each newline and handles the rest after the last one as a line too:
   // "a\nb" gives "a" and "b", while "a\n" gives "a" and an empty line.
   char *pos = buffer;
   for (;;)
   {
      char *eol = dStrchr(pos, '\n');
      if (eol)
         *eol = 0;
      log(pos);
      if (logBufferEnabled)
      {
         // The line lives in a stack buffer, so the entry needs a copy of its own; len includes
         // the terminator.
         dsize_t len = dStrlen(pos) + 1;
         char   *copy = static_cast<char *>(logChunker().alloc(S32(len)));
         dMemcpy(copy, pos, len);
         ConsoleLogEntry entry;
         entry.mLevel  = level;
         entry.mType   = type;
         entry.mString = copy;
         consoleLog.push_back(entry);
      }
      if (!eol)
         break;
      pos = eol + 1;
   }
}

void printf(const char *fmt, ...)
{
   va_list argptr;
   va_start(argptr, fmt);
   _printf(ConsoleLogEntry::Normal, ConsoleLogEntry::General, fmt, argptr);
   va_end(argptr);
}

void warnf(ConsoleLogEntry::Type type, const char *fmt, ...)
{
   va_list argptr;
   va_start(argptr, fmt);
   _printf(ConsoleLogEntry::Warning, type, fmt, argptr);
   va_end(argptr);
}

void errorf(ConsoleLogEntry::Type type, const char *fmt, ...)
{
   va_list argptr;
   va_start(argptr, fmt);
   _printf(ConsoleLogEntry::Error, type, fmt, argptr);
   va_end(argptr);
}

void warnf(const char *fmt, ...)
{
   va_list argptr;
   va_start(argptr, fmt);
   _printf(ConsoleLogEntry::Warning, ConsoleLogEntry::General, fmt, argptr);
   va_end(argptr);
}

void errorf(const char *fmt, ...)
{
   va_list argptr;
   va_start(argptr, fmt);
   _printf(ConsoleLogEntry::Error, ConsoleLogEntry::General, fmt, argptr);
   va_end(argptr);
}

U32 getLogBufferSize()
{
   return consoleLog.size();
}

// The index is used as given, so the caller keeps it below getLogBufferSize(). The reference
// points into the vector: fetch it again after further messages or a clear.
const ConsoleLogEntry &getLogEntry(U32 index)
{
   return consoleLog[index];
}

void clearLogBuffer()
{
   // Text and entries go together, since each mString points into the chunker's blocks. Strings
   // taken from getLogEntry earlier are invalid afterwards. The chunker object stays for the next
   // messages.
   if (consoleLogChunker)
      consoleLogChunker->freeBlocks();
   consoleLog.setSize(0);
}

//-----------------------------------------------------------------------------
// The log file

void setLocalTimeSource(LocalTimeSource source)
{
   gLocalTimeSource = source;
}

void log(const char *string)
{
   if (!consoleLogMode)
      return;
   FileStream &fs = logStream();
   // Mode 1 opens and closes the file around each line; mode 2 relies on the stream setLogMode
   // opened. A failed open is not tested here but shows in the status below.
   if (consoleLogMode == 1)
      fs.open(defLogFileName, FileStream::ReadWrite);
   // A file kept open stands at its end after each line, which the stream
   // reports as EOS; that is where the next line goes, so only a closed or
   // failed stream drops it.
   const Stream::Status status = fs.getStatus();
   if (status != Stream::Ok && status != Stream::EOS)
      return;

   // Moves to the end before writing, so a file just reopened in mode 1 is appended to instead of
   // overwritten from its start.
   fs.setPosition(fs.getStreamSize());
   if (newLogFile)
   {
      Platform::LocalTime lt;
      if (gLocalTimeSource)
         gLocalTimeSource(lt);
      else
         Platform::getLocalTime(lt);
      char header[128];
      dSprintf(header, sizeof(header), "-------------------------- %d/%d/%d -- %02d:%02d:%02d -----\r\n",
               lt.month, lt.monthday, lt.year, lt.hour, lt.min, lt.sec);
      fs.write(U32(dStrlen(header)), header);
      newLogFile = false;
   }
   fs.write(U32(dStrlen(string)), string);
   fs.write(2, "\r\n");
   if (consoleLogMode == 1)
      fs.close();
}

void setLogMode(S32 newMode)
{
   if (newMode == consoleLogMode)
      return;
   // Only a change from off to on asks for a new header; switching between modes 1 and 2 continues
   // under the old one.
   if (!consoleLogMode && newMode)
      newLogFile = true;
   // The modes differ at this point, so the two branches are leaving mode 2 and entering it. Going
   // from 2 to 1 closes the stream here, and log() reopens it for each line.
   if (consoleLogMode == 2)
      logStream().close();
   else if (newMode == 2)
      logStream().open(defLogFileName, FileStream::Write);
   consoleLogMode = newMode;
}

S32 getLogMode()
{
   return consoleLogMode;
}

//-----------------------------------------------------------------------------
// Variables

void setVariable(const char *name, const char *value)
{
   // A dot has no special meaning when setting: "a.b" stores the global "$a.b", whereas
   // getVariable treats an undecorated "a.b" as an object's field unless it names a function.
   gEvalState.globalVars.setVariable(prefixedName(name, '$'), value);
}

void setLocalVariable(const char *name, const char *value)
{
   // Top-level script has no frame: there is nowhere to store a local.
   if (!gEvalState.stack.size())
      return;
   gEvalState.stack.last()->setVariable(prefixedName(name, '%'), value);
}

void setBoolVariable(const char *name, bool value)
{
   setVariable(name, value ? "1" : "0");
}

void setIntVariable(const char *name, S32 value)
{
   char scratch[32];
   dSprintf(scratch, sizeof(scratch), "%d", value);
   setVariable(name, scratch);
}

void setFloatVariable(const char *name, F32 value)
{
   char scratch[32];
   // %g keeps six significant digits, so 0.1234567 is stored as "0.123457" and reading it back
   // does not return the exact value.
   dSprintf(scratch, sizeof(scratch), "%g", F64(value));
   setVariable(name, scratch);
}

const char *getVariable(const char *name)
{
   if (!name)
      return "";
   // Global unless it reads as object.field (a dot, no $, not a function name).
   if (name[0] == '$' || !dStrchr(name, '.') || isFunction(name))
      return gEvalState.globalVars.getVariable(prefixedName(name, '$'));
   return SimBridge::getObjectPathValue(name);
}

const char *getLocalVariable(const char *name)
{
   if (!gEvalState.stack.size())
      return "";
   return gEvalState.stack.last()->getVariable(prefixedName(name, '%'));
}

bool getBoolVariable(const char *varName, bool def)
{
   const char *value = getVariable(varName);
   // The default stands in for an empty value, whether the variable is unset or was set to "". A
   // stored "0" is not empty and is converted, so it does not fall back to def.
   return *value ? dAtob(value) : def;
}

S32 getIntVariable(const char *varName, S32 def)
{
   const char *value = getVariable(varName);
   return *value ? dAtoi(value) : def;
}

F32 getFloatVariable(const char *varName, F32 def)
{
   const char *value = getVariable(varName);
   return *value ? dAtof(value) : def;
}

bool addVariable(const char *name, S32 t, void *dp)
{
   // The storage behind dp has to outlive the variable; init passes file statics. The name goes on
   // as given, without prefixedName.
   gEvalState.globalVars.addVariable(name, t, dp);
   return true;
}

//-----------------------------------------------------------------------------
// Commands

#define EF_ADD_COMMAND(CbType)                                                                       \
   void addCommand(const char *nsName, const char *name, CbType cb, const char *usage, S32 minArgs,  \
                   S32 maxArgs)                                                                      \
   {                                                                                                 \
      Namespace *ns = lookupNamespace(nsName);                                                       \
      ns->addCommand(StringTable->insert(name), cb, usage, minArgs, maxArgs);                        \
   }                                                                                                 \
   void addCommand(const char *name, CbType cb, const char *usage, S32 minArgs, S32 maxArgs)         \
   {                                                                                                 \
      Namespace::global()->addCommand(StringTable->insert(name), cb, usage, minArgs, maxArgs);       \
   }

// Each use defines two overloads for one callback type. The longer one resolves its namespace with
// lookupNamespace, where null means the global one; the shorter one goes straight to
// Namespace::global(), so Namespace::init must have run.
EF_ADD_COMMAND(StringCallback)
EF_ADD_COMMAND(IntCallback)
EF_ADD_COMMAND(FloatCallback)
EF_ADD_COMMAND(VoidCallback)
EF_ADD_COMMAND(BoolCallback)
#undef EF_ADD_COMMAND

bool isFunction(const char *fn)
{
   // Uses lookup, not insert, so asking about an unknown name does not add it to the string table.
   // The test for a global namespace lets getVariable be called before init.
   const char *string = StringTable->lookup(fn);
   if (!string || !Namespace::global())
      return false;
   return Namespace::global()->lookup(string) != nullptr;
}

Namespace *lookupNamespace(const char *ns)
{
   if (!ns)
      return Namespace::global();
   return Namespace::find(StringTable->insert(ns));
}

bool linkNamespaces(const char *parent, const char *child)
{
   Namespace *pns = lookupNamespace(parent);
   Namespace *cns = lookupNamespace(child);
   if (pns && cns)
      return cns->classLinkTo(pns);
   return false;
}

bool classLinkNamespaces(Namespace *parent, Namespace *child)
{
   if (parent && child)
      return child->classLinkTo(parent);
   return false;
}

//-----------------------------------------------------------------------------
// Running script

void installScriptHooks(const ConsoleScriptHooks *hooks)
{
   gScriptHooks = hooks;
}

const ConsoleScriptHooks *getScriptHooks()
{
   return gScriptHooks;
}

const char *evaluate(const char *string, bool echo, const char *fileName, bool fromScript)
{
   if (echo)
      printf("%s%s", getVariable("$Con::Prompt"), string);
   StringTableEntry fn = fileName ? StringTable->insert(fileName) : nullptr;
   if (!gScriptHooks || !gScriptHooks->compileExec)
   {
      errorf(ConsoleLogEntry::Script, "Con::evaluate - no script compiler is present.");
      return "";
   }
   // The last argument is true only when the text comes from script while pure-server mode is on;
   // native callers leave fromScript at its default of false.
   return gScriptHooks->compileExec(fn, string, fromScript && gPureServerMode);
}

const char *evaluatef(const char *fmt, ...)
{
   char    buffer[4096];
   va_list args;
   va_start(args, fmt);
   // The test below takes len as the length of the whole text, not of what was stored: 4095
   // characters plus the terminator just fit, and 4096 are refused.
   S32 len = dVsprintf(buffer, sizeof(buffer), fmt, args);
   va_end(args);
   // Script cut short would run as different script: refuse it instead.
   if (len < 0 || dsize_t(len) >= sizeof(buffer))
   {
      errorf(ConsoleLogEntry::Script, "Con::evaluatef - script text longer than %d characters refused.", S32(sizeof(buffer) - 1));
      return "";
   }
   return evaluate(buffer);
}

const char *execute(S32 argc, const char *argv[])
{
   if (argc < 1 || !Namespace::global())
      return "";
   // argv[0] is both the name looked up and the first argument passed on, in line with the
   // convention that argc counts the name.
   Namespace::Entry *ent = Namespace::global()->lookup(StringTable->insert(argv[0]));
   if (!ent)
   {
      warnf(ConsoleLogEntry::Script, "%s: Unknown command.", argv[0]);
      return "";
   }
   return ent->execute(argc, argv, &gEvalState);
}

const char *execute(SimObject *object, S32 argc, const char *argv[])
{
   // Twelve bytes are exactly enough for the longest S32, "-2147483648", and its terminator.
   static char idBuf[12];
   // At least two slots are needed because argv[1] is reserved for the object's id and is
   // overwritten below, in the caller's own array.
   if (argc < 2 || !object)
      return "";
   Namespace *ns = SimBridge::getNamespace(object);
   if (!ns)
   {
      warnf(ConsoleLogEntry::Script, "Con::execute - %d has no namespace: %s", SimBridge::getId(object), argv[0]);
      return "";
   }
   dSprintf(idBuf, sizeof(idBuf), "%d", SimBridge::getId(object));
   argv[1] = idBuf;

   Namespace::Entry *ent = ns->lookup(StringTable->insert(argv[0]));
   // A missing method returns "" without a warning, unlike an unknown global function.
   if (!ent)
      return "";
   // Saved and restored around the call, so that when one method runs another on a different
   // object, the outer one finds its own object again.
   SimObject *save = gEvalState.thisObject;
   gEvalState.thisObject = object;
   const char *ret = ent->execute(argc, argv, &gEvalState);
   gEvalState.thisObject = save;
   return ret;
}

const char *executef(S32 argc, ...)
{
   const char *argv[MaxExecuteArgs];
   // Arguments beyond MaxExecuteArgs are dropped, which keeps the loop inside argv. Each one
   // passed must be a const char *, since va_arg reads it as that.
   argc = getMin<S32>(argc, MaxExecuteArgs);
   va_list args;
   va_start(args, argc);
   for (S32 i = 0; i < argc; i++)
      argv[i] = va_arg(args, const char *);
   va_end(args);
   return execute(argc, argv);
}

const char *executef(SimObject *object, S32 argc, ...)
{
   const char *argv[MaxExecuteArgs];
   // Here argc also counts the id slot: with the arguments 3, "name", "", "x" the method receives
   // "name", the object's id and "x".
   argc = getMin<S32>(argc, MaxExecuteArgs);
   va_list args;
   va_start(args, argc);
   for (S32 i = 0; i < argc; i++)
      argv[i] = va_arg(args, const char *);
   va_end(args);
   return execute(object, argc, argv);
}

//-----------------------------------------------------------------------------
// Pure-server mode

bool isPureServer()
{
   return gPureServerMode;
}

void setPureServerHash(const U8 hash[20])
{
   // An array parameter is really a pointer, so the size comes from the destination; the caller
   // must supply 20 bytes.
   dMemcpy(gPureServerHash, hash, sizeof(gPureServerHash));
}

S32 missionFileCompare(const void *a, const void *b)
{
   // dQsort passes pointers to the elements, which are themselves char pointers, hence the double
   // indirection.
   return dStricmp(*static_cast<const char *const *>(a), *static_cast<const char *const *>(b));
}

static void hashStream(Stream *stream, SHA1Context *sha)
{
   char buffer[4096];
   // Hashes from the current position to the end in pieces: 10000 bytes go as 4096, 4096 and 1808.
   // A failed read ends the loop, and the digest then covers only what came before.
   U32  left = stream->getStreamSize() - stream->getPosition();
   while (left)
   {
      U32 n = getMin<U32>(left, sizeof(buffer));
      if (!stream->read(n, buffer))
         break;
      sha->hashBytes(buffer, n);
      left -= n;
   }
}

bool validatePureFile(const char *fileName, bool pureFile, SHA1Context *sha)
{
   // A missing resource manager, an unknown file and a failed open all leave stream null and share
   // the one error below.
   ResourceObject *obj = ResourceManager ? ResourceManager->find(fileName, pureFile) : nullptr;
   Stream         *stream = obj ? ResourceManager->openStream(obj) : nullptr;
   if (!stream)
   {
      errorf("Error: Unable to host a PURE server - unable to open file %s.", fileName);
      return false;
   }
   bool ok = false;
   // The checks run before any byte is hashed, so a rejected file leaves sha untouched. The path
   // must be "base" in any letter case, and the pure-volume flag is demanded only when pureFile is
   // set.
   if (!obj->path || dStricmp(obj->path, "base"))
      errorf("Error: Unable to host a PURE server - filePath for %s does not match.", fileName);
   else if (pureFile && !(obj->flags & ResourceObject::ResFlagPure))
      errorf("Error: Unable to host a PURE server - file %s found not in a pure volume.", fileName);
   else if (ResourceManager->getSize(fileName) == 0)
      errorf("Error: Unable to host a PURE server - file %s has no data.", fileName);
   else
   {
      hashStream(stream, sha);
      ok = true;
   }
   // Closed on every exit, not only on success.
   ResourceManager->closeStream(stream);
   return ok;
}

bool setPureServer(bool on)
{
   // Set before the check and not taken back if it fails: isPureServer tells what was asked for,
   // the return value whether it was verified. Turning the mode off returns false too.
   gPureServerMode = on;
   if (!on)
      return false;

   SHA1Context sha;
   sha.init();
   {
      FileStream fs;
      // Opened directly, not through ResourceManager, so the path and volume checks of
      // validatePureFile do not apply to this file.
      if (!fs.open("console_start.cs", FileStream::Read))
      {
         errorf("Error: Unable to host a PURE server - unable to open file console_start.cs.");
         return false;
      }
      hashStream(&fs, &sha);
   }
   // The order of these calls is part of the result: the digest covers console_start.cs,
   // console_end.cs, scripts.vl2 and then the missions, and any other order gives another value.
   if (!validatePureFile("console_end.cs", false, &sha) || !validatePureFile("scripts.vl2", false, &sha))
      return false;

   Vector<const char *> missions;
   if (ResourceManager)
   {
      const char     *fn = nullptr;
      ResourceObject *match = nullptr;
      // Each search resumes from the previous match, starting with null. Interning the name keeps
      // the list independent of the storage behind fn.
      while ((match = ResourceManager->findMatch("missions/*.mis", &fn, match)) != nullptr)
         missions.push_back(StringTable->insert(fn));
   }
   // Sorted because the digest depends on the order of the bytes fed in, which must not vary with
   // the order findMatch returns the files.
   if (missions.size())
      dQsort(missions.address(), missions.size(), sizeof(const char *), missionFileCompare);
   for (U32 i = 0; i < missions.size(); i++)
      if (!validatePureFile(missions[i], true, &sha))
         return false;

   sha.finalize();
   U8 hash[20];
   sha.getHash(hash);
   printf("PURE hash value:");
   for (U32 i = 0; i < 20; i++)
      printf("0x%2X", hash[i]);
   if (!dMemcmp(hash, gPureServerHash, sizeof(hash)))
   {
      errorf("PURE server has been verified.");
      return true;
   }
   errorf("Unable to host a PURE server - hash value does not match.");
   return false;
}
} // namespace Con

//-----------------------------------------------------------------------------
// Static registration records

void ConsoleConstructor::init(const char *cName, const char *fName, const char *usg, S32 minArgs, S32 maxArgs)
{
   mina = minArgs;
   maxa = maxArgs;
   // Only the pointers are kept, so the strings must last until setup has run; literals do.
   funcName = fName;
   usage = usg;
   className = cName;
   // Clears all five callbacks; the constructor then sets its own, leaving exactly one for setup
   // to find.
   sc = nullptr;
   fc = nullptr;
   vc = nullptr;
   bc = nullptr;
   ic = nullptr;
   // Links the record in at the head, which takes no allocation and is possible before main.
   next = first;
   first = this;
}

void ConsoleConstructor::setup()
{
   // Enters the records without unlinking them. A null className passes through addCommand to the
   // global namespace.
   for (ConsoleConstructor *walk = first; walk; walk = walk->next)
   {
      if (walk->sc)
         Con::addCommand(walk->className, walk->funcName, walk->sc, walk->usage, walk->mina, walk->maxa);
      else if (walk->ic)
         Con::addCommand(walk->className, walk->funcName, walk->ic, walk->usage, walk->mina, walk->maxa);
      else if (walk->fc)
         Con::addCommand(walk->className, walk->funcName, walk->fc, walk->usage, walk->mina, walk->maxa);
      else if (walk->vc)
         Con::addCommand(walk->className, walk->funcName, walk->vc, walk->usage, walk->mina, walk->maxa);
      else if (walk->bc)
         Con::addCommand(walk->className, walk->funcName, walk->bc, walk->usage, walk->mina, walk->maxa);
   }
}

#define EF_CONSTRUCTOR(CbType, member)                                                               \
   ConsoleConstructor::ConsoleConstructor(const char *className, const char *funcName, CbType func,  \
                                          const char *usage, S32 minArgs, S32 maxArgs)               \
   {                                                                                                 \
      init(className, funcName, usage, minArgs, maxArgs);                                            \
      member = func;                                                                                 \
   }

// In each generated constructor init comes before the callback is assigned; the other way round,
// init would clear it again.
EF_CONSTRUCTOR(StringCallback, sc)
EF_CONSTRUCTOR(IntCallback, ic)
EF_CONSTRUCTOR(FloatCallback, fc)
EF_CONSTRUCTOR(VoidCallback, vc)
EF_CONSTRUCTOR(BoolCallback, bc)
#undef EF_CONSTRUCTOR
