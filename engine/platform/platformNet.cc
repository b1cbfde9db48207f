//-----------------------------------------------------------------------------
// The parts of the datagram layer that are the same on every host: a
// socket's lifetime, draining it into packet events, the process-wide default
// socket behind the free functions, and address text. Each host opens,
// closes, sends, receives and waits on its own system sockets.
//-----------------------------------------------------------------------------
#include "platform/platformNet.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"

// Manages a datagram socket's lifetime and turns its waiting datagrams into events for Game. The
// free functions all forward to one shared socket, which init opens and shutdown closes. Address
// text is written for IP and IPX, but read back only in the numeric IP form.
Net::Socket::Socket() : mHandle(InvalidHandle), mBoundPort(0)
{
}

Net::Socket::~Socket()
{
   // Also runs for a socket that was never opened, so close has to accept InvalidHandle.
   close();
}

bool Net::Socket::waitForPacket(U32 milliseconds)
{
   Socket *self = this;
   // The list holds just this socket, so only result 0 counts as a packet waiting.
   return waitForPackets(&self, 1, milliseconds) == 0;
}

U32 Net::Socket::process()
{
   U32 count = 0;
   for (;;)
   {
      PacketReceiveEvent event;
      // Only a negative result ends the loop; an empty datagram gives 0 and is still posted.
      S32 got = receive(&event.sourceAddress, event.data, MaxPacketDataSize);
      if (got < 0)
         break;
      // Counts the bytes before the payload plus those received, leaving out the unused tail: 100
      // bytes received give sizeof minus MaxPacketDataSize plus 100.
      event.size = U16(sizeof(PacketReceiveEvent) - MaxPacketDataSize + size_t(got));
      count++;
      // Without a Game the packet is still taken off the socket and counted, then dropped.
      if (Game)
         Game->postEvent(event);
   }
   return count;
}

//-----------------------------------------------------------------------------
// The default socket
//-----------------------------------------------------------------------------

Net::Socket *Net::getDefaultSocket()
{
   // Constructed on first call, so static constructors elsewhere can use it whatever their order.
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
   // Type 1 is what addressToString prints in the IP form.
   out->type = 1;
   out->netNum[0] = U8(a);
   out->netNum[1] = U8(b);
   out->netNum[2] = U8(c);
   out->netNum[3] = U8(d);
   out->port = U16(port);
   return true;
}
