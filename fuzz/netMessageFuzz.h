//-----------------------------------------------------------------------------
// Shared body of the connect-message fuzz targets. Each target fixes the
// message type; the input is the rest of the datagram. It is read, written
// back and read again (the two readings must agree), then handed from the
// peer's address to a server (accepting, at most two connections) and to a
// client with an attempt pending on that peer. When the input's first byte
// is odd, the client's pending sequence numbers are written into the
// message first, so the accepted, refused and disconnected paths are
// reached too. Replies go to the process's own socket, which is never read.
//-----------------------------------------------------------------------------
#ifndef _EF_FUZZ_NETMESSAGEFUZZ_H_
#define _EF_FUZZ_NETMESSAGEFUZZ_H_

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "netFuzzSupport.h"
#include "sim/netInterface.h"

inline int fuzzConnectMessage(U8 type, const uint8_t *data, size_t size)
{
   netFuzzInit();
   static Net::Socket *socket = nullptr;
   if (!socket)
   {
      socket = new Net::Socket;
      if (!socket->open())
         abort();
   }
   if (size > 1400)
      size = 1400;
   std::vector<U8> msg(size + 1);
   msg[0] = type;
   if (size)
      memcpy(&msg[1], data, size);

   NetInterface::Message a, b;
   if (NetInterface::readMessage(msg.data(), U32(msg.size()), &a))
   {
      U8 out[1500];
      U32 n = NetInterface::writeMessage(a, out, sizeof(out));
      if (!NetInterface::readMessage(out, n, &b) || a.type != b.type || a.clientSequence != b.clientSequence ||
          a.serverSequence != b.serverSequence || a.protocolVersion != b.protocolVersion ||
          strcmp(a.reason, b.reason) != 0)
         abort();
   }

   NetAddress peer = {};
   peer.type = 1;
   peer.netNum[0] = 127;
   peer.netNum[3] = 1;
   peer.port = socket->getBoundPort();

   NetInterface server(socket), client(socket);
   server.setAllowsConnections(true);
   server.setMaxConnections(2);
   NetConnection *pending = client.connect(&peer);
   if (pending && size && (data[0] & 1) && msg.size() >= 9)
   {
      U32 seq = pending->getClientConnectSequence();
      // Accept carries the client sequence after the version; the others first.
      size_t at = type == NetInterface::ConnectAccept ? 5 : 1;
      if (msg.size() >= at + 4)
         for (int i = 0; i < 4; i++)
            msg[at + size_t(i)] = U8(seq >> (8 * i));
   }
   // Exact-size copies, so a read past the datagram is caught.
   for (int round = 0; round < 2; round++)
   {
      std::vector<U8> copy(msg);
      server.processPacket(&peer, copy.data(), U32(copy.size()));
      std::vector<U8> copy2(msg);
      client.processPacket(&peer, copy2.data(), U32(copy2.size()));
   }
   server.tick();
   client.tick();
   return 0;
}

#endif // _EF_FUZZ_NETMESSAGEFUZZ_H_
