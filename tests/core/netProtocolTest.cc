//-----------------------------------------------------------------------------
// Connection protocol: header bytes, acceptance rules, exactly-once in-order
// notification, and the state snapshot.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <deque>
#include <random>
#include <string>
#include <vector>
#include "core/bitStream.h"
#include "core/dnet.h"
#include "platform/platformConsole.h"

namespace
{
typedef std::vector<U8> Bytes;

/// A protocol end that records what it sends and what it is told.
struct TestProtocol : ConnectionProtocol
{
   std::vector<Bytes> sent;
   std::vector<bool> notifies;
   std::vector<U32> delivered;   // payloads handed to handlePacket
   S32 keepAlives = 0;
   S32 establishedCalls = 0;

   TestProtocol(U32 connectSeq = 1) { mConnectSequence = connectSeq; }

   Net::Error sendPacket(BitStream *stream) override
   {
      sent.push_back(Bytes(stream->getBuffer(), stream->getBuffer() + stream->getPosition()));
      return Net::NoError;
   }
   void keepAlive() override { keepAlives++; }
   void handleConnectionEstablished() override { establishedCalls++; }
   void handleNotify(bool received) override { notifies.push_back(received); }
   void handlePacket(BitStream *stream) override { delivered.push_back(U32(stream->readInt(16))); }

   /// A data packet whose payload is its own sequence number.
   Bytes sendData()
   {
      U8 buf[64];
      BitStream s(buf, sizeof(buf));
      buildSendPacketHeader(&s, DataPacket);
      s.writeInt(S32(mLastSendSeq), 16);
      sendPacket(&s);
      return sent.back();
   }
   Bytes sendPing()
   {
      U8 buf[64];
      BitStream s(buf, sizeof(buf));
      buildSendPacketHeader(&s, PingPacket);
      sendPacket(&s);
      return sent.back();
   }
   void receive(Bytes bytes)
   {
      BitStream s(bytes.data(), S32(bytes.size()));
      processRawPacket(&s);
   }
   Bytes snapshot()
   {
      ResizeBitStream s;
      writeDemoStartBlock(&s);
      return Bytes(s.getBuffer(), s.getBuffer() + s.getPosition());
   }
   bool restore(Bytes bytes)
   {
      BitStream s(bytes.data(), S32(bytes.size()));
      return readDemoStartBlock(&s);
   }
   /// Puts the protocol into a given state through the snapshot reader.
   void setState(U32 lastRecvd, U32 highestAcked, U32 lastSend, U32 ackMask, U32 ackAck)
   {
      Bytes b;
      auto put = [&](U32 v) { for (int i = 0; i < 4; i++) b.push_back(U8(v >> (8 * i))); };
      for (int i = 0; i < 32; i++)
         put(0);
      put(lastRecvd); put(highestAcked); put(lastSend); put(ackMask); put(mConnectSequence); put(ackAck);
      b.push_back(0);
      ASSERT_TRUE(restore(b));
   }
};

/// Builds a header by hand, fields as on the wire.
Bytes craft(U32 connectBit, U32 seq, U32 ack, U32 type, U32 ackBytes, U32 mask, S32 payload = -1)
{
   U8 buf[64];
   BitStream s(buf, sizeof(buf));
   s.writeFlag(true);
   s.writeInt(S32(connectBit), 1);
   s.writeInt(S32(seq), 9);
   s.writeInt(S32(ack), 9);
   s.writeInt(S32(type), 2);
   s.writeInt(S32(ackBytes), 3);
   if (ackBytes)
      s.writeInt(S32(mask), S32(ackBytes > 4 ? 32 : ackBytes * 8));
   if (payload >= 0)
      s.writeInt(payload, 16);
   return Bytes(buf, buf + s.getPosition());
}

/// Captures the protocol's log lines while logging is on.
struct LogCapture
{
   static std::vector<std::string> lines;
   static bool active() { return true; }
   static void log(S32, S32, const char *text) { lines.push_back(text); }
   PlatformConsole::Hooks hooks{};
   LogCapture()
   {
      lines.clear();
      hooks.isActive = active;
      hooks.log = log;
      PlatformConsole::install(&hooks);
      gLogToConsole = true;
   }
   ~LogCapture()
   {
      gLogToConsole = false;
      PlatformConsole::install(nullptr);
   }
};
std::vector<std::string> LogCapture::lines;
}

