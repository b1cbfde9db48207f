//-----------------------------------------------------------------------------
// Net events and the net string table: the event section's bits, the three
// delivery guarantees under loss, the ordered window, widening, strings.
//-----------------------------------------------------------------------------
#include "netTestEnv.h"
#include <memory>
#include <random>
#include <vector>
#include <set>

// Reads a sent packet bit by bit to show that only the first of three consecutive ordered events
// carries its sequence number, then delivers the packet to prove it decodes.
TEST_F(NetTest, OrderedEventsInOnePacketCostOneBitOfSequence)
{
   LinkConnection *server, *client;
   makePair(server, client);
   // With no rate change pending, each of the two rate fields shrinks to a single clear flag,
   // which makes the offsets below fixed.
   server->maxRate().changed = false;
   for (U32 i = 0; i < 3; i++)
      server->postNetEvent(new TestNetEvent(100 + i, NetEvent::GuaranteedOrdered));
   server->sendDataPacket(0);
   // A copy of the packet; the original stays in the outbox for the flush further down.
   std::vector<U8> pkt = server->outbox.front();
   BitStream s(pkt.data(), S32(pkt.size()));
   // The header takes 1 + 1 + 9 + 9 + 2 + 3 = 25 bits, and two rate flags follow it.
   s.setCurPos(25 + 2);
   EXPECT_FALSE(s.readFlag());        // no unordered events
   S32 classNumber = TestNetEvent::getStaticClassRep()->getClassId() - 255;
   for (S32 i = 0; i < 3; i++)
   {
      EXPECT_TRUE(s.readFlag());
      // A set flag means this event's number is the previous one plus one. The first costs 1 + 1 +
      // 7 + 6 + 16 = 31 bits, each later one 24.
      bool follows = s.readFlag();
      EXPECT_EQ(follows, i != 0) << i;
      if (!follows)
      {
         EXPECT_EQ(s.readInt(7), i);
      }
      EXPECT_EQ(s.readInt(6), classNumber);
      EXPECT_EQ(U32(s.readInt(16)), 100u + U32(i));
   }
   EXPECT_FALSE(s.readFlag());
   flush(server, client);
   ASSERT_EQ(TestNetEvent::processed.size(), 3u);
   for (U32 i = 0; i < 3; i++)
      EXPECT_EQ(TestNetEvent::processed[i].value, 100 + i);
}

// Loses one ordered event, delivers the next, and checks that the receiver holds the later event
// until the sender has learned of the loss and resent the earlier one.
TEST_F(NetTest, LostOrderedEventHoldsBackItsSuccessor)
{
   LinkConnection *server, *client;
   makePair(server, client);
   for (U32 i = 0; i < 5; i++)
      server->postNetEvent(new TestNetEvent(i, NetEvent::GuaranteedOrdered));
   exchange(server, client, 0);
   ASSERT_EQ(TestNetEvent::processed.size(), 5u);

   server->postNetEvent(new TestNetEvent(5, NetEvent::GuaranteedOrdered));
   server->sendDataPacket(0);
   server->outbox.clear();                      // 5 lost
   server->postNetEvent(new TestNetEvent(6, NetEvent::GuaranteedOrdered));
   server->sendDataPacket(0);
   flush(server, client);                       // 6 arrives
   // Still five: event 6 has arrived but may not run before 5, so it sits in the wait list.
   EXPECT_EQ(TestNetEvent::processed.size(), 5u);
   ASSERT_NE(client->waitList(), nullptr);
   EXPECT_EQ(client->waitList()->mSeqCount, 6);

   // The sender finds out about losses only from the acknowledgements in a packet coming back, so
   // without this one nothing would be resent.
   client->sendDataPacket(0);
   flush(client, server);                       // the server learns 5 was lost
   server->sendDataPacket(0);
   flush(server, client);                       // the resend
   ASSERT_EQ(TestNetEvent::processed.size(), 7u);
   EXPECT_EQ(TestNetEvent::processed[5].value, 5u);
   EXPECT_EQ(TestNetEvent::processed[6].value, 6u);
}

