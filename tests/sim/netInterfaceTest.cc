//-----------------------------------------------------------------------------
// NetInterface: the connect exchange over real UDP on loopback, inside one
// process: accepting, the refusals and their reasons, retries and timeouts,
// disconnects, and requests that must not be trusted.
//-----------------------------------------------------------------------------
#include "netTestEnv.h"
#include "sim/netInterface.h"
#include <memory>

namespace
{
/// Logs what the interface tells its owner.
struct RecordingInterface : NetInterface
{
   // Callbacks append here in the order they arrive, so a comparison of the whole vector also
   // proves that nothing else was reported. Rejections and disconnects carry the reason after a
   // space.
   std::vector<std::string> log;
   RecordingInterface(Net::Socket *s) : NetInterface(s) {}
   void onConnectionAccepted(NetConnection *) override { log.push_back("accepted"); }
   void onConnectionRejected(NetConnection *, const char *reason) override { log.push_back(std::string("rejected ") + reason); }
   void onConnectTimedOut(NetConnection *) override { log.push_back("timed out"); }
   void onDisconnected(NetConnection *, const char *reason) override { log.push_back(std::string("disconnected ") + reason); }
};

NetAddress loopback(U16 port)
{
   NetAddress a = {};
   a.type = 1;
   a.netNum[0] = 127;
   a.netNum[3] = 1;
   a.port = port;
   return a;
}
}

// Two interfaces on their own UDP sockets talk to each other, while the raw socket plays whatever
// third party a test needs: a stranger, a flooder or a mute server. Time is virtual and moves when
// run() or settle() is called, so timeouts depend on steps taken and not on machine speed.
class NetInterfaceTest : public NetTest
{
 protected:
   Net::Socket serverSocket, clientSocket, rawSocket;
   RecordingInterface *server = nullptr, *client = nullptr;

   void SetUp() override
   {
      // The sim manager has to be running before any interface creates connections, because those
      // are sim objects.
      NetTest::SetUp();
      ASSERT_TRUE(serverSocket.open());
      ASSERT_TRUE(clientSocket.open());
      ASSERT_TRUE(rawSocket.open());
      server = new RecordingInterface(&serverSocket);
      client = new RecordingInterface(&clientSocket);
      server->setAllowsConnections(true);
   }
   // Undoes SetUp in reverse: the interfaces go while the sim manager still runs, and the sockets,
   // being members, outlive both. A test may already have deleted the client and nulled the
   // pointer, which makes the delete here harmless.
   void TearDown() override
   {
      delete client;
      delete server;
      NetTest::TearDown();
   }
   NetAddress serverAddress() { return loopback(serverSocket.getBoundPort()); }

   /// Runs both interfaces for `ms` virtual milliseconds, one per step,
   /// waiting briefly on the sockets so loopback can deliver.
   void run(U32 ms)
   {
      Net::Socket *socks[2] = {&serverSocket, &clientSocket};
      for (U32 i = 0; i < ms; i++)
      {
         // The clock is advanced by hand, so each pass is exactly one millisecond to code that
         // reads the virtual time.
         winState.currentTime++;
         Net::waitForPackets(socks, 2, 0);
         // Both sides read their packets before either ticks, so a message that has already
         // arrived is handled before this step's timers.
         server->receivePackets();
         if (client)
            client->receivePackets();
         server->tick();
         if (client)
            client->tick();
      }
   }
   /// Settles loopback, then runs.
   void settle(U32 ms)
   {
      // Each round sleeps 500 real microseconds and then runs 5 virtual milliseconds, so the total
      // rounds up to a multiple of 5: settle(400) makes 80 rounds and at least 40 ms of real time,
      // while settle(12) would run 15 virtual milliseconds.
      for (U32 i = 0; i < ms; i += 5)
      {
         usleep(500);
         run(5);
      }
   }
   /// A message from the raw socket to the server.
   void sendRaw(const NetInterface::Message &msg)
   {
      U8 buf[512];
      U32 n = NetInterface::writeMessage(msg, buf, sizeof(buf));
      NetAddress to = serverAddress();
      // A failed assertion here leaves this helper but not the test that called it.
      ASSERT_EQ(rawSocket.sendto(&to, buf, S32(n)), Net::NoError);
   }
   /// Every message the raw socket received.
   std::vector<NetInterface::Message> rawReplies()
   {
      std::vector<NetInterface::Message> got;
      U8 buf[1500];
      NetAddress from;
      S32 n;
      // Reads until the socket reports a negative result, which leaves it drained: a later call
      // sees just what arrived since. Datagrams that do not decode are skipped, so the size of the
      // result counts valid messages and not packets.
      while ((n = rawSocket.receive(&from, buf, sizeof(buf))) >= 0)
      {
         NetInterface::Message m;
         if (NetInterface::readMessage(buf, U32(n), &m))
            got.push_back(m);
      }
      return got;
   }
   static NetInterface::Message request(U32 seq, U32 version = NetInterface::ProtocolVersion)
   {
      NetInterface::Message m = {};
      m.type = NetInterface::ConnectRequest;
      m.protocolVersion = version;
      m.clientSequence = seq;
      return m;
   }
};

