//-----------------------------------------------------------------------------
// Datagram sockets on Winsock, over loopback only: a round trip through the
// engine's socket into a packet event, the sender's address as the event
// carries it, oversized datagrams dropped, and sends that must fail.
//-----------------------------------------------------------------------------
#include <winsock2.h>
#include <vector>
#include <gtest/gtest.h>
#include "platform/gameInterface.h"
#include "platform/platformNet.h"

namespace
{
class PacketRecorder : public GameInterface
{
 public:
   struct Packet { NetAddress from; std::vector<U8> data; };
   std::vector<Packet> packets;
   void processPacketReceiveEvent(PacketReceiveEvent *e) override
   {
      U32 len = e->size - U32(sizeof(PacketReceiveEvent) - MaxPacketDataSize);
      packets.push_back({e->sourceAddress, std::vector<U8>(e->data, e->data + len)});
   }
};

class WinNetTest : public ::testing::Test
{
 protected:
   GameInterface *saved = Game;
   PacketRecorder recorder;   // becomes Game
   void TearDown() override
   {
      Net::shutdown();
      Game = saved;
   }
   // Waits until the socket has something to read (or a second passes).
   static U32 processSoon()
   {
      U32 n = 0;
      for (int i = 0; i < 100 && n == 0; i++)
      {
         n = Net::process();
         if (!n)
            Sleep(10);
      }
      return n;
   }
};

NetAddress loopback(U16 port)
{
   NetAddress a = {};
   EXPECT_TRUE(Net::stringToAddress(("IP:127.0.0.1:" + std::to_string(port)).c_str(), &a));
   return a;
}
} // namespace

TEST_F(WinNetTest, RoundTripOverLoopback)
{
   ASSERT_TRUE(Net::init(0));
   const U16 port = Net::getBoundPort();
   ASSERT_NE(port, 0);
   NetAddress self = loopback(port);

   const U8 payload[] = {0, 1, 2, 0xFE, 0xFF, 'e', 'f'};
   ASSERT_EQ(Net::sendto(&self, payload, sizeof(payload)), Net::NoError);
   std::vector<U8> big(MaxPacketDataSize, 0xA5);
   ASSERT_EQ(Net::sendto(&self, big.data(), S32(big.size())), Net::NoError);
   U32 got = processSoon();
   if (got < 2)
      got += processSoon();
   ASSERT_EQ(recorder.packets.size(), 2u);
   EXPECT_EQ(recorder.packets[0].data, std::vector<U8>(payload, payload + sizeof(payload)));
   EXPECT_EQ(recorder.packets[1].data, big);
   char text[Net::AddressStringSize];
   Net::addressToString(&recorder.packets[0].from, text);
   EXPECT_EQ(std::string(text), "IP:127.0.0.1:" + std::to_string(port));
}

// A datagram larger than a packet event holds never reaches the program;
// the one after it does.
TEST_F(WinNetTest, OversizedDatagramsAreDropped)
{
   ASSERT_TRUE(Net::init(0));
   NetAddress self = loopback(Net::getBoundPort());
   std::vector<U8> tooBig(MaxPacketDataSize + 1, 1);
   ASSERT_EQ(Net::sendto(&self, tooBig.data(), S32(tooBig.size())), Net::NoError);
   const U8 small[] = {42};
   ASSERT_EQ(Net::sendto(&self, small, 1), Net::NoError);
   processSoon();
   Sleep(20);
   Net::process();
   ASSERT_EQ(recorder.packets.size(), 1u);
   EXPECT_EQ(recorder.packets[0].data, std::vector<U8>(1, 42));
}

TEST_F(WinNetTest, SendsThatCannotGo)
{
   const U8 byte[] = {1};
   NetAddress ip = loopback(9);
   EXPECT_EQ(Net::sendto(&ip, byte, 1), Net::NotASocket);   // no socket yet
   EXPECT_FALSE(Net::isOpen());
   ASSERT_TRUE(Net::init(0));
   EXPECT_TRUE(Net::isOpen());
   NetAddress ipx = {};
   EXPECT_EQ(Net::sendto(&ipx, byte, 1), Net::WrongProtocolType);
   EXPECT_EQ(Net::sendto(&ip, byte, -1), Net::UnknownError);
   // Playing a journal back sends nothing and reports no error.
   recorder.mJournalMode = GameInterface::JournalPlay;
   EXPECT_EQ(Net::sendto(&ipx, byte, 1), Net::NoError);
   recorder.mJournalMode = GameInterface::JournalOff;
   // A second socket on a port already taken is refused.
   const U16 taken = Net::getBoundPort();
   SOCKET other = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
   sockaddr_in addr = {};
   addr.sin_family = AF_INET;
   addr.sin_port = htons(taken);
   addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   EXPECT_NE(bind(other, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
   closesocket(other);
   Net::shutdown();
   EXPECT_EQ(Net::getBoundPort(), 0);
}

// Several sockets in one process: each receives what is sent to it, with the
// sender's port, and the wait names the socket that has a datagram.
TEST_F(WinNetTest, SocketsOfTheirOwn)
{
   Net::Socket a, b, closed;
   ASSERT_TRUE(a.open());
   ASSERT_TRUE(b.open());
   ASSERT_NE(a.getBoundPort(), b.getBoundPort());
   Net::Socket *all[] = {&closed, nullptr, &a, &b};
   EXPECT_EQ(Net::waitForPackets(all, 4, 20), -1);   // nothing sent yet
   EXPECT_FALSE(closed.waitForPacket(0));

   NetAddress toB = loopback(b.getBoundPort());
   const U8 hello[] = {'h', 'i'};
   ASSERT_EQ(a.sendto(&toB, hello, 2), Net::NoError);
   EXPECT_EQ(Net::waitForPackets(all, 4, 1000), 3);
   NetAddress from = {};
   U8 buf[16];
   EXPECT_EQ(b.receive(&from, buf, sizeof(buf)), 2);
   EXPECT_EQ(buf[0], 'h');
   EXPECT_EQ(from.port, a.getBoundPort());
   EXPECT_EQ(b.receive(&from, buf, sizeof(buf)), -1);   // nothing more

   // Too long for the buffer: dropped, and the next datagram is taken.
   NetAddress toA = loopback(a.getBoundPort());
   const U8 longer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
   ASSERT_EQ(b.sendto(&toA, longer, 8), Net::NoError);
   ASSERT_EQ(b.sendto(&toA, hello, 2), Net::NoError);
   ASSERT_TRUE(a.waitForPacket(1000));
   Sleep(20);
   EXPECT_EQ(a.receive(&from, buf, 4), 2);
   EXPECT_EQ(closed.receive(&from, buf, 4), -1);
   EXPECT_EQ(closed.sendto(&toA, hello, 2), Net::NotASocket);
}
