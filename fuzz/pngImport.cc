//-----------------------------------------------------------------------------
// Fuzz target: PNG import. Runs without the assertion reporter, so a damaged
// file comes back as a refusal instead of ending the process; every decode
// must leave the frame allocator where it found it.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstdlib>

#include "core/frameAllocator.h"
#include "dgl/gBitmap.h"
#include "fuzzMemStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = (FrameAllocator::init(0x200000), true);
   (void)ready;

   // The pixel block is sized from the header before any row is decoded;
   // claims beyond 16 million pixels only measure the allocator.
   if (size >= 24)
   {
      uint64_t w = uint64_t(data[16]) << 24 | data[17] << 16 | data[18] << 8 | data[19];
      uint64_t h = uint64_t(data[20]) << 24 | data[21] << 16 | data[22] << 8 | data[23];
      if (w * h > (16u << 20))
         return 0;
   }

   FuzzMemStream in(data, size);
   GBitmap bmp;
   const U32 mark = FrameAllocator::getWaterMark();
   if (bmp.readPNG(in))
   {
      ColorI c;
      bmp.getColor(bmp.getWidth() - 1, bmp.getHeight() - 1, c);
      if (bmp.getWidth() <= 64 && bmp.getHeight() <= 64)
         bmp.extrudeMipLevels(false);
   }
   if (FrameAllocator::getWaterMark() != mark)
      abort();
   return 0;
}
