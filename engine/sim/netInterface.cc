//-----------------------------------------------------------------------------
// NetInterface: the connect, accept, reject and disconnect exchange, routing
// of received datagrams, retries and timeouts. See netInterface.h for the
// message layout.
//-----------------------------------------------------------------------------
#include "sim/netInterface.h"
#include "sim/netConnection.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/bitStream.h"
#include "platform/platform.h"

#include <random>

// Draws until the value is nonzero, so zero can stand for "no sequence": processPacket refuses an
// accept whose server sequence is zero.
U32 generateConnectSequence()
{
   static std::random_device sgDevice;
   U32 seq = 0;
   while (!seq)
      seq = U32(sgDevice());
   return seq;
}

//-----------------------------------------------------------------------------
// Messages
//-----------------------------------------------------------------------------

namespace
{
// Bounds-checked cursor over a received message. A read past the end clears ok instead of
// stopping, and nothing sets ok again, so readMessage can read all its fields in a row and test ok
// once at the end.
struct Reader
{
   const U8 *p, *end;
   bool ok = true;
   // Reads four bytes, lowest first, whatever the byte order of the host: 78 56 34 12 (hex) gives
   // 0x12345678. With fewer than four bytes left it returns 0 and does not advance.
   U32 word()
   {
      if (end - p < 4)
      {
         ok = false;
         return 0;
      }
      U32 v = U32(p[0]) | (U32(p[1]) << 8) | (U32(p[2]) << 16) | (U32(p[3]) << 24);
      p += 4;
      return v;
   }
   // Reads a length byte and then that many characters. A length of 0 is a valid empty text, while
   // a missing length byte is a failure. The length can be up to 255, so out must hold that many
   // characters plus the terminator. On failure out is left empty.
   void text(char out[NetInterface::MaxReasonLength + 1])
   {
      out[0] = 0;
      if (p >= end)
      {
         ok = false;
         return;
      }
      U32 len = *p++;
      if (U32(end - p) < len)
      {
         ok = false;
         return;
      }
      // Control characters become '?', so a line break sent by the peer never reaches the
      // callbacks that are given the reason. Bytes from 128 up are kept as they are.
      for (U32 i = 0; i < len; i++)
         out[i] = (p[i] < 32 || p[i] == 127) ? '?' : char(p[i]);
      out[len] = 0;
      p += len;
   }
};

// Counterpart of Reader. Bytes that do not fit are dropped silently, so p never passes end and the
// size writeMessage returns never exceeds the capacity.
struct Writer
{
   U8 *p, *end;
   void byte(U8 b)
   {
      if (p < end)
         *p++ = b;
   }
   void word(U32 v)
   {
      for (U32 i = 0; i < 4; i++)
         byte(U8(v >> (8 * i)));
   }
   // Cuts the text to MaxReasonLength and writes no terminator. "Server is full." becomes the byte
   // 15 and 15 characters, so a reject carrying it takes 1 + 4 + 16 = 21 bytes.
   void text(const char *s)
   {
      U32 len = getMin<U32>(U32(dStrlen(s)), NetInterface::MaxReasonLength);
      byte(U8(len));
      for (U32 i = 0; i < len; i++)
         byte(U8(s[i]));
   }
};
}

// Returns false for an empty, short or unknown message. *out may then be partly filled and must
// not be used. Bytes after the last expected field are ignored, which is how the padding of a
// request passes.
bool NetInterface::readMessage(const U8 *data, U32 size, Message *out)
{
   if (!size)
      return false;
   Reader r{data + 1, data + size};
   *out = Message();
   out->type = data[0];
   switch (out->type)
   {
      case ConnectRequest:
         // Must agree with the padding in writeMessage: a request that holds both words but is
         // shorter than this is still refused.
         if (size < MinRequestSize)
            return false;
         out->protocolVersion = r.word();
         out->clientSequence = r.word();
         break;
      case ConnectAccept:
         out->protocolVersion = r.word();
         out->clientSequence = r.word();
         out->serverSequence = r.word();
         break;
      case ConnectReject:
         out->clientSequence = r.word();
         r.text(out->reason);
         break;
      case Disconnect:
         out->clientSequence = r.word();
         out->serverSequence = r.word();
         r.text(out->reason);
         break;
      default:
         return false;
   }
   return r.ok;
}

