//-----------------------------------------------------------------------------
// Fuzz target: script text compiled and run to the end. Whatever the text
// does, the run ends (an instruction budget stops endless loops), the
// interpreter's stacks are back at their base and nothing is corrupted.
// Inputs share the console (functions and globals one input defines stay
// for the next), as scripts of one program do; run with -detect_leaks=0,
// since what an input leaves defined is kept, not leaked.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "console/codeBlock.h"
#include "console/compiledEval.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/stringTable.h"

static void setUpOnce()
{
   static bool done = false;
   if (done)
      return;
   done = true;
   _StringTable::create();
   Con::init();
   Con::setLogMode(0);
   // Functions the inputs defined hold their code blocks until the console
   // lets them go.
   atexit([] { Con::shutdown(); });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   setUpOnce();
   Sim::startManager();
   std::string text(reinterpret_cast<const char *>(data), size);
   Interpreter::setInstructionBudget(50000);
   // Compiled directly, which also links the compiler and the built-ins.
   CodeBlock *block = new CodeBlock;
   block->compileExec(nullptr, text.c_str(), false, false);
   Interpreter::setInstructionBudget(0);
   if (Interpreter::intStackDepth() || Interpreter::floatStackDepth() || Interpreter::stringPositions() ||
       Interpreter::stringFrames() || Interpreter::callDepth())
      abort();
   Sim::stopManager();
   return 0;
}
