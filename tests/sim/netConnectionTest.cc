//-----------------------------------------------------------------------------
// Net connection: rates, statistics, packet records, sending, addressing,
// compressed positions, console methods, demos.
//-----------------------------------------------------------------------------
#include "netTestEnv.h"
#include <arpa/inet.h>
#include <cmath>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <random>
#include "core/fileStream.h"
#include "platform/gameInterface.h"

// Connections are driven by hand, mostly as a server and client pair whose packets collect in an
// outbox until flush delivers them. Clearing the outbox instead stands for loss, and setting
// winState.currentTime moves the clock. The socket tests send real datagrams over loopback, and
// the simulated delay test joins two plain NetConnections by object id. Script methods are reached
// through callMethod, which takes the method name first and then its arguments, and turns a null
// result into an empty string.
static std::string callMethod(SimObject *obj, std::vector<std::string> args)
{
   std::vector<const char *> argv;
   for (auto &a : args)
      argv.push_back(a.c_str());
   // Index 1 is the slot between the method name and its first argument, where the console passes
   // the object. The insert needs at least the name in args. The pointers borrow from args, which
   // lives until the return.
   argv.insert(argv.begin() + 1, "");
   const char *ret = Con::execute(obj, S32(argv.size()), argv.data());
   return ret ? ret : "";
}

TEST_F(NetTest, MaxRateClampsPreferences)
{
   struct Case { S32 rateToClient, size; U32 delay; S32 wantSize; };
   // The delay is 1024 divided by the rate after clamping, in whole milliseconds: 0 is raised to 1
   // and gives 1024, 64 is cut to 32 and gives 32, and 10 gives 102. Packet sizes are held within
   // 200 to 450.
   Case cases[] = { {0, 100, 1024, 200}, {64, 999, 32, 450}, {10, 200, 102, 200}, {1, 450, 1024, 450} };
   for (const Case &c : cases)
   {
      LinkConnection conn(false, false, false);
      // These are set after conn is constructed, so the explicit checkMaxRate call is what applies
      // them.
      gPacketRateToClient = c.rateToClient;
      gPacketSize = c.size;
      gPacketRateToServer = 100;
      conn.checkMaxRate();
      EXPECT_EQ(conn.getMaxRate().updateDelay, c.delay) << c.rateToClient;
      EXPECT_EQ(conn.getMaxRate().packetSize, c.wantSize) << c.size;
      EXPECT_EQ(gPacketUpdateDelayToServer, 32u);
   }
   // The preferences are console variables.
   Con::setIntVariable("$pref::Net::PacketRateToServer", 2);
   // No checkMaxRate call follows here: by the time conn is constructed, the rate of 2 has been
   // raised to 8, and 1024 / 8 gives the delay of 128.
   LinkConnection conn(false, false, false);
   EXPECT_EQ(gPacketRateToServer, 8);
   EXPECT_EQ(gPacketUpdateDelayToServer, 128u);
}

