//-----------------------------------------------------------------------------
// Fuzz target: the paletted texture file reader, then palette expansion of
// whatever it accepts.
//-----------------------------------------------------------------------------
#include <cstdint>

#include "dgl/gBitmap.h"
#include "fuzzMemStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzMemStream in(data, size);
   GBitmap bmp;
   if (bmp.readBmp8(in))
      bmp.convertToTrueColor();
   return 0;
}
