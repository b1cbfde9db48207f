//-----------------------------------------------------------------------------
// The console: the engine's message log, its global variable store and its
// command registry, all reached through the free functions of Con.
//
// Every subsystem reports through Con::printf/warnf/errorf. Each message goes
// to every registered consumer, into the in-memory log buffer and, when a log
// mode is set, into the log file. Global script variables ("$name") live in
// the global dictionary of the one evaluation state; native functions are
// entered into namespaces directly with Con::addCommand or through static
// ConsoleConstructor records that Con::init enters all at once.
//-----------------------------------------------------------------------------
#ifndef _EF_CONSOLE_H_
#define _EF_CONSOLE_H_

#include <cstdarg>
#include "platform/platform.h"
#include "core/bitSet.h"

class  SimObject;
class  Namespace;
class  SHA1Context;
struct EnumTable;
typedef const char *StringTableEntry;

/// One line of the log buffer.
struct ConsoleLogEntry
{
   enum Level { Normal = 0, Warning, Error, NUM_CLASS };
   enum Type  { General = 0, Assert, Script, GUI, Network, NUM_TYPE };

   Level       mLevel;
   Type        mType;
   const char *mString;   ///< the line's text, without newline; owned by the log
};

// Native console functions. argv[0] is the function's name; argc counts it.
typedef const char *(*StringCallback)(SimObject *obj, S32 argc, const char *argv[]);
typedef S32         (*IntCallback)(SimObject *obj, S32 argc, const char *argv[]);
typedef F32         (*FloatCallback)(SimObject *obj, S32 argc, const char *argv[]);
typedef void        (*VoidCallback)(SimObject *obj, S32 argc, const char *argv[]);
typedef bool        (*BoolCallback)(SimObject *obj, S32 argc, const char *argv[]);

/// Receives every formatted console message, embedded newlines included.
typedef void (*ConsumerCallback)(ConsoleLogEntry::Level level, const char *consoleLine);

// Console type converters (the type table itself: consoleObject.cc).
typedef const char *(*GetDataFunction)(void *dataPtr, EnumTable *tbl, BitSet32 flag);
typedef void        (*SetDataFunction)(void *dataPtr, S32 argc, const char **argv, EnumTable *tbl, BitSet32 flag);

namespace Con
{
   enum Constants
   {
      MaxLineLength     = 1024,   ///< one formatted message
      MaxExecuteArgs    = 128,    ///< executef's argument limit
      MaxDataTypes      = 256,    ///< console type ids are below this
   };

   // Life cycle -----------------------------------------------------------
   void init();                                         // namespaces, commands, variables, class registry
   void shutdown();                                     // close the log, release compiled code
   bool isActive();                                     // between init and shutdown

