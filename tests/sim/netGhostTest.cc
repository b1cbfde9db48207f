//-----------------------------------------------------------------------------
// Ghosting: creation, updates and kills across a pair, bit-precise resending
// of lost state, scoping rules, index widths, ghost messages, bad input.
//-----------------------------------------------------------------------------
#include "netTestEnv.h"
#include <algorithm>
#include <random>
#include <string>
#include "sim/netObject.h"

/// Two numbers of state, one mask bit each. With a split budget, an update
/// sends only its first dirty bit and leaves the rest for the next packet.
class TestGhost : public NetObject
{
   typedef NetObject Parent;

 public:
   enum { ABit = 1, BBit = 2 };
   U32 a = 0, b = 0;
   static bool splitUpdates;
   static std::vector<std::string> *log;   ///< when set, ghosts log "add <a>" as they join

   bool onAdd() override
   {
      if (!Parent::onAdd())
         return false;
      if (log && isGhost())
         log->push_back("add " + std::to_string(a));
      return true;
   }

   TestGhost() { mNetFlags.set(CanGhost); }
   DECLARE_CONOBJECT(TestGhost);

   // The setters mark the state dirty; writing the field directly changes the value without
   // scheduling an update.
   void setA(U32 v) { a = v; setMaskBits(ABit); }
   void setB(U32 v) { b = v; setMaskBits(BBit); }
   // Returns the bits that are still owed. With both bits dirty and splitting on, the mask is 3
   // and send becomes 1, so A is written and 2 is returned, which keeps B pending.
   U32 packUpdate(NetConnection *, U32 mask, BitStream *stream) override
   {
      U32 send = mask & (ABit | BBit);
      if (splitUpdates && (send & ABit))
         send = ABit;
      // writeFlag hands back the bit it wrote, so the value follows only a set flag. Sixteen bits
      // are sent, so values above 65535 would not arrive whole.
      if (stream->writeFlag(send & ABit))
         stream->writeInt(S32(a), 16);
      if (stream->writeFlag(send & BBit))
         stream->writeInt(S32(b), 16);
      return mask & ~send & (ABit | BBit);
   }
   // Has to read in the order and widths packUpdate writes. A clear flag leaves the old value
   // standing, which is what makes partial updates work.
   void unpackUpdate(NetConnection *, BitStream *stream) override
   {
      if (stream->readFlag())
         a = U32(stream->readInt(16));
      if (stream->readFlag())
         b = U32(stream->readInt(16));
   }
};
IMPLEMENT_CO_NETOBJECT_V1(TestGhost);
bool TestGhost::splitUpdates = false;
std::vector<std::string> *TestGhost::log = nullptr;

/// Moves past a packet's protocol header, whatever its ack mask length.
static void skipHeader(BitStream &s)
{
   s.setCurPos(22);
   S32 ackBytes = s.readInt(3);
   s.setCurPos(U32(25 + 8 * ackBytes));
}

class GhostTest : public NetTest
{
 protected:
   LinkConnection *server = nullptr, *client = nullptr;
   NetObject *scope = nullptr;

   void SetUp() override
   {
      NetTest::SetUp();
      TestGhost::splitUpdates = false;
      makePair(server, client);
      scope = new NetObject;
      ASSERT_TRUE(scope->registerObject());
      server->setScopeObject(scope);
      // The ghost-always phase (empty here) ends with the client's ready.
      server->activateGhosting();
      exchange(server, client, 0);
      ASSERT_TRUE(server->isGhosting());
   }
   TestGhost *spawn(U32 a = 0, U32 b = 0)
   {
      TestGhost *g = new TestGhost;
      g->a = a;
      g->b = b;
      EXPECT_TRUE(g->registerObject());
      Sim::getRootGroup()->addObject(g);
      return g;
   }
   TestGhost *ghostOf(NetObject *obj)
   {
      S32 index = server->getGhostIndex(obj);
      return index < 0 ? nullptr : dynamic_cast<TestGhost *>(client->resolveGhost(index));
   }
};

