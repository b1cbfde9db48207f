//-----------------------------------------------------------------------------
// Scene graph: membership on both sides, the special objects, and the zone
// bookkeeping, with a toy building (a zone manager of box zones) inside the
// scene root. Objects moved at random are checked against a brute-force
// overlap of their boxes with the zones.
//-----------------------------------------------------------------------------
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/stringTable.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/decalManager.h"

namespace
{
// Builds a server and a client scene graph afresh for each fixture test, adds toy objects and
// checks the zone references from both ends: along the object's chain (nextInObj) and along the
// zone's chain (nextInBin). The toy managers are given a run of zones by the graph and answer its
// overlap queries with numbers counted from mZoneRangeStart. Console errors reach the running test
// through this pointer, which SetUp aims at the fixture's vector and TearDown clears; while it is
// null they are dropped. The fatal base operations are tested without the fixture, each in a child
// process.
std::vector<std::string> *sgErrors = nullptr;

// Keeps lines of level Error and drops the others, so a test can compare the whole vector with the
// messages it expects.
void errorConsumer(ConsoleLogEntry::Level level, const char *line)
{
   if (sgErrors && level == ConsoleLogEntry::Error)
      sgErrors->push_back(line);
}

// Sets column 3, the position, and leaves the rest as MatrixF's constructor made it, so the object
// is moved but not turned.
MatrixF translation(F32 x, F32 y, F32 z)
{
   MatrixF m;
   m.setColumn(3, Point3F(x, y, z));
   return m;
}

/// A plain object with a box at the origin of its transform.
class Thing : public SceneObject
{
   typedef SceneObject Parent;

 public:
   DECLARE_CONOBJECT(Thing);
   Thing() { mTypeMask = 1; }
   Thing(const Point3F &mn, const Point3F &mx, U32 type = 1, bool ghost = false)
   {
      mTypeMask = type;
      // The flag decides the side: a ghost joins the client graph and container, any other Thing
      // the server's. It has to be set before addToScene, which makes that choice.
      if (ghost)
         mNetFlags.set(GhostCopy);
      mObjBox = Box3F(mn, mx);
      // The zone tests read mWorldBox, so it is brought up to date as soon as mObjBox has changed.
      resetWorldBox();
   }
};
IMPLEMENT_CONOBJECT(Thing);

/// A building: box zones in world space (the building stays at the origin);
/// its own box is the bounds of the zones.
class BoxBuilding : public SceneObject
{
   typedef SceneObject Parent;

 public:
   DECLARE_CONOBJECT(BoxBuilding);
   std::vector<Box3F> mZoneBoxes;

   BoxBuilding() {}
   explicit BoxBuilding(const std::vector<Box3F> &zones) : mZoneBoxes(zones)
   {
      mTypeMask = 8;
      // The bounds grow from the first zone, so the vector must not be empty. The three zones of
      // threeZones() give (0, 0, 0) to (30, 10, 10).
      mObjBox   = zones[0];
      for (const Box3F &b : zones)
      {
         mObjBox.min.set(getMin(mObjBox.min.x, b.min.x), getMin(mObjBox.min.y, b.min.y), getMin(mObjBox.min.z, b.min.z));
         mObjBox.max.set(getMax(mObjBox.max.x, b.max.x), getMax(mObjBox.max.y, b.max.y), getMax(mObjBox.max.z, b.max.z));
      }
      resetWorldBox();
   }

   // Zones are registered once the base has accepted the object; if it refuses, none are taken.
   // registerZones also sets mZoneRangeStart, on which the answers of getOverlappingZones rest.
   bool onSceneAdd(SceneGraph *graph) override
   {
      if (!Parent::onSceneAdd(graph))
         return false;
      graph->registerZones(this, U32(mZoneBoxes.size()));
      return true;
   }
   void onSceneRemove() override
   {
      // Unregistering goes through mSceneManager, which is null once the object has left the
      // scene, so it has to come before the base call. The check skips a building that holds no
      // zones.
      if (isZoneManager())
         mSceneManager->unregisterZones(this);
      Parent::onSceneRemove();
   }
   // Writes the graph's numbers of the zones that obj's world box overlaps and returns true if obj
   // also reaches outside the building. With zones 1 to 3 over x 0 to 30, a box from x 28 to 32
   // gives zone 3 and true, and so is filed in the root's zone 0 as well.
   bool getOverlappingZones(SceneObject *obj, U32 *zones, U32 *numZones) override
   {
      *numZones = 0;
      // Boxes that merely touch count as overlapping: one that ends at x = 10 is in the zones on
      // both sides of that wall.
      for (U32 i = 0; i < mZoneBoxes.size(); i++)
         if (mZoneBoxes[i].isOverlapped(obj->mWorldBox))
            zones[(*numZones)++] = mZoneRangeStart + i;
      return !mWorldBox.isContained(obj->mWorldBox);
   }
};
IMPLEMENT_CONOBJECT(BoxBuilding);

/// A manager that reports every one of its zones for any object.
class AllZones : public SceneObject
{
   typedef SceneObject Parent;