TEST_F(NetInterfaceTest, ConnectExchangeEventsAndDisconnect)
{
   NetAddress to = serverAddress();
   NetConnection *conn = client->connect(&to);
   ASSERT_NE(conn, nullptr);
   EXPECT_EQ(conn->getConnectState(), NetConnection::AwaitingAccept);
   // The id is kept because the object is destroyed later in the test. Looking up the id is then
   // still valid, where using the pointer would not be.
   SimObjectId clientId = conn->getId();
   settle(60);
   ASSERT_EQ(client->log, (std::vector<std::string>{"accepted"}));
   ASSERT_EQ(server->log, (std::vector<std::string>{"accepted"}));
   ASSERT_EQ(server->getConnectionCount(), 1u);
   NetConnection *peer = server->getConnection(0);
   EXPECT_EQ(conn->getConnectState(), NetConnection::Connected);
   // Both ends must hold the same three sequences, although they learned them from opposite sides
   // of the exchange.
   EXPECT_EQ(peer->getClientConnectSequence(), conn->getClientConnectSequence());
   EXPECT_EQ(peer->getServerConnectSequence(), conn->getServerConnectSequence());
   EXPECT_EQ(peer->getConnectSequence(), conn->getConnectSequence());
   EXPECT_EQ(peer->getGroup(), Sim::gClientGroup);
   EXPECT_EQ(NetConnection::mServerConnection, conn);

   for (U32 i = 0; i < 20; i++)
      peer->postNetEvent(new TestNetEvent(i, NetEvent::GuaranteedOrdered));
   conn->postNetEvent(new TestNetEvent(500, NetEvent::Guaranteed));
   settle(400);
   // The record is static and shared by both ends, so it counts both directions together: 20
   // ordered events from the server plus 1 from the client.
   ASSERT_EQ(TestNetEvent::processed.size(), 21u);
   EXPECT_TRUE(conn->isEstablished() && peer->isEstablished());

   // A disconnect takes effect on the next tick, so it is safe from inside a
   // packet's processing.
   conn->disconnect("Leaving now.");
   EXPECT_NE(Sim::findObject(clientId), nullptr);
   settle(40);
   EXPECT_EQ(Sim::findObject(clientId), nullptr);
   EXPECT_EQ(client->getConnectionCount(), 0u);
   // The text was given to the client's disconnect(), so finding it in the server's log shows that
   // the reason crossed the wire.
   EXPECT_EQ(server->log.back(), "disconnected Leaving now.");
   EXPECT_EQ(server->getConnectionCount(), 0u);
}