TEST(NetProtocol, HeaderBytesMatchTheWireLayout)
{
   TestProtocol p;
   U8 buf[16];
   BitStream s(buf, sizeof(buf));
   p.buildSendPacketHeader(&s, ConnectionProtocol::DataPacket);
   EXPECT_EQ(s.getCurPos(), 25);
   EXPECT_EQ(Bytes(buf, buf + 4), (Bytes{0x07, 0x00, 0x00, 0x00}));

   // Header-only ack after one data packet from the peer: n = 1, 33 bits.
   TestProtocol q;
   q.receive(craft(1, 1, 0, ConnectionProtocol::DataPacket, 0, 0, 7));
   q.sendAckPacket();
   ASSERT_EQ(q.sent.size(), 1u);
   EXPECT_EQ(q.sent[0], (Bytes{0x03, 0x08, 0x60, 0x02, 0x00}));

   // Four ack bytes at most, and the full mask when 32 numbers are open.
   q.setState(100, 0, 0, 0xDEADBEEF, 0);
   U8 buf2[16];
   BitStream s2(buf2, sizeof(buf2));
   q.buildSendPacketHeader(&s2, ConnectionProtocol::AckPacket);
   EXPECT_EQ(s2.getCurPos(), 25 + 32);
   BitStream r(buf2, sizeof(buf2));
   r.setCurPos(22);
   EXPECT_EQ(r.readInt(3), 4);
   EXPECT_EQ(U32(r.readInt(32)), 0xDEADBEEFu);

   // An ack-ack above the last number received (a restored state) sends no mask.
   q.setState(5, 0, 0, 1, 9);
   U8 buf3[16];
   BitStream s3(buf3, sizeof(buf3));
   q.buildSendPacketHeader(&s3, ConnectionProtocol::AckPacket);
   EXPECT_EQ(s3.getCurPos(), 25);
}

TEST(NetProtocol, GapWrapAndDuplicate)
{
   {
      TestProtocol p;
      p.setState(3, 0, 0, 1, 0);
      LogCapture log;
      p.receive(craft(1, 5, 0, ConnectionProtocol::DataPacket, 0, 0, 55));
      EXPECT_EQ(p.getAckMask(), 0b101u);
      EXPECT_EQ(p.getLastSeqRecvd(), 5u);
      EXPECT_EQ(p.delivered, (std::vector<U32>{55}));
      EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Not recv 4"), 1);
      EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                              [](const std::string &l) { return l.rfind("Not recv", 0) == 0; }), 1);
      EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Recv 5 DataPacket"), log.lines.end());
   }
   {
      TestProtocol p;
      p.setState(510, 0, 0, 1, 500);
      p.receive(craft(1, 2, 0, ConnectionProtocol::DataPacket, 0, 0, 1));
      EXPECT_EQ(p.getLastSeqRecvd(), 514u);
      EXPECT_EQ(p.getAckMask(), (1u << 4) | 1u);
   }
   {
      TestProtocol p;
      Bytes pkt = craft(1, 1, 0, ConnectionProtocol::DataPacket, 0, 0, 9);
      p.receive(pkt);
      p.receive(pkt);
      EXPECT_EQ(p.delivered.size(), 1u);
      EXPECT_EQ(p.keepAlives, 2);   // the repeat still counts as life and is acknowledged
      EXPECT_EQ(p.getAckMask(), 1u);
   }
}

TEST(NetProtocol, UnacceptablePacketsChangeNothing)
{
   struct Case { const char *what; Bytes bytes; };
   Case cases[] = {
      {"wrong connect bit", craft(0, 1, 0, ConnectionProtocol::DataPacket, 0, 0, 1)},
      {"five ack bytes", craft(1, 1, 0, ConnectionProtocol::DataPacket, 5, 0xFFFFFFFF, 1)},
      {"type 3", craft(1, 1, 0, 3, 0, 0, 1)},
      {"sequence 32 ahead", craft(1, 3 + 32, 0, ConnectionProtocol::DataPacket, 0, 0, 1)},
      {"acks an unsent packet", craft(1, 4, 3, ConnectionProtocol::DataPacket, 1, 1, 1)},
      {"cut inside the ack mask", Bytes{0x03, 0x08, 0x60, 0x02}},
      {"cut inside the header", Bytes{0x07, 0x00}},
      {"empty", Bytes{}},
   };
   for (const Case &c : cases)
   {
      TestProtocol p;
      p.setState(3, 1, 2, 0b111, 0);
      Bytes before = p.snapshot();
      p.receive(c.bytes);
      EXPECT_EQ(p.snapshot(), before) << c.what;
      EXPECT_TRUE(p.notifies.empty() && p.delivered.empty() && p.sent.empty()) << c.what;
      EXPECT_EQ(p.keepAlives, 0) << c.what;
   }
}

TEST(NetProtocol, PingIsAnsweredWithAnAckThatMatchesItsMask)
{
   // Data 1 arrives, data 2 is lost, then a ping numbered 2: the pinger must
   // learn that 1 arrived and 2 did not.
   TestProtocol a, b;
   b.receive(a.sendData());
   a.sendData();   // lost
   b.receive(a.sendPing());
   ASSERT_EQ(b.sent.size(), 1u);
   a.receive(b.sent[0]);
   EXPECT_EQ(a.notifies, (std::vector<bool>{true, false}));
   EXPECT_TRUE(a.isEstablished());
   EXPECT_EQ(a.establishedCalls, 1);

   // Data 3 lost, 4 arrives, 5 lost, ping 5: fates false, true, false.
   a.sendData();
   b.receive(a.sendData());
   a.sendData();
   b.receive(a.sendPing());
   a.receive(b.sent.back());
   EXPECT_EQ(a.notifies, (std::vector<bool>{true, false, false, true, false}));

   // Data that turns up after a ping with its number was reported missing is
   // not acknowledged later as if it had been delivered.
   TestProtocol c, d;
   Bytes late = c.sendData();
   d.receive(c.sendPing());
   d.receive(late);
   EXPECT_TRUE(d.delivered.empty());
   c.receive(d.sent.back());
   c.receive(d.sendData());
   EXPECT_EQ(c.notifies, (std::vector<bool>{false}));
}

