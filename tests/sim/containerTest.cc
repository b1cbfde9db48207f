//-----------------------------------------------------------------------------
// The container database: bin ranges, filing, box queries, segment casts
// (against a brute-force nearest hit), the radius search, collision by box,
// and the script functions and methods over them.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "collision/abstractPolyList.h"
#include "console/console.h"
#include "console/simBase.h"
#include "console/simManager.h"
#include "core/stringTable.h"
#include "math/mAngAxis.h"
#include "math/mMathFn.h"
#include "sim/sceneContainer.h"
#include "sim/sceneObject.h"

namespace
{

/// A box whose segment test is the box test and whose one polygon is the
/// horizontal section through the middle of its world box.
class TestBoxObject : public SceneObject
{
   typedef SceneObject Parent;

 public:
   DECLARE_CONOBJECT(TestBoxObject);

   // The console class registered below needs a constructor without arguments. The mask matches
   // the default type of the other constructor.
   TestBoxObject() { mTypeMask = 1; }
   // The corners are in object space and equal the world box until a transform or scale is set.
   // The world box is derived from the object box, so the reset has to come last.
   TestBoxObject(const Point3F &mn, const Point3F &mx, U32 type = 1)
   {
      mTypeMask = type;
      mObjBox   = Box3F(mn, mx);
      resetWorldBox();
   }

   // The segment is in object space, as the quarter turn in the CollideBox test shows. Container
   // casts and direct calls share this one test, so their results can be compared.
   bool castRay(const Point3F &s, const Point3F &e, RayInfo *info) override { return collideBox(s, e, info); }