TEST_F(NetInterfaceTest, RefusalsCarryTheirReason)
{
   struct Case { const char *what; U32 maxConnections; bool allow; U32 version; const char *reason; };
   // Each row breaks one condition and satisfies the other two, so the expected reason can have
   // one cause. A limit of 0 makes the server full before anyone has joined.
   Case cases[] = {
      {"closed server", 64, false, NetInterface::ProtocolVersion, "Server is not accepting connections."},
      {"full server", 0, true, NetInterface::ProtocolVersion, "Server is full."},
      {"other protocol", 64, true, 99, "Incompatible protocol version."},
   };
   for (const Case &c : cases)
   {
      server->setMaxConnections(c.maxConnections);
      server->setAllowsConnections(c.allow);
      sendRaw(request(1234, c.version));
      settle(20);
      // This also empties the socket, so the count of one in the next round is not disturbed by
      // this round's reply.
      std::vector<NetInterface::Message> replies = rawReplies();
      ASSERT_EQ(replies.size(), 1u) << c.what;
      EXPECT_EQ(replies[0].type, U32(NetInterface::ConnectReject)) << c.what;
      // The refusal echoes the sequence of the request, which lets a client match it to its
      // current attempt.
      EXPECT_EQ(replies[0].clientSequence, 1234u) << c.what;
      EXPECT_STREQ(replies[0].reason, c.reason) << c.what;
      EXPECT_EQ(server->getConnectionCount(), 0u) << c.what;
   }

   // One host, many ports: it may not take every connection.
   server->setMaxConnections(64);
   server->setMaxConnectionsPerHost(2);
   // Declared before the interfaces that use them, so that on an early return from a failed
   // assertion the interfaces are destroyed first.
   std::vector<std::unique_ptr<Net::Socket>> socks;
   std::vector<std::unique_ptr<RecordingInterface>> clients;
   NetAddress at = serverAddress();
   for (U32 i = 0; i < 3; i++)
   {
      socks.emplace_back(new Net::Socket);
      ASSERT_TRUE(socks.back()->open());
      clients.emplace_back(new RecordingInterface(socks.back().get()));
      clients.back()->connect(&at);
      // Eight rounds give each client 40 virtual milliseconds. run() serves just the fixture's own
      // pair, so these clients must read their replies here.
      for (U32 k = 0; k < 8; k++)
      {
         usleep(500);
         run(5);
         clients.back()->receivePackets();
      }
   }
   EXPECT_EQ(server->getConnectionCount(), 2u);
   EXPECT_EQ(clients[0]->log, (std::vector<std::string>{"accepted"}));
   EXPECT_EQ(clients[2]->log, (std::vector<std::string>{"rejected Too many connections from this address."}));
   clients.clear();
   settle(10);

   // A client is told, and its attempt ends.
   server->setMaxConnections(0);
   NetAddress to = serverAddress();
   client->connect(&to);
   settle(40);
   EXPECT_EQ(client->log, (std::vector<std::string>{"rejected Server is full."}));
   EXPECT_EQ(client->getConnectionCount(), 0u);
}

TEST_F(NetInterfaceTest, ConnectRetriesThenGivesUp)
{
   // The raw socket plays a server that never answers.
   client->setRetry(50, 4);
   NetAddress silent = loopback(rawSocket.getBoundPort());
   ASSERT_NE(client->connect(&silent), nullptr);
   // Four tries 50 ms apart are over after roughly 200 virtual milliseconds, so 400 leaves ample
   // room for the timeout to be reported.
   settle(400);
   EXPECT_EQ(client->log, (std::vector<std::string>{"timed out"}));
   EXPECT_EQ(client->getConnectionCount(), 0u);
   // Nothing read the raw socket during the attempt, so the requests are still queued and can be
   // counted together.
   std::vector<NetInterface::Message> seen = rawReplies();
   ASSERT_EQ(seen.size(), 4u);
   for (auto &m : seen)
   {
      EXPECT_EQ(m.type, U32(NetInterface::ConnectRequest));
      EXPECT_EQ(m.clientSequence, seen[0].clientSequence);   // one attempt, repeated
   }
}

TEST_F(NetInterfaceTest, SilentPeerTimesOut)
{
   server->setTimeout(200);
   NetAddress to = serverAddress();
   client->connect(&to);
   settle(40);
   ASSERT_EQ(server->getConnectionCount(), 1u);
   delete client;   // gone without a word
   // run() skips a null client, and TearDown can still delete the pointer.
   client = nullptr;
   // Longer than the 200 ms timeout set above, counted from the client's last packet.
   settle(300);
   EXPECT_EQ(server->log.back(), "disconnected Connection timed out.");
   EXPECT_EQ(server->getConnectionCount(), 0u);
}

