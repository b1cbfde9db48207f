//-----------------------------------------------------------------------------
// Net: the platform's datagram sockets.
//
// One process-wide UDP socket carries every network connection. Received
// datagrams reach the program as PacketReceiveEvents through Game->postEvent,
// pumped by Net::process from the main loop. While a journal is being played
// back nothing leaves the process.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMNET_H_
#define _EF_PLATFORMNET_H_

#include "platform/event.h"
#include "platform/types.h"

namespace Net
{
   enum Error
   {
      NoError = 0,
      WrongProtocolType = 1,
      InvalidPacketProtocol = 2,
      WouldBlock = 3,
      NotASocket = 4,
      UnknownError = 5,
   };

   enum { AddressStringSize = 256 };

   /// Opens the UDP socket on `port` (0 picks a free one) at the IPv4
   /// address `bindAddress` (host-order octets; the default is the loopback
   /// interface). False when the socket cannot be opened.
   bool  init(U16 port = 0, U32 bindAddress = 0x7F000001);
   void  shutdown();                                   // close the socket
   bool  isOpen();                                     // a socket is open
   U16   getBoundPort();                               // the port the socket is bound to, 0 when closed

   Error sendto(const NetAddress *address, const U8 *buffer, S32 size);   // one datagram
   void  addressToString(const NetAddress *address, char out[AddressStringSize]); // "IP:a.b.c.d:port" etc.
   bool  stringToAddress(const char *text, NetAddress *out);  // "IP:a.b.c.d:port"; false when malformed

   /// Posts every waiting datagram as a PacketReceiveEvent; returns how many.
   /// Datagrams longer than the event's buffer are discarded.
   U32   process();
}

#endif // _EF_PLATFORMNET_H_