 public:
   DECLARE_CONOBJECT(AllZones);
   U32  mCount   = 0;
   bool mOutside = true;

   AllZones() {}
   AllZones(const Box3F &box, U32 count, bool outside) : mCount(count), mOutside(outside)
   {
      mObjBox = box;
      resetWorldBox();
   }
   bool onSceneAdd(SceneGraph *graph) override
   {
      Parent::onSceneAdd(graph);
      graph->registerZones(this, mCount);
      return true;
   }
   // Ignores the object and writes mCount entries, so the caller's array needs room for that many.
   // The fixed return value lets a test choose whether the search goes on outwards.
   bool getOverlappingZones(SceneObject *, U32 *zones, U32 *numZones) override
   {
      for (U32 i = 0; i < mCount; i++)
         zones[i] = mZoneRangeStart + i;
      *numZones = mCount;
      return mOutside;
   }
};
IMPLEMENT_CONOBJECT(AllZones);

/// A manager that leaves getOverlappingZones to the base.
class SilentManager : public SceneObject
{
   typedef SceneObject Parent;

 public:
   DECLARE_CONOBJECT(SilentManager);
   SilentManager() {}
   explicit SilentManager(const Box3F &box)
   {
      mObjBox = box;
      resetWorldBox();
   }
};
IMPLEMENT_CONOBJECT(SilentManager);

/// The zones an object is filed in, sorted; each must also list the object.
std::vector<U32> zonesOf(const SceneGraph &g, const SceneObject *obj)
{
   std::vector<U32> zones;
   // Follows the object's own chain and looks up each reference in the list of the zone it names.
   // The search compares the reference's address, not just its object, so both chains must share
   // the same node.
   for (SceneObjectRef *r = obj->mZoneRefHead; r; r = r->nextInObj)
   {
      zones.push_back(r->zone);
      EXPECT_EQ(r->object, obj);
      bool listed = false;
      // The zone's head is a sentinel without an object of its own; the entries start at its
      // nextInBin.
      for (SceneObjectRef *e = g.getZoneHead(r->zone)->nextInBin; e; e = e->nextInBin)
         listed |= e == r;
      EXPECT_TRUE(listed) << "zone " << r->zone;
   }
   EXPECT_EQ(zones.size(), obj->mNumCurrZones);
   // The order of the chain depends on which manager was asked first, so the numbers are sorted
   // before a test compares them.
   std::sort(zones.begin(), zones.end());
   return zones;
}

/// The objects a zone's list holds.
std::vector<const SceneObject *> zoneList(const SceneGraph &g, U32 zone)
{
   std::vector<const SceneObject *> objs;
   for (SceneObjectRef *e = g.getZoneHead(zone)->nextInBin; e; e = e->nextInBin)
   {
      // Holds for the first entry too, whose prevInBin must be the sentinel head. Removal in the
      // middle of a list relies on these back links.
      EXPECT_EQ(e->prevInBin->nextInBin, e);
      objs.push_back(e->object);
   }
   return objs;
}

class SceneGraphTest : public ::testing::Test
{
 protected:
   std::vector<std::string> errors;

   static void SetUpTestSuite()
   {
      // The string table and the console are shared by the whole process and may already exist
      // from another suite, so each is created only if absent, the table before the console.
      if (!StringTable)
         _StringTable::create();
      if (!Con::isActive())
         Con::init();
      Con::addConsumer(errorConsumer);
   }
   static void TearDownTestSuite() { Con::removeConsumer(errorConsumer); }