TEST(NetProtocol, FortyUnansweredPacketsAreEachReportedOnceInOrder)
{
   TestProtocol a, b;
   for (int i = 0; i < 40; i++)
      b.receive(a.sendData());
   EXPECT_EQ(b.delivered.size(), 40u);
   a.receive(b.sendData());
   ASSERT_EQ(a.notifies.size(), 40u);
   // The mask only covers the last 32; older ones are reported lost so that
   // whatever they carried is sent again.
   for (int i = 0; i < 40; i++)
      EXPECT_EQ(a.notifies[i], i >= 8) << i;
   // Later answers report nothing twice.
   a.receive(b.sendData());
   EXPECT_EQ(a.notifies.size(), 40u);
}

TEST(NetProtocol, LossyExchangeReportsTrueFates)
{
   // Both ends send over links that drop, duplicate and delay packets; every
   // notification must agree with what the other end actually delivered.
   std::mt19937 rng(1234);
   TestProtocol a, b;
   std::deque<Bytes> toA, toB;
   auto step = [&](TestProtocol &from, std::deque<Bytes> &link) {
      Bytes pkt = from.windowOpen() ? from.sendData() : from.sendPing();
      U32 r = rng() % 10;
      if (r < 2)
         return;                                  // lost
      link.push_back(pkt);
      if (r == 2)
         link.push_back(pkt);                     // duplicated
      if (r == 3 && link.size() > 1)
         std::swap(link[link.size() - 1], link[link.size() - 2]);  // reordered
   };
   auto drain = [&](TestProtocol &to, std::deque<Bytes> &link) {
      while (!link.empty() && rng() % 3)
      {
         to.receive(link.front());
         link.pop_front();
      }
   };
   for (int round = 0; round < 3000; round++)
   {
      if (rng() % 4)
         step(a, toB);
      if (rng() % 4)
         step(b, toA);
      drain(b, toB);
      drain(a, toA);
      b.sent.clear();   // acks for pings are answered in place by the real owner
      a.sent.clear();
   }
   auto check = [](TestProtocol &sender, TestProtocol &receiver) {
      std::vector<bool> got(sender.getLastSendSeq() + 1, false);
      for (U32 seq : receiver.delivered)
      {
         EXPECT_FALSE(got[seq]) << "delivered twice: " << seq;
         got[seq] = true;
      }
      ASSERT_GT(sender.notifies.size(), 500u);
      for (size_t i = 0; i < sender.notifies.size(); i++)
         ASSERT_EQ(sender.notifies[i], bool(got[i + 1])) << "packet " << i + 1;
   };
   check(a, b);
   check(b, a);
}

TEST(NetProtocol, SnapshotRoundTripAndCutSnapshot)
{
   TestProtocol a, b;
   for (int i = 0; i < 5; i++)
      b.receive(a.sendData());
   a.receive(b.sendData());
   Bytes snap = a.snapshot();
   ASSERT_EQ(snap.size(), size_t(ConnectionProtocol::DemoStartBlockSize));
   EXPECT_EQ(snap.back(), 1);

   TestProtocol c(0);
   ASSERT_TRUE(c.restore(snap));
   EXPECT_EQ(c.snapshot(), snap);
   EXPECT_TRUE(c.isEstablished());

   TestProtocol d;
   Bytes cut(snap.begin(), snap.end() - 1);
   EXPECT_FALSE(d.restore(cut));
   EXPECT_FALSE(d.isEstablished());
   EXPECT_EQ(d.getLastSendSeq(), 0u);
}

TEST(NetProtocol, LoggingCommandIsRegistered)
{
   PlatformConsole::Command *cmd = PlatformConsole::Command::first;
   while (cmd && std::string(cmd->name) != "DNetSetLogging")
      cmd = cmd->next;
   ASSERT_NE(cmd, nullptr);
   EXPECT_EQ(std::string(cmd->usage), "DNetSetLogging(bool);");
   EXPECT_EQ(cmd->minArgs, 2);
   EXPECT_EQ(cmd->maxArgs, 2);
   const char *on[] = {"DNetSetLogging", "true"};
   cmd->vc(nullptr, 2, on);
   EXPECT_TRUE(gLogToConsole);
   const char *off[] = {"DNetSetLogging", "0"};
   cmd->vc(nullptr, 2, off);
   EXPECT_FALSE(gLogToConsole);
}