// The field order of each case must match readMessage. Returns the number of bytes written; an
// unknown type yields just its type byte.
U32 NetInterface::writeMessage(const Message &msg, U8 *out, U32 capacity)
{
   Writer w{out, out + capacity};
   w.byte(U8(msg.type));
   switch (msg.type)
   {
      case ConnectRequest:
         w.word(msg.protocolVersion);
         w.word(msg.clientSequence);
         // Pads up to the size readMessage demands. The capacity must be at least MinRequestSize,
         // because byte() stops advancing at the end of the buffer and this loop waits for p to
         // get there.
         while (w.p - out < MinRequestSize)
            w.byte(0);
         break;
      case ConnectAccept:
         w.word(msg.protocolVersion);
         w.word(msg.clientSequence);
         w.word(msg.serverSequence);
         break;
      case ConnectReject:
         w.word(msg.clientSequence);
         w.text(msg.reason);
         break;
      case Disconnect:
         w.word(msg.clientSequence);
         w.word(msg.serverSequence);
         w.text(msg.reason);
         break;
      default:
         break;
   }
   return U32(w.p - out);
}

//-----------------------------------------------------------------------------
// Life
//-----------------------------------------------------------------------------

NetInterface::NetInterface(Net::Socket *socket)
   : mSocket(socket), mAllowConnections(false), mMaxConnections(DefaultMaxConnections),
     mMaxPerHost(DefaultMaxConnectionsPerHost),
     mRetryTime(DefaultRetryTime), mRetryCount(DefaultRetryCount), mTimeout(DefaultTimeout)
{
}

// Relies on endConnection taking the connection out of mConnections on either of its paths;
// otherwise this loop would not finish.
NetInterface::~NetInterface()
{
   while (mConnections.size())
      endConnection(mConnections.last());
}

NetConnection *NetInterface::allocateConnection(bool serverSide)
{
   return serverSide ? new NetConnection(true, false, true) : new NetConnection(false, true, true);
}

// Only drops the pointer from the list and does not delete the connection. A connection that is
// not listed is ignored.
void NetInterface::connectionRemoved(NetConnection *conn)
{
   for (U32 i = 0; i < mConnections.size(); i++)
      if (mConnections[i] == conn)
      {
         mConnections.erase(i);
         break;
      }
}

// Destroys the connection, so callers must not touch conn afterwards. A registered object goes
// through deleteObject; one that is not registered is unlisted and deleted by hand.
void NetInterface::endConnection(NetConnection *conn)
{
   if (conn->isProperlyAdded())
      conn->deleteObject();   // its onRemove calls connectionRemoved
   else
   {
      connectionRemoved(conn);
      conn->mInterface = nullptr;
      delete conn;
   }
}

//-----------------------------------------------------------------------------
// Sending messages
//-----------------------------------------------------------------------------

void NetInterface::sendMessage(const NetAddress *to, const Message &msg)
{
   // Large enough for every message type. The longest text message is a disconnect: type, two
   // words, length byte and text, or 10 + MaxReasonLength bytes.
   U8 buffer[MaxReasonLength + 16 + MinRequestSize];
   U32 size = writeMessage(msg, buffer, sizeof(buffer));
   mSocket->sendto(to, buffer, S32(size));
}

// Needs no connection object, so a refused request leaves no state behind. The client's sequence
// is echoed because processPacket on the client drops a reject that does not carry it.
void NetInterface::sendReject(const NetAddress *to, U32 clientSequence, const char *reason)
{
   Message msg = {};
   msg.type = ConnectReject;
   msg.clientSequence = clientSequence;
   dStrncpy(msg.reason, reason, MaxReasonLength);
   // dStrncpy leaves no terminator when the reason fills the whole length.
   msg.reason[MaxReasonLength] = 0;
   sendMessage(to, msg);
}

void NetInterface::sendAccept(NetConnection *conn)
{
   Message msg = {};
   msg.type = ConnectAccept;
   msg.protocolVersion = ProtocolVersion;
   msg.clientSequence = conn->mClientConnectSequence;
   msg.serverSequence = conn->mServerConnectSequence;
   sendMessage(conn->getNetAddress(), msg);
}

// Used for the first request and for retries. The client sequence stays the same across them,
// which lets handleRequest recognize a repeat. The count and time recorded here drive the retry
// logic in tick.
void NetInterface::sendRequest(NetConnection *conn)
{
   Message msg = {};
   msg.type = ConnectRequest;
   msg.protocolVersion = ProtocolVersion;
   msg.clientSequence = conn->mClientConnectSequence;
   sendMessage(conn->getNetAddress(), msg);
   conn->mConnectSendCount++;
   conn->mConnectLastSendTime = Platform::getVirtualMilliseconds();
}

//-----------------------------------------------------------------------------
// Connecting and disconnecting
//-----------------------------------------------------------------------------

