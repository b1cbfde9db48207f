//-----------------------------------------------------------------------------
// Demo recording and playback, damaged demos, and the UDP receive pump.
//-----------------------------------------------------------------------------
#include "netTestEnv.h"
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "core/fileStream.h"
#include "platform/gameInterface.h"

namespace
{
// The process id goes into the name, so two test runs on one machine write to different files.
std::string tempPath(const char *name)
{
   return std::string("/tmp/efnet_") + std::to_string(getpid()) + "_" + name;
}

// A failed open is recorded as a test failure but does not stop the test: the heap-allocated
// stream is returned either way and handed to the demo call that uses it.
FileStream *openFile(const std::string &path, FileStream::AccessMode mode)
{
   FileStream *f = new FileStream;
   EXPECT_TRUE(f->open(path.c_str(), mode));
   return f;
}

// Mode "wb" truncates, so each call replaces the previous content. An empty vector still leaves a
// file of zero bytes, which the "empty file" case below relies on.
void writeBytes(const std::string &path, const std::vector<U8> &bytes)
{
   FILE *f = fopen(path.c_str(), "wb");
   if (!bytes.empty())
      fwrite(bytes.data(), 1, bytes.size(), f);
   fclose(f);
}

std::vector<U8> readBytes(const std::string &path)
{
   std::vector<U8> out;
   FILE *f = fopen(path.c_str(), "rb");
   // An int rather than a char, so that a 0xFF byte in the demo is not mistaken for EOF.
   int c;
   while ((c = fgetc(f)) != EOF)
      out.push_back(U8(c));
   fclose(f);
   return out;
}
}

// Records a client while events arrive, then replays the file on a fresh connection and compares
// the two lists of processed events, values and order alike.
TEST_F(NetTest, DemoPlaybackRepeatsTheSession)
{
   std::string path = tempPath("session.dem");
   LinkConnection *server, *client;
   makePair(server, client);
   U32 tag = GameAddTaggedString("recorded tag");
   // The string event is exchanged before recording begins. The recorded packets therefore do not
   // carry it, and the player can know the tag only through the start block.
   server->postNetEvent(new NetStringEvent(tag));
   exchange(server, client, 0);

   client->startDemoRecord(openFile(path, FileStream::Write), 0);
   // Yields 12 ordered events plus unguaranteed ones at i = 0, 4 and 8 (values 1000, 1004 and
   // 1008), hence the 15 expected below.
   for (U32 i = 0; i < 12; i++)
   {
      server->postNetEvent(new TestNetEvent(i, NetEvent::GuaranteedOrdered));
      if (i % 4 == 0)
         server->postNetEvent(new TestNetEvent(1000 + i, NetEvent::Unguaranteed));
      exchange(server, client, i);
   }
   client->stopDemoRecord();
   // The processed list is shared by all connections, so the live result is copied and the list
   // cleared before the player fills it again.
   std::vector<TestNetEvent::Record> live = TestNetEvent::processed;
   ASSERT_EQ(live.size(), 15u);
   TestNetEvent::processed.clear();

   LinkConnection *player = new LinkConnection(false, true, true);
   ASSERT_TRUE(player->registerObject());
   ASSERT_TRUE(player->startDemoPlayback(openFile(path, FileStream::Read)));
   // Checked before any block is processed, so the mapping must already be in place when
   // startDemoPlayback returns.
   EXPECT_STREQ(gNetStringTable->lookupString(player->translateRemoteString(tag)), "recorded tag");
   U32 blocks = 0;
   // The player keeps its sending schedule, as the recorder did after each
   // packet, so the acknowledgements in the recording refer to packets it has.
   while (player->processNextDemoBlock())
   {
      player->sendDataPacket(blocks);
      blocks++;
   }
   // One block for each of the 12 exchanges, since the client receives a single server packet in
   // each.
   EXPECT_EQ(blocks, 12u);
   EXPECT_TRUE(player->outbox.empty());   // a playing demo sends nothing
   ASSERT_EQ(TestNetEvent::processed.size(), live.size());
   for (size_t i = 0; i < live.size(); i++)
      EXPECT_EQ(TestNetEvent::processed[i].value, live[i].value) << i;
   EXPECT_TRUE(player->errors.empty());
   gNetStringTable->removeString(tag);
   remove(path.c_str());
}

