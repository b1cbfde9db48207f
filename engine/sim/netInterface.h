//-----------------------------------------------------------------------------
// NetInterface: connections over one datagram socket, and the exchange that
// makes them.
//
// A client sends a connect request and repeats it until the server accepts
// or rejects it, or until it gives up. A server answers each request from an
// address it has no connection with by accepting (a new connection) or
// rejecting with a reason; a repeated request is answered again with the
// same accept. Either end may disconnect with a reason; a connection that
// hears nothing from its peer for a while is dropped as timed out.
//
// Datagrams whose first bit is 0 are these connection messages; the others
// are packets of a connection and go to the connection of their source
// address. Nothing a peer sends is trusted: every message is checked against
// the connection (or pending attempt) of its source address and its
// sequence numbers, and anything that matches none is dropped.
//
// Messages, byte-aligned (a type byte, then raw little-endian words and
// length-prefixed strings of at most 255 characters):
//   ConnectRequest (2): protocol version, client sequence, zero padding to
//                       MinRequestSize bytes (so no answer is larger than
//                       the request that caused it)
//   ConnectAccept  (4): protocol version, client sequence, server sequence
//   ConnectReject  (6): client sequence, reason
//   Disconnect     (8): client sequence, server sequence, reason
//-----------------------------------------------------------------------------
#ifndef _EF_NETINTERFACE_H_
#define _EF_NETINTERFACE_H_

#include "core/tVector.h"
#include "platform/platformNet.h"
#include "platform/types.h"

class BitStream;
class NetConnection;

class NetInterface
{
 public:
   enum MessageType
   {
      ConnectRequest = 2,
      ConnectAccept = 4,
      ConnectReject = 6,
      Disconnect = 8,
   };
   enum
   {
      ProtocolVersion = 1,
      MinRequestSize = 64,      ///< bytes a connect request is padded to
      MaxReasonLength = 255,    ///< characters of a reason on the wire
      DefaultMaxConnections = 64,
      DefaultMaxConnectionsPerHost = 8,   ///< from one IP address, whatever its ports
      DefaultRetryTime = 500,   ///< milliseconds between connect requests
      DefaultRetryCount = 8,    ///< requests sent before a connect gives up
      DefaultTimeout = 10000,   ///< milliseconds of silence that end a connection
   };

   /// One connection message as read from the wire.
   struct Message
   {
      U32  type;
      U32  protocolVersion;
      U32  clientSequence;
      U32  serverSequence;
      char reason[MaxReasonLength + 1];   ///< printable characters only
   };

   /// Reads a connection message; false for anything malformed (unknown
   /// type, cut short, a request shorter than MinRequestSize). Control
   /// characters of a reason are replaced by '?'.
   static bool readMessage(const U8 *data, U32 size, Message *out);
   /// Writes one; returns the byte count (at most MaxPacketSize).
   static U32  writeMessage(const Message &message, U8 *out, U32 capacity);

   explicit NetInterface(Net::Socket *socket);   // the socket is not owned
   /// Its connections are removed; destroy it while the sim manager runs.
   virtual ~NetInterface();

   Net::Socket *getSocket() const { return mSocket; }

   //--- server side -----------------------------------------------------------------
   void setAllowsConnections(bool allow) { mAllowConnections = allow; }
   bool getAllowsConnections() const     { return mAllowConnections; }
   void setMaxConnections(U32 count)     { mMaxConnections = count; }
   U32  getMaxConnections() const        { return mMaxConnections; }
   /// Connections one IP address may hold through all its ports, so one
   /// host cannot take every connection.
   void setMaxConnectionsPerHost(U32 count) { mMaxPerHost = count; }

   //--- client side -------------------------------------------------------------------
   /// Starts connecting to `server`: a registered connection in the
   /// AwaitingAccept state, its first request sent. Null when the socket is
   /// closed or the connection could not be registered.
   NetConnection *connect(const NetAddress *server);

   //--- both ----------------------------------------------------------------------------
   void setRetry(U32 milliseconds, U32 count) { mRetryTime = milliseconds; mRetryCount = count; }
   void setTimeout(U32 milliseconds)          { mTimeout = milliseconds; }
   /// Connections of this interface, connected or still connecting.
   U32  getConnectionCount() const            { return mConnections.size(); }
   NetConnection *getConnection(U32 i) const  { return mConnections[i]; }

   /// Handles one received datagram from `from`.
   void processPacket(const NetAddress *from, U8 *data, U32 size);
   /// Reads and handles every datagram waiting on the socket; returns how many.
   U32  receivePackets();
   /// Repeats connect requests, gives up on silent peers, releases delayed
   /// packets and sends each connection's packets as its rate allows. Runs
   /// on the virtual clock.
   void tick();

   /// Sends the peer a disconnect with `reason` (several copies, since the
   /// message is not acknowledged) and removes the connection.
   void disconnect(NetConnection *conn, const char *reason);

   //--- what the owner is told --------------------------------------------------------
   /// Makes the connection for a side: the server's ghosts and sends
   /// events, the client's receives ghosts and sends events.
   virtual NetConnection *allocateConnection(bool serverSide);
   /// Server: a client was accepted. Client: the server accepted.
   virtual void onConnectionAccepted(NetConnection *) {}
   /// Client: the server refused; the connection is removed afterwards.
   virtual void onConnectionRejected(NetConnection *, const char * /*reason*/) {}
   /// Client: no answer after every retry; removed afterwards.
   virtual void onConnectTimedOut(NetConnection *) {}
   /// The peer disconnected or went silent; removed afterwards.
   virtual void onDisconnected(NetConnection *, const char * /*reason*/) {}

   /// Called by a connection being removed: it is forgotten here.
   void connectionRemoved(NetConnection *conn);

 private:
   void handleRequest(const NetAddress *from, const Message &msg);
   void sendMessage(const NetAddress *to, const Message &msg);
   void sendReject(const NetAddress *to, U32 clientSequence, const char *reason);
   void sendAccept(NetConnection *conn);
   void sendRequest(NetConnection *conn);
   void endConnection(NetConnection *conn);   // unregister and destroy

   Net::Socket *mSocket;
   Vector<NetConnection *> mConnections;
   bool mAllowConnections;
   U32  mMaxConnections;
   U32  mMaxPerHost;
   U32  mRetryTime, mRetryCount, mTimeout;
};

/// A connect sequence number no peer can predict, never 0.
U32 generateConnectSequence();

#endif // _EF_NETINTERFACE_H_
