//-----------------------------------------------------------------------------
// Net: the platform's datagram sockets.
//
// A Net::Socket is one non-blocking UDP socket; a process may hold any
// number of them (a server and its clients in one program, a relay between
// two). The free functions below work on one process-wide default socket,
// whose received datagrams reach the program as PacketReceiveEvents through
// Game->postEvent, pumped by Net::process from the main loop. While a journal
// is being played back nothing leaves the process, from any socket.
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

   /// The loopback interface, host-order octets: the default bind address.
   static const U32 LoopbackAddress = 0x7F000001;

   class Socket;

   /// Waits up to `milliseconds` until one of `count` sockets has a datagram
   /// waiting; returns the index of the first that has, or -1 on timeout.
   /// Closed sockets (and null entries) are skipped; at most 64 are watched.
   S32   waitForPackets(Socket *const *sockets, U32 count, U32 milliseconds);

   /// One UDP socket over IPv4. Not copyable; closed by its destructor.
   class Socket
   {
    public:
      Socket();
      ~Socket();
      Socket(const Socket &) = delete;
      Socket &operator=(const Socket &) = delete;

      /// Opens the socket on `port` (0 picks a free one) at the IPv4 address
      /// `bindAddress` (host-order octets). An open socket is closed first.
      /// False when the socket cannot be opened or bound.
      bool  open(U16 port = 0, U32 bindAddress = LoopbackAddress);
      void  close();
      bool  isOpen() const { return mHandle != InvalidHandle; }
      /// The port the socket is bound to, 0 when closed.
      U16   getBoundPort() const { return mBoundPort; }

      /// Sends one datagram. NotASocket when the socket is closed,
      /// WrongProtocolType for an IPX address (type 0: there is no IPX
      /// socket; every other type goes out as IPv4), WouldBlock when the system would block, UnknownError for any other
      /// failure (a negative size included); NoError, sending nothing, while
      /// a journal is being played back.
      Error sendto(const NetAddress *address, const U8 *buffer, S32 size);

      /// Takes one waiting datagram: its bytes into `buffer` (at most
      /// `capacity`), its sender into `from`. Returns the datagram's size,
      /// or -1 when none is waiting or the socket is closed. Datagrams longer
      /// than `capacity` are discarded and the next one is taken.
      S32   receive(NetAddress *from, U8 *buffer, S32 capacity);

      /// Waits up to `milliseconds` for a datagram to arrive; true when one
      /// is waiting. False at once for a closed socket.
      bool  waitForPacket(U32 milliseconds);

      /// Posts every waiting datagram as a PacketReceiveEvent through
      /// Game->postEvent; returns how many. Datagrams longer than the
      /// event's buffer are discarded.
      U32   process();

    private:
      friend S32 waitForPackets(Socket *const *sockets, U32 count, U32 milliseconds);
      static const S64 InvalidHandle = -1;
      S64 mHandle;      ///< the system's socket handle, InvalidHandle when closed
      U16 mBoundPort;
   };

   /// The process-wide default socket behind the functions below.
   Socket *getDefaultSocket();

   bool  init(U16 port = 0, U32 bindAddress = LoopbackAddress); // open the default socket
   void  shutdown();                                   // close it
   bool  isOpen();                                     // it is open
   U16   getBoundPort();                               // its port, 0 when closed
   Error sendto(const NetAddress *address, const U8 *buffer, S32 size);   // one datagram from it
   U32   process();                                    // its waiting datagrams as events

   void  addressToString(const NetAddress *address, char out[AddressStringSize]); // "IP:a.b.c.d:port" etc.
   bool  stringToAddress(const char *text, NetAddress *out);  // "IP:a.b.c.d:port"; false when malformed
}

#endif // _EF_PLATFORMNET_H_