// Follows one object through its life: created with its state, updated in one field, then deleted,
// with the server's slot coming free at the end.
TEST_F(GhostTest, CreateUpdateAndKill)
{
   TestGhost *obj = spawn(5, 6);
   exchange(server, client, 0);
   TestGhost *ghost = ghostOf(obj);
   ASSERT_NE(ghost, nullptr);
   EXPECT_TRUE(ghost->isGhost());
   EXPECT_TRUE(ghost->isClientGhost());
   EXPECT_EQ(ghost->getServerObject(), obj);   // in-process pairing links the two
   EXPECT_EQ(ghost->getGroup(), client);
   EXPECT_EQ(ghost->a, 5u);
   EXPECT_EQ(ghost->b, 6u);

   obj->setB(77);
   exchange(server, client, 1);
   EXPECT_EQ(ghost->b, 77u);
   // Ghosts with pending updates occupy the slots below this index, so zero means that none has
   // anything to send.
   EXPECT_EQ(server->ghostZeroUpdateIndex(), 0);   // nothing left to send

   // Read while the object still exists, since there is nothing left to look up after deletion.
   S32 index = server->getGhostIndex(obj);
   obj->deleteObject();
   exchange(server, client, 2);
   EXPECT_EQ(client->resolveGhost(index), nullptr);
   // The slot can be reused only once the client has confirmed the kill, which takes one more
   // exchange.
   exchange(server, client, 3);                   // the kill is acknowledged
   EXPECT_EQ(server->ghostFreeIndex(), 0);
   EXPECT_TRUE(server->ghostRegionsValid());
   EXPECT_TRUE(client->errors.empty());
}

// First leaves half an update pending, then loses a packet whose state was partly sent again
// later, and checks that only the part not yet covered is requeued.
TEST_F(GhostTest, SplitUpdateStaysPendingAndLostStateIsResentPrecisely)
{
   TestGhost *obj = spawn();
   exchange(server, client, 0);
   exchange(server, client, 0);
   GhostInfo *info = server->ghostSlot(U32(server->getGhostIndex(obj)));

   TestGhost::splitUpdates = true;
   obj->setA(1);
   obj->setB(2);
   server->sendDataPacket(1);                      // carries only A
   EXPECT_EQ(info->updateMask, U32(TestGhost::BBit));
   // An object with bits still owed must stay in the pending region, or the next packet would pass
   // it over.
   EXPECT_LT(S32(info->arrayIndex), server->ghostZeroUpdateIndex());
   flush(server, client);
   TestGhost::splitUpdates = false;

   // Packet 1 carries A and B, packet 2 carries A again; losing packet 1 then
   // requeues B alone.
   obj->setA(3);
   obj->setB(4);
   server->sendDataPacket(2);
   server->outbox.clear();
   obj->setA(5);
   server->sendDataPacket(3);
   flush(server, client);
   client->sendDataPacket(3);
   flush(client, server);
   // The lost packet carried A and B, but the next one already carried a newer A. Only B is owed
   // again; requeuing A too would waste space.
   EXPECT_EQ(info->updateMask, U32(TestGhost::BBit));
   exchange(server, client, 4);
   TestGhost *ghost = ghostOf(obj);
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->a, 5u);
   EXPECT_EQ(ghost->b, 4u);
}

TEST_F(GhostTest, LeavingScopeBeforeCreationSendsNothing)
{
   TestGhost *obj = spawn();
   server->objectInScope(obj);
   EXPECT_EQ(server->ghostFreeIndex(), 1);
   obj->getNetFlags().clear(NetObject::CanGhost);   // the scope pass no longer finds it
   server->maxRate().changed = false;
   server->sendDataPacket(0);
   EXPECT_EQ(server->ghostFreeIndex(), 0);
   // Header, rate flags, event terminators, ghosting flag, width 0, end.
   ASSERT_EQ(server->outbox.size(), 1u);
   BitStream s(server->outbox[0].data(), S32(server->outbox[0].size()));
   skipHeader(s);
   s.setCurPos(U32(s.getCurPos() + 2 + 2));
   EXPECT_TRUE(s.readFlag());
   EXPECT_EQ(s.readInt(3), 0);
   EXPECT_FALSE(s.readFlag());
}

