//-----------------------------------------------------------------------------
// Net::Socket: several sockets in one process over real UDP on loopback,
// their refusals, waiting on many, and the journal's silence.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platform/platformNet.h"

namespace
{
// Builds an IPv4 loopback address; the zero initialiser leaves the two middle bytes at 0, giving
// 127.0.0.1. The port goes in just as getBoundPort returns it, with no byte swap.
NetAddress loopback(U16 port)
{
   NetAddress a = {};
   a.type = 1;
   a.netNum[0] = 127;
   a.netNum[3] = 1;
   a.port = port;
   return a;
}

/// Receives one datagram, waiting a little for loopback to deliver it.
S32 receiveOne(Net::Socket &s, NetAddress *from, U8 *buf, S32 cap)
{
   // The wait's result is dropped on purpose: after a timeout receive still runs and returns -1,
   // so a lost datagram fails the caller's length check instead of hanging the test.
   s.waitForPacket(500);
   return s.receive(from, buf, cap);
}
}

TEST(NetSocket, TwoSocketsExchangeDatagramsWithTheirSources)
{
   Net::Socket a, b;
   ASSERT_TRUE(a.open());
   ASSERT_TRUE(b.open());
   EXPECT_NE(a.getBoundPort(), 0);
   EXPECT_NE(a.getBoundPort(), b.getBoundPort());

   NetAddress toB = loopback(b.getBoundPort()), toA = loopback(a.getBoundPort());
   const U8 hello[5] = {1, 2, 3, 4, 5};
   ASSERT_EQ(a.sendto(&toB, hello, 5), Net::NoError);
   NetAddress from;
   U8 buf[64];
   ASSERT_EQ(receiveOne(b, &from, buf, sizeof(buf)), 5);
   EXPECT_EQ(std::vector<U8>(buf, buf + 5), std::vector<U8>(hello, hello + 5));
   EXPECT_EQ(from.type, 1);
   EXPECT_EQ(from.netNum[0], 127);
   EXPECT_EQ(from.netNum[3], 1);
   EXPECT_EQ(from.port, a.getBoundPort());

   // An empty datagram is a datagram; nothing further is waiting afterwards.
   ASSERT_EQ(b.sendto(&toA, hello, 0), Net::NoError);
   // A length of 0 means an empty datagram arrived, and -1 means nothing was waiting, so callers
   // must not treat the two alike.
   EXPECT_EQ(receiveOne(a, &from, buf, sizeof(buf)), 0);
   EXPECT_EQ(from.port, b.getBoundPort());
   EXPECT_EQ(a.receive(&from, buf, sizeof(buf)), -1);
}

TEST(NetSocket, OversizedDatagramsAreSkippedNotCut)
{
   Net::Socket a, b;
   ASSERT_TRUE(a.open());
   ASSERT_TRUE(b.open());
   NetAddress toB = loopback(b.getBoundPort());
   std::vector<U8> big(100, 0xAA), fits(16, 0x55);
   ASSERT_EQ(a.sendto(&toB, big.data(), S32(big.size())), Net::NoError);
   // The datagram that fits is sent second, so the receiver has to get past the large one to reach
   // it.
   ASSERT_EQ(a.sendto(&toB, fits.data(), S32(fits.size())), Net::NoError);
   U8 buf[16];
   NetAddress from;
   b.waitForPacket(500);
   // A single call drops the 100-byte datagram and returns the next. The 16 bytes fill the buffer
   // exactly, which also checks that the limit is inclusive.
   EXPECT_EQ(b.receive(&from, buf, sizeof(buf)), 16);
   EXPECT_EQ(buf[0], 0x55);
}

TEST(NetSocket, RefusalsSayWhy)
{
   Net::Socket closed, open, taken;
   const U8 byte = 0;
   // Port 9 gets no traffic, because each send to it below is refused. The second address keeps
   // type 0, unlike the 1 that loopback sets, and that alone makes it the wrong protocol.
   NetAddress ip = loopback(9), ipx = {};
   EXPECT_EQ(closed.sendto(&ip, &byte, 1), Net::NotASocket);
   EXPECT_EQ(closed.getBoundPort(), 0);
   NetAddress from;
   U8 buf[4];
   EXPECT_EQ(closed.receive(&from, buf, 4), -1);
   EXPECT_FALSE(closed.waitForPacket(10));

   ASSERT_TRUE(open.open());
   EXPECT_EQ(open.sendto(&ipx, &byte, 1), Net::WrongProtocolType);
   // The socket is open and the address valid here, so the negative length is the sole cause of
   // the refusal.
   EXPECT_EQ(open.sendto(&ip, &byte, -1), Net::UnknownError);
   // A port in use cannot be bound a second time; the failed socket stays closed.
   EXPECT_FALSE(taken.open(open.getBoundPort()));
   EXPECT_FALSE(taken.isOpen());
   open.close();
   EXPECT_FALSE(open.isOpen());
   EXPECT_EQ(open.sendto(&ip, &byte, 1), Net::NotASocket);
}

