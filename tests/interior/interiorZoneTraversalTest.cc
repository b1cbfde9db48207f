//-----------------------------------------------------------------------------
// Zone traversal, scoping and mirrors on built interiors, with the answers
// worked out by hand.
//
// The camera looks along +x from inside the three rooms (west x 0-4, middle
// 5-9, east 10-14; doors y 1-3, z 0-2 closed by portals at x = 5 and x = 10)
// with a 90-degree frustum (-1 .. 1 at near 1) on a 640 x 480 viewport. A
// doorway at distance D ahead spans +-1/D of the view each way, so through
// the first door (D = 3 from x = 2) the middle room is seen in the middle
// third of the screen, and through both (D = 8) the east room in the middle
// eighth.
//-----------------------------------------------------------------------------
#include "instanceFixture.h"

#include <cmath>
#include <cstring>

#include "core/memStream.h"
#include "dgl/dglMatrix.h"
#include "interior/interiorZoneTraversal.h"
#include "interior/mirrorSubObject.h"
#include "sceneGraph/sceneState.h"

namespace
{

MatrixF translation(F32 x, F32 y, F32 z)
{
   MatrixF m;
   m.setColumn(3, Point3F(x, y, z));
   return m;
}

// A camera at eye looking along +x (right is -y, up is +z) or -x.
MatrixF cameraToWorld(const Point3F &eye, bool alongPlusX = true)
{
   MatrixF m;
   const F32 s = alongPlusX ? 1.0f : -1.0f;
   m.setColumn(0, Point3F(0, -s, 0));
   m.setColumn(1, Point3F(s, 0, 0));
   m.setColumn(2, Point3F(0, 0, 1));
   m.setColumn(3, eye);
   return m;
}

// Fills the view state for an interior at the identity, as the render
// preparation would.
void setView(const Point3F &eye, bool alongPlusX = true)
{
   const F64 frustum[6] = {-1, 1, -1, 1, 1, 1000};
   for (U32 i = 0; i < 6; i++)
      sgStoredFrustum[i] = frustum[i];
   sgStoredViewport = RectI(0, 0, 640, 480);
   sgCamPoint = eye;
   sgWSToOSMatrix = cameraToWorld(eye, alongPlusX);
   MatrixF proj;
   dglFrustumMatrix(-1, 1, -1, 1, 1, 1000, false, &proj);
   MatrixF view = cameraToWorld(eye, alongPlusX);
   view.inverse();
   sgProjMatrix.mul(proj, view);
}

struct ZoneView
{
   bool render;
   RectI viewport;
};

class TraversalTest : public fixtures::InstanceTest
{
 protected:
   Interior *it = nullptr;
   InteriorInstance *inst = nullptr;
   void SetUp() override
   {
      InstanceTest::SetUp();
      writeInterior("three.eif", fixtures::threeRoomsText());
      inst = place("three.eif");
      ASSERT_NE(inst, nullptr);
      it = inst->getInterior(0);
   }
   void expectZone(U32 zone, const ZoneView &v)
   {
      ASSERT_LT(zone, sgZoneRenderInfo.size());
      const PortalRenderInfo &info = sgZoneRenderInfo[zone];
      EXPECT_EQ(info.render, v.render) << "zone " << zone;
      if (v.render && info.render)
      {
         EXPECT_EQ(info.viewport.point.x, v.viewport.point.x) << "zone " << zone;
         EXPECT_EQ(info.viewport.point.y, v.viewport.point.y) << "zone " << zone;
         EXPECT_EQ(info.viewport.extent.x, v.viewport.extent.x) << "zone " << zone;
         EXPECT_EQ(info.viewport.extent.y, v.viewport.extent.y) << "zone " << zone;
      }
   }
};

TEST_F(TraversalTest, FromTheWestRoomThroughBothDoors)
{
   setView(Point3F(2, 2, 1));
   it->zoneTraversal(it->getZoneForPoint(sgCamPoint), false);
   expectZone(0, {false, {}});
   expectZone(1, {true, RectI(0, 0, 640, 480)});        // the camera's own room: the whole view
   expectZone(2, {true, RectI(213, 160, 214, 160)});    // +-1/3: columns 213.3 .. 426.7, rows 160 .. 320
   expectZone(3, {true, RectI(280, 210, 80, 60)});      // +-1/8: columns 280 .. 360, rows 210 .. 270
   // The east opening ends on pixel edges already; the middle one grows out to them.
   const PortalRenderInfo &east = sgZoneRenderInfo[3];
   EXPECT_DOUBLE_EQ(east.frustum[0], -0.125);
   EXPECT_DOUBLE_EQ(east.frustum[1], 0.125);
   const PortalRenderInfo &middle = sgZoneRenderInfo[2];
   EXPECT_LT(middle.frustum[0], -1.0 / 3.0);
   EXPECT_GT(middle.frustum[1], 1.0 / 3.0);
}

TEST_F(TraversalTest, FromTheMiddleRoomEachWay)
{
   // Looking east: the east room through its door; the west door is behind.
   setView(Point3F(7, 2, 1));
   it->zoneTraversal(it->getZoneForPoint(sgCamPoint), false);
   expectZone(1, {false, {}});
   expectZone(2, {true, RectI(0, 0, 640, 480)});
   expectZone(3, {true, RectI(213, 160, 214, 160)});

   // Looking west: the west room, at distance 2.
   setView(Point3F(7, 2, 1), false);
   it->zoneTraversal(it->getZoneForPoint(sgCamPoint), false);
   expectZone(1, {true, RectI(160, 120, 320, 240)});    // +-1/2
   expectZone(3, {false, {}});
}

TEST_F(TraversalTest, FromTheEastRoomTheOthersAreBehind)
{
   setView(Point3F(12, 2, 1));
   it->zoneTraversal(it->getZoneForPoint(sgCamPoint), false);
   expectZone(1, {false, {}});
   expectZone(2, {false, {}});
   expectZone(3, {true, RectI(0, 0, 640, 480)});
}

TEST_F(TraversalTest, ACameraInAPortalsPlanePassesTheViewOnUnchanged)
{
   // In the west doorway, on the plane x = 5 of the first portal.
   setView(Point3F(5, 2, 1));
   it->zoneTraversal(it->getZoneForPoint(sgCamPoint), false);
   expectZone(1, {true, RectI(0, 0, 640, 480)});
   expectZone(2, {true, RectI(0, 0, 640, 480)});
   expectZone(3, {true, RectI(256, 192, 128, 96)});     // +-1/5 through the second door
}

TEST_F(TraversalTest, OutsideEveryZoneIsDrawnWhole)
{
   setView(Point3F(-5, 2, 1));
   it->zoneTraversal(-1, false);
   for (U32 z = 0; z < it->mZones.size(); z++)
      expectZone(z, {true, RectI(0, 0, 640, 480)});
}

TEST_F(TraversalTest, AnOpeningOutsideWhatWasVisibleIsNotCrossed)
{
   // The east room's door is off to the side, beyond the first door's view.
   writeInterior("bent.eif", "wall 1\n"
                             "room west 0 0 0 4 4 3\n"
                             "room middle 5 0 0 9 12 3\n"
                             "room east 10 8 0 14 12 3\n"
                             "door west middle 4 1 0 5 3 2\n"
                             "door middle east 9 9 0 10 11 2\n");
   InteriorInstance *bent = place("bent.eif");
   ASSERT_NE(bent, nullptr);
   Interior *b = bent->getInterior(0);
   setView(Point3F(2, 2, 1));
   b->zoneTraversal(b->getZoneForPoint(sgCamPoint), false);
   expectZone(2, {true, RectI(213, 160, 214, 160)});
   expectZone(3, {false, {}});
}

TEST(InteriorViewport, WholePixelsAndTheNarrowestOpenings)
{
   const F64 frustum[6] = {-1, 1, -1, 1, 1, 1000};
   for (U32 i = 0; i < 6; i++)
      sgStoredFrustum[i] = frustum[i];
   sgStoredViewport = RectI(0, 0, 640, 480);
   // Columns from a frustum: pixel p of 640 is at -1 + p / 320.
   auto col = [](F64 px) { return -1.0 + px / 320.0; };
   auto row = [](F64 px) { return 1.0 - px / 240.0; };   // rows count from the top
   struct Row
   {
      const char *what;
      F64 l, r, b, t;
      S32 x, w, y, h;
   } rows[] = {
      {"the right half", col(320), col(640), row(480), row(0), 320, 320, 0, 480},
      {"fractional edges widen outwards", col(100.25), col(200.75), row(300.5), row(100.5), 100, 101, 100, 201},
      {"inside one column: three wide", col(100.2), col(100.8), row(200.8), row(200.2), 99, 3, 199, 3},
      {"on a column's edge: two wide", col(160), col(160), row(120), row(120), 159, 2, 119, 2},
      {"at the left edge: widened to the right", col(0), col(0.5), row(0.5), row(0), 0, 3, 0, 3},
      {"at the right edge: widened to the left", col(639.5), col(640), row(480), row(479.5), 637, 3, 477, 3},
   };
   for (const Row &r : rows)
   {
      PortalRenderInfo info;
      info.frustum[0] = r.l;
      info.frustum[1] = r.r;
      info.frustum[2] = r.b;
      info.frustum[3] = r.t;
      itrFixupViewport(info);
      EXPECT_EQ(info.viewport.point.x, r.x) << r.what;
      EXPECT_EQ(info.viewport.extent.x, r.w) << r.what;
      EXPECT_EQ(info.viewport.point.y, r.y) << r.what;
      EXPECT_EQ(info.viewport.extent.y, r.h) << r.what;
      // The frustum grows outwards with the viewport, never inwards.
      EXPECT_LE(info.frustum[0], r.l) << r.what;
      EXPECT_GE(info.frustum[1], r.r) << r.what;
      EXPECT_LE(info.frustum[2], r.b) << r.what;
      EXPECT_GE(info.frustum[3], r.t) << r.what;
   }
}

//--- scoping -----------------------------------------------------------------

class ScopeTest : public TraversalTest
{
 protected:
   std::vector<bool> scope(Interior *interior, const Point3F &root, bool *result)
   {
      bool flags[Interior::MaxZones] = {};
      *result = interior->scopeZones(interior->getZoneForPoint(root), root, flags);
      return std::vector<bool>(flags, flags + interior->mZones.size());
   }
};

TEST_F(ScopeTest, FromEachRoomDownTheRow)
{
   bool outside = true;
   EXPECT_EQ(scope(it, Point3F(2, 2, 1), &outside), (std::vector<bool>{false, true, true, true}));
   EXPECT_FALSE(outside);   // no door to the outside
   EXPECT_EQ(scope(it, Point3F(7, 2, 1), &outside), (std::vector<bool>{false, true, true, true}));
   // From the outside the closed building shows nothing of its inside.
   EXPECT_EQ(scope(it, Point3F(-5, 2, 1), &outside), (std::vector<bool>{true, false, false, false}));
   EXPECT_TRUE(outside);
}

TEST_F(ScopeTest, AnOpeningBeyondTheViewVolumeIsNotEntered)
{
   writeInterior("bent.eif", "wall 1\n"
                             "room west 0 0 0 4 4 3\n"
                             "room middle 5 0 0 9 12 3\n"
                             "room east 10 8 0 14 12 3\n"
                             "door west middle 4 1 0 5 3 2\n"
                             "door middle east 9 9 0 10 11 2\n");
   InteriorInstance *bent = place("bent.eif");
   ASSERT_NE(bent, nullptr);
   Interior *b = bent->getInterior(0);
   bool outside;
   // Through the west door the view volume reaches y -0.7 .. 4.7 at x = 10:
   // the east door (y 9 .. 11) lies outside it.
   EXPECT_EQ(scope(b, Point3F(2, 2, 1), &outside), (std::vector<bool>{false, true, true, false}));
   // From the middle room both doors are seen.
   EXPECT_EQ(scope(b, Point3F(7, 10, 1), &outside), (std::vector<bool>{false, true, true, true}));
   // A root in the first portal's plane passes the volume through it
   // unbounded, so the east door is seen from there.
   EXPECT_EQ(scope(b, Point3F(5, 2, 1), &outside), (std::vector<bool>{false, true, true, true}));
}

TEST_F(ScopeTest, TheInstanceReportsGlobalZones)
{
   const U32 start = inst->mZoneRangeStart;
   std::vector<char> state(gServerSceneGraph->getCurrZoneEnd() + 1, 0);
   bool *flags = reinterpret_cast<bool *>(state.data());
   EXPECT_FALSE(inst->scopeObject(Point3F(2, 2, 1), 0.0f, flags));
   EXPECT_TRUE(flags[start]);
   EXPECT_TRUE(flags[start + 1]);
   EXPECT_TRUE(flags[start + 2]);
   EXPECT_FALSE(flags[0]);   // the outside is the result, not a flag
   // Moved with its building: from the east room the doors line up the other way.
   inst->setTransform(translation(100, 0, 0));
   std::fill(state.begin(), state.end(), 0);
   EXPECT_FALSE(inst->scopeObject(Point3F(112, 2, 1), 0.0f, flags));
   EXPECT_TRUE(flags[start]);
   EXPECT_TRUE(flags[start + 1]);
   EXPECT_TRUE(flags[start + 2]);
   // From outside, the closed building is seen only as its outside.
   std::fill(state.begin(), state.end(), 0);
   EXPECT_TRUE(inst->scopeObject(Point3F(90, 2, 1), 0.0f, flags));
   EXPECT_FALSE(flags[start]);
}

//--- mirrors -----------------------------------------------------------------

class MirrorTest : public fixtures::InstanceTest
{
 protected:
   InteriorInstance *inst = nullptr;
   MirrorSubObject *mirror = nullptr;
   void SetUp() override
   {
      InstanceTest::SetUp();
      InteriorResource *res = fixtures::wrap(fixtures::makeUnitCube());
      writeResource("cube.eif", *res);
      delete res;
      inst = place("cube.eif");
      ASSERT_NE(inst, nullptr);
      ASSERT_EQ(inst->mInteriorSubObjects.size(), 1u);
      ASSERT_EQ(inst->mInteriorSubObjects[0].size(), 1u);
      mirror = dynamic_cast<MirrorSubObject *>(inst->mInteriorSubObjects[0][0]);
      ASSERT_NE(mirror, nullptr);
   }
   void expectReflection(const Point3F &translationPart)
   {
      mirror->setupTransforms();
      const F32 expect[16] = {1, 0, 0, translationPart.x, 0, 1, 0, translationPart.y,
                              0, 0, -1, translationPart.z, 0, 0, 0, 1};
      for (U32 i = 0; i < 16; i++)
         EXPECT_NEAR(mirror->mReflectionMatrix.m[i], expect[i], 1e-6) << i;
   }
};

TEST_F(MirrorTest, TheStoredFormIsRead)
{
   EXPECT_EQ(mirror->getSubObjectKey(), 1u);
   EXPECT_EQ(mirror->mDetailLevel, 0u);
   EXPECT_EQ(mirror->surfaceStart, 5u);
   EXPECT_EQ(mirror->surfaceCount, 1u);
   EXPECT_FLOAT_EQ(mirror->mAlphaLevel, 0.5f);
   EXPECT_EQ(mirror->mCentroid, Point3F(0.5f, 0.5f, 1.0f));
   EXPECT_EQ(mirror->getInstance(), inst);

   U8 bytes[32];
   MemStream out(sizeof(bytes), bytes);
   ASSERT_TRUE(mirror->_writeISO(out));
   EXPECT_EQ(out.getPosition(), 32u);
   const Interior *it = inst->getInterior(0);
   EXPECT_EQ(0, std::memcmp(bytes, &it->mSubObjectData[0], 32));   // the same bytes, the same order
   MirrorSubObject back;
   MemStream in(sizeof(bytes), bytes);
   ASSERT_TRUE(back._readISO(in));
   EXPECT_EQ(back.mCentroid, mirror->mCentroid);
   EXPECT_EQ(back.surfaceStart, 5u);

   MemStream shortStream(20, bytes);   // cut before the centroid
   MirrorSubObject cut;
   EXPECT_FALSE(cut._readISO(shortStream));
}

TEST_F(MirrorTest, TheReflectionFollowsTheInstance)
{
   // The mirror lies on the cube's top, z = 1.
   expectReflection(Point3F(0, 0, 2));
   inst->setTransform(translation(0, 0, 5));
   expectReflection(Point3F(0, 0, 12));
   inst->setTransform(translation(3, 4, 0));
   expectReflection(Point3F(0, 0, 2));   // moving along the plane changes nothing
   // At scale 2 the top is at z = 2, and the matrix is still a reflection.
   inst->setTransform(MatrixF());
   inst->setScale(Point3F(2, 2, 2));
   expectReflection(Point3F(0, 0, 4));

   Point3F p(0.3f, -2.0f, 7.5f);
   const Point3F start = p;
   mirror->transformPosition(0, p);
   EXPECT_NEAR(p.z, 4.0f - 7.5f, 1e-5);
   mirror->transformPosition(0, p);
   EXPECT_NEAR(p.x, start.x, 1e-5);
   EXPECT_NEAR(p.y, start.y, 1e-5);
   EXPECT_NEAR(p.z, start.z, 1e-5);

   PlaneF ws;
   mirror->getWSPortalPlane(0, &ws);
   EXPECT_NEAR(ws.distToPlane(Point3F(0, 0, 2)), 0.0f, 1e-5);
   EXPECT_NEAR(ws.z, 1.0f, 1e-5);
}

TEST_F(MirrorTest, OnlyACameraInFrontFilesTheMirror)
{
   SceneState state(nullptr, gServerSceneGraph->getCurrZoneEnd(), -1, 1, -1, 1, 1, 1000, RectI(0, 0, 640, 480),
                    Point3F(0, 0, 5), MatrixF(), 500, 1000, ColorF(0, 0, 0, 1));
   EXPECT_EQ(mirror->getRenderImage(&state, Point3F(0.5f, 0.5f, 0.5f)), nullptr);     // behind the plane
   EXPECT_EQ(mirror->getRenderImage(&state, Point3F(0.5f, 0.5f, 1.004f)), nullptr);   // within 0.005 of it
   EXPECT_EQ(state.mTransformPortals.size(), 0u);

   SceneRenderImage *image = mirror->getRenderImage(&state, Point3F(0.5f, 0.5f, 3));
   ASSERT_NE(image, nullptr);
   EXPECT_EQ(image->obj, mirror);
   EXPECT_EQ(image->sortType, SceneRenderImage::Normal);
   EXPECT_FALSE(image->isTranslucent);
   ASSERT_EQ(state.mTransformPortals.size(), 1u);
   const TransformPortal &portal = state.mTransformPortals[0];
   EXPECT_EQ(portal.owner, mirror);
   EXPECT_EQ(portal.portalIndex, 0u);
   EXPECT_TRUE(portal.flipCull);
   // The cube manages no zones of its own: the zone it is filed in, the outside.
   EXPECT_EQ(portal.globalZone, 0u);
   EXPECT_NEAR(portal.traverseStart.z, 1.01f, 1e-6);
   EXPECT_EQ(mirror->mCentroid, Point3F(0.5f, 0.5f, 1.0f));   // the stored centroid is left alone
   delete image;
}

} // namespace