TEST_F(NetTest, RateNegotiationAndReannounceAfterLoss)
{
   LinkConnection *server, *client;
   makePair(server, client);
   // The client will accept at most {50 ms, 1000 bytes}; the server {102, 200}.
   client->maxRate() = NetRate{50, 1000, true};
   server->curRate() = NetRate{32, 450, false};
   // The server merges the announced limits with its own and takes the slower choice of each: the
   // larger delay, 102 over 50, and the smaller size, 200 over 1000. The result is marked changed
   // so that it gets announced back.
   client->sendDataPacket(0);
   flush(client, server);
   EXPECT_EQ(server->getCurRate().updateDelay, 102u);
   EXPECT_EQ(server->getCurRate().packetSize, 200);
   EXPECT_TRUE(server->getCurRate().changed);

   // The packet announcing it is lost: the next one carries it again.
   server->sendDataPacket(0);
   // Sending clears the changed flag at once, before anyone knows whether the packet arrived, so
   // losing it here leaves the flag clear until the loss is reported.
   server->outbox.clear();
   EXPECT_FALSE(server->getCurRate().changed);
   server->sendDataPacket(0);
   flush(server, client);
   client->sendDataPacket(0);
   flush(client, server);            // reports the first of the two lost
   EXPECT_TRUE(server->getCurRate().changed);
   // Zeroing the client's rate ensures that the values checked below come from the repeated
   // announcement and not from an earlier packet.
   client->curRate() = NetRate{0, 0, false};
   server->sendDataPacket(0);
   flush(server, client);
   EXPECT_EQ(client->getCurRate().updateDelay, 102u);
   EXPECT_EQ(client->getCurRate().packetSize, 200);

   // A delay of 1024 ms is announced as the field's largest value, not as 0.
   gPacketRateToClient = 1;
   client->checkMaxRate();
   client->sendDataPacket(0);
   flush(client, server);
   // The client's delay is 1024 / 1 = 1024, one more than ten bits can hold. The server then keeps
   // 1023, since it is larger than its own 102.
   EXPECT_EQ(server->getCurRate().updateDelay, 1023u);
}

TEST_F(NetTest, LossAndRoundTripStatistics)
{
   LinkConnection *server, *client;
   makePair(server, client);
   for (int i = 0; i < 32; i++)
   {
      // The server sends at i * 100 and the client answers 40 ms later, so each delivered packet
      // gives a round trip of 40. Rounds 0, 4, 8 up to 28 are dropped, which is 8 of 32, or 25
      // percent.
      winState.currentTime = U32(i * 100);
      server->sendDataPacket(winState.currentTime);
      if (i % 4 == 0)
         server->outbox.clear();   // 8 of 32 lost
      else
         flush(server, client);
      winState.currentTime += 40;
      client->sendDataPacket(winState.currentTime);
      flush(client, server);
   }
   EXPECT_EQ(callMethod(server, {"getPacketLoss"}), "25");
   EXPECT_NEAR(server->getRoundTripTime(), 40.0f, 1.0f);
   EXPECT_EQ(callMethod(server, {"getPing"}), std::to_string(S32(server->getRoundTripTime())));
   EXPECT_EQ(server->getSendInfo().mNodeCount, 32u);
   // The final round, i = 31, is delivered, and its answer settles the last outstanding packet, so
   // no record is left waiting.
   EXPECT_EQ(server->getNotifyQueueLength(), 0u);
}

TEST_F(NetTest, CompressedPositions)
{
   LinkConnection conn(false, false, false);
   conn.setCompressionPoint(Point3F(10, 20, 30));
   struct Case { F32 dx; U32 type; S32 bits; };
   // Offsets are taken from the compression point, and the largest one picks the width for all
   // three coordinates after a 2-bit type: 16 bits each up to 32767, 18 up to 131071, 20 up to
   // 524287, and beyond that three 32-bit values. An offset of 40000 therefore costs 2 + 3 * 18
   // bits.
   Case cases[] = { {100, 0, 2 + 48}, {32767, 0, 2 + 48}, {40000, 1, 2 + 54}, {131071, 1, 2 + 54},
                    {131072, 2, 2 + 60}, {524287, 2, 2 + 60}, {524288, 3, 2 + 96} };
   for (const Case &c : cases)
   {
      U8 buf[32];
      BitStream s(buf, sizeof(buf));
      Point3F p(10 + c.dx, 20 - 3, 30 + 1);
      conn.writeCompressed(&s, p, 1.0f);
      EXPECT_EQ(s.getCurPos(), c.bits) << c.dx;
      BitStream r(buf, sizeof(buf));
      EXPECT_EQ(U32(r.readInt(2)), c.type) << c.dx;
      // A fresh stream is needed because r has already consumed the type bits, which
      // readCompressed reads for itself.
      BitStream r2(buf, sizeof(buf));
      Point3F q;
      conn.readCompressed(&r2, &q, 1.0f);
      EXPECT_FLOAT_EQ(q.x, p.x) << c.dx;
      EXPECT_FLOAT_EQ(q.y, p.y);
      EXPECT_FLOAT_EQ(q.z, p.z);
   }
   // Scaled: 0.25 steps, truncated toward zero.
   U8 buf[32];
   BitStream s(buf, sizeof(buf));
   // The x offset is 1.3, which is 5.2 steps of 0.25. It is cut to 5 steps, so x reads back as 10
   // + 1.25 = 11.25.
   conn.writeCompressed(&s, Point3F(11.3f, 20, 30), 0.25f);
   BitStream r(buf, sizeof(buf));
   Point3F q;
   conn.readCompressed(&r, &q, 0.25f);
   EXPECT_FLOAT_EQ(q.x, 11.25f);

   conn.clearCompressionPoint();
   BitStream s2(buf, sizeof(buf));
   // Small as these coordinates are, with no compression point set they go out at full width.
   conn.writeCompressed(&s2, Point3F(1, 2, 3), 1.0f);
   EXPECT_EQ(s2.getCurPos(), 2 + 96);
}