NetConnection *NetInterface::connect(const NetAddress *server)
{
   if (!mSocket || !mSocket->isOpen())
      return nullptr;
   NetConnection *conn = allocateConnection(false);
   conn->mInterface = this;
   // The connection is not in mConnections yet, so a failure here only has to delete it.
   if (!conn->registerObject())
   {
      conn->mInterface = nullptr;
      delete conn;
      return nullptr;
   }
   conn->mClientConnectSequence = generateConnectSequence();
   conn->mIsServerSide = false;
   conn->setNetAddress(server);
   // The state and the list entry are in place before the request goes out. From here tick repeats
   // the request until an accept or reject arrives or the tries run out.
   conn->mConnectState = NetConnection::AwaitingAccept;
   mConnections.push_back(conn);
   sendRequest(conn);
   return conn;
}

// Tells the peer only if the connection is established; one still awaiting an accept is ended
// silently. conn is destroyed on return.
void NetInterface::disconnect(NetConnection *conn, const char *reason)
{
   if (conn->mConnectState == NetConnection::Connected && mSocket)
   {
      Message msg = {};
      msg.type = Disconnect;
      msg.clientSequence = conn->mClientConnectSequence;
      msg.serverSequence = conn->mServerConnectSequence;
      dStrncpy(msg.reason, reason ? reason : "", MaxReasonLength);
      msg.reason[MaxReasonLength] = 0;
      // Not acknowledged: a few copies make a loss of all of them unlikely,
      // and a peer that misses them times out. Copies after the first find
      // no connection and are dropped.
      for (U32 i = 0; i < 3; i++)
         sendMessage(conn->getNetAddress(), msg);
   }
   endConnection(conn);
}

void NetInterface::handleRequest(const NetAddress *from, const Message &msg)
{
   if (msg.protocolVersion != ProtocolVersion)
      return sendReject(from, msg.clientSequence, "Incompatible protocol version.");

   // A request is only ever about the connection of its own source address:
   // it cannot reach another address's connection, and it never replaces an
   // existing one.
   if (NetConnection *conn = NetConnection::lookup(from, this))
   {
      // The same client sequence marks a repeat of the request that made this connection, so it is
      // answered with the same server sequence. A different sequence from the same address is
      // rejected for as long as the old connection exists.
      if (conn->mIsServerSide && conn->mConnectState == NetConnection::Connected &&
          conn->mClientConnectSequence == msg.clientSequence)
         sendAccept(conn);   // the accept was lost and the client asked again
      else
         sendReject(from, msg.clientSequence, "Already connected.");
      return;
   }
   if (!mAllowConnections)
      return sendReject(from, msg.clientSequence, "Server is not accepting connections.");
   // Connections this end made itself do not count toward either limit. The host comparison leaves
   // out the port, so with mMaxPerHost at 2 a third client from one address is refused even on a
   // new port.
   U32 serverSide = 0, fromHost = 0;
   for (U32 i = 0; i < mConnections.size(); i++)
      if (mConnections[i]->mIsServerSide)
      {
         serverSide++;
         const NetAddress *a = mConnections[i]->getNetAddress();
         if (a->type == from->type && dMemcmp(a->netNum, from->netNum, 4) == 0)
            fromHost++;
      }
   if (serverSide >= mMaxConnections)
      return sendReject(from, msg.clientSequence, "Server is full.");
   if (fromHost >= mMaxPerHost)
      return sendReject(from, msg.clientSequence, "Too many connections from this address.");

   NetConnection *conn = allocateConnection(true);
   conn->mInterface = this;
   if (!conn->registerObject())
   {
      conn->mInterface = nullptr;
      delete conn;
      return sendReject(from, msg.clientSequence, "Server could not make the connection.");
   }
   conn->mIsServerSide = true;
   conn->mClientConnectSequence = msg.clientSequence;
   conn->mServerConnectSequence = generateConnectSequence();
   // The client passes the same value to setConnectSequence when the accept arrives, so both ends
   // work from the server's number.
   conn->setConnectSequence(conn->mServerConnectSequence);
   conn->setNetAddress(from);
   conn->mConnectState = NetConnection::Connected;
   // Starts the timeout in tick from the moment of acceptance.
   conn->mLastPingSendTime = Platform::getVirtualMilliseconds();
   mConnections.push_back(conn);
   if (Sim::gClientGroup)
      Sim::gClientGroup->addObject(conn);
   // The accept is sent before the callback, so it leaves ahead of anything the callback sends.
   // conn is not used after the callback.
   sendAccept(conn);
   onConnectionAccepted(conn);
}