   // The query box and sphere are ignored and the polygon is handed over regardless, so it is up
   // to the list to decide whether it touches the region asked about.
   bool buildPolyList(AbstractPolyList *list, const Box3F &, const SphereF &) override
   {
      list->setObject(this);
      const Box3F &b = mWorldBox;
      F32 z = (b.min.z + b.max.z) * 0.5f;
      // Only the first index is kept. The vertices below count on the next three points getting
      // consecutive indices.
      U32 base = list->addPoint(Point3F(b.min.x, b.min.y, z));
      list->addPoint(Point3F(b.max.x, b.min.y, z));
      list->addPoint(Point3F(b.max.x, b.max.y, z));
      list->addPoint(Point3F(b.min.x, b.max.y, z));
      list->begin(0, 0);
      list->vertex(base);
      list->vertex(base + 1);
      list->vertex(base + 2);
      list->vertex(base + 3);
      list->plane(base, base + 1, base + 2);
      list->end();
      return true;
   }
};

IMPLEMENT_CONOBJECT(TestBoxObject);

// Follows the object's own chain, which has one reference for each bin it is filed in. An object
// in the overflow bin has a single one.
U32 refCount(const SceneObject *obj)
{
   U32 n = 0;
   for (SceneObjectRef *r = obj->mBinRefHead; r; r = r->nextInObj)
      n++;
   return n;
}

// The overflow bin is itself a reference that heads the list and stands for no object, so counting
// starts at the one after it.
U32 overflowCount(const Container &c)
{
   U32 n = 0;
   for (SceneObjectRef *r = c.mOverflowBin.nextInBin; r; r = r->nextInBin)
      n++;
   return n;
}

// Results come in the order the container visits them, so the tests compare contents only where a
// single object is expected and otherwise just the count. The default mask accepts all types.
std::vector<SceneObject *> find(Container &c, const Box3F &box, U32 mask = ~0u)
{
   SimpleQueryList list;
   c.findObjects(box, mask, SimpleQueryList::insertionCallback, &list);
   return std::vector<SceneObject *>(list.mList.begin(), list.mList.end());
}

MatrixF translation(F32 x, F32 y, F32 z)
{
   MatrixF m;
   m.setColumn(3, Point3F(x, y, z));
   return m;
}

//-----------------------------------------------------------------------------
TEST(ContainerBins, BinRangeTable)
{
   // Bins are 64 units wide and repeat every 1024, so there are 16 per axis. The low index is
   // wrapped, while the high one may run past 15: -10 to 10 gives 15 and 16. A span above 1024 is
   // held to 16 bins, so 100 to 1200 gives 1 and 16. A tiny negative value has to land in bin 15
   // and not round up to 16.
   struct Case { F32 min, max; U32 lo, hi; };
   const Case cases[] = {
      { 10, 50, 0, 0 },       { -10, 10, 15, 16 },     { 1000, 1100, 15, 17 },
      { 100, 1200, 1, 16 },   { 0, 1024, 0, 16 },      { 10, 1034, 0, 16 },
      { 5, 5, 0, 0 },         { -1e-6f, -1e-6f, 15, 15 }, { -2048, -2000, 0, 0 },
      // A span a little over 1024 whose float difference rounds to 1024.
      { 212.174652f, 1236.17468f, 3, 18 },
   };
   for (const Case &c : cases)
   {
      // 99 is no expected index, so an output left unwritten is noticed.
      U32 lo = 99, hi = 99;
      getBinRange(c.min, c.max, lo, hi);
      EXPECT_EQ(lo, c.lo) << c.min << " " << c.max;
      EXPECT_EQ(hi, c.hi) << c.min << " " << c.max;
   }
   U32 lo, hi;
   // Comparisons with NaN are false, yet the result still has to be a usable range. Here it is one
   // full row, 0 to 15.
   getBinRange(0.0f, NAN, lo, hi);
   EXPECT_EQ(lo, 0u);
   EXPECT_EQ(hi, 15u);
}

TEST(ContainerBins, FilingOrdinaryAndOverflow)
{
   Container c;
   TestBoxObject wide(Point3F(0, 0, 0), Point3F(1023, 100, 1));     // 16 x 2 bins
   TestBoxObject huge(Point3F(0, 0, 0), Point3F(2000, 2000, 1));    // the whole grid both ways
   c.addObject(&wide);
   c.addObject(&huge);
   // 0 to 1023 covers columns 0 to 15 and 0 to 100 covers rows 0 and 1, which makes 16 x 2 = 32
   // references. The huge box gets one reference in the overflow bin instead.
   EXPECT_EQ(refCount(&wide), 32u);
   EXPECT_EQ(refCount(&huge), 1u);
   EXPECT_EQ(overflowCount(c), 1u);
   EXPECT_EQ(c.mOverflowBin.nextInBin->object, &huge);

   // Moving refiles; the pool hands the references back.
   wide.setTransform(translation(5120, 5120, 0));
   EXPECT_EQ(refCount(&wide), 32u);
   EXPECT_TRUE(find(c, Box3F(6000, 5130, 0, 6001, 5131, 1)) == std::vector<SceneObject *>{ &wide });
   // Not on a period boundary, the same width covers 17 columns.
   wide.setTransform(translation(5000, 5120, 0));
   // 5000 lies 904 into its period, which is bin 14, and the far edge at 1927 is bin 30. Columns
   // 14 to 30 are 17, times 2 rows is 34.
   EXPECT_EQ(refCount(&wide), 34u);
   // The moved box shares bins with this query but lies a few periods away, so the comparison of
   // the real boxes has to reject it.
   EXPECT_TRUE(find(c, Box3F(100, 10, 0, 101, 11, 1)) == std::vector<SceneObject *>{ &huge });

   c.removeObject(&huge);
   c.removeObject(&wide);
   EXPECT_EQ(wide.mContainer, nullptr);
   EXPECT_EQ(overflowCount(c), 0u);
   // The object list runs between two fixed end links, so it is empty when the first points
   // straight at the second.
   EXPECT_EQ(c.mStart.next, &c.mEnd);
   EXPECT_EQ(c.mRefPoolBlocks.size(), 1u);
}

TEST(ContainerBins, PoolGrowsByBlocks)
{
   Container c;
   std::vector<std::unique_ptr<TestBoxObject>> objs;
   // Boxes ending at x = 64 also reach column 1, and there are 64 of those, so 4097 boxes take
   // 4161 references. That is more than one pool block holds, but not more than two.
   for (U32 i = 0; i < 4097; i++)
   {
      objs.emplace_back(new TestBoxObject(Point3F(F32(i % 64), 0, 0), Point3F(F32(i % 64) + 1, 1, 1)));
      c.addObject(objs.back().get());
   }
   EXPECT_EQ(c.mRefPoolBlocks.size(), 2u);
   // The boxes are taken out before the vector destroys them, so the container is not left with
   // references to freed objects.
   for (auto &o : objs)
      c.removeObject(o.get());
}

TEST(ContainerQuery, FindObjects)
{
   Container c;
   TestBoxObject a(Point3F(0, 0, 0), Point3F(200, 200, 10));     // filed in 16 bins
   TestBoxObject b(Point3F(300, 0, 0), Point3F(310, 10, 10), 2);
   TestBoxObject far(Point3F(2048 + 10, 10, 0), Point3F(2048 + 20, 20, 10));   // same bins, another period
   for (SceneObject *o : { (SceneObject *)&a, (SceneObject *)&b, (SceneObject *)&far })
      c.addObject(o);

   // The first box is filed in 16 bins that the query visits, yet it must be reported once. The
   // far box shares bins with it and is turned down by its coordinates.
   EXPECT_EQ(find(c, Box3F(-10, -10, -10, 400, 400, 20)).size(), 2u);     // a once, b
   EXPECT_EQ(find(c, Box3F(-10, -10, -10, 400, 400, 20), 2).size(), 1u);  // by type mask
   // Touching faces overlap.
   EXPECT_TRUE(find(c, Box3F(200, 200, 10, 250, 250, 20)) == std::vector<SceneObject *>{ &a });
   EXPECT_TRUE(find(c, Box3F(11, 11, 0, 12, 12, 1)) == std::vector<SceneObject *>{ &a });
   // Disabling is counted: after two disables and one enable the count is 1 and the box is still
   // skipped. The second enable brings it back.
   a.disableCollision();
   a.disableCollision();
   a.enableCollision();
   EXPECT_TRUE(find(c, Box3F(11, 11, 0, 12, 12, 1)).empty());
   a.enableCollision();
   a.enableCollision();   // never below zero
   EXPECT_EQ(a.mCollisionCount, 0);
   EXPECT_EQ(find(c, Box3F(11, 11, 0, 12, 12, 1)).size(), 1u);
   for (SceneObject *o : { (SceneObject *)&a, (SceneObject *)&b, (SceneObject *)&far })
      c.removeObject(o);
}

//-----------------------------------------------------------------------------
TEST(ContainerRay, NearestOfTwoAndSkips)
{
   Container c;
   TestBoxObject nearer(Point3F(10, -1, -1), Point3F(12, 1, 1));
   TestBoxObject further(Point3F(20, -1, -1), Point3F(22, 1, 1));
   // The further box goes in first, so returning the first object found would give the wrong
   // answer.
   c.addObject(&further);
   c.addObject(&nearer);

   RayInfo info;
   ASSERT_TRUE(c.castRay(Point3F(0, 0, 0), Point3F(100, 0, 0), ~0u, &info));
   EXPECT_EQ(info.object, &nearer);
   // t is the fraction of the segment covered: the face at x = 10 on a segment of length 100 gives
   // 0.1.
   EXPECT_FLOAT_EQ(info.t, 0.1f);
   EXPECT_FLOAT_EQ(info.point.x, 10.0f);
   EXPECT_EQ(info.normal, Point3F(-1, 0, 0));

   nearer.disableCollision();
   ASSERT_TRUE(c.castRay(Point3F(0, 0, 0), Point3F(100, 0, 0), ~0u, &info));
   EXPECT_EQ(info.object, &further);
   further.disableCollision();
   EXPECT_FALSE(c.castRay(Point3F(0, 0, 0), Point3F(100, 0, 0), ~0u, &info));
   nearer.enableCollision();
   further.enableCollision();
   // Both boxes have type 1, so a mask of 2 matches neither, although their collision is on again.
   EXPECT_FALSE(c.castRay(Point3F(0, 0, 0), Point3F(100, 0, 0), 2, &info));

   c.removeObject(&nearer);
   c.removeObject(&further);
}

// Every hit the container reports must be the nearest hit over all objects,
// whatever the length, direction and alignment of the segment.
TEST(ContainerRay, MatchesBruteForce)
{
   Container c;
   // The fixed seed makes a failure repeatable with the same build, and the printed index i tells
   // which segment it was.
   std::mt19937 rng(7);
   std::uniform_real_distribution<F32> pos(-3000, 3000), size(1, 80), unit(0, 1);
   std::vector<std::unique_ptr<TestBoxObject>> objs;
   for (U32 i = 0; i < 200; i++)
   {
      Point3F mn(pos(rng), pos(rng), -50 + 100 * unit(rng));
      objs.emplace_back(new TestBoxObject(mn, mn + Point3F(size(rng), size(rng), size(rng))));
      c.addObject(objs.back().get());
   }
   U32 hits = 0;
   for (U32 i = 0; i < 2000; i++)
   {
      Point3F s(pos(rng), pos(rng), -60 + 120 * unit(rng));
      Point3F e;
      // Four kinds of segment are tried in turn. Case 0 is arbitrary; case 1 starts exactly on a
      // bin edge, from -128 down to -1152, and crosses almost three periods; case 2 runs mainly
      // along y; the last runs backwards along x for 1030, just over one period.
      switch (i % 4)
      {
         case 0: e = Point3F(pos(rng), pos(rng), -60 + 120 * unit(rng)); break;
         case 1: s.x = -64.0f * F32(1 + i % 20); e = s + Point3F(3000, 500 * unit(rng) - 250, 0); break;
         case 2: e = s + Point3F(50 * unit(rng), 1500 * unit(rng), 10); break;
         default: e = s + Point3F(-1030, 20, 5); break;
      }
      // Hits have t between 0 and 1, so starting at 2 lets the first hit win.
      F32 bestT = 2;
      SceneObject *best = nullptr;
      for (auto &o : objs)
      {
         RayInfo ri;
         // The boxes are never moved or scaled, so their object space equals world space and the
         // segment can be passed on as it is.
         if (o->castRay(s, e, &ri) && ri.t < bestT)
         {
            bestT = ri.t;
            best  = o.get();
         }
      }
      RayInfo info;
      bool hit = c.castRay(s, e, ~0u, &info);
      ASSERT_EQ(hit, best != nullptr) << i;
      if (hit)
      {
         hits++;
         // Only t is compared, since two overlapping boxes may be hit at the same point and either
         // would be a correct answer.
         EXPECT_FLOAT_EQ(info.t, bestT) << i;
      }
   }
   // Guards against a run in which nearly every segment misses and the comparison proves little.
   EXPECT_GT(hits, 50u);
   for (auto &o : objs)
      c.removeObject(o.get());
}

TEST(SceneObjectCollision, CollideBox)
{
   TestBoxObject box(Point3F(-1, -1, -1), Point3F(1, 1, 1));
   RayInfo info;
   EXPECT_FALSE(box.collideBox(Point3F(0, 0, 0), Point3F(5, 0, 0), &info));   // starts inside
   EXPECT_FALSE(box.collideBox(Point3F(-5, 3, 0), Point3F(5, 3, 0), &info));  // passes beside
   EXPECT_FALSE(box.collideBox(Point3F(-5, 0, 0), Point3F(-2, 0, 0), &info)); // stops short

   ASSERT_TRUE(box.collideBox(Point3F(0, 0, 5), Point3F(0, 0, -5), &info));
   // The top face at z = 1 is reached after 4 of the 10 units from z = 5 to z = -5.
   EXPECT_FLOAT_EQ(info.t, 0.4f);
   EXPECT_EQ(info.normal, Point3F(0, 0, 1));

   // Turned a quarter about z, the object's -x face faces the negated world
   // image of its x axis.
   MatrixF rot;
   AngAxisF(Point3F(0, 0, 1), F32(M_PI / 2)).setMatrix(&rot);
   box.setTransform(rot);
   Point3F xAxis;
   // Reading the axis from the matrix keeps the check independent of which way AngAxisF turns.
   rot.getColumn(0, &xAxis);
   ASSERT_TRUE(box.collideBox(Point3F(-3, 0, 0), Point3F(3, 0, 0), &info));
   // The segment is taken in object space: from -3 to the face at -1 is 2 of 6 units. The normal,
   // in contrast, comes back in world space.
   EXPECT_FLOAT_EQ(info.t, 1.0f / 3.0f);
   EXPECT_EQ(info.object, &box);
   // Makes sure the turn really moved the x axis onto y; without a turn the two normal checks
   // would pass as well.
   EXPECT_NEAR(mFabs(xAxis.y), 1, 1e-6);
   EXPECT_NEAR(info.normal.x, -xAxis.x, 1e-6);
   EXPECT_NEAR(info.normal.y, -xAxis.y, 1e-6);
}

//-----------------------------------------------------------------------------
// Registered objects in the server container, reached through script.
//-----------------------------------------------------------------------------
class ContainerScriptTest : public ::testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      if (!StringTable)
         _StringTable::create();
      if (!Con::isActive())
         Con::init();
   }
   void SetUp() override { Sim::startManager(); }
   void TearDown() override
   {
      // The search results are dropped before the objects they refer to are deleted, and the
      // manager stops last. A pointer whose object a test has already deleted reads as null and is
      // skipped.
      gServerContainer.cleanupSearchVectors();
      for (SimObjectPtr<TestBoxObject> &p : mMade)
         if (p)
            p->deleteObject();
      Sim::stopManager();
   }

   std::vector<SimObjectPtr<TestBoxObject>> mMade;

   // Registers the box under a name so that scripts can reach it, then puts it into the server
   // container that the script searches run over. TearDown deletes whatever is still alive.
   TestBoxObject *make(const char *name, const Point3F &mn, const Point3F &mx)
   {
      TestBoxObject *o = new TestBoxObject(mn, mx);
      o->setModStaticFields(true);   // as for objects a script creates
      EXPECT_TRUE(o->registerObject(name));
      o->addToScene();
      mMade.emplace_back(o);
      return o;
   }
   static std::string eval(const std::string &s) { return Con::evaluate(s.c_str()); }
};