TEST_F(NetInterfaceTest, RequestsCannotTakeOverOrFloodConnections)
{
   NetAddress to = serverAddress();
   NetConnection *conn = client->connect(&to);
   settle(60);
   ASSERT_EQ(server->getConnectionCount(), 1u);
   NetConnection *peer = server->getConnection(0);
   U32 clientSeq = conn->getClientConnectSequence(), serverSeq = conn->getServerConnectSequence();

   // Another address naming the connection's sequences gets a connection of
   // its own, and its disconnect reaches nothing but that.
   sendRaw(request(clientSeq));
   settle(20);
   std::vector<NetInterface::Message> replies = rawReplies();
   ASSERT_EQ(replies.size(), 1u);
   EXPECT_EQ(replies[0].type, U32(NetInterface::ConnectAccept));
   EXPECT_NE(replies[0].serverSequence, serverSeq);
   ASSERT_EQ(server->getConnectionCount(), 2u);
   // Both sequences are the genuine ones of the client's connection. Just the sender's port is
   // wrong, so the address must be what protects the peer.
   NetInterface::Message forged = {};
   forged.type = NetInterface::Disconnect;
   forged.clientSequence = clientSeq;
   forged.serverSequence = serverSeq;
   sendRaw(forged);
   settle(20);
   EXPECT_EQ(server->getConnection(0), peer);
   EXPECT_EQ(peer->getConnectState(), NetConnection::Connected);

   // A flood from one address: every request after the first is refused,
   // the repeat of the first answered with the same accept, and nothing grows.
   for (U32 i = 0; i < 500; i++)
      sendRaw(request(clientSeq + 1 + i));
   sendRaw(request(clientSeq));
   settle(60);
   // Still two, which also shows that the forged disconnect did not end the raw socket's own
   // connection: its server sequence is a different one.
   EXPECT_EQ(server->getConnectionCount(), 2u);
   replies = rawReplies();
   U32 rejected = 0, accepted = 0;
   for (auto &m : replies)
   {
      if (m.type == NetInterface::ConnectReject)
      {
         rejected++;
         EXPECT_STREQ(m.reason, "Already connected.");
      }
      if (m.type == NetInterface::ConnectAccept)
      {
         accepted++;
         EXPECT_EQ(m.clientSequence, clientSeq);
      }
   }
   EXPECT_GT(rejected, 0u);   // loopback may drop some of a burst
   // Zero is allowed because the repeated request or its answer may be lost. Two would mean that a
   // flooding request got in.
   EXPECT_LE(accepted, 1u);
   EXPECT_EQ(peer->getClientConnectSequence(), clientSeq);
   EXPECT_TRUE(server->log.size() == 2u);   // the two accepted connections, nothing else
}

TEST_F(NetInterfaceTest, StaleAndStrangerMessagesAreDropped)
{
   // The retry interval is far longer than the 50 virtual milliseconds this test runs, so the
   // attempt cannot time out while messages are being tried on it.
   client->setRetry(1000, 3);
   NetAddress silent = loopback(rawSocket.getBoundPort());
   NetConnection *conn = client->connect(&silent);
   settle(10);
   // Discards the client's connect request, since the raw socket does not answer it yet.
   rawReplies();
   NetAddress toClient = loopback(clientSocket.getBoundPort());
   // Sends from the very address the client is connecting to, so a message that is dropped was
   // dropped for its content and not for its sender.
   auto sendToClient = [&](NetInterface::Message m) {
      U8 buf[512];
      U32 n = NetInterface::writeMessage(m, buf, sizeof(buf));
      rawSocket.sendto(&toClient, buf, S32(n));
   };
   NetInterface::Message m = {};
   m.type = NetInterface::ConnectAccept;
   m.protocolVersion = NetInterface::ProtocolVersion;
   m.clientSequence = conn->getClientConnectSequence() + 1;   // not this attempt's
   m.serverSequence = 77;
   sendToClient(m);
   // The message keeps the wrong client sequence, so a refusal for another attempt is tested as
   // well.
   m.type = NetInterface::ConnectReject;
   sendToClient(m);
   // Game packets before the accept go nowhere.
   U8 packet[8] = {0x07, 0, 0, 0, 0, 0, 0, 0};
   rawSocket.sendto(&toClient, packet, 8);
   settle(20);
   EXPECT_TRUE(client->log.empty());
   EXPECT_EQ(conn->getConnectState(), NetConnection::AwaitingAccept);

   // The right sequence from the right address is taken.
   m.type = NetInterface::ConnectAccept;
   // The server sequence is still 77 from above, and the last check looks for it on the
   // connection.
   m.clientSequence = conn->getClientConnectSequence();
   sendToClient(m);
   settle(20);
   EXPECT_EQ(client->log, (std::vector<std::string>{"accepted"}));
   EXPECT_EQ(conn->getServerConnectSequence(), 77u);
}

