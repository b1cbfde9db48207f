//-----------------------------------------------------------------------------
// Fuzz target: peer datagrams through the connection protocol. The first
// bytes choose a starting state (as a restored snapshot would), the rest is
// a series of length-prefixed datagrams fed to one end, which answers pings.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstring>
#include "core/bitStream.h"
#include "core/dnet.h"

namespace
{
struct FuzzProtocol : ConnectionProtocol
{
   U32 notifies = 0;
   Net::Error sendPacket(BitStream *) override { return Net::NoError; }
   void keepAlive() override {}
   void handleConnectionEstablished() override {}
   void handleNotify(bool) override { notifies++; }
   void handlePacket(BitStream *stream) override
   {
      char text[256];
      stream->readString(text);
      stream->readInt(32);
   }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzProtocol p;
   if (size >= 1 + 153 && (data[0] & 1))
   {
      // A snapshot taken from the input, as a demo file would supply it.
      BitStream s(const_cast<uint8_t *>(data + 1), 153);
      p.readDemoStartBlock(&s);
      data += 154;
      size -= 154;
   }
   else if (size >= 1)
   {
      p.setConnectSequence(data[0] >> 1);
      data++;
      size--;
   }

   while (size > 0)
   {
      size_t len = data[0];
      data++;
      size--;
      if (len > size)
         len = size;
      // An exact-size copy, so a read past the datagram is caught.
      U8 *buf = new U8[len ? len : 1];
      memcpy(buf, data, len);
      BitStream s(buf, S32(len));
      p.processRawPacket(&s);
      delete[] buf;
      data += len;
      size -= len;

      // Keep sending so that acknowledgements have something to refer to.
      U8 out[64];
      BitStream o(out, sizeof(out));
      p.buildSendPacketHeader(&o, ConnectionProtocol::DataPacket);
   }
   return 0;
}
