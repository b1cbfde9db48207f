//-----------------------------------------------------------------------------
// Fuzz target: a compiled script file (version word first) loaded and, when
// the loader accepts it, run to the end. The loader checks the file's shape,
// not what its code does at run time, so the interpreter must stay inside
// its stacks and never touch an object or variable that the code's calls
// have deleted. An instruction budget ends endless loops.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"
#include "console/codeBlock.h"
#include "console/compiledEval.h"
#include "console/console.h"
#include "console/simBase.h"
#include "scriptFuzzSupport.h"

static void setUpOnce()
{
   static bool done = false;
   if (done)
      return;
   done = true;
   scriptFuzzInit();
   Con::init();
   Con::setLogMode(0);
   // Functions the inputs defined hold their code blocks until the console
   // lets them go.
   atexit([] { Con::shutdown(); });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   setUpOnce();
   if (size < 4 || size > 1024 * 1024)
      return 0;
   U32 version = U32(data[0]) | U32(data[1]) << 8 | U32(data[2]) << 16 | U32(data[3]) << 24;
   if (version != CodeBlock::FileVersion)
      return 0;

   Sim::startManager();
   StringTableEntry name = StringTable->insert("fuzz.cs", false);
   CodeBlock *block = new CodeBlock;
   if (block->readImage(name, data + 4, U32(size - 4)))
   {
      Interpreter::setInstructionBudget(50000);
      block->exec(0, name, nullptr, 0, nullptr, false, false);
      Interpreter::setInstructionBudget(0);
   }
   else
      delete block;
   if (Interpreter::intStackDepth() || Interpreter::floatStackDepth() || Interpreter::stringPositions() ||
       Interpreter::stringFrames() || Interpreter::callDepth())
      abort();
   Sim::stopManager();
   scriptFuzzDone();
   return 0;
}