TEST(NetSocket, WaitingOnSeveralFindsTheOneWithData)
{
   Net::Socket s[3];
   for (auto &x : s)
      ASSERT_TRUE(x.open());
   // The null entry checks that gaps in the list are tolerated and still take up a position.
   Net::Socket *list[4] = {&s[0], nullptr, &s[1], &s[2]};
   U32 start = Platform::getRealMilliseconds();
   EXPECT_EQ(Net::waitForPackets(list, 4, 30), -1);
   // The bound is 25 rather than the 30 asked for, which leaves room for coarse clock steps.
   EXPECT_GE(Platform::getRealMilliseconds() - start, 25u);

   NetAddress to = loopback(s[2].getBoundPort());
   const U8 byte = 7;
   ASSERT_EQ(s[0].sendto(&to, &byte, 1), Net::NoError);
   // The result is a position in the list, not a count of open sockets: s[2] sits after the null
   // at index 3.
   EXPECT_EQ(Net::waitForPackets(list, 4, 1000), 3);
}

namespace
{
struct CountingGame : GameInterface
{
   std::vector<PacketReceiveEvent> got;
   // Events are stored by value, so they can be examined after process has returned.
   void processPacketReceiveEvent(PacketReceiveEvent *event) override { got.push_back(*event); }
};
}

TEST(NetSocket, ProcessPostsEventsAndJournalPlaybackSendsNothing)
{
   GameInterface *saved = Game;
   {
      CountingGame game;
      Net::Socket a, b;
      ASSERT_TRUE(a.open());
      ASSERT_TRUE(b.open());
      NetAddress toB = loopback(b.getBoundPort());
      const U8 bytes[3] = {9, 8, 7};

      // During playback sendto still reports success, so callers behave as they did while
      // recording; the 50 ms wait that finds nothing shows that no datagram left.
      game.mJournalMode = GameInterface::JournalPlay;
      EXPECT_EQ(a.sendto(&toB, bytes, 3), Net::NoError);
      EXPECT_FALSE(b.waitForPacket(50));
      game.mJournalMode = GameInterface::JournalOff;

      ASSERT_EQ(a.sendto(&toB, bytes, 3), Net::NoError);
      ASSERT_EQ(a.sendto(&toB, bytes, 2), Net::NoError);
      b.waitForPacket(500);
      // The wait may return as soon as the first datagram is in. The extra 20 ms lets the second
      // arrive, so that one process call finds both.
      usleep(20000);
      EXPECT_EQ(b.process(), 2u);
      ASSERT_EQ(game.got.size(), 2u);
      EXPECT_EQ(game.got[0].sourceAddress.port, a.getBoundPort());
      // An event's size covers just the used part of its packet buffer: the whole struct, less the
      // buffer's capacity, plus the payload of 3 bytes, or 2 for the second event.
      EXPECT_EQ(game.got[0].size, sizeof(PacketReceiveEvent) - MaxPacketDataSize + 3);
      EXPECT_EQ(game.got[1].size, sizeof(PacketReceiveEvent) - MaxPacketDataSize + 2);
   }
   // Runs after the inner scope has destroyed the local game, so later tests do not find the
   // global pointing at it.
   Game = saved;
}

TEST(NetSocket, DefaultSocketBehindTheFreeFunctions)
{
   ASSERT_TRUE(Net::init());
   EXPECT_TRUE(Net::isOpen());
   EXPECT_EQ(Net::getDefaultSocket()->getBoundPort(), Net::getBoundPort());
   Net::Socket peer;
   ASSERT_TRUE(peer.open());
   NetAddress to = loopback(peer.getBoundPort());
   const U8 byte = 1;
   EXPECT_EQ(Net::sendto(&to, &byte, 1), Net::NoError);
   NetAddress from;
   U8 buf[4];
   EXPECT_EQ(receiveOne(peer, &from, buf, 4), 1);
   // The source port shows that the free function sent through the default socket.
   EXPECT_EQ(from.port, Net::getBoundPort());
   Net::shutdown();
   EXPECT_FALSE(Net::isOpen());
   EXPECT_EQ(Net::sendto(&to, &byte, 1), Net::NotASocket);
}