TEST_F(NetTest, DemoStartBlockCarriesWaitingEvents)
{
   std::string path = tempPath("waiting.dem");
   LinkConnection *server, *client;
   makePair(server, client);
   server->postNetEvent(new TestNetEvent(70, NetEvent::GuaranteedOrdered));
   server->sendDataPacket(0);
   server->outbox.clear();                        // event 0 lost
   server->postNetEvent(new TestNetEvent(71, NetEvent::GuaranteedOrdered));
   server->sendDataPacket(0);
   flush(server, client);                         // event 1 waits for it
   ASSERT_NE(client->waitList(), nullptr);

   client->startDemoRecord(openFile(path, FileStream::Write), 0);
   // The client sends first: its acknowledgements show the server that the packet with event 70
   // was lost. The server then sends 70 again, which releases the waiting 71.
   for (U32 i = 0; i < 3; i++)
   {
      client->sendDataPacket(i);
      flush(client, server);
      server->sendDataPacket(i);
      flush(server, client);
   }
   client->stopDemoRecord();
   ASSERT_EQ(TestNetEvent::processed.size(), 2u);
   TestNetEvent::processed.clear();

   LinkConnection *player = new LinkConnection(false, true, true);
   ASSERT_TRUE(player->registerObject());
   ASSERT_TRUE(player->startDemoPlayback(openFile(path, FileStream::Read)));
   // The recorder sent before each packet it received; so does the player.
   for (U32 i = 0;; i++)
   {
      player->sendDataPacket(i);
      if (!player->processNextDemoBlock())
         break;
   }
   // Event 71 reached the client before recording started, so the player can get it only from the
   // waiting events saved in the start block. Event 70 comes from a recorded packet and must still
   // be processed first.
   ASSERT_EQ(TestNetEvent::processed.size(), 2u);
   EXPECT_EQ(TestNetEvent::processed[0].value, 70u);
   EXPECT_EQ(TestNetEvent::processed[1].value, 71u);
   remove(path.c_str());
}

TEST_F(NetTest, DamagedDemosStopWithAnError)
{
   // A sound start block from a fresh connection, then damage in several places.
   std::string path = tempPath("damaged.dem");
   {
      LinkConnection *rec = new LinkConnection(false, true, true);
      ASSERT_TRUE(rec->registerObject());
      rec->startDemoRecord(openFile(path, FileStream::Write), 0);
      U32 payload = 0;
      rec->recordBlock(5, 0, 4, &payload);
      // Recording ends here with the connection's deletion, without a stopDemoRecord call. The
      // file is read back only after this scope.
      rec->deleteObject();
   }
   std::vector<U8> good = readBytes(path);
   // The size is stored low byte first: bytes 34 12 00 00 (hex) give 0x1234. The top byte is cast
   // to U32 so that shifting it by 24 cannot run into the sign bit of an int.
   U32 blockBytes = good[0] | (good[1] << 8) | (good[2] << 16) | (U32(good[3]) << 24);
   // Offsets inside the start block: after 4 bytes of size, the 153-byte
   // protocol state and 8 bytes of statistics comes the first mapped-run count.
   const size_t runAt = 4 + 153 + 8;

   struct Case { const char *what; std::vector<U8> bytes; bool startOk; };
   std::vector<Case> cases;
   cases.push_back({"sound", good, true});
   cases.push_back({"empty file", {}, false});
   // The size field stays intact while only half of the bytes it promises follow.
   cases.push_back({"start block cut", std::vector<U8>(good.begin(), good.begin() + 4 + blockBytes / 2), false});
   std::vector<U8> bigSize = good;
   // With 0x7F as the top byte the size is at least 0x7F000000, about two billion, yet still
   // positive when read as a signed 32-bit number.
   bigSize[3] = 0x7F;
   cases.push_back({"start block size beyond the file", bigSize, false});
   std::vector<U8> runTooLong = good;
   runTooLong[runAt + 1] = 0x20;   // a mapped run of 8192 entries
   cases.push_back({"string run past the table", runTooLong, false});
   std::vector<U8> hugeBlock = good;
   // First byte after the start block, where the block written by recordBlock begins. Its size
   // field lies 8 bytes in, and the third byte of that field counts units of 65536, so 0x10 adds
   // 1048576.
   size_t blockAt = 4 + blockBytes;
   hugeBlock[blockAt + 8 + 2] = 0x10;   // a recorded block of a megabyte
   // The start block is undamaged here, so playback starts and the damage is met only in the loop
   // over the blocks.
   cases.push_back({"huge recorded block", hugeBlock, true});
   for (Case &c : cases)
   {
      writeBytes(path, c.bytes);
      LinkConnection *player = new LinkConnection(false, true, true);
      ASSERT_TRUE(player->registerObject());
      EXPECT_EQ(player->startDemoPlayback(openFile(path, FileStream::Read)), c.startOk) << c.what;
      if (c.startOk)
      {
         // No block count is checked; what matters is that processNextDemoBlock returns false in
         // the end, for the huge block as well.
         while (player->processNextDemoBlock())
            ;
      }
      else
         EXPECT_STRNE(NetConnection::getLastError(), "") << c.what;
      // Needed in both outcomes: a refused start leaves the player registered, and the test still
      // has to delete it.
      player->deleteObject();
   }
   remove(path.c_str());
}