   void SetUp() override
   {
      sgErrors          = &errors;
      gServerSceneGraph = new SceneGraph(false);
      gClientSceneGraph = new SceneGraph(true);
      gServerSceneRoot  = new SceneRoot;
      gClientSceneRoot  = new SceneRoot;
      // Set before the root is added, so that it belongs to the client side like the other ghosts.
      gClientSceneRoot->getNetFlags().set(NetObject::GhostCopy);
      // Each root is the first object in its graph and so gets zone 0, the outside. Buildings
      // added by the tests number on from 1.
      gServerSceneGraph->addObjectToScene(gServerSceneRoot);
      gClientSceneGraph->addObjectToScene(gClientSceneRoot);
   }
   void TearDown() override
   {
      // The roots go while the graphs they are registered with still exist. The globals are then
      // cleared, so that no pointer to a deleted object outlives the test.
      delete gServerSceneRoot;
      delete gClientSceneRoot;
      delete gServerSceneGraph;
      delete gClientSceneGraph;
      gServerSceneRoot = gClientSceneRoot = nullptr;
      gServerSceneGraph = gClientSceneGraph = nullptr;
      sgErrors = nullptr;
   }
};

// Three zones side by side along x, 10 units each.
std::vector<Box3F> threeZones()
{
   // Neighbours share a face, at x = 10 and x = 20, so a box that touches such a face belongs to
   // two zones.
   return { Box3F(0, 0, 0, 10, 10, 10), Box3F(10, 0, 0, 20, 10, 10), Box3F(20, 0, 0, 30, 10, 10) };
}
}

//-----------------------------------------------------------------------------
TEST_F(SceneGraphTest, RootHoldsTheOutsideAndBuildingsNumberOnFromIt)
{
   EXPECT_EQ(gServerSceneRoot->mZoneRangeStart, 0u);
   EXPECT_EQ(gServerSceneRoot->getSceneManager(), gServerSceneGraph);

   BoxBuilding a(threeZones());
   a.addToScene();
   EXPECT_EQ(a.mZoneRangeStart, 1u);
   std::vector<Box3F> two = { Box3F(100, 0, 0, 110, 10, 10), Box3F(110, 0, 0, 120, 10, 10) };
   BoxBuilding b(two);
   b.addToScene();
   EXPECT_EQ(b.mZoneRangeStart, 4u);
   // The root has zone 0, a has 1 to 3 and b 4 and 5, so the end is 6 and all six are active.
   EXPECT_EQ(gServerSceneGraph->getCurrZoneEnd(), 6u);
   EXPECT_EQ(gServerSceneGraph->getNumActiveZones(), 6u);
   // The buildings themselves stand outside.
   EXPECT_EQ(zonesOf(*gServerSceneGraph, &a), std::vector<U32>{ 0 });

   // Unregistering never renumbers: the next zones come after the last.
   a.removeFromScene();
   // Six less the three of a. The end stays at 6, zone 1 has no list any more, and c therefore
   // starts at 6 and not in the gap.
   EXPECT_EQ(gServerSceneGraph->getNumActiveZones(), 3u);
   EXPECT_EQ(gServerSceneGraph->getZoneHead(1), nullptr);
   BoxBuilding c(threeZones());
   c.addToScene();
   EXPECT_EQ(c.mZoneRangeStart, 6u);
}

TEST_F(SceneGraphTest, ObjectsAreListedInTheZonesTheyOverlap)
{
   BoxBuilding house(threeZones());
   house.addToScene();
   struct Case { const char *what; Box3F box; std::vector<U32> zones; };
   const Case cases[] = {
      { "inside the middle zone", Box3F(12, 2, 2, 14, 4, 4), { 2 } },
      { "across an inner wall", Box3F(8, 2, 2, 12, 4, 4), { 1, 2 } },
      { "touching an inner wall", Box3F(5, 2, 2, 10, 4, 4), { 1, 2 } },
      { "through the outer wall", Box3F(28, 2, 2, 32, 4, 4), { 0, 3 } },
      { "outside", Box3F(50, 50, 0, 51, 51, 1), { 0 } },
      // Not offered to a building it contains whole.
      { "around the whole building", Box3F(-1, -1, -1, 31, 11, 11), { 0 } },
   };
   for (const Case &c : cases)
   {
      // A new Thing for each case, so no reference from the case before can affect the result.
      Thing t(c.box.min, c.box.max);
      t.addToScene();
      EXPECT_EQ(zonesOf(*gServerSceneGraph, &t), c.zones) << c.what;
      t.removeFromScene();
      EXPECT_EQ(t.mZoneRefHead, nullptr) << c.what;
      EXPECT_EQ(t.getSceneManager(), nullptr) << c.what;
   }
}

