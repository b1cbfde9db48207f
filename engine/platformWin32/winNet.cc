//-----------------------------------------------------------------------------
// Datagram sockets on Winsock: each Net::Socket one non-blocking IPv4 UDP
// socket (the rest of the layer is platform/platformNet.cc). IPX is not
// offered; sends to IPX addresses fail.
//-----------------------------------------------------------------------------
#include "platform/platformNet.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

// The system's own value of SIO_UDP_CONNRESET.
static const DWORD UdpConnReset = _WSAIOW(IOC_VENDOR, 12);

static bool journalPlaying()
{
   return Game && (Game->mJournalMode == GameInterface::JournalPlay ||
                   Game->mJournalMode == GameInterface::JournalLoad);
}

// Winsock is started once, with the first socket, and stays up for the process.
static bool startWinsock()
{
   static bool sgStarted = false;
   if (!sgStarted)
   {
      WSADATA data;
      sgStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
   }
   return sgStarted;
}

static SOCKET toSocket(S64 h) { return SOCKET(U64(h)); }

bool Net::Socket::open(U16 port, U32 bindAddress)
{
   close();
   if (!startWinsock())
      return false;
   SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
   if (s == INVALID_SOCKET)
      return false;
   BOOL on = TRUE;
   setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&on), sizeof(on));
   // Only this socket may take the port: another program cannot bind over it.
   setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&on), sizeof(on));
   u_long nonBlocking = 1;
   ioctlsocket(s, FIONBIO, &nonBlocking);
   // A datagram answered by "port unreachable" would otherwise fail the next receive.
   BOOL reportResets = FALSE;
   DWORD returned = 0;
   WSAIoctl(s, UdpConnReset, &reportResets, sizeof(reportResets), nullptr, 0, &returned, nullptr, nullptr);
   // Processes this one starts do not hold its sockets.
   SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);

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
   mHandle = S64(U64(s));
   mBoundPort = ntohs(addr.sin_port);
   return true;
}

void Net::Socket::close()
{
   if (mHandle != InvalidHandle)
      closesocket(toSocket(mHandle));
   mHandle = InvalidHandle;
   mBoundPort = 0;
}

Net::Error Net::Socket::sendto(const NetAddress *address, const U8 *buffer, S32 size)
{
   if (journalPlaying())
      return NoError;
   if (mHandle == InvalidHandle)
      return NotASocket;
   if (address->type == 0)
      return WrongProtocolType;
   if (size < 0)
      return UnknownError;

   sockaddr_in addr = {};
   addr.sin_family = AF_INET;
   addr.sin_port = htons(address->port);
   dMemcpy(&addr.sin_addr.s_addr, address->netNum, 4);
   if (::sendto(toSocket(mHandle), reinterpret_cast<const char *>(buffer), size, 0,
                reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == SOCKET_ERROR)
      return WSAGetLastError() == WSAEWOULDBLOCK ? WouldBlock : UnknownError;
   return NoError;
}

S32 Net::Socket::receive(NetAddress *from, U8 *buffer, S32 capacity)
{
   if (mHandle == InvalidHandle || capacity < 0)
      return -1;
   for (;;)
   {
      sockaddr_in source = {};
      int sourceLen = sizeof(source);
      int got = recvfrom(toSocket(mHandle), reinterpret_cast<char *>(buffer), capacity, 0,
                         reinterpret_cast<sockaddr *>(&source), &sourceLen);
      if (got == SOCKET_ERROR)
      {
         // A datagram that does not fit is reported as an error and dropped
         // by the system; the next one is taken.
         int err = WSAGetLastError();
         if (err == WSAEMSGSIZE || err == WSAECONNRESET || err == WSAEINTR)
            continue;
         return -1;   // nothing waiting, or an error the next send will report
      }
      if (source.sin_family != AF_INET)
         continue;
      *from = NetAddress();
      from->type = 1;
      dMemcpy(from->netNum, &source.sin_addr.s_addr, 4);
      from->port = ntohs(source.sin_port);
      return S32(got);
   }
}

S32 Net::waitForPackets(Socket *const *sockets, U32 count, U32 milliseconds)
{
   enum { MaxWaited = 64 };
   static_assert(FD_SETSIZE >= MaxWaited, "the system's socket sets hold the sockets watched");
   fd_set readable;
   FD_ZERO(&readable);
   S32 which[MaxWaited];
   SOCKET handles[MaxWaited];
   U32 n = 0;
   for (U32 i = 0; i < count && n < MaxWaited; i++)
      if (sockets[i] && sockets[i]->isOpen())
      {
         handles[n] = toSocket(sockets[i]->mHandle);
         FD_SET(handles[n], &readable);
         which[n++] = S32(i);
      }
   if (!n)
      return -1;
   timeval tv;
   tv.tv_sec = long(milliseconds / 1000);
   tv.tv_usec = long((milliseconds % 1000) * 1000);
   if (select(0, &readable, nullptr, nullptr, &tv) <= 0)
      return -1;
   for (U32 i = 0; i < n; i++)
      if (FD_ISSET(handles[i], &readable))
         return which[i];
   return -1;
}
