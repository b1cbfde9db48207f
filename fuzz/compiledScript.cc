//-----------------------------------------------------------------------------
// Fuzz target: the compiled-file loader on arbitrary bytes, then the line
// table services on whatever it accepts.
//-----------------------------------------------------------------------------
#include <cstdint>

#include "platform/platform.h"
#include "console/codeBlock.h"
#include "scriptFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   scriptFuzzInit();
   if (size > 1024 * 1024)
      return 0;

   CodeBlock block;
   if (!block.readImage(StringTable->insert("fuzz.dso", false), data, U32(size)))
   {
      scriptFuzzDone();
      return 0;
   }

   U32 line, inst;
   for (U32 ip = 0; ip < block.codeSize; ip += 1 + block.codeSize / 16)
   {
      block.findBreakLine(ip, line, inst);
      block.getFileLine(ip);
   }
   block.setAllBreaks();
   block.clearAllBreaks();
   scriptFuzzDone();
   return 0;
}