   // Logging ----------------------------------------------------------------
   void printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));                       // Normal, General
   void warnf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));                        // Warning, General
   void warnf(ConsoleLogEntry::Type type, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
   void errorf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));                       // Error, General
   void errorf(ConsoleLogEntry::Type type, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
   void _printf(ConsoleLogEntry::Level level, ConsoleLogEntry::Type type, const char *fmt, va_list argptr);

   void addConsumer(ConsumerCallback cb);               // appended; called in order of addition
   void removeConsumer(ConsumerCallback cb);            // for consumers that go away before the console
   void log(const char *string);                        // one line to the log file, by log mode
   void setLogMode(S32 mode);                           // 0 none, 1 append and close per line, 2 keep open
   S32  getLogMode();                                   // the current log mode
   U32  getLogBufferSize();                             // entries in the log buffer
   const ConsoleLogEntry &getLogEntry(U32 index);       // one entry, index below getLogBufferSize()
   void clearLogBuffer();                               // what cls() does
   typedef void (*LocalTimeSource)(Platform::LocalTime &lt);
   void setLocalTimeSource(LocalTimeSource source);     // the log header's clock; null: the platform's

   // Variables --------------------------------------------------------------
   void        setVariable(const char *name, const char *value);       // "$" added when missing
   void        setLocalVariable(const char *name, const char *value);  // innermost frame; none: nothing stored
   void        setIntVariable(const char *name, S32 value);
   void        setBoolVariable(const char *name, bool value);
   void        setFloatVariable(const char *name, F32 value);
   const char *getVariable(const char *name);           // "" when unset; "obj.field" reads an object field
   const char *getLocalVariable(const char *name);      // innermost frame; "" when none
   bool        getBoolVariable(const char *name, bool def = false);
   S32         getIntVariable(const char *name, S32 def = 0);
   F32         getFloatVariable(const char *name, F32 def = 0.0f);
   bool        addVariable(const char *name, S32 type, void *pointer); // bind to native storage; always true

   // Commands -----------------------------------------------------------------
   void addCommand(const char *name, StringCallback cb, const char *usage, S32 minArgs, S32 maxArgs);
   void addCommand(const char *name, IntCallback cb,    const char *usage, S32 minArgs, S32 maxArgs);
   void addCommand(const char *name, FloatCallback cb,  const char *usage, S32 minArgs, S32 maxArgs);
   void addCommand(const char *name, VoidCallback cb,   const char *usage, S32 minArgs, S32 maxArgs);
   void addCommand(const char *name, BoolCallback cb,   const char *usage, S32 minArgs, S32 maxArgs);
   void addCommand(const char *nsName, const char *name, StringCallback cb, const char *usage, S32 minArgs, S32 maxArgs);
   void addCommand(const char *nsName, const char *name, IntCallback cb,    const char *usage, S32 minArgs, S32 maxArgs);
   void addCommand(const char *nsName, const char *name, FloatCallback cb,  const char *usage, S32 minArgs, S32 maxArgs);
   void addCommand(const char *nsName, const char *name, VoidCallback cb,   const char *usage, S32 minArgs, S32 maxArgs);
   void addCommand(const char *nsName, const char *name, BoolCallback cb,   const char *usage, S32 minArgs, S32 maxArgs);

   bool       isFunction(const char *name);             // the global namespace resolves the name
   Namespace *lookupNamespace(const char *nsName);      // null: global; created when missing
   bool       linkNamespaces(const char *parentName, const char *childName);
   bool       classLinkNamespaces(Namespace *parent, Namespace *child);

   // Running script -----------------------------------------------------------
   const char *evaluate(const char *string, bool echo = false, const char *fileName = nullptr, bool fromScript = false);
   const char *evaluatef(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
   const char *execute(S32 argc, const char *argv[]);                    // global function argv[0]
   const char *execute(SimObject *object, S32 argc, const char *argv[]); // method argv[0]; argv[1] becomes the id
   const char *executef(S32 argc, ...);                                  // at most MaxExecuteArgs strings
   const char *executef(SimObject *object, S32 argc, ...);

   // Scratch space of the interpreter's string stack (defined with the interpreter).
   char       *getReturnBuffer(U32 bufferSize);
   char       *getIntArg(S32 arg);

   // Pure-server mode -----------------------------------------------------------
   bool setPureServer(bool on);                          // on: verify the pure file set
   bool isPureServer();
   bool validatePureFile(const char *fileName, bool pureFile, SHA1Context *sha);
   S32  missionFileCompare(const void *a, const void *b); // qsort order of file-name pointers
   void setPureServerHash(const U8 hash[20]);            // the expected digest (a setting)

   // Console types (table in consoleObject.cc) -------------------------------------
   void        registerType(S32 type, S32 size, GetDataFunction getFn, SetDataFunction setFn);
   bool        isTypeRegistered(S32 type);               // a converter pair exists for the id
   S32         getTypeSize(S32 type);                    // bytes per element; 0 when unregistered
   const char *getData(S32 type, void *dptr, S32 index, EnumTable *tbl = nullptr, BitSet32 flag = 0);
   void        setData(S32 type, void *dptr, S32 index, S32 argc, const char **argv, EnumTable *tbl = nullptr, BitSet32 flag = 0);
}

/// A static registration record for one native console function. Records are
/// built before main and entered by Con::init, newest first.
class ConsoleConstructor
{
 public:
   StringCallback sc;
   IntCallback    ic;
   FloatCallback  fc;
   VoidCallback   vc;
   BoolCallback   bc;
   S32            mina, maxa;          ///< argument limits counting the name; 0 means none
   const char    *usage;
   const char    *funcName;
   const char    *className;           ///< null: the global namespace
   ConsoleConstructor *next;
   static ConsoleConstructor *first;   ///< head of the list (constant-initialised)

   void init(const char *cName, const char *fName, const char *usg, S32 minArgs, S32 maxArgs);
   static void setup();                 // enter every record into its namespace

   ConsoleConstructor(const char *className, const char *funcName, StringCallback sfunc, const char *usage, S32 minArgs, S32 maxArgs);
   ConsoleConstructor(const char *className, const char *funcName, IntCallback ifunc,    const char *usage, S32 minArgs, S32 maxArgs);
   ConsoleConstructor(const char *className, const char *funcName, FloatCallback ffunc,  const char *usage, S32 minArgs, S32 maxArgs);
   ConsoleConstructor(const char *className, const char *funcName, VoidCallback vfunc,   const char *usage, S32 minArgs, S32 maxArgs);
   ConsoleConstructor(const char *className, const char *funcName, BoolCallback bfunc,   const char *usage, S32 minArgs, S32 maxArgs);
};

#endif // _EF_CONSOLE_H_