TEST_F(GhostTest, IndexWidthFollowsTheLargestPendingIndex)
{
   auto widthOfNextPacket = [&]() {
      server->sendDataPacket(0);
      std::vector<U8> pkt = server->outbox.back();
      flush(server, client);
      BitStream s(pkt.data(), S32(pkt.size()));
      skipHeader(s);
      if (s.readFlag()) s.readInt(20);
      if (s.readFlag()) s.readInt(20);
      EXPECT_FALSE(s.readFlag());
      EXPECT_FALSE(s.readFlag());
      EXPECT_TRUE(s.readFlag());
      return s.readInt(3) + 3;
   };
   for (int i = 0; i < 6; i++)
      spawn();
   EXPECT_EQ(widthOfNextPacket(), 3);
   for (int i = 0; i < 595; i++)
      spawn();
   EXPECT_EQ(widthOfNextPacket(), 10);
}

// Changes random fields while three in ten packets are lost in both directions, then allows
// loss-free rounds and compares every ghost with its object.
TEST_F(GhostTest, GhostStatesConvergeOverALossyLink)
{
   std::mt19937 rng(7);
   std::vector<TestGhost *> objs;
   for (int i = 0; i < 20; i++)
      objs.push_back(spawn(U32(i), U32(i)));
   auto carry = [&](LinkConnection *from, LinkConnection *to) {
      while (!from->outbox.empty())
      {
         std::vector<U8> pkt = from->outbox.front();
         from->outbox.pop_front();
         if (rng() % 10 >= 3)
            to->receive(pkt);
      }
   };
   for (U32 round = 0; round < 300; round++)
   {
      TestGhost *o = objs[rng() % objs.size()];
      if (rng() % 2)
         o->setA(rng() & 0xFFFF);
      else
         o->setB(rng() & 0xFFFF);
      // Swaps one object for a new one in the middle of the traffic, so a kill and a creation also
      // have to survive the losses.
      if (round == 150)
      {
         objs.back()->deleteObject();
         objs.pop_back();
         objs.push_back(spawn(9, 9));
      }
      server->sendDataPacket(round);
      carry(server, client);
      client->sendDataPacket(round);
      carry(client, server);
      // Checked each round, so a broken ordering of the ghost slots is reported when it appears
      // and not only at the end.
      ASSERT_TRUE(server->ghostRegionsValid());
   }
   for (U32 round = 0; round < 10; round++)
      exchange(server, client, 300 + round);
   U32 ghosts = 0;
   for (SimSet::iterator i = client->begin(); i != client->end(); i++)
      if (dynamic_cast<TestGhost *>(*i))
         ghosts++;
   // A ghost whose kill went missing would raise this count above the 20 live objects.
   EXPECT_EQ(ghosts, objs.size());
   for (TestGhost *o : objs)
   {
      TestGhost *g = ghostOf(o);
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->a, o->a);
      EXPECT_EQ(g->b, o->b);
   }
   EXPECT_TRUE(client->errors.empty());
}

TEST_F(GhostTest, BadGhostSectionsAreRejected)
{
   S32 notAClass = 127;
   struct Case { const char *what; std::vector<std::pair<S32, S32>> fields; bool error; };
   // Each pair is a value and its width in bits: ghosting on, index width 0 meaning 3 bits, an
   // entry follows, its index, then the kill flag. The first case goes on with a class number, 127
   // being the largest that 7 bits hold.
   std::vector<Case> cases = {
      {"unknown class", {{1, 1}, {0, 3}, {1, 1}, {5, 3}, {0, 1}, {notAClass, 7}}, true},
      {"kill of an empty slot", {{1, 1}, {0, 3}, {1, 1}, {6, 3}, {1, 1}, {0, 1}}, false},
   };
   for (const Case &c : cases)
   {
      client->errors.clear();
      // A data packet numbered next for the client, acknowledging nothing,
      // with no rates and no events, then the ghost section of the case.
      U8 buf[32] = {};
      BitStream w(buf, sizeof(buf));
      w.writeFlag(true);
      w.writeInt(1, 1);
      // The number must be the next one the client expects; the mask keeps it in nine bits, so 511
      // is followed by 0.
      w.writeInt(S32(client->getLastSeqRecvd() + 1) & 511, 9);
      w.writeInt(0, 9);
      w.writeInt(0, 2);
      w.writeInt(0, 3);
      w.writeFlag(false);
      w.writeFlag(false);
      w.writeFlag(false);
      w.writeFlag(false);
      for (auto &f : c.fields)
         w.writeInt(f.first, f.second);
      w.writeFlag(false);
      client->receive(std::vector<U8>(buf, buf + w.getPosition()));
      EXPECT_EQ(client->errors.size(), c.error ? 1u : 0u) << c.what;
   }
}

