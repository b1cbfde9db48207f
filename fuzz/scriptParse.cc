//-----------------------------------------------------------------------------
// Fuzz target: script text through the scanner, the parser and both compiler
// passes, in memory and into a compiled-file image that is loaded back; and
// the escape routines on the same bytes.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"
#include "console/cmdScan.h"
#include "console/codeBlock.h"
#include "scriptFuzzSupport.h"

// The sizing and emitting passes must agree on every tree the parser accepts.
static void sizeMismatchIsAFault(ConsoleLogEntry::Level, const char *line)
{
   if (dStrstr(line, "precompile size mismatch"))
      abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool watching = false;
   scriptFuzzInit();
   if (!watching)
   {
      Con::addConsumer(sizeMismatchIsAFault);
      watching = true;
   }
   if (size > 64 * 1024)
      return 0;

   char *text = (char *) dMalloc(size + 1);
   dMemcpy(text, data, size);
   text[size] = 0;

   CodeBlock *block = new CodeBlock;
   if (block->compileText(nullptr, text, size > 0 && (data[0] & 1)))
   {
      U32 line, inst;
      block->findBreakLine(block->codeSize / 2, line, inst);
      block->getFileLine(block->codeSize - 1);
   }
   delete block;

   U8 *image = nullptr;
   U32 imageSize = 0;
   if (CodeBlock::compileToImage(StringTable->insert("fuzz.cs", false), text, false, image, imageSize))
   {
      // A file the compiler wrote must always load.
      CodeBlock loaded;
      if (!loaded.readImage(StringTable->insert("fuzz.cs", false), image + 4, imageSize - 4))
         abort();
   }
   dFree(image);

   char *expanded = (char *) dMalloc(size * 4 + 1);
   expandEscape(expanded, text);
   if (!collapseEscape(expanded) || dStrcmp(expanded, text) != 0)
      abort();
   collapseEscape(text);
   dFree(expanded);
   dFree(text);
   scriptFuzzDone();
   return 0;
}