// Packet one carries events 1 and 2, packet two carries 3, and both are lost; packet three
// delivers 4. The lost guaranteed events must then go out ahead of 5, which was already queued
// when the loss was reported.
TEST_F(NetTest, LostGuaranteedEventGoesBeforeLaterOnes)
{
   LinkConnection *server, *client;
   makePair(server, client);
   server->postNetEvent(new TestNetEvent(1, NetEvent::Guaranteed));
   server->postNetEvent(new TestNetEvent(2, NetEvent::Unguaranteed));
   server->sendDataPacket(0);
   server->outbox.clear();                      // lost
   server->postNetEvent(new TestNetEvent(3, NetEvent::Guaranteed));
   server->sendDataPacket(0);
   server->outbox.clear();                      // lost
   server->postNetEvent(new TestNetEvent(4, NetEvent::Guaranteed));
   server->sendDataPacket(0);
   flush(server, client);                       // arrives with 4
   server->postNetEvent(new TestNetEvent(5, NetEvent::Guaranteed));
   client->sendDataPacket(0);
   flush(client, server);                       // the first two are reported lost
   // The unguaranteed event 2 is not resent; its sender is told with a false result instead.
   EXPECT_NE(std::find(TestNetEvent::notified.begin(), TestNetEvent::notified.end(), std::make_pair(2u, false)),
             TestNetEvent::notified.end());
   server->sendDataPacket(0);
   flush(server, client);
   std::vector<U32> order;
   for (auto &r : TestNetEvent::processed)
      order.push_back(r.value);
   // Events 4, 1, 3 and 5. The order of 1 and 3 between themselves is left open, so they are only
   // counted.
   ASSERT_EQ(order.size(), 4u);
   EXPECT_EQ(order[0], 4u);
   EXPECT_EQ(order[3], 5u);                     // queued after the losses, sent after the resends
   EXPECT_EQ(std::count(order.begin(), order.end(), 1u), 1);
   EXPECT_EQ(std::count(order.begin(), order.end(), 3u), 1);
}

// Checks two limits of the 7-bit sequence number: how far the sender may run ahead of the last
// acknowledgement, and how the receiver turns the short number back into a full one.
TEST_F(NetTest, OrderedWindowAndWidening)
{
   LinkConnection *server, *client;
   makePair(server, client);
   // With 73 acknowledged, the last number allowed out is 73 + 126 = 199, so of events 0 to 200
   // exactly one has to stay behind.
   server->setLastAckedEventSeq(73);
   for (U32 i = 0; i < 201; i++)
   {
      TestNetEvent *ev = new TestNetEvent(i, NetEvent::GuaranteedOrdered);
      server->postNetEvent(ev);
   }
   // Drain what the window allows: 200 stays queued behind 73 + 126.
   // Each packet keeps its own record, so the events it carries are still
   // owned by someone when the test ends (dropped, they return to the queue).
   std::vector<std::unique_ptr<NetConnection::PacketNotify>> notes;
   U8 buf[1500 * 8];
   // The bound of 20 packets stops the loop if a write makes no progress; otherwise it ends when
   // the head of the queue passes 199.
   for (int k = 0; k < 20 && server->sendQueueHead() && server->sendQueueHead()->mSeqCount <= 199; k++)
   {
      BitStream s(buf, 1500, sizeof(buf));
      notes.emplace_back(new NetConnection::PacketNotify);
      server->eventWritePacket(&s, notes.back().get());
   }
   ASSERT_NE(server->sendQueueHead(), nullptr);
   EXPECT_EQ(server->sendQueueHead()->mSeqCount, 200);
   // Dropped newest first, so the events of the oldest packet are the last to be put back.
   for (auto it = notes.rbegin(); it != notes.rend(); ++it)
      server->eventPacketDropped(it->get());

   // A 7-bit number 3 while 126 is expected means 131.
   client->setNextRecvEventSeq(126);
   U8 b2[16] = {};
   BitStream w(b2, sizeof(b2));
   // An event section by hand: no unordered events, one ordered event, not consecutive, number 3,
   // its class, the value 9, then the end flag.
   w.writeFlag(false);
   w.writeFlag(true);
   w.writeFlag(false);
   w.writeInt(3, 7);
   w.writeInt(TestNetEvent::getStaticClassRep()->getClassId() - 255, 6);
   w.writeInt(9, 16);
   w.writeFlag(false);
   BitStream r(b2, sizeof(b2));
   client->setLastError("%s", "");   // as handlePacket does before the sections
   client->eventReadPacket(&r);
   ASSERT_NE(client->waitList(), nullptr);
   EXPECT_EQ(client->waitList()->mSeqCount, 131);
   EXPECT_TRUE(TestNetEvent::processed.empty());
}

