//-----------------------------------------------------------------------------
// Datagram sockets on BSD sockets: each Net::Socket one non-blocking IPv4
// UDP socket (the rest of the layer is platform/platformNet.cc). IPX has no
// socket on this host; sends to IPX addresses fail.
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

// Opens, closes, sends on, reads from and waits on IPv4 datagram sockets. open makes the handle
// the other calls use; without one, receive gives -1 and sendto gives NotASocket. Only
// waitForPackets blocks: it returns the index of a readable socket, which the caller then reads
// with receive. While a journal is played or loaded, sends report success without reaching the
// system. Ports are in host order on the engine's side and swapped here.
static bool journalPlaying()
{
   return Game && (Game->mJournalMode == GameInterface::JournalPlay ||
                   Game->mJournalMode == GameInterface::JournalLoad);
}

bool Net::Socket::open(U16 port, U32 bindAddress)
{
   // Closing first means a failed open leaves the socket closed with port 0, not on its old
   // handle.
   close();
   int s = socket(AF_INET, SOCK_DGRAM, 0);
   if (s < 0)
      return false;
   int on = 1;
   setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
   // receive relies on this: its loop ends with -1 once the queue is empty instead of hanging.
   fcntl(s, F_SETFL, fcntl(s, F_GETFL, 0) | O_NONBLOCK);
   fcntl(s, F_SETFD, FD_CLOEXEC);

   sockaddr_in addr = {};
   addr.sin_family = AF_INET;
   addr.sin_port = htons(port);
   addr.sin_addr.s_addr = htonl(bindAddress);
   socklen_t len = sizeof(addr);
   // Port 0 lets the system pick a port, so the bound address is read back for mBoundPort.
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
   // Tested before the handle, so playback gets NoError even on a closed socket.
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
   // netNum already holds the bytes in network order (127, 0, 0, 1), so unlike bindAddress it is
   // not swapped.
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
      // A 1500-byte datagram read with capacity 1400 gives got = 1500 and is dropped, and the next
      // one is tried; an empty datagram returns 0, distinct from -1.
      if (got > capacity || source.sin_family != AF_INET)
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
   pollfd fds[MaxWaited];
   S32 which[MaxWaited];
   U32 n = 0;
   for (U32 i = 0; i < count && n < MaxWaited; i++)
      if (sockets[i] && sockets[i]->isOpen())
      {
         // Closed and null entries are left out, so which maps back: for {null, open}, fds[0] has
         // which[0] = 1, and 1 is returned.
         fds[n].fd = sockets[i]->mHandle;
         fds[n].events = POLLIN;
         fds[n].revents = 0;
         which[n++] = S32(i);
      }
   if (!n)
      return -1;
   S32 r;
   // The cap keeps the timeout from turning negative as S32, which poll would take as waiting
   // without limit.
   do
      r = poll(fds, n, S32(getMin<U32>(milliseconds, 0x7FFFFFFF)));
   while (r < 0 && errno == EINTR);
   if (r <= 0)
      return -1;
   // With several sockets readable, the lowest index wins.
   for (U32 i = 0; i < n; i++)
      if (fds[i].revents & POLLIN)
         return which[i];
   return -1;
}