void NetInterface::processPacket(const NetAddress *from, U8 *data, U32 size)
{
   if (!size || size > NetConnection::MaxPacketSize)
      return;
   // The low bit of the first byte separates connection packets from the messages above, so every
   // message type value must be even to reach readMessage.
   if (data[0] & 1)
   {
      // A packet of a connection: only from the peer of a connected one.
      NetConnection *conn = NetConnection::lookup(from, this);
      if (!conn || conn->mConnectState != NetConnection::Connected || !conn->isProperlyAdded())
         return;
      BitStream stream(data, S32(size));
      conn->processRawPacket(&stream);
      return;
   }

   Message msg;
   if (!readMessage(data, size, &msg))
      return;
   if (msg.type == ConnectRequest)
      return handleRequest(from, msg);

   NetConnection *conn = NetConnection::lookup(from, this);
   if (!conn || conn->mClientConnectSequence != msg.clientSequence)
      return;   // stale, or about a connection this end never made
   switch (msg.type)
   {
      case ConnectAccept:
         // Only the first valid accept counts. A repeated one finds the state already Connected
         // and is dropped, so onConnectionAccepted is not called twice.
         if (conn->mIsServerSide || conn->mConnectState != NetConnection::AwaitingAccept ||
             msg.protocolVersion != ProtocolVersion || !msg.serverSequence)
            return;
         conn->mServerConnectSequence = msg.serverSequence;
         conn->setConnectSequence(msg.serverSequence);
         conn->mConnectState = NetConnection::Connected;
         conn->mLastPingSendTime = Platform::getVirtualMilliseconds();
         // The first accepted connection takes this slot, and later ones leave it alone while it
         // is set. It is filled before the callback so the callback can use it.
         if (!NetConnection::mServerConnection)
            NetConnection::mServerConnection = conn;
         onConnectionAccepted(conn);
         break;
      case ConnectReject:
         if (conn->mIsServerSide || conn->mConnectState != NetConnection::AwaitingAccept)
            return;
         onConnectionRejected(conn, msg.reason);
         endConnection(conn);
         break;
      case Disconnect:
         // Both sequences must match, so a late disconnect from an earlier connection with the
         // same address does not end the current one.
         if (conn->mConnectState != NetConnection::Connected || conn->mServerConnectSequence != msg.serverSequence)
            return;
         onDisconnected(conn, msg.reason);
         endConnection(conn);
         break;
      default:
         break;
   }
}

// Drains the socket until receive returns a negative value. The count includes datagrams that
// processPacket drops, empty ones among them. The buffer is reused for each datagram.
U32 NetInterface::receivePackets()
{
   if (!mSocket)
      return 0;
   U32 count = 0;
   U8 buffer[NetConnection::MaxPacketSize];
   NetAddress from;
   S32 got;
   while ((got = mSocket->receive(&from, buffer, sizeof(buffer))) >= 0)
   {
      count++;
      processPacket(&from, buffer, U32(got));
   }
   return count;
}

void NetInterface::tick()
{
   U32 now = Platform::getVirtualMilliseconds();
   // Callbacks may remove connections, so each is looked up again by id.
   Vector<SimObjectId> ids;
   for (U32 i = 0; i < mConnections.size(); i++)
      ids.push_back(mConnections[i]->getId());
   for (U32 i = 0; i < ids.size(); i++)
   {
      NetConnection *conn = nullptr;
      if (!Sim::findObject(ids[i], conn) || conn->mInterface != this)
         continue;
      // A pending disconnect is carried out first, whatever the connection's state, so no retry or
      // timeout is handled for it.
      if (conn->mDisconnectPending)
      {
         char reason[MaxReasonLength + 1];
         dStrcpy(reason, conn->mDisconnectReason);
         disconnect(conn, reason);
         continue;
      }
      if (conn->mConnectState == NetConnection::AwaitingAccept)
      {
         // The unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 it
         // gives 32.
         if (now - conn->mConnectLastSendTime < mRetryTime)
            continue;
         // The request sent by connect counts as a try. With mRetryCount at 3 and a count starting
         // from zero, requests go out at about 0, 1 and 2 retry times, and the attempt ends at the
         // third.
         if (conn->mConnectSendCount >= mRetryCount)
         {
            onConnectTimedOut(conn);
            if (Sim::findObject(ids[i], conn))
               endConnection(conn);
            continue;
         }
         sendRequest(conn);
         continue;
      }
      if (conn->mConnectState != NetConnection::Connected)
         continue;
      if (now - conn->mLastPingSendTime > mTimeout)
      {
         onDisconnected(conn, "Connection timed out.");
         if (Sim::findObject(ids[i], conn))
            endConnection(conn);
         continue;
      }
      conn->checkPacketSend(now);
   }
}