TEST_F(SceneGraphTest, RandomMovesMatchBruteForceOverlap)
{
   BoxBuilding house(threeZones());
   house.addToScene();
   std::vector<Box3F> two = { Box3F(40, 0, 0, 45, 10, 10), Box3F(45, 0, 0, 50, 10, 10) };
   BoxBuilding shed(two);
   shed.addToScene();
   const BoxBuilding *buildings[] = { &house, &shed };

   // The fixed seed repeats the same moves on each run, so a step number printed on failure can be
   // reached again.
   std::mt19937 rng(7);
   std::uniform_real_distribution<F32> pos(-10, 60), size(0, 12);
   std::vector<std::unique_ptr<Thing>> things;
   for (int i = 0; i < 8; i++)
   {
      things.emplace_back(new Thing(Point3F(0, 0, 0), Point3F(size(rng), size(rng) * 0.5f, size(rng) * 0.5f)));
      things.back()->addToScene();
   }

   // Works out the zones from the boxes alone, without the graph's lists. A building adds zones if
   // it overlaps the thing and is not itself contained in it, the rule the table test above
   // checks; zone 0 is added unless a building holds the thing whole.
   auto expected = [&](const SceneObject *t) {
      std::vector<U32> zones;
      bool outside = true;
      for (const BoxBuilding *b : buildings)
      {
         if (!b->mWorldBox.isOverlapped(t->mWorldBox) || t->mWorldBox.isContained(b->mWorldBox))
            continue;
         for (U32 i = 0; i < b->mZoneBoxes.size(); i++)
            if (b->mZoneBoxes[i].isOverlapped(t->mWorldBox))
               zones.push_back(b->mZoneRangeStart + i);
         // Assigning is enough here: the buildings stand 10 units apart (x 30 to 40), so a thing
         // contained in one cannot touch the other, and the other's turn leaves the false in
         // place.
         outside = !b->mWorldBox.isContained(t->mWorldBox);
      }
      if (outside)
         zones.push_back(0);
      std::sort(zones.begin(), zones.end());
      return zones;
   };

   for (int step = 0; step < 2000; step++)
   {
      Thing *t = things[rng() % things.size()].get();
      // Positions range over x -10 to 60, y -2 to 12 and z -1 to 6. With the boxes' own sizes this
      // carries things through the outer walls, floor and roof as well as the inner walls.
      t->setTransform(translation(pos(rng), pos(rng) * 0.2f, pos(rng) * 0.1f));
      ASSERT_EQ(zonesOf(*gServerSceneGraph, t), expected(t)) << "step " << step;
   }
   // Every zone lists exactly the objects filed in it.
   for (U32 z = 0; z < gServerSceneGraph->getCurrZoneEnd(); z++)
      for (const SceneObject *o : zoneList(*gServerSceneGraph, z))
      {
         // The other direction: the steps went from a thing to its zones, this goes from a zone to
         // its things, and so finds an entry left behind in a zone its object has moved out of.
         std::vector<U32> zones = zonesOf(*gServerSceneGraph, o);
         EXPECT_TRUE(std::find(zones.begin(), zones.end(), z) != zones.end());
      }
}

TEST_F(SceneGraphTest, RegisteringAndUnregisteringRezonesWhatTheBuildingCovers)
{
   Thing inside(Point3F(12, 2, 2), Point3F(14, 4, 4));
   inside.addToScene();
   EXPECT_EQ(zonesOf(*gServerSceneGraph, &inside), std::vector<U32>{ 0 });
   {
      BoxBuilding house(threeZones());
      house.addToScene();
      // The thing has not moved; registering the house's zones alone refiled it from zone 0 to the
      // middle zone, 1 + 1.
      EXPECT_EQ(zonesOf(*gServerSceneGraph, &inside), std::vector<U32>{ 2 });
      EXPECT_EQ(zoneList(*gServerSceneGraph, 2), std::vector<const SceneObject *>{ &inside });
      house.removeFromScene();
      EXPECT_EQ(zonesOf(*gServerSceneGraph, &inside), std::vector<U32>{ 0 });
      house.addToScene();
      // Numbers are not reused: the second time the house gets 4 to 6, so its middle zone is 5.
      EXPECT_EQ(zonesOf(*gServerSceneGraph, &inside), std::vector<U32>{ 5 });
      // Destroyed while in the scene: its zones go with it.
   }
   EXPECT_EQ(zonesOf(*gServerSceneGraph, &inside), std::vector<U32>{ 0 });
   EXPECT_EQ(gServerSceneGraph->getNumActiveZones(), 1u);
}