TEST_F(NetTest, AddressesAndConsoleMethods)
{
   NetAddress a = {};
   a.type = 1;
   U8 ip[4] = {10, 0, 0, 5};
   memcpy(a.netNum, ip, 4);
   a.port = 28000;
   LinkConnection *conn = new LinkConnection(false, false, false);
   ASSERT_TRUE(conn->registerObject());
   conn->setNetAddress(&a);
   EXPECT_EQ(callMethod(conn, {"getAddress"}), "IP:10.0.0.5:28000");
   // A remote object id, even the connection's own, makes it report itself as local although its
   // network address is still set. Lookup by that address goes on working below.
   conn->setRemoteConnectionObjectId(conn->getId());
   EXPECT_EQ(callMethod(conn, {"getAddress"}), "local");

   char text[256];
   NetAddress b = {};
   b.type = 1;
   memset(b.netNum, 255, 4);
   b.port = 28001;
   Net::addressToString(&b, text);
   EXPECT_STREQ(text, "IP:Broadcast:28001");
   NetAddress x = {};
   x.type = 0;
   U8 net[4] = {0x01, 0x02, 0xAB, 0xFF};
   U8 node[6] = {0, 1, 2, 3, 4, 0xCD};
   memcpy(x.netNum, net, 4);
   memcpy(x.nodeNum, node, 6);
   x.port = 7;
   // The network and node numbers print as two hex digits per byte with leading zeros kept, while
   // the port prints in decimal.
   Net::addressToString(&x, text);
   EXPECT_EQ(std::string(text), "IPX:0102ABFF:0001020304CD:7");

   NetAddress parsed;
   EXPECT_TRUE(Net::stringToAddress("IP:10.0.0.5:28000", &parsed));
   EXPECT_EQ(NetConnection::lookup(&parsed), conn);
   // The port is part of the lookup key, so the same host on another port finds nothing.
   parsed.port = 28002;
   EXPECT_EQ(NetConnection::lookup(&parsed), nullptr);
   // An octet above 255 is refused, and so is text trailing after the port number.
   EXPECT_FALSE(Net::stringToAddress("IP:10.0.0.300:1", &parsed));
   EXPECT_FALSE(Net::stringToAddress("IP:10.0.0.3:1x", &parsed));

   callMethod(conn, {"setSimulatedNetParams", "0.5", "120"});
   callMethod(conn, {"transmitPaths"});
   EXPECT_TRUE(conn->missionPathsSent());
   callMethod(conn, {"clearPaths"});
   EXPECT_FALSE(conn->missionPathsSent());

   conn->deleteObject();
   // a is the test's own copy of the address, so it can still be looked up once the connection is
   // gone.
   EXPECT_EQ(NetConnection::lookup(&a), nullptr);
}