TEST_F(GhostTest, GhostMessages)
{
   TestGhost *obj = spawn(1, 2);
   exchange(server, client, 0);
   ASSERT_NE(ghostOf(obj), nullptr);
   SimSet *keep = new SimSet;
   ASSERT_TRUE(keep->registerObject());
   client->addObject(keep);
   SimObject *other = new SimObject;
   ASSERT_TRUE(other->registerObject());
   client->addObject(other);
   SimObjectId otherId = other->getId();

   // Clears the client of ghosts and plain objects alike but keeps the SimSet. The plain object is
   // looked up by its saved id because its pointer is no longer usable.
   client->handleGhostMessage(NetConnection::GhostingStopped, 0, 0);
   EXPECT_EQ(client->resolveGhost(server->getGhostIndex(obj)), nullptr);
   EXPECT_EQ(client->size(), 1u);
   EXPECT_EQ(client->at(0), keep);
   EXPECT_EQ(Sim::findObject(otherId), nullptr);

   // A stale ReadyForGhosts changes nothing; the current one starts updates.
   server->setGhosting(false);
   // A sequence one off from the current one stands for an answer to another round of ghosting,
   // and must not switch updates on.
   server->handleGhostMessage(NetConnection::ReadyForGhosts, server->getGhostingSequence() + 1, 0);
   EXPECT_FALSE(server->isGhosting());
   server->handleGhostMessage(NetConnection::ReadyForGhosts, server->getGhostingSequence(), 0);
   EXPECT_TRUE(server->isGhosting());

   // A connection that receives no ghosts refuses the receiving side's messages.
   server->handleGhostMessage(NetConnection::GhostingStopped, 0, 0);
   EXPECT_STREQ(NetConnection::getLastError(), "Invalid packet.");
}

// Builds the event through its class record and feeds it handwritten bits, so unpack and process
// are tested without a packet around them.
TEST_F(GhostTest, GhostAlwaysObjectsArriveWhole)
{
   TestGhost *obj = spawn(11, 12);
   AbstractClassRep *rep = AbstractClassRep::findClassRep("GhostAlwaysObjectEvent");
   ASSERT_NE(rep, nullptr);
   // Built through the class registry, as the receiving side builds it.
   NetEvent *ev = dynamic_cast<NetEvent *>(rep->create());
   ASSERT_NE(ev, nullptr);
   delete ev;

   // The wire form, written by hand: index 9, an object follows, its class and state.
   U8 buf[32] = {};
   BitStream w(buf, sizeof(buf));
   w.writeInt(9, 10);
   w.writeFlag(true);
   w.writeInt(obj->getClassRep()->getClassId(), 7);
   // A full mask makes packUpdate write both fields, since SetUp has switched splitting off.
   obj->packUpdate(server, 0xFFFFFFFF, &w);
   NetEvent *recv = dynamic_cast<NetEvent *>(rep->create());
   BitStream r(buf, sizeof(buf));
   recv->unpack(client, &r);
   // The ghost is looked up only after both unpack and process have run, and it must outlive the
   // event, which is deleted before the checks.
   recv->process(client);
   delete recv;
   TestGhost *ghost = dynamic_cast<TestGhost *>(client->resolveGhost(9));
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->a, 11u);
   EXPECT_EQ(ghost->b, 12u);
   EXPECT_FALSE(ghost->isClientGhost());
   EXPECT_EQ(ghost->getGroup(), client);
}

namespace
{
std::vector<std::string> sgPhaseLog;
void cghostAlwaysStarted(SimObject *, S32, const char **argv) { sgPhaseLog.push_back(std::string("begin ") + argv[1]); }
void cghostAlwaysObjectReceived(SimObject *, S32, const char **) { sgPhaseLog.push_back("object"); }
}

