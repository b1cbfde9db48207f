//-----------------------------------------------------------------------------
// Paths: marker ordering and totals, the event's wire layout, how a client
// takes new and changed paths, and damaged streams.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <vector>
#include "console/console.h"
#include "console/simBase.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "sim/pathManager.h"
#include "sim/simPath.h"
#include "netTestEnv.h"

namespace
{

// Drives the path code through the two global managers, gServerPathManager and gClientPathManager,
// which both fixtures empty before and after a test so that ids start again at 0. The PathTest
// cases need no connection: they build markers or raw entries and pass events and state through
// local bit buffers. The PathNetTest cases send the same events over pairs of LinkConnection.
// makeEntry stores the total it is given without deriving it, so a test can recognise an entry by
// its total, and times must hold at least as many values as pts.
PathEntry *makeEntry(std::vector<Point3F> pts, std::vector<U32> times, U32 total)
{
   PathEntry *e = new PathEntry;
   for (size_t i = 0; i < pts.size(); i++)
   {
      e->positions.push_back(pts[i]);
      e->msToNext.push_back(times[i]);
   }
   e->totalTime = total;
   return e;
}

// Objects made through marker and make are remembered in mMade and deleted by TearDown, so a test
// can leave early on a failed ASSERT without cleaning up.
class PathTest : public ::testing::Test
{
 protected:
   // The string table and console live as long as the program, so they are created only if another
   // suite has not done so already.
   static void SetUpTestSuite()
   {
      if (!StringTable)
         _StringTable::create();
      if (!Con::isActive())
         Con::init();
   }
   void SetUp() override
   {
      Sim::startManager();
      gServerPathManager.clearPaths();
      gClientPathManager.clearPaths();
   }
   // Objects go first, while the sim manager they are registered with is still running. The null
   // check covers those already deleted, for example along with a group that held them.
   void TearDown() override
   {
      for (SimObjectPtr<SimObject> &p : mMade)
         if (p)
            p->deleteObject();
      gServerPathManager.clearPaths();
      gClientPathManager.clearPaths();
      Sim::stopManager();
   }

   std::vector<SimObjectPtr<SimObject>> mMade;