TEST(NetMessages, WireFormAndMalformedInput)
{
   NetInterface::Message m = {};
   m.type = NetInterface::ConnectReject;
   m.clientSequence = 0x01020304;
   dStrcpy(m.reason, "No.");
   U8 buf[600];
   U32 n = NetInterface::writeMessage(m, buf, sizeof(buf));
   // One type byte, the sequence with its lowest byte first (0x01020304 becomes 4, 3, 2, 1), then
   // a length byte and the text without a terminator: 9 bytes.
   EXPECT_EQ(std::vector<U8>(buf, buf + n), (std::vector<U8>{6, 4, 3, 2, 1, 3, 'N', 'o', '.'}));

   m.type = NetInterface::ConnectRequest;
   // A request has a fixed minimum size on the wire, and the reason left in the message does not
   // change it.
   EXPECT_EQ(NetInterface::writeMessage(m, buf, sizeof(buf)), U32(NetInterface::MinRequestSize));

   struct Case { const char *what; std::vector<U8> bytes; bool ok; };
   // A whole accept is 13 bytes: the type and three 4-byte fields. The cut one has 12. The
   // overlong reason claims 200 characters where 1 follows, and the disconnect ends where its
   // length byte should be.
   Case cases[] = {
      {"empty", {}, false},
      {"unknown type", {10, 0, 0, 0, 0}, false},
      {"short request", std::vector<U8>(20, 0), false},
      {"accept cut short", {4, 1, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0}, false},
      {"reason longer than the datagram", {6, 1, 0, 0, 0, 200, 'a'}, false},
      {"disconnect without reason byte", {8, 1, 0, 0, 0, 2, 0, 0, 0}, false},
      {"accept", {4, 1, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0}, true},
   };
   for (const Case &c : cases)
   {
      NetInterface::Message out;
      // The empty case may pass a null pointer with length 0, so the length has to be checked
      // before any byte is read.
      EXPECT_EQ(NetInterface::readMessage(c.bytes.data(), U32(c.bytes.size()), &out), c.ok) << c.what;
   }
   // Control characters in a reason never reach the console as they came.
   std::vector<U8> bell = {6, 0, 0, 0, 0, 3, 'a', 7, '\n'};
   NetInterface::Message out;
   ASSERT_TRUE(NetInterface::readMessage(bell.data(), U32(bell.size()), &out));
   // The bell and the newline each become a question mark, so the length of the text stays at 3.
   EXPECT_STREQ(out.reason, "a??");
   // The longest reason is cut to 255 characters on the wire.
   std::string longReason(400, 'x');
   m.type = NetInterface::Disconnect;
   dStrcpy(m.reason, longReason.substr(0, 255).c_str());
   n = NetInterface::writeMessage(m, buf, sizeof(buf));
   ASSERT_TRUE(NetInterface::readMessage(buf, n, &out));
   // The length travels in one byte, so 255 is the most it can express, and a reason of exactly
   // that length must survive the round trip.
   EXPECT_EQ(dStrlen(out.reason), 255u);
}
