//-----------------------------------------------------------------------------
// Fuzz target: path data from a peer or a demo. The first byte picks the
// reader: a path event as received (then handed to a scratch client
// manager and written again), or a demo's path state.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstring>
#include "console/console.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "sim/pathManager.h"

namespace
{
bool init()
{
   _StringTable::create();
   Con::init();
   return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = init();
   (void)ready;
   if (size < 1)
      return 0;
   bool asState = data[0] & 1;
   data++;
   size--;

   // An exact-size copy, so a read past the end is caught.
   U8 *buf = new U8[size ? size : 1];
   memcpy(buf, data, size);
   BitStream in(buf, S32(size));

   PathManager manager(false);
   if (asState)
   {
      if (manager.readState(&in))
      {
         ResizeBitStream out;
         manager.dumpState(&out);
      }
   }
   else
   {
      PathManagerEvent ev;
      if (ev.unpackStream(&in))
      {
         ResizeBitStream out;
         ev.write(nullptr, &out);
         ev.processInto(&manager);
      }
   }
   delete[] buf;
   return 0;
}