TEST_F(NetTest, EventsSurviveALossyDuplicatingLink)
{
   // Ordered events exactly once and in order, guaranteed exactly once,
   // unguaranteed at most once, over a link that drops, repeats and delays.
   LinkConnection *server, *client;
   makePair(server, client);
   // A fixed seed makes the same pattern of losses and repeats occur on every run with the same
   // packets.
   std::mt19937 rng(99);
   U32 next = 0;
   std::vector<U32> ordered, guaranteed, unguaranteed;
   auto carry = [&](LinkConnection *from, LinkConnection *to) {
      while (!from->outbox.empty())
      {
         std::vector<U8> pkt = from->outbox.front();
         from->outbox.pop_front();
         // Of ten values, 0 and 1 drop the packet, 2 delivers it twice and the other seven deliver
         // it once.
         U32 r = rng() % 10;
         if (r < 2)
            continue;
         to->receive(pkt);
         if (r == 2)
            to->receive(pkt);
      }
   };
   for (int round = 0; round < 600; round++)
   {
      // Events are posted only in the first 400 rounds, 800 in all; the remaining 200 rounds leave
      // time for lost ones to be resent.
      if (round < 400)
         for (int k = 0; k < 2; k++)
         {
            U32 v = next++;
            // The value itself encodes the guarantee through its remainder by three, so the check
            // below can sort received events without any further record.
            NetEvent::GuaranteeType t = NetEvent::GuaranteeType(v % 3);
            (t == NetEvent::GuaranteedOrdered ? ordered : t == NetEvent::Guaranteed ? guaranteed : unguaranteed).push_back(v);
            server->postNetEvent(new TestNetEvent(v, t));
         }
      server->sendDataPacket(U32(round));
      carry(server, client);
      client->sendDataPacket(U32(round));
      carry(client, server);
   }
   std::vector<U32> gotOrdered;
   std::multiset<U32> gotOther;
   for (auto &r : TestNetEvent::processed)
      if (r.value % 3 == NetEvent::GuaranteedOrdered)
         gotOrdered.push_back(r.value);
      else
         gotOther.insert(r.value);
   // Comparing whole vectors catches a missing, repeated or misplaced event at once.
   EXPECT_EQ(gotOrdered, ordered);
   for (U32 v : guaranteed)
      EXPECT_EQ(gotOther.count(v), 1u) << v;
   // Loss is allowed here, but a packet delivered twice must not run its events twice.
   for (U32 v : unguaranteed)
      EXPECT_LE(gotOther.count(v), 1u) << v;
   EXPECT_TRUE(client->errors.empty());
}

// Covers two refusals: posting on a connection that does not take events, and receiving an event
// whose class may not travel in that direction.
TEST_F(NetTest, EventDirectionAndPostingRules)
{
   LinkConnection quiet(false, false, false);
   TestNetEvent::notified.clear();
   EXPECT_FALSE(quiet.postNetEvent(new TestNetEvent(1, NetEvent::Guaranteed)));

   // A class that may only travel to the server is refused on the server connection.
   LinkConnection *server, *client;
   makePair(server, client);
   AbstractClassRep *rep = TestNetEvent::getStaticClassRep();
   NetConnection::mServerConnection = client;
   // The class record is shared by the whole process. Both it and mServerConnection are put back
   // before the assertions, because a failing ASSERT returns at once and would leave them changed
   // for later tests.
   rep->mClassNetClass = 2;
   server->postNetEvent(new TestNetEvent(7, NetEvent::Unguaranteed));
   server->sendDataPacket(0);
   flush(server, client);
   rep->mClassNetClass = 0;
   NetConnection::mServerConnection = nullptr;
   ASSERT_EQ(client->errors.size(), 1u);
   EXPECT_EQ(client->errors[0], "Invalid Packet.");
   EXPECT_TRUE(TestNetEvent::processed.empty());
}

