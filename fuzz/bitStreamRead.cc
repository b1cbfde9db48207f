//-----------------------------------------------------------------------------
// Fuzz target: every read form of a bit stream over peer-supplied bytes,
// with and without the previous-string buffer. The first byte picks the
// order of operations, so the fuzzer reaches every read at every alignment.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstring>
#include "core/bitStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size < 1)
      return 0;
   U8 script = data[0];
   data++;
   size--;

   // An exact-size copy, so a read past the end is caught.
   U8 *buf = new U8[size ? size : 1];
   memcpy(buf, data, size);

   char prev[256];
   char out[256];
   BitStream s(buf, S32(size));
   if (script & 0x80)
      s.setStringBuffer(prev);

   for (int step = 0; step < 64 && s.getCurPos() < S32(size * 8) + 8; step++)
   {
      switch ((script + step) % 6)
      {
         case 0: s.readFlag(); break;
         case 1: s.readInt(1 + (step * 7) % 32); break;
         case 2: s.readSignedInt(2 + (step * 5) % 31); break;
         case 3: s.readString(out); break;
         case 4: { U8 b[5]; s.readBits(1 + step % 40, b); break; }
         case 5: { U32 v; s.read(&v); break; }
      }
   }

   delete[] buf;
   return 0;
}