TEST_F(ContainerScriptTest, RadiusSearch)
{
   TestBoxObject *a = make("boxA", Point3F(9, -1, -1), Point3F(11, 1, 1));     // centre 10 away
   TestBoxObject *b = make("boxB", Point3F(4, -1, -1), Point3F(6, 1, 1));      // centre 5 away
   TestBoxObject *d = make("boxD", Point3F(-3, -1, -1), Point3F(-2, 1, 1));    // centre 2.5 away
   make("boxEdge", Point3F(20, -1, -1), Point3F(22, 1, 1));                    // exactly at radius 20

   eval("InitContainerRadiusSearch(\"0 0 0\", 20, 1);");
   // The box is deleted after the search has collected its results. It would have been the nearest
   // at 2.5, so the search has to pass over it and start with boxB.
   d->deleteObject();
   EXPECT_EQ(eval("return ContainerSearchNext();"), std::to_string(b->getId()));
   EXPECT_EQ(eval("return ContainerSearchCurrDist();"), "5");
   EXPECT_EQ(eval("return ContainerSearchNext();"), std::to_string(a->getId()));
   // Only two boxes come up: boxEdge just touches the radius and is left out. Past the end, each
   // further call gives 0 and so does the distance.
   EXPECT_EQ(eval("return ContainerSearchNext();"), "0");
   EXPECT_EQ(eval("return ContainerSearchNext();"), "0");
   EXPECT_EQ(eval("return ContainerSearchCurrDist();"), "0");

   // Extents 2 x 4 x 6: the smallest, 2, comes off the centre distance.
   TestBoxObject *e = make("boxE", Point3F(99, 98, 97), Point3F(101, 102, 103));
   gServerContainer.initRadiusSearch(Point3F(90, 100, 100), 15, 1);
   EXPECT_EQ(gServerContainer.containerSearchNext(), e->getId());
   // The centre is 10 away and the smallest extent is 2, leaving 8. From x = 99 below, 1 minus 2
   // would be negative, so the distance is held at 0.
   EXPECT_FLOAT_EQ(gServerContainer.containerSearchCurrRadDamageDist(), 8);
   gServerContainer.initRadiusSearch(Point3F(99, 100, 100), 15, 1);
   gServerContainer.containerSearchNext();
   EXPECT_FLOAT_EQ(gServerContainer.containerSearchCurrRadDamageDist(), 0);
}

