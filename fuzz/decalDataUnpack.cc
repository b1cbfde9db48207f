//-----------------------------------------------------------------------------
// Fuzz target: decal data read from peer-supplied bit-stream bytes, with and
// without the previous-string buffer, preloaded as a client that has none of
// the textures it may name, then packed again.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstring>
#include "console/console.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "dgl/gTexManager.h"
#include "sim/decalData.h"

namespace
{
bool init()
{
   _StringTable::create();
   Con::init();
   ResManager::create();
   TextureManager::create();
   return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = init();
   (void)ready;
   if (size < 1)
      return 0;
   bool useStringBuffer = data[0] & 1;
   data++;
   size--;

   // An exact-size copy, so a read past the end is caught.
   U8 *buf = new U8[size ? size : 1];
   memcpy(buf, data, size);
   char prev[256] = {};
   BitStream in(buf, S32(size));
   if (useStringBuffer)
      in.setStringBuffer(prev);

   {
      DecalData decal;
      decal.unpackData(&in);
      char err[256] = {};
      decal.preload(false, err);

      U8 out[600];
      BitStream o(out, sizeof(out));
      decal.packData(&o);
   }
   delete[] buf;
   return 0;
}