namespace
{
/// Collects the datagrams the receive pump posts.
struct PacketSink : GameInterface
{
   // Whole events are copied, so the sink holds no pointer to the pump's event after the call
   // returns.
   std::vector<PacketReceiveEvent> got;
   void processPacketReceiveEvent(PacketReceiveEvent *event) override { got.push_back(*event); }
};
}

TEST_F(NetTest, ReceivePumpPostsDatagramsWithTheirSource)
{
   ASSERT_TRUE(Net::init(0));
   GameInterface *saved = Game;
   PacketSink sink;

   int raw = socket(AF_INET, SOCK_DGRAM, 0);
   // The port stays zero, so bind picks a free one. getsockname then writes it back into self for
   // the comparison with the source address.
   sockaddr_in self = {};
   self.sin_family = AF_INET;
   self.sin_addr.s_addr = htonl(0x7F000001);
   ASSERT_EQ(bind(raw, reinterpret_cast<sockaddr *>(&self), sizeof(self)), 0);
   socklen_t len = sizeof(self);
   getsockname(raw, reinterpret_cast<sockaddr *>(&self), &len);

   sockaddr_in to = {};
   to.sin_family = AF_INET;
   to.sin_addr.s_addr = htonl(0x7F000001);
   to.sin_port = htons(Net::getBoundPort());
   U8 small[5] = {0x07, 1, 2, 3, 4};
   // One datagram over the limit and one exactly at it. The 1500-byte one must arrive whole, and
   // it comes last to show that the pump carries on after dropping the other.
   std::vector<U8> big(1600, 0xAA);
   std::vector<U8> exact(1500, 0x55);
   sendto(raw, small, sizeof(small), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
   sendto(raw, big.data(), big.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
   sendto(raw, exact.data(), exact.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
   // Gives the loopback datagrams time to arrive, because the single Net::process call below
   // handles only what is already there.
   usleep(50000);
   EXPECT_EQ(Net::process(), 2u);
   ASSERT_EQ(sink.got.size(), 2u);
   const PacketReceiveEvent &e = sink.got[0];
   EXPECT_EQ(e.sourceAddress.type, 1);
   EXPECT_EQ(e.sourceAddress.netNum[0], 127);
   EXPECT_EQ(e.sourceAddress.netNum[3], 1);
   EXPECT_EQ(e.sourceAddress.port, ntohs(self.sin_port));
   // An event's size counts only the used part of its data array: the fixed fields plus 5 bytes
   // here. With 1500 bytes the array is full and the size equals the whole struct.
   EXPECT_EQ(e.size, sizeof(PacketReceiveEvent) - MaxPacketDataSize + 5);
   EXPECT_EQ(memcmp(e.data, small, 5), 0);
   EXPECT_EQ(sink.got[1].size, sizeof(PacketReceiveEvent));   // the oversized one was dropped

   Game = saved;
   close(raw);
   Net::shutdown();
}

namespace
{
/// The far end of a real UDP exchange: sends through its own socket.
struct SocketPeer : LinkConnection
{
   int fd = -1;
   sockaddr_in to = {};
   SocketPeer() : LinkConnection(false, true, true) {}
   // Replaces the outbox used by the other tests with a real send. It reports NoError whatever
   // sendto returns, so to the connection a datagram that never left looks like one lost on the
   // way.
   Net::Error sendPacket(BitStream *stream) override
   {
      sendto(fd, stream->getBuffer(), stream->getPosition(), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
      return Net::NoError;
   }
};

/// Hands the pump's datagrams to the connection of their sender.
struct RoutingGame : GameInterface
{
   U32 routed = 0, refused = 0;
   void processPacketReceiveEvent(PacketReceiveEvent *event) override
   {
      // Undoes the size rule of the event: taking off the fixed fields leaves the number of
      // payload bytes.
      U32 size = event->size - U32(sizeof(PacketReceiveEvent) - MaxPacketDataSize);
      if (NetConnection::processDatagram(&event->sourceAddress, event->data, size))
         routed++;
      else
         refused++;
   }
};
}

TEST_F(NetTest, EventsTravelOverRealUdpAndStrangersAreIgnored)
{
   ASSERT_TRUE(Net::init(0));
   GameInterface *saved = Game;
   RoutingGame game;

   // Binds to a free loopback port and leaves the chosen address in self, which the caller needs
   // to tell the server where its peer is.
   auto openSocket = [](sockaddr_in &self) {
      int fd = socket(AF_INET, SOCK_DGRAM, 0);
      self = {};
      self.sin_family = AF_INET;
      self.sin_addr.s_addr = htonl(0x7F000001);
      bind(fd, reinterpret_cast<sockaddr *>(&self), sizeof(self));
      socklen_t len = sizeof(self);
      getsockname(fd, reinterpret_cast<sockaddr *>(&self), &len);
      return fd;
   };
   sockaddr_in peerAddr, strangerAddr;
   SocketPeer *client = new SocketPeer;
   client->fd = openSocket(peerAddr);
   int stranger = openSocket(strangerAddr);
   client->to.sin_family = AF_INET;
   client->to.sin_addr.s_addr = htonl(0x7F000001);
   client->to.sin_port = htons(Net::getBoundPort());
   ASSERT_TRUE(client->registerObject());
   client->setConnectSeq(1);

   // The server's end lives on the process socket and knows its peer's address.
   NetConnection *server = new NetConnection(true, false, true);
   ASSERT_TRUE(server->registerObject());
   server->setConnectSequence(1);
   NetAddress peer;
   ASSERT_TRUE(Net::stringToAddress(("IP:127.0.0.1:" + std::to_string(ntohs(peerAddr.sin_port))).c_str(), &peer));
   server->setNetAddress(&peer);

   for (U32 i = 0; i < 30; i++)
      server->postNetEvent(new TestNetEvent(i, NetEvent::GuaranteedOrdered));
   // A stranger replays the server-bound bytes of the client: refused.
   for (U32 round = 0; round < 6; round++)
   {
      server->sendDataPacket(round);
      client->sendDataPacket(round);
      U8 forged[4] = {0x07, 0, 0, 0};
      sendto(stranger, forged, 4, 0, reinterpret_cast<sockaddr *>(&client->to), sizeof(client->to));
      usleep(5000);
      // Drains only the process socket, which holds the client's packet and the forged one.
      // Packets from the server wait on the client's own socket and are read by the loop below.
      Net::process();
      U8 buf[1500];
      ssize_t got;
      // MSG_DONTWAIT makes recv return -1 once the socket is empty, which ends the loop instead of
      // blocking the test.
      while ((got = recv(client->fd, buf, sizeof(buf), MSG_DONTWAIT)) > 0)
         client->receive(std::vector<U8>(buf, buf + got));
   }
   ASSERT_EQ(TestNetEvent::processed.size(), 30u);
   for (U32 i = 0; i < 30; i++)
      EXPECT_EQ(TestNetEvent::processed[i].value, i);
   EXPECT_GT(game.routed, 0u);
   EXPECT_GT(game.refused, 0u);
   EXPECT_TRUE(server->isEstablished());

   Game = saved;
   // Copied out first, because the client must not be read after deleteObject.
   int clientFd = client->fd;
   server->deleteObject();
   client->deleteObject();
   close(clientFd);
   close(stranger);
   Net::shutdown();
}
