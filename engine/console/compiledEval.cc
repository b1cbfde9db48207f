//-----------------------------------------------------------------------------
// Interpreter stand-in.
//
// STAND-IN: the real dispatch loop replaces this file. Until then a run only
// keeps the block's lifetime rule (a block nobody holds ends with its run),
// reports that nothing was run and yields "".
//-----------------------------------------------------------------------------
#include "console/codeBlock.h"

#include "console/console.h"

const char *CodeBlock::exec(U32, const char *functionName, Namespace *, U32, const char **, bool, bool)
{
   Con::errorf(ConsoleLogEntry::Script, "%s: script interpreter stand-in, nothing was run.",
               functionName ? functionName : "<input>");
   incRefCount();
   decRefCount();
   return "";
}
