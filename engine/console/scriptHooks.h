//-----------------------------------------------------------------------------
// The seam between the console core and the script compiler/interpreter.
//
// The console runs script text (Con::evaluate) and script functions found in
// namespaces (Namespace::Entry::execute), and keeps one reference on the code
// block of every script function it holds. Those services belong to the code
// block module, which installs this table once (from a static initialiser or
// its own start-up). Until a table is installed the console's calls fail
// cleanly: evaluation reports one error and yields "", script functions yield
// "", and reference counting does nothing.
//-----------------------------------------------------------------------------
#ifndef _EF_SCRIPTHOOKS_H_
#define _EF_SCRIPTHOOKS_H_

#include "platform/types.h"

class CodeBlock;
class Namespace;
typedef const char *StringTableEntry;

struct ConsoleScriptHooks
{
   /// Compile `script` as a new code block and run its top-level code;
   /// `fileName` (interned, or null) names it in messages. With
   /// `pureStmtsOnly` only the restricted statements take effect.
   const char *(*compileExec)(StringTableEntry fileName, const char *script, bool pureStmtsOnly);

   /// Run the script function whose declaration operands start at `ip` of
   /// `code`: argv[0] is the function name, `thisNamespace` where it was found.
   const char *(*exec)(CodeBlock *code, U32 ip, const char *functionName, Namespace *thisNamespace,
                       U32 argc, const char **argv, bool noCalls, bool pureStmtsOnly);

   void (*incRefCount)(CodeBlock *code);   // a namespace entry now holds the block
   void (*decRefCount)(CodeBlock *code);   // a namespace entry let go of the block
};

namespace Con
{
   void installScriptHooks(const ConsoleScriptHooks *hooks);   // null removes them
   const ConsoleScriptHooks *getScriptHooks();                 // null until installed
}

#endif // _EF_SCRIPTHOOKS_H_