TEST_F(NetTest, DatagramsRouteOnlyToTheirSender)
{
   LinkConnection *conn = new LinkConnection(false, false, false);
   ASSERT_TRUE(conn->registerObject());
   conn->setConnectSeq(1);
   NetAddress peer;
   ASSERT_TRUE(Net::stringToAddress("IP:127.0.0.1:4000", &peer));
   conn->setNetAddress(&peer);

   std::vector<U8> dataPkt = {0x07, 0x00, 0x00, 0x00, 0x00};   // data 1, empty payload
   NetAddress stranger = peer;
   stranger.port = 4001;
   EXPECT_FALSE(NetConnection::processDatagram(&stranger, dataPkt.data(), U32(dataPkt.size())));
   // A refused datagram must not advance the receive sequence, or the real peer's packet 1 would
   // then look like a repeat.
   EXPECT_EQ(conn->getLastSeqRecvd(), 0u);
   // 0x06 differs from 0x07 in its lowest bit, the one that marks a connection packet, so it is
   // turned away even though it comes from the right peer.
   std::vector<U8> notGame = {0x06, 0x00, 0x00, 0x00};
   EXPECT_FALSE(NetConnection::processDatagram(&peer, notGame.data(), U32(notGame.size())));
   // The same bytes the stranger sent are accepted here, so the sender's address alone made the
   // difference.
   EXPECT_TRUE(NetConnection::processDatagram(&peer, dataPkt.data(), U32(dataPkt.size())));
   EXPECT_EQ(conn->getLastSeqRecvd(), 1u);
   conn->deleteObject();
}

TEST_F(NetTest, FirstDataPacketBytesAndErrorsInPayload)
{
   LinkConnection *server, *client;
   makePair(server, client);
   // A changed maximum rate would be written into the packet and lengthen it; with this cleared,
   // both rate flags go out as 0.
   server->maxRate().changed = false;
   server->sendDataPacket(0);
   ASSERT_EQ(server->outbox.size(), 1u);
   // Header, two clear rate flags, two event terminators, ghosting flag.
   EXPECT_EQ(server->outbox[0], (std::vector<U8>{0x07, 0x00, 0x00, 0x00}));

   // A packet whose event section names no event class reports an error.
   U8 buf[16];
   BitStream s(buf, sizeof(buf));
   server->buildSendPacketHeader(&s, ConnectionProtocol::DataPacket);
   s.writeFlag(false);
   s.writeFlag(false);
   // The set flag says that an event follows, and 63 is the largest class number that 6 bits can
   // carry. The two clear flags before it stand in the rate fields, so that the reader is in step
   // when it reaches the event.
   s.writeFlag(true);
   s.writeInt(63, 6);
   client->receive(std::vector<U8>(buf, buf + s.getPosition()));
   ASSERT_EQ(client->errors.size(), 1u);
   EXPECT_EQ(client->errors[0], "Invalid packet.");
}

TEST_F(NetTest, OutstandingPacketsAreLostOnRemoveAndQueuedEventsSettled)
{
   LinkConnection *server, *client;
   makePair(server, client);
   server->postNetEvent(new TestNetEvent(1, NetEvent::Unguaranteed));
   server->sendDataPacket(0);
   // Posted after the send, these two are still queued when the server is deleted. Event 3 is
   // reported before event 2 although it was posted later: the unordered guaranteed event is
   // settled ahead of the ordered one.
   server->postNetEvent(new TestNetEvent(2, NetEvent::GuaranteedOrdered));
   server->postNetEvent(new TestNetEvent(3, NetEvent::Guaranteed));
   server->deleteObject();
   // The unguaranteed one went out in a packet now reported lost; the queued
   // ones are reported delivered as the connection goes.
   EXPECT_EQ(TestNetEvent::notified,
             (std::vector<std::pair<U32, bool>>{{1, false}, {3, true}, {2, true}}));
   // With the server unlinked, the client is at the head of the connection list.
   EXPECT_EQ(NetConnection::getConnectionList(), client);
}