   // Sequence number, time and position are set before addObject because adding to an already
   // numbered path rebuilds its entry at once from the marker's values. Column 3 of the transform
   // is the position.
   Marker *marker(Path *path, U32 seq, U32 ms, F32 x)
   {
      Marker *m = new Marker;
      m->mSeqNum   = seq;
      m->mMSToNext = ms;
      MatrixF mat;
      mat.setColumn(3, Point3F(x, 0, 0));
      m->setTransform(mat);
      EXPECT_TRUE(m->registerObject());
      path->addObject(m);
      mMade.emplace_back(m);
      return m;
   }
   template <class T> T *make(const char *name = nullptr)
   {
      T *o = new T;
      EXPECT_TRUE(name ? o->registerObject(name) : o->registerObject());
      mMade.emplace_back(o);
      return o;
   }
};

TEST_F(PathTest, MissionLoadOrdersMarkersAndTotals)
{
   SimGroup *mission = make<SimGroup>("MissionGroup");
   SimGroup *inner   = make<SimGroup>();
   mission->addObject(inner);
   Path *three = make<Path>();
   Path *one   = make<Path>();
   Path *empty = make<Path>();
   inner->addObject(three);     // found on the second level
   mission->addObject(one);     // found on the first
   mission->addObject(empty);
   // Added in the order 3, 1, 2 with x at ten times the sequence number, so the expected 10, 20,
   // 30 can only come from sorting.
   marker(three, 3, 100, 30);
   marker(three, 1, 200, 10);
   marker(three, 2, 300, 20);
   marker(one, 0, 700, 5);

   Con::evaluate("pathOnMissionLoadDone();");
   ASSERT_EQ(gServerPathManager.getPathCount(), 3u);
   // Ids follow depth, not insertion: inner was added to the mission first, yet the two paths
   // directly under the mission get 0 and 1, and the nested one gets 2.
   EXPECT_EQ(one->mPathIndex, 0u);
   EXPECT_EQ(empty->mPathIndex, 1u);
   EXPECT_EQ(three->mPathIndex, 2u);

   const PathEntry *e = gServerPathManager.mPaths[2];
   ASSERT_EQ(e->positions.size(), 3u);
   EXPECT_EQ(e->positions[0].x, 10);
   EXPECT_EQ(e->positions[1].x, 20);
   EXPECT_EQ(e->positions[2].x, 30);
   EXPECT_EQ(e->msToNext[0], 200u);
   EXPECT_EQ(e->msToNext[1], 300u);
   EXPECT_EQ(e->msToNext[2], 100u);
   // The last marker leads nowhere, so its time is left out: 200 + 300 = 500 without the final
   // 100. By the same rule the single marker of 700 gives a total of 0.
   EXPECT_EQ(e->totalTime, 500u);
   EXPECT_EQ(gServerPathManager.mPaths[0]->totalTime, 0u);
   EXPECT_EQ(gServerPathManager.mPaths[1]->positions.size(), 0u);
   EXPECT_EQ(gServerPathManager.mPaths[1]->totalTime, 0u);

   // A marker added to a numbered path refinishes it under the same id.
   marker(one, 1, 50, 6);
   EXPECT_EQ(gServerPathManager.getPathCount(), 3u);
   EXPECT_EQ(gServerPathManager.mPaths[0]->positions.size(), 2u);
   // The old marker now has a successor, so its 700 counts, while the 50 of the new last marker
   // does not.
   EXPECT_EQ(gServerPathManager.mPaths[0]->totalTime, 700u);
}

TEST_F(PathTest, WireLayoutAndClientRules)
{
   // The manager was just cleared, so this allocates id 0, the one passed to updatePath below.
   gServerPathManager.allocatePathId();
   Vector<Point3F> pts;
   Vector<U32>     ms;
   pts.push_back(Point3F(1.5f, 2, 3));
   ms.push_back(250);
   pts.push_back(Point3F(4, 5, 6));
   ms.push_back(99);
   gServerPathManager.updatePath(0, pts, ms);

   U8 buf[256] = {};
   BitStream out(buf, sizeof(buf));
   PathManagerEvent send(PathManagerEvent::NewPaths);
   send.pack(nullptr, &out);
   // One flag bit, then three 32-bit words (path count, total time, point count), then 128 bits a
   // point for three floats and a time: 1 + 96 + 256 = 353 bits.
   EXPECT_EQ(out.getCurPos(), 1 + 32 * 3 + 2 * 128);
   // The flag is the first bit; the count follows as raw bits from bit 1.
   EXPECT_EQ(buf[0], 0x03);   // flag 1, then count 1 (low bit)
   EXPECT_EQ(buf[1], 0x00);

   BitStream in(buf, sizeof(buf));
   PathManagerEvent recv;
   ASSERT_TRUE(recv.unpackStream(&in));
   EXPECT_EQ(recv.message, PathManagerEvent::NewPaths);
   ASSERT_EQ(recv.mPaths.size(), 1u);
   EXPECT_EQ(recv.mPaths[0]->totalTime, 250u);
   EXPECT_EQ(recv.mPaths[0]->positions[0], Point3F(1.5f, 2, 3));
   EXPECT_EQ(recv.mPaths[0]->msToNext[1], 99u);

   // The demo form of the received event is the same layout.
   U8 buf2[256] = {};
   BitStream out2(buf2, sizeof(buf2));
   recv.write(nullptr, &out2);
   // The 353 bits end within byte 45. Both buffers began zeroed, so comparing 64 bytes also shows
   // that nothing was written past the end.
   EXPECT_EQ(std::vector<U8>(buf, buf + 64), std::vector<U8>(buf2, buf2 + 64));

   recv.processInto(&gClientPathManager);
   // Processing hands the entries over to the manager and leaves the event's list empty.
   EXPECT_EQ(recv.mPaths.size(), 0u);
   ASSERT_EQ(gClientPathManager.getPathCount(), 1u);

   struct Case { U32 id; U32 count; U32 total0; };
   // The rows run in order against one manager that starts with a single path of total 250. Id 1
   // equals the count, so the count becomes 2 and path 0 keeps 250; id 0 then puts the total 7 in
   // place; id 5 exceeds the count of 2 and changes neither number.
   const Case cases[] = {
      { 1, 2, 250 },   // the id equal to the count appends
      { 0, 2, 7 },     // an existing id is replaced
      { 5, 2, 7 },     // beyond the end: refused
   };
   for (const Case &c : cases)
   {
      PathManagerEvent mod(PathManagerEvent::ModifyPath, c.id);
      mod.mPaths.push_back(makeEntry({ Point3F(0, 0, 0) }, { 7 }, 7));
      U8 mb[128] = {};
      BitStream mo(mb, sizeof(mb));
      mod.write(nullptr, &mo);
      BitStream mi(mb, sizeof(mb));
      PathManagerEvent got;
      ASSERT_TRUE(got.unpackStream(&mi));
      EXPECT_EQ(got.message, PathManagerEvent::ModifyPath);
      EXPECT_EQ(got.modifiedPath, c.id);
      got.processInto(&gClientPathManager);
      EXPECT_EQ(gClientPathManager.getPathCount(), c.count) << c.id;
      EXPECT_EQ(gClientPathManager.mPaths[0]->totalTime, c.total0) << c.id;
   }
}

TEST_F(PathTest, StateRoundTripAndDamagedStreams)
{
   gClientPathManager.mPaths.push_back(makeEntry({ Point3F(1, 2, 3), Point3F(4, 5, 6) }, { 10, 20 }, 10));
   // A path without points still takes its two header words, which the size below includes.
   gClientPathManager.mPaths.push_back(makeEntry({}, {}, 0));

   U8 buf[256] = {};
   BitStream out(buf, sizeof(buf));
   ASSERT_TRUE(gClientPathManager.dumpState(&out));
   S32 bits = out.getCurPos();
   // Path count 32, first header 64, two points 256, empty path's header 64: 416 bits, or 52 whole
   // bytes. The cuts below therefore run from 0 to 51 bytes, and even the longest loses real data.
   EXPECT_EQ(bits, 32 + 64 + 2 * 128 + 64);

   PathManager copy(false);
   BitStream in(buf, sizeof(buf));
   ASSERT_TRUE(copy.readState(&in));
   ASSERT_EQ(copy.getPathCount(), 2u);
   EXPECT_EQ(copy.mPaths[0]->positions[1], Point3F(4, 5, 6));
   EXPECT_EQ(copy.mPaths[0]->totalTime, 10u);

   // Every truncation fails and leaves what was held.
   for (S32 bytes = 0; bytes < (bits + 7) / 8; bytes++)
   {
      BitStream cut(buf, bytes);
      EXPECT_FALSE(copy.readState(&cut)) << bytes;
      EXPECT_EQ(copy.getPathCount(), 2u);
   }

   // Huge counts are refused at once instead of driving a long read.
   U8 huge[16];
   std::fill(huge, huge + sizeof(huge), 0xFF);
   BitStream hs(huge, sizeof(huge));
   EXPECT_FALSE(copy.readState(&hs));
   // Read as little-endian words: one path, total time 0, then a point count of 0xFFFFFFFF. The
   // path count is plausible here, so the refusal has to come from the point count.
   U8 hugePoints[16] = { 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF };
   BitStream hp(hugePoints, sizeof(hugePoints));
   EXPECT_FALSE(copy.readState(&hp));
   // With all bits set the flag reads as NewPaths and the count after it is the largest possible.
   // The event must end up holding no half-read entries.
   BitStream he(huge, sizeof(huge));
   PathManagerEvent ev;
   EXPECT_FALSE(ev.unpackStream(&he));
   EXPECT_EQ(ev.mPaths.size(), 0u);
   EXPECT_EQ(copy.getPathCount(), 2u);
}

//-----------------------------------------------------------------------------
// Over connections: a change reaches each client that has its paths once,
// and only a server's path events are taken.
//-----------------------------------------------------------------------------
class PathNetTest : public NetTest
{
 protected:
   void SetUp() override
   {
      NetTest::SetUp();
      gServerPathManager.clearPaths();
      gClientPathManager.clearPaths();
   }
   void TearDown() override
   {
      // This static pointer would otherwise outlive the test's connections, which belong to the
      // sim manager stopped at the end.
      NetConnection::mServerConnection = nullptr;
      gServerPathManager.clearPaths();
      gClientPathManager.clearPaths();
      NetTest::TearDown();
   }
   // Walks the connection's unsent queue, so it must be called before sendDataPacket takes events
   // out of it.
   static U32 queuedPathEvents(LinkConnection *c)
   {
      U32 n = 0;
      for (NetEvent *e = c->sendQueueHead(); e; e = e->mNextEvent)
         n += dynamic_cast<PathManagerEvent *>(e) != nullptr;
      return n;
   }
};

TEST_F(PathNetTest, ChangesReachClientsThatHaveThePaths)
{
   LinkConnection *s1, *c1, *s2, *c2;
   makePair(s1, c1);
   makePair(s2, c2);
   // s3 is in the client group but never marked as having the paths, so the update must queue
   // nothing for it.
   LinkConnection *s3 = new LinkConnection(true, false, true);
   ASSERT_TRUE(s3->registerObject());
   for (LinkConnection *s : { s1, s2, s3 })
      Sim::gClientGroup->addObject(s);
   s1->setMissionPathsSent(true);
   s2->setMissionPathsSent(true);
   // Makes c1 the connection to the server, the side on which path events are accepted.
   NetConnection::mServerConnection = c1;

   U32 id = gServerPathManager.allocatePathId();
   Vector<Point3F> pts;
   Vector<U32>     ms;
   pts.push_back(Point3F(1, 2, 3));
   ms.push_back(40);
   gServerPathManager.updatePath(id, pts, ms);
   EXPECT_EQ(queuedPathEvents(s1), 1u);
   EXPECT_EQ(queuedPathEvents(s2), 1u);
   EXPECT_EQ(queuedPathEvents(s3), 0u);

   exchange(s1, c1, 100);
   ASSERT_EQ(gClientPathManager.getPathCount(), 1u);
   EXPECT_EQ(gClientPathManager.mPaths[0]->positions[0], Point3F(1, 2, 3));
   EXPECT_EQ(gClientPathManager.mPaths[0]->msToNext[0], 40u);
   EXPECT_TRUE(c1->errors.empty());

   // The same event arriving at a server is refused and changes nothing.
   c2->postNetEvent(new PathManagerEvent(PathManagerEvent::NewPaths));
   c2->sendDataPacket(100);
   flush(c2, s2);
   EXPECT_FALSE(s2->errors.empty());
   EXPECT_EQ(gClientPathManager.getPathCount(), 1u);
}

} // namespace