TEST_F(NetTest, StringTableReferencesAndStringEvents)
{
   U32 a = gNetStringTable->addString("alpha");
   EXPECT_NE(a, 0u);
   EXPECT_EQ(gNetStringTable->addString("alpha"), a);
   EXPECT_EQ(gNetStringTable->getRefCount(a), 2u);
   EXPECT_NE(gNetStringTable->addString("Alpha"), a);   // case matters
   // Two adds gave two references, so the first removal leaves the string readable and the second
   // frees its id.
   gNetStringTable->removeString(a);
   EXPECT_STREQ(gNetStringTable->lookupString(a), "alpha");
   gNetStringTable->removeString(a);
   EXPECT_EQ(gNetStringTable->lookupString(a), nullptr);
   EXPECT_EQ(gNetStringTable->lookupString(0), nullptr);
   EXPECT_EQ(gNetStringTable->lookupString(70000), nullptr);

   // A string event maps the sender's id to a local one holding a reference.
   LinkConnection *server, *client;
   makePair(server, client);
   U32 id = GameAddTaggedString("hello there");
   server->postNetEvent(new NetStringEvent(id));
   exchange(server, client, 0);
   U32 local = client->translateRemoteString(id);
   ASSERT_NE(local, 0u);
   EXPECT_STREQ(gNetStringTable->lookupString(local), "hello there");
   // Both ends share one table in this process, so the client's mapping adds a reference to the
   // sender's entry instead of making a new one. Deleting the client gives that reference back.
   EXPECT_EQ(gNetStringTable->getRefCount(local), 2u);   // the sender's and the mapping's
   client->deleteObject();
   EXPECT_EQ(gNetStringTable->getRefCount(local), 1u);
   gNetStringTable->removeString(id);
}

TEST_F(NetTest, FullStringTableRefusesInsteadOfReusingIdZero)
{
   // A local table, so that filling it leaves the shared one untouched.
   NetStringTable table;
   U32 last = 0;
   // Id 0 stands for "no string", which leaves 1 to 4095 usable. Once those are taken, a further
   // add returns 0, and freeing one id makes exactly that id available again.
   for (U32 i = 1; i < 4096; i++)
   {
      last = table.addString(("s" + std::to_string(i)).c_str());
      ASSERT_NE(last, 0u);
   }
   EXPECT_EQ(table.addString("one too many"), 0u);
   table.removeString(last);
   EXPECT_EQ(table.addString("one too many"), last);
}

TEST_F(NetTest, TaggedStringsAreSentOncePerPeer)
{
   LinkConnection *server, *client;
   makePair(server, client);
   U32 id = GameAddTaggedString("once only");
   // Both calls succeed, but only the first may queue a string event; a second event would show up
   // as a further reference below.
   EXPECT_TRUE(server->checkString(id));
   EXPECT_TRUE(server->checkString(id));
   EXPECT_FALSE(server->checkString(4000));          // not in use
   exchange(server, client, 0);
   EXPECT_STREQ(gNetStringTable->lookupString(client->translateRemoteString(id)), "once only");
   // Only one event went out: the client holds exactly one mapping reference.
   EXPECT_EQ(gNetStringTable->getRefCount(client->translateRemoteString(id)), 2u);
   // Makes the server forget that the peer has the string, without touching the table's reference
   // count.
   server->clearString(id);
   EXPECT_FALSE(server->isStringSent(id));
   gNetStringTable->removeString(id);
}
