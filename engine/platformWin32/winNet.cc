//-----------------------------------------------------------------------------
// Datagram sockets on Winsock: one non-blocking UDP socket for the whole
// process. IPX is not offered; sends to IPX addresses fail.
//-----------------------------------------------------------------------------
#include "platform/platformNet.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

static SOCKET sgUdpSocket = INVALID_SOCKET;
static bool   sgWinsockStarted = false;
static U16 sgBoundPort = 0;

bool Net::init(U16 port, U32 bindAddress)
{
   shutdown();
   if (!sgWinsockStarted)
   {
      WSADATA data;
      if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
         return false;
      sgWinsockStarted = true;
   }
   SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
   if (s == INVALID_SOCKET)
      return false;
   BOOL on = TRUE;
   setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&on), sizeof(on));
   // Only this socket may take the port: no other program can bind over it.
   setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&on), sizeof(on));
   u_long nonBlocking = 1;
   ioctlsocket(s, FIONBIO, &nonBlocking);
   // A datagram answered by "port unreachable" would otherwise fail the next receive.
   BOOL noReset = FALSE;
   DWORD returned = 0;
   WSAIoctl(s, _WSAIOW(IOC_VENDOR, 12) /* SIO_UDP_CONNRESET */, &noReset, sizeof(noReset), nullptr, 0,
            &returned, nullptr, nullptr);

   sockaddr_in addr = {};
   addr.sin_family = AF_INET;
   addr.sin_port = htons(port);
   addr.sin_addr.s_addr = htonl(bindAddress);
   int len = sizeof(addr);
   if (bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 ||
       getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
   {
      closesocket(s);
      return false;
   }
   sgUdpSocket = s;
   sgBoundPort = ntohs(addr.sin_port);
   return true;
}

void Net::shutdown()
{
   if (sgUdpSocket != INVALID_SOCKET)
      closesocket(sgUdpSocket);
   sgUdpSocket = INVALID_SOCKET;
   sgBoundPort = 0;
}

bool Net::isOpen()       { return sgUdpSocket != INVALID_SOCKET; }
U16  Net::getBoundPort() { return sgBoundPort; }

Net::Error Net::sendto(const NetAddress *address, const U8 *buffer, S32 size)
{
   if (Game && (Game->mJournalMode == GameInterface::JournalPlay ||
                Game->mJournalMode == GameInterface::JournalLoad))
      return NoError;
   if (address->type == 0 || sgUdpSocket == INVALID_SOCKET || size < 0)
      return UnknownError;

   sockaddr_in addr = {};
   addr.sin_family = AF_INET;
   addr.sin_port = htons(address->port);
   dMemcpy(&addr.sin_addr.s_addr, address->netNum, 4);
   if (::sendto(sgUdpSocket, reinterpret_cast<const char *>(buffer), size, 0, reinterpret_cast<sockaddr *>(&addr),
                sizeof(addr)) == SOCKET_ERROR)
      return WSAGetLastError() == WSAEWOULDBLOCK ? WouldBlock : UnknownError;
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
   if (sgUdpSocket == INVALID_SOCKET)
      return 0;
   U32 count = 0;
   for (;;)
   {
      PacketReceiveEvent event;
      sockaddr_in from = {};
      int fromLen = sizeof(from);
      // One byte more than the event holds, so an oversized datagram shows
      // (the system reports one that does not fit the buffer as an error).
      U8 buffer[MaxPacketDataSize + 1];
      int got = recvfrom(sgUdpSocket, reinterpret_cast<char *>(buffer), sizeof(buffer), 0,
                         reinterpret_cast<sockaddr *>(&from), &fromLen);
      if (got == SOCKET_ERROR)
      {
         int err = WSAGetLastError();
         if (err == WSAEMSGSIZE || err == WSAECONNRESET)
            continue;
         break;
      }
      if (size_t(got) > MaxPacketDataSize || from.sin_family != AF_INET)
         continue;
      event.sourceAddress.type = 1;
      dMemcpy(event.sourceAddress.netNum, &from.sin_addr.s_addr, 4);
      event.sourceAddress.port = ntohs(from.sin_port);
      dMemcpy(event.data, buffer, size_t(got));
      event.size = U16(sizeof(PacketReceiveEvent) - MaxPacketDataSize + size_t(got));
      count++;
      if (Game)
         Game->postEvent(event);
   }
   return count;
}
