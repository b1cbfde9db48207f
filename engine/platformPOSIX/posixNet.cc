//-----------------------------------------------------------------------------
// Datagram sockets on BSD sockets: one non-blocking UDP socket for the whole
// process. IPX has no socket on this host; sends to IPX addresses fail.
//-----------------------------------------------------------------------------
#include "platform/platformNet.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Opens, uses and closes one IPv4 UDP socket held in two file-level variables, the descriptor (-1
// when closed) and the port it is bound to. init must succeed before sendto can transmit or
// process can receive; shutdown returns both variables to their closed values. process drains
// waiting datagrams and hands each accepted one to Game as an event. Addresses travel as
// NetAddress, with the IP bytes in network order and the port in host order.
static int sgUdpSocket = -1;
static U16 sgBoundPort = 0;

bool Net::init(U16 port, U32 bindAddress)
{
   // Closing first lets init be called again to change port without leaking the earlier
   // descriptor.
   shutdown();
   int s = socket(AF_INET, SOCK_DGRAM, 0);
   if (s < 0)
      return false;
   int on = 1;
   setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
   // Non-blocking mode is what lets the receive loop in process end when nothing is waiting.
   fcntl(s, F_SETFL, fcntl(s, F_GETFL, 0) | O_NONBLOCK);

   sockaddr_in addr = {};
   addr.sin_family = AF_INET;
   addr.sin_port = htons(port);
   addr.sin_addr.s_addr = htonl(bindAddress);
   socklen_t len = sizeof(addr);
   // Port 0 asks the system to pick a port, so the bound address is read back to learn the real
   // one.
   if (bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 ||
       getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
   {
      close(s);
      return false;
   }
   sgUdpSocket = s;
   sgBoundPort = ntohs(addr.sin_port);
   return true;
}

void Net::shutdown()
{
   if (sgUdpSocket >= 0)
      close(sgUdpSocket);
   sgUdpSocket = -1;
   sgBoundPort = 0;
}

bool Net::isOpen()       { return sgUdpSocket >= 0; }
U16  Net::getBoundPort() { return sgBoundPort; }

Net::Error Net::sendto(const NetAddress *address, const U8 *buffer, S32 size)
{
   // During journal playback or loading nothing is transmitted, yet the caller sees success, even
   // with no socket open.
   if (Game && (Game->mJournalMode == GameInterface::JournalPlay ||
                Game->mJournalMode == GameInterface::JournalLoad))
      return NoError;
   if (address->type == 0 || sgUdpSocket < 0 || size < 0)
      return UnknownError;

   sockaddr_in addr = {};
   addr.sin_family = AF_INET;
   addr.sin_port = htons(address->port);
   dMemcpy(&addr.sin_addr.s_addr, address->netNum, 4);
   if (::sendto(sgUdpSocket, buffer, size_t(size), 0, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) < 0)
      return (errno == EAGAIN || errno == EWOULDBLOCK) ? WouldBlock : UnknownError;
   return NoError;
}

void Net::addressToString(const NetAddress *a, char out[AddressStringSize])
{
   if (a->type == 1)
   {
      if (a->netNum[0] == 255 && a->netNum[1] == 255 && a->netNum[2] == 255 && a->netNum[3] == 255)
         dSprintf(out, AddressStringSize, "IP:Broadcast:%d", a->port);
      else
         dSprintf(out, AddressStringSize, "IP:%d.%d.%d.%d:%d", a->netNum[0], a->netNum[1], a->netNum[2],
                  a->netNum[3], a->port);
   }
   else
      dSprintf(out, AddressStringSize, "IPX:%.2X%.2X%.2X%.2X:%.2X%.2X%.2X%.2X%.2X%.2X:%d", a->netNum[0],
               a->netNum[1], a->netNum[2], a->netNum[3], a->nodeNum[0], a->nodeNum[1], a->nodeNum[2],
               a->nodeNum[3], a->nodeNum[4], a->nodeNum[5], a->port);
}

bool Net::stringToAddress(const char *text, NetAddress *out)
{
   unsigned a, b, c, d, port;
   char tail;
   if (dSscanf(text, "IP:%u.%u.%u.%u:%u%c", &a, &b, &c, &d, &port, &tail) != 5 || a > 255 || b > 255 ||
       c > 255 || d > 255 || port > 65535)
      return false;
   *out = NetAddress();
   out->type = 1;
   out->netNum[0] = U8(a);
   out->netNum[1] = U8(b);
   out->netNum[2] = U8(c);
   out->netNum[3] = U8(d);
   out->port = U16(port);
   return true;
}

U32 Net::process()
{
   if (sgUdpSocket < 0)
      return 0;
   U32 count = 0;
   for (;;)
   {
      PacketReceiveEvent event;
      sockaddr_in from = {};
      socklen_t fromLen = sizeof(from);
      // One byte more than the event holds, so an oversized datagram shows.
      U8 buffer[MaxPacketDataSize + 1];
      // MSG_TRUNC makes Linux return the datagram's full length even when it exceeds the buffer.
      ssize_t got = recvfrom(sgUdpSocket, buffer, sizeof(buffer), MSG_TRUNC,
                             reinterpret_cast<sockaddr *>(&from), &fromLen);
      if (got < 0)
         break;
      if (size_t(got) > MaxPacketDataSize || from.sin_family != AF_INET)
         continue;
      event.sourceAddress.type = 1;
      dMemcpy(event.sourceAddress.netNum, &from.sin_addr.s_addr, 4);
      event.sourceAddress.port = ntohs(from.sin_port);
      dMemcpy(event.data, buffer, size_t(got));
      // The size covers the event's header plus only the data received, so an empty datagram still
      // gives a header-sized event.
      event.size = U16(sizeof(PacketReceiveEvent) - MaxPacketDataSize + size_t(got));
      // Accepted datagrams are counted even when there is no Game to receive them.
      count++;
      if (Game)
         Game->postEvent(event);
   }
   return count;
}
