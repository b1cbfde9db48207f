//-----------------------------------------------------------------------------
// Fuzz target: efnet's peer data, its script messages and ScriptGhost
// updates, inside whole connection packets. The input is a series of
// datagrams, each a 2-byte little-endian length and its bytes, received by
// a client connection that answers after each one.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstring>
#include "netFuzzSupport.h"
#include "core/bitStream.h"
#include "efnet/scriptGhost.h"
#include "efnet/scriptMessageEvent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   netFuzzInit();
   ScriptGhost::smCallScripts = false;
   FuzzConnection *conn = new FuzzConnection;
   if (!conn->registerObject())
      return 0;
   while (size >= 2)
   {
      size_t len = size_t(data[0]) | size_t(data[1] & 7) << 8;
      data += 2;
      size -= 2;
      if (len > size)
         len = size;
      // An exact-size copy, so a read past the datagram is caught.
      U8 *buf = new U8[len ? len : 1];
      memcpy(buf, data, len);
      BitStream s(buf, S32(len));
      conn->processRawPacket(&s);
      delete[] buf;
      data += len;
      size -= len;
      conn->sendDataPacket(0);
   }
   conn->deleteObject();
   return 0;
}
