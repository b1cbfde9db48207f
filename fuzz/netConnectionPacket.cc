//-----------------------------------------------------------------------------
// Fuzz target: peer datagrams through a whole connection: protocol header,
// rate section, event section (string events included) and ghost section.
// The input is a series of length-prefixed datagrams; the connection answers
// after each one so acknowledgements have packets to refer to.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstring>
#include "netFuzzSupport.h"
#include "core/bitStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   netFuzzInit();
   FuzzConnection *conn = new FuzzConnection;
   if (!conn->registerObject())
      return 0;
   while (size > 0)
   {
      size_t len = data[0] | (size > 1 ? size_t(data[1] & 7) << 8 : 0);
      data += size > 1 ? 2 : 1;
      size -= size > 1 ? 2 : 1;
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