TEST_F(ContainerScriptTest, RayCastAndBoxEmpty)
{
   TestBoxObject *a = make("wall", Point3F(10, -5, -5), Point3F(12, 5, 5));
   TestBoxObject *b = make("wall2", Point3F(20, -5, -5), Point3F(22, 5, 5));
   // The result text is the object's id, the hit point and the surface normal, or a plain "0" for
   // a miss.
   EXPECT_EQ(eval("return ContainerRayCast(\"0 0 0\", \"50 0 0\", 1);"),
             std::to_string(a->getId()) + " 10 0 0 -1 0 0");
   // The fourth argument names an object to leave out, so the cast goes through the wall to the
   // one behind it. An id that matches no object, as in the next cast, changes nothing.
   EXPECT_EQ(eval("return ContainerRayCast(\"0 0 0\", \"50 0 0\", 1, wall.getId());"),
             std::to_string(b->getId()) + " 20 0 0 -1 0 0");
   EXPECT_EQ(eval("return ContainerRayCast(\"0 0 0\", \"50 0 0\", 1, 999999);"),
             std::to_string(a->getId()) + " 10 0 0 -1 0 0");
   EXPECT_EQ(eval("return ContainerRayCast(\"0 50 0\", \"50 50 0\", 1);"), "0");
   // Leaving the wall out must not leave its collision switched off, so the count has to be back
   // at zero.
   EXPECT_EQ(a->mCollisionCount, 0);

   // The wall's polygon lies at z = 0 over x 10..12. One radius serves all
   // three axes: from z = 2.5 a radius of 3 reaches down to it.
   EXPECT_EQ(eval("return ContainerBoxEmpty(1, \"5 0 0\", 3);"), "1");
   EXPECT_EQ(eval("return ContainerBoxEmpty(1, \"8 0 2.5\", 3);"), "0");
   // With a z radius of 1 the box spans 1.5 to 3.5 and misses the polygon at z = 0. The wall's own
   // box does reach that high, which shows that polygons decide and not boxes.
   EXPECT_EQ(eval("return ContainerBoxEmpty(1, \"8 0 2.5\", 3, 3, 1);"), "1");
   EXPECT_EQ(eval("return ContainerBoxEmpty(1, \"8 0 0\", 1, 3, 3);"), "1");
}