TEST_F(NetTest, SendingDuringPlaybackAndJournalPlay)
{
   ASSERT_TRUE(Net::init(0));
   int raw = socket(AF_INET, SOCK_DGRAM, 0);
   sockaddr_in addr = {};
   addr.sin_family = AF_INET;
   addr.sin_addr.s_addr = htonl(0x7F000001);
   // The port in addr is 0, so the system picks a free one, and getsockname then reads back which
   // port the packets must be sent to.
   ASSERT_EQ(bind(raw, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
   socklen_t len = sizeof(addr);
   getsockname(raw, reinterpret_cast<sockaddr *>(&addr), &len);
   NetAddress to;
   ASSERT_TRUE(Net::stringToAddress(("IP:127.0.0.1:" + std::to_string(ntohs(addr.sin_port))).c_str(), &to));

   GameInterface *saved = Game;
   // Nothing here assigns Game, so the test relies on constructing a GameInterface to make it the
   // current one. The saved pointer goes back before journal leaves scope.
   GameInterface journal;
   journal.mJournalMode = GameInterface::JournalPlay;
   U8 bytes[3] = {1, 2, 3};
   // During journal playback a send reports success without reaching the socket, so the code above
   // it runs as it did when recorded.
   EXPECT_EQ(Net::sendto(&to, bytes, 3), Net::NoError);
   U8 got[16];
   EXPECT_LT(recv(raw, got, sizeof(got), MSG_DONTWAIT), 0);   // nothing went out
   journal.mJournalMode = GameInterface::JournalOff;
   EXPECT_EQ(Net::sendto(&to, bytes, 3), Net::NoError);
   // The receive below does not wait, so the datagram is given 20 ms to cross the loopback.
   usleep(20000);
   EXPECT_EQ(recv(raw, got, sizeof(got), MSG_DONTWAIT), 3);
   // Through the socket a packet leaves as exactly the bytes written.
   LinkConnection *udp = new LinkConnection(false, false, false);
   ASSERT_TRUE(udp->registerObject());
   udp->setNetAddress(&to);
   U8 hdr[8];
   BitStream hs(hdr, sizeof(hdr));
   udp->buildSendPacketHeader(&hs, ConnectionProtocol::DataPacket);
   // Naming the base class bypasses the LinkConnection override, so the packet goes to the socket.
   udp->NetConnection::sendPacket(&hs);
   EXPECT_EQ(udp->getLastSendResult(), Net::NoError);
   usleep(20000);
   U8 wire[16];
   ASSERT_EQ(recv(raw, wire, sizeof(wire), MSG_DONTWAIT), 4);
   EXPECT_EQ(std::vector<U8>(wire, wire + 4), (std::vector<U8>{0x05, 0x00, 0x00, 0x00}));
   udp->deleteObject();

   NetAddress ipx = {};
   // A zeroed address has type 0, the IPX type, which the socket layer refuses.
   EXPECT_EQ(Net::sendto(&ipx, bytes, 3), Net::WrongProtocolType);
   Game = saved;
   close(raw);
   Net::shutdown();
}

TEST_F(NetTest, SimulatedPingHoldsPacketsAndRoundTripsGrowByIt)
{
   // Each end sends every 10 ms on the virtual clock; the peer's next packet
   // carries the ack, so a round trip is the delays plus up to one interval.
   auto measure = [&](U32 serverDelay, U32 clientDelay, F32 *serverRtt, F32 *clientRtt) {
      // ASSERT macros return from the enclosing function without a value, so this lambda returns
      // void and hands its results back through pointers. Both ends are registered before linking,
      // because each needs the other's object id.
      NetConnection *server = new NetConnection(true, false, true);
      NetConnection *client = new NetConnection(false, true, true);
      ASSERT_TRUE(server->registerObject());
      ASSERT_TRUE(client->registerObject());
      server->setConnectSequence(1);
      client->setConnectSequence(1);
      server->setRemoteConnectionObjectId(client->getId());
      client->setRemoteConnectionObjectId(server->getId());
      server->setSimulatedNetParams(0, serverDelay);
      client->setSimulatedNetParams(0, clientDelay);
      U32 maxHeld = 0;
      for (U32 t = 1; t <= 3000; t++)
      {
         winState.currentTime = t;
         // Packets that have come due leave before this tick's new ones are queued, which keeps
         // the sending order.
         server->sendDelayedPackets(t);
         client->sendDelayedPackets(t);
         if (t % 10 == 0)
         {
            server->sendDataPacket(t);
            client->sendDataPacket(t);
         }
         // With a send every 10 ms and a hold of 120 ms, 120 / 10 = 12 packets wait at once.
         // Releasing them early would keep the count below that, and releasing them late would
         // push it above.
         maxHeld = getMax(maxHeld, server->getDelayedPacketCount());
      }
      // Held, not dropped: a packet waits exactly its delay.
      EXPECT_EQ(maxHeld, serverDelay ? serverDelay / 10 : 0);
      *serverRtt = server->getRoundTripTime();
      *clientRtt = client->getRoundTripTime();
      EXPECT_TRUE(server->isEstablished());
      server->deleteObject();
      client->deleteObject();
   };
   F32 s0, c0, s1, c1, s2, c2;
   measure(0, 0, &s0, &c0);
   measure(120, 0, &s1, &c1);
   measure(120, 80, &s2, &c2);
   EXPECT_LE(s0, 11.0f);
   // Within one send interval of the delays added.
   EXPECT_NEAR(s1 - s0, 120.0f, 10.0f);
   // The delay is set on the server alone, yet the client's round trip grows by the same 120 ms,
   // since its acks travel back in the server's delayed packets. With both delays set, each end
   // sees the sum, 120 + 80 = 200.
   EXPECT_NEAR(c1 - c0, 120.0f, 10.0f);
   EXPECT_NEAR(s2 - s0, 200.0f, 10.0f);
   EXPECT_NEAR(c2 - c0, 200.0f, 10.0f);
}

TEST_F(NetTest, SendPacketReturnsTheSocketsResult)
{
   // The socket is closed first so that the earliest send has to fail, which shows that sendPacket
   // passes the error on.
   Net::shutdown();
   NetConnection *conn = new NetConnection(false, false, false);
   ASSERT_TRUE(conn->registerObject());
   NetAddress to;
   ASSERT_TRUE(Net::stringToAddress("IP:127.0.0.1:9", &to));
   conn->setNetAddress(&to);
   U8 buf[8];
   BitStream s(buf, sizeof(buf));
   conn->buildSendPacketHeader(&s, ConnectionProtocol::DataPacket);
   EXPECT_EQ(conn->sendPacket(&s), Net::NotASocket);   // the default socket is closed
   NetAddress ipx = {};
   ASSERT_TRUE(Net::init());
   conn->setNetAddress(&ipx);
   EXPECT_EQ(conn->sendPacket(&s), Net::WrongProtocolType);
   conn->setNetAddress(&to);
   // UDP needs no listener: success means that the system took the datagram, not that anything on
   // port 9 received it.
   EXPECT_EQ(conn->sendPacket(&s), Net::NoError);
   // Held by the simulated delay: nothing fails yet, the send happens later.
   Net::shutdown();
   conn->setSimulatedNetParams(0, 50);
   EXPECT_EQ(conn->sendPacket(&s), Net::NoError);
   EXPECT_EQ(conn->getDelayedPacketCount(), 1u);
   // Passing a time 50 ms ahead makes the held packet due without waiting. The return value counts
   // packets released, not successful sends, so it is 1 even though the socket is closed, and the
   // error shows in getLastSendResult.
   EXPECT_EQ(conn->sendDelayedPackets(Platform::getVirtualMilliseconds() + 50), 1u);
   EXPECT_EQ(conn->getLastSendResult(), Net::NotASocket);
   conn->deleteObject();
}
