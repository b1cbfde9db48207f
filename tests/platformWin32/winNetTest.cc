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
   EXPECT_NE(Net::sendto(&ip, byte, 1), Net::NoError);   // no socket yet
   EXPECT_FALSE(Net::isOpen());
   ASSERT_TRUE(Net::init(0));
   EXPECT_TRUE(Net::isOpen());
   NetAddress ipx = {};
   EXPECT_NE(Net::sendto(&ipx, byte, 1), Net::NoError);
   EXPECT_NE(Net::sendto(&ip, byte, -1), Net::NoError);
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