TEST_F(ContainerScriptTest, TransformAndScaleMethods)
{
   TestBoxObject *a = make("mover", Point3F(-1, -2, -3), Point3F(1, 2, 3));
   // Seven numbers are position, rotation axis and angle in radians.
   eval("mover.setTransform(\"1 2 3 0 0 1 1.5\");");
   eval("mover.setTransform(\"100 200 300\");");   // moves, keeps the rotation
   EXPECT_EQ(eval("return mover.getPosition();"), "100 200 300");
   AngAxisF aa(a->getTransform());
   EXPECT_NEAR(aa.angle, 1.5, 1e-5);
   EXPECT_NEAR(aa.axis.z, 1, 1e-5);
   EXPECT_EQ(find(gServerContainer, Box3F(99, 199, 299, 101, 201, 301)).size(), 1u);   // refiled

   eval("mover.setTransform(\"0 0 0 1 0 0 0\");");
   // Missing numbers in the text read as 0, so the scale becomes "2 0 0" and the world box is
   // flattened in y and z. The object box is not affected by scale.
   eval("mover.setScale(2);");
   EXPECT_EQ(eval("return mover.getScale();"), "2 0 0");
   EXPECT_EQ(eval("return mover.getWorldBox();"), "-2 0 0 2 0 0");
   EXPECT_EQ(eval("return mover.getObjectBox();"), "-1 -2 -3 1 2 3");
   // The scale is restored first, so that the centre and field checks below work on a box with its
   // full extent.
   eval("mover.setScale(\"1 1 1\");");
   eval("mover.setTransform(\"5 0 0\");");
   EXPECT_EQ(eval("return mover.getWorldBoxCenter();"), "5 0 0");
   EXPECT_EQ(eval("return mover.getForwardVector();"), "0 1 0");
   EXPECT_EQ(eval("return mover.getTransform();"), "5 0 0 1 0 0 0");

   // The persistent fields read the same state; a field write moves the
   // object once the change is applied.
   EXPECT_EQ(eval("return mover.position;"), "5 0 0");
   EXPECT_EQ(eval("return mover.scale;"), "1 1 1");
   eval("mover.position = \"40 0 0\";");
   a->inspectPostApply();
   EXPECT_EQ(eval("return mover.getWorldBoxCenter();"), "40 0 0");
   // Finding the box at its new place shows that applying the field change also refiled it in the
   // container.
   EXPECT_EQ(find(gServerContainer, Box3F(39, -1, -1, 41, 1, 1)).size(), 1u);
}

} // namespace