TEST_F(SceneGraphTest, BothSidesAndTheSpecialObjects)
{
   Thing server(Point3F(0, 0, 0), Point3F(1, 1, 1));
   Thing ghost(Point3F(0, 0, 0), Point3F(1, 1, 1), 1, true);
   server.addToScene();
   ghost.addToScene();
   EXPECT_EQ(server.getSceneManager(), gServerSceneGraph);
   EXPECT_EQ(server.mContainer, &gServerContainer);
   EXPECT_EQ(ghost.getSceneManager(), gClientSceneGraph);
   EXPECT_EQ(ghost.mContainer, &gClientContainer);
   // The client list holds the ghost alone: the server's thing at the same place is absent, and so
   // is the root, which is not filed in its own zone.
   EXPECT_EQ(zoneList(*gClientSceneGraph, 0), std::vector<const SceneObject *>{ &ghost });
   ghost.removeFromScene();
   EXPECT_EQ(ghost.mContainer, nullptr);
   EXPECT_TRUE(zoneList(*gClientSceneGraph, 0).empty());
   ghost.removeFromScene();   // twice changes nothing

   // All four are plain Things, so the type mask alone makes the graph take them as the terrain
   // (0x4) or as water (0x10).
   Thing terrain(Point3F(0, 0, 0), Point3F(1, 1, 1), 0x4);
   Thing water1(Point3F(0, 0, 0), Point3F(1, 1, 1), 0x10), water2(Point3F(0, 0, 0), Point3F(1, 1, 1), 0x10),
      water3(Point3F(0, 0, 0), Point3F(1, 1, 1), 0x10);
   DecalManager decals;
   for (SceneObject *o : std::initializer_list<SceneObject *>{ &terrain, &water1, &water2, &water3, &decals })
      o->addToScene();
   SceneGraph &g = *gServerSceneGraph;
   EXPECT_EQ(g.mCurrTerrain, &terrain);
   EXPECT_EQ(g.mCurrDecalManager, &decals);
   ASSERT_EQ(g.mWaterList.size(), 3u);
   water2.removeFromScene();
   ASSERT_EQ(g.mWaterList.size(), 2u);
   // The list closes up after water2 is taken out, and water3 moves from index 2 to 1.
   EXPECT_EQ(g.mWaterList[0], &water1);
   EXPECT_EQ(g.mWaterList[1], &water3);
   // Taking off what is not listed, or unregistering what holds no zones,
   // changes nothing.
   g.removeFromWaterList(&water2);
   EXPECT_EQ(g.mWaterList.size(), 2u);
   g.unregisterZones(&terrain);
   EXPECT_EQ(g.getNumActiveZones(), 1u);
   EXPECT_EQ(zonesOf(g, &terrain), std::vector<U32>{ 0 });
   terrain.removeFromScene();
   decals.removeFromScene();
   EXPECT_EQ(g.mCurrTerrain, nullptr);
   EXPECT_EQ(g.mCurrDecalManager, nullptr);
   EXPECT_EQ(g.mCurrSky, nullptr);

   // Destroyed while in the scene, it is forgotten all the same.
   {
      DecalManager gone;
      gone.addToScene();
      // Set by hand, so that the destructor at the end of this block has both the graph's pointer
      // and the global to clear.
      gDecalManager = &gone;
      EXPECT_EQ(g.mCurrDecalManager, &gone);
   }
   EXPECT_EQ(g.mCurrDecalManager, nullptr);
   EXPECT_EQ(gDecalManager, nullptr);
}

TEST_F(SceneGraphTest, ZoneOverflowKeepsWhatFits)
{
   AllZones outer(Box3F(0, 0, 0, 100, 100, 100), 100, true);
   AllZones inner(Box3F(10, 10, 10, 50, 50, 50), 100, true);
   outer.addToScene();
   inner.addToScene();
   // Drops anything logged while the managers were added, so the comparison below sees the errors
   // of t alone.
   errors.clear();
   Thing t(Point3F(20, 20, 20), Point3F(21, 21, 21));
   t.addToScene();
   std::vector<U32> zones = zonesOf(*gServerSceneGraph, &t);
   ASSERT_EQ(zones.size(), 128u);
   // The inner manager (registered last) first: all 100 of its zones, then
   // the first 28 of the outer one's; the root is never reached.
   std::vector<U32> want;
   // The outer manager has zones 1 to 100 and the inner one 101 to 200. Of the 128 places, 100 go
   // to the inner and 28 to the outer, here zones 1 to 28; the expected list is built in ascending
   // order because zonesOf sorts.
   for (U32 z = 1; z < 29; z++)
      want.push_back(z);
   for (U32 z = 101; z < 201; z++)
      want.push_back(z);
   EXPECT_EQ(zones, want);
   EXPECT_EQ(errors, std::vector<std::string>{
                        "Zone Overflow!  Object will NOT render correctly.  Copying out as many as possible" });
}