TEST_F(GhostTest, GhostAlwaysPhaseAndStoppingOverALossyLink)
{
   Con::addCommand("ghostAlwaysStarted", cghostAlwaysStarted, "", 2, 2);
   Con::addCommand("ghostAlwaysObjectReceived", cghostAlwaysObjectReceived, "", 1, 1);
   sgPhaseLog.clear();
   TestGhost::log = &sgPhaseLog;
   std::mt19937 rng(21);
   // Drops three in ten, repeats one in ten.
   auto carry = [&](LinkConnection *from, LinkConnection *to) {
      while (!from->outbox.empty())
      {
         std::vector<U8> pkt = from->outbox.front();
         from->outbox.pop_front();
         U32 r = rng() % 10;
         if (r < 3)
            continue;
         to->receive(pkt);
         if (r == 3)
            to->receive(pkt);
      }
   };
   auto lossyRounds = [&](U32 n) {
      for (U32 i = 0; i < n; i++)
      {
         server->sendDataPacket(i);
         carry(server, client);
         client->sendDataPacket(i);
         carry(client, server);
      }
   };
   auto clientGhosts = [&]() {
      std::vector<U32> as;
      for (SimSet::iterator i = client->begin(); i != client->end(); i++)
         if (TestGhost *g = dynamic_cast<TestGhost *>(*i))
            as.push_back(g->a);
      std::sort(as.begin(), as.end());
      return as;
   };

   TestGhost *plain1 = spawn(1), *plain2 = spawn(2);
   lossyRounds(40);
   EXPECT_EQ(clientGhosts(), (std::vector<U32>{1, 2}));

   // Stopping: the message goes out and the peer drops every ghost.
   sgPhaseLog.clear();
   server->resetGhosting();
   EXPECT_FALSE(server->isGhosting());
   EXPECT_EQ(server->ghostFreeIndex(), 0);
   lossyRounds(40);
   EXPECT_TRUE(clientGhosts().empty());
   EXPECT_TRUE(sgPhaseLog.empty());

   // Three ghost-always objects, then the phase again: begin with the
   // count, each object whole, complete; ordinary ghosts only after that.
   std::vector<TestGhost *> always;
   for (U32 i = 0; i < 3; i++)
   {
      always.push_back(spawn(100 + i, 7));
      always.back()->setScopeAlways();
   }
   server->activateGhosting();
   EXPECT_FALSE(server->isGhosting());   // until the peer is ready
   lossyRounds(60);
   EXPECT_TRUE(server->isGhosting());
   always[1]->setB(9);                   // updates flow once the phase is over
   plain1->setA(11);
   lossyRounds(40);

   std::vector<std::string> expected = {"begin 3", "object", "add 100", "object", "add 101", "object", "add 102"};
   ASSERT_GE(sgPhaseLog.size(), expected.size() + 2);
   EXPECT_EQ(std::vector<std::string>(sgPhaseLog.begin(), sgPhaseLog.begin() + 7), expected);
   std::vector<std::string> rest(sgPhaseLog.begin() + 7, sgPhaseLog.end());
   std::sort(rest.begin(), rest.end());
   EXPECT_EQ(rest, (std::vector<std::string>{"add 1", "add 2"}));
   EXPECT_EQ(clientGhosts(), (std::vector<U32>{2, 11, 100, 101, 102}));
   TestGhost *g = ghostOf(always[1]);
   ASSERT_NE(g, nullptr);
   EXPECT_EQ(g->b, 9u);
   EXPECT_FALSE(g->isClientGhost());     // ghost-always objects are not marked as client ghosts
   EXPECT_EQ(ghostOf(plain2)->a, 2u);
   EXPECT_TRUE(client->errors.empty());
   EXPECT_TRUE(server->ghostRegionsValid());

   // Starting again while a phase runs stops it first: the peer ends up with
   // one set of ghosts, not two.
   sgPhaseLog.clear();
   server->activateGhosting();
   lossyRounds(80);
   EXPECT_TRUE(server->isGhosting());
   EXPECT_EQ(clientGhosts(), (std::vector<U32>{2, 11, 100, 101, 102}));
   ASSERT_FALSE(sgPhaseLog.empty());
   EXPECT_EQ(sgPhaseLog[0], "begin 3");
   EXPECT_TRUE(client->errors.empty());
   TestGhost::log = nullptr;
}
