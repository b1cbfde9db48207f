//-----------------------------------------------------------------------------
// Datagram sockets on BSD sockets: each Net::Socket one non-blocking IPv4
// UDP socket, plus the process-wide default socket behind the free
// functions. IPX has no socket on this host; sends to IPX addresses fail.
//-----------------------------------------------------------------------------
#include "platform/platformNet.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

static bool journalPlaying()
{
   return Game && (Game->mJournalMode == GameInterface::JournalPlay ||
                   Game->mJournalMode == GameInterface::JournalLoad);
}

Net::Socket::Socket() : mHandle(InvalidHandle), mBoundPort(0)
{
}

Net::Socket::~Socket()
{
   close();
}

bool Net::Socket::open(U16 port, U32 bindAddress)
{
   close();
   int s = socket(AF_INET, SOCK_DGRAM, 0);
   if (s < 0)
      return false;
   int on = 1;
   setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
   fcntl(s, F_SETFL, fcntl(s, F_GETFL, 0) | O_NONBLOCK);
   fcntl(s, F_SETFD, FD_CLOEXEC);

   sockaddr_in addr = {};
   addr.sin_family = AF_INET;
   addr.sin_port = htons(port);
   addr.sin_addr.s_addr = htonl(bindAddress);
   socklen_t len = sizeof(addr);
   if (bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 ||
       getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
   {
      ::close(s);
      return false;
   }
   mHandle = s;
   mBoundPort = ntohs(addr.sin_port);
   return true;
}

void Net::Socket::close()
{
   if (mHandle != InvalidHandle)
      ::close(int(mHandle));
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
   if (::sendto(int(mHandle), buffer, size_t(size), 0, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) < 0)
      return (errno == EAGAIN || errno == EWOULDBLOCK) ? WouldBlock : UnknownError;
   return NoError;
}

S32 Net::Socket::receive(NetAddress *from, U8 *buffer, S32 capacity)
{
   if (mHandle == InvalidHandle || capacity < 0)
      return -1;
   for (;;)
   {
      sockaddr_in source = {};
      socklen_t sourceLen = sizeof(source);
      // MSG_TRUNC makes the call return the datagram's real length, so an
      // oversized one shows and is skipped rather than handed on cut short.
      ssize_t got = recvfrom(int(mHandle), buffer, size_t(capacity), MSG_TRUNC,
                             reinterpret_cast<sockaddr *>(&source), &sourceLen);
      if (got < 0)
      {
         if (errno == EINTR)
            continue;
         return -1;   // nothing waiting, or an error the next send will report
      }
      if (got > capacity || source.sin_family != AF_INET)
         continue;
      *from = NetAddress();
      from->type = 1;
      dMemcpy(from->netNum, &source.sin_addr.s_addr, 4);
      from->port = ntohs(source.sin_port);
      return S32(got);
   }
}

bool Net::Socket::waitForPacket(U32 milliseconds)
{
   Socket *self = this;
   return waitForPackets(&self, 1, milliseconds) == 0;
}

U32 Net::Socket::process()
{
   U32 count = 0;
   for (;;)
   {
      PacketReceiveEvent event;
      S32 got = receive(&event.sourceAddress, event.data, MaxPacketDataSize);
      if (got < 0)
         break;
      event.size = U16(sizeof(PacketReceiveEvent) - MaxPacketDataSize + size_t(got));
      count++;
      if (Game)
         Game->postEvent(event);
   }
   return count;
}

S32 Net::waitForPackets(Socket *const *sockets, U32 count, U32 milliseconds)
{
   enum { MaxWaited = 64 };
   pollfd fds[MaxWaited];
   S32 which[MaxWaited];
   U32 n = 0;
   for (U32 i = 0; i < count && n < MaxWaited; i++)
      if (sockets[i] && sockets[i]->isOpen())
      {
         fds[n].fd = sockets[i]->mHandle;
         fds[n].events = POLLIN;
         fds[n].revents = 0;
         which[n++] = S32(i);
      }
   if (!n)
      return -1;
   S32 r;
   do
      r = poll(fds, n, S32(getMin<U32>(milliseconds, 0x7FFFFFFF)));
   while (r < 0 && errno == EINTR);
   if (r <= 0)
      return -1;
   for (U32 i = 0; i < n; i++)
      if (fds[i].revents & POLLIN)
         return which[i];
   return -1;
}

//-----------------------------------------------------------------------------
// The default socket
//-----------------------------------------------------------------------------

Net::Socket *Net::getDefaultSocket()
{
   static Socket sgDefaultSocket;
   return &sgDefaultSocket;
}

bool Net::init(U16 port, U32 bindAddress)     { return getDefaultSocket()->open(port, bindAddress); }
void Net::shutdown()                          { getDefaultSocket()->close(); }
bool Net::isOpen()                            { return getDefaultSocket()->isOpen(); }
U16  Net::getBoundPort()                      { return getDefaultSocket()->getBoundPort(); }
U32  Net::process()                           { return getDefaultSocket()->process(); }

Net::Error Net::sendto(const NetAddress *address, const U8 *buffer, S32 size)
{
   return getDefaultSocket()->sendto(address, buffer, size);
}

//-----------------------------------------------------------------------------
// Address text
//-----------------------------------------------------------------------------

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