TEST_F(SceneGraphTest, AManagerWithoutAZoneAnswerLeavesTheObjectOutside)
{
   SilentManager m(Box3F(0, 0, 0, 10, 10, 10));
   m.addToScene();
   // The class does not register zones when added, so the test does it, and takes them back at the
   // end. The thing lies within the manager's box, yet the base names no zone for it and it lands
   // in zone 0.
   gServerSceneGraph->registerZones(&m, 2);
   Thing t(Point3F(1, 1, 1), Point3F(2, 2, 2));
   t.addToScene();
   EXPECT_EQ(zonesOf(*gServerSceneGraph, &t), std::vector<U32>{ 0 });
   gServerSceneGraph->unregisterZones(&m);
}

TEST_F(SceneGraphTest, ThePoolGrowsByABlockAtThe4097thReference)
{
   // The root sits in no zone; each thing takes one reference, in zone 0.
   EXPECT_EQ(gServerSceneGraph->getNumRefPoolBlocks(), 0u);
   // Destroyed at the end of the test body, before TearDown deletes the graph whose pool holds
   // their references.
   std::vector<std::unique_ptr<Thing>> things;
   for (U32 i = 0; i < SceneGraph::csmRefPoolBlockSize; i++)
   {
      things.emplace_back(new Thing(Point3F(0, 0, 0), Point3F(1, 1, 1)));
      things.back()->addToScene();
   }
   // The first reference brought the first block, and a full block's worth of things fits in it
   // exactly. The next thing needs one reference more and so a second block.
   EXPECT_EQ(gServerSceneGraph->getNumRefPoolBlocks(), 1u);
   things.emplace_back(new Thing(Point3F(0, 0, 0), Point3F(1, 1, 1)));
   things.back()->addToScene();
   EXPECT_EQ(gServerSceneGraph->getNumRefPoolBlocks(), 2u);
   // Released references go back to the pool, marked free.
   SceneObjectRef *ref = things.back()->mZoneRefHead;
   // The pointer was taken first because removal clears mZoneRefHead. The reference can still be
   // read afterwards, since it goes back to the pool rather than being deleted.
   things.back()->removeFromScene();
   EXPECT_EQ(ref->zone, SceneGraph::csmNoZone);
   EXPECT_EQ(ref->object, nullptr);
}

// The portal operations and the point-zone query belong to zone managers and
// mirrors; called on any other object they end the process.
TEST(SceneObjectPortals, TheBaseOperationsAreFatal)
{
   // In this style the child starts the test program anew and runs this test up to the statement
   // under test, instead of going on from a copy of a running process.
   testing::FLAGS_gtest_death_test_style = "threadsafe";
   const std::function<void(SceneObject &)> calls[] = {
      [](SceneObject &o) { o.getPointZone(Point3F(0, 0, 0)); },
      [](SceneObject &o) { MatrixF m; o.transformModelview(0, MatrixF(), &m); },
      [](SceneObject &o) { Point3F p; o.transformPosition(0, p); },
      [](SceneObject &o) {
         F64 f[4] = {}, nf[4];
         RectI vp;
         o.computeNewFrustum(0, f, 1, 100, RectI(0, 0, 1, 1), nf, vp, false);
      },
      [](SceneObject &o) { o.openPortal(0, nullptr, nullptr); },
      [](SceneObject &o) { o.closePortal(0, nullptr, nullptr); },
      [](SceneObject &o) { PlaneF p; o.getWSPortalPlane(0, &p); },
   };
   // The calls need a process each, since the first would end it. Should a call return,
   // forceShutdown(0) makes the child exit with 0, which fails the expected code 1.
   for (const auto &call : calls)
      EXPECT_EXIT(
         {
            PlatformAssert::create();
            Thing t;
            call(t);
            Platform::forceShutdown(0);
         },
         testing::ExitedWithCode(1), testing::HasSubstr("(essentially) pure virtual function called"));
}
