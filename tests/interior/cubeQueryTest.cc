//-----------------------------------------------------------------------------
// Queries over the hand-built unit cube, every answer worked out by hand:
// point zones and ray casts through its BSP, the hull search through the
// coordinate bins, surface outlines, polygon extraction, and the cube as a
// convex hull (support points and features).
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <memory>

#include "interiorFixtures.h"
#include "recordingPolyList.h"
#include "interior/interior.h"
#include "interior/interiorConvex.h"
#include "interior/convexFeature.h"
#include "collision/earlyOutPolyList.h"
#include "math/mMatrix.h"
#include "sim/sceneContainer.h"

namespace
{
class CubeQueryTest : public ::testing::Test
{
 protected:
   static void SetUpTestSuite() { fixtures::startEngine(); }
   std::unique_ptr<Interior> cube{ fixtures::makeUnitCube() };
};

TEST_F(CubeQueryTest, PointZones)
{
   struct Row { Point3F p; S32 zone; } rows[] = {
      { Point3F(0.5f, 0.5f, 0.5f), -1 },    // inside the solid cube
      { Point3F(-1, 0, 0), 0 },             // the outside
      { Point3F(1.5f, 0.5f, 0.5f), 0 },     // between the cube and x = 2
      { Point3F(2.5f, 0, 0), 1 },
      { Point3F(2, 0.5f, 0.5f), 1 },        // on x = 2: the front child
      { Point3F(0.5f, 0.5f, 1), 0 },        // on the top face: front of z = 1, outside
      { Point3F(0.5f, 0.5f, 0), -1 },       // on the bottom face: front of z = 0, inside
   };
   for (const Row &r : rows)
      EXPECT_EQ(r.zone, cube->getZoneForPoint(r.p)) << r.p.x << " " << r.p.y << " " << r.p.z;
}

TEST_F(CubeQueryTest, RayCasts)
{
   struct Row
   {
      const char *what;
      Point3F start, end;
      bool hit;
      Point3F point, normal;
      U32 face;
      F32 t;
   } rows[] = {
      { "along +x into the -x face", Point3F(-1, 0.5f, 0.5f), Point3F(1.5f, 0.5f, 0.5f), true,
        Point3F(0, 0.5f, 0.5f), Point3F(-1, 0, 0), 0, 0.4f },
      { "down onto the top", Point3F(0.25f, 0.75f, 3), Point3F(0.25f, 0.75f, 0), true,
        Point3F(0.25f, 0.75f, 1), Point3F(0, 0, 1), 5, 2.0f / 3.0f },
      { "from zone 1 back into +x", Point3F(3, 0.2f, 0.7f), Point3F(0.5f, 0.2f, 0.7f), true,
        Point3F(1, 0.2f, 0.7f), Point3F(1, 0, 0), 1, 0.8f },
      { "starting inside", Point3F(0.5f, 0.5f, 0.5f), Point3F(0.5f, 0.5f, -1), true,
        Point3F(0.5f, 0.5f, 0.5f), Point3F(0, 0, 1), 0xFFFFFFFFu, 0 },
      { "starting inside, no length", Point3F(0.5f, 0.5f, 0.5f), Point3F(0.5f, 0.5f, 0.5f), true,
        Point3F(0.5f, 0.5f, 0.5f), Point3F(0, 0, 1), 0xFFFFFFFFu, 0 },
      { "passing beside", Point3F(-1, 2, 0.5f), Point3F(1.5f, 2, 0.5f), false, Point3F(), Point3F(), 0, 0 },
      { "stopping short", Point3F(-1, 0.5f, 0.5f), Point3F(-0.01f, 0.5f, 0.5f), false, Point3F(), Point3F(), 0, 0 },
      // In the plane y = 0: node 3 sends it to both children, skips the
      // empty leaf and finds the cube through node 4; the hit lies on the
      // edge of the -x face, which the outline test includes.
      { "lying in a node plane", Point3F(-1, 0, 0.5f), Point3F(1.5f, 0, 0.5f), true,
        Point3F(0, 0, 0.5f), Point3F(-1, 0, 0), 0, 0.4f },
      // Ending within 0.005 of x = 0 counts as on the plane: no crossing.
      { "ending on the plane", Point3F(-1, 0.5f, 0.5f), Point3F(0.004f, 0.5f, 0.5f), false, Point3F(), Point3F(), 0, 0 },
   };
   for (const Row &r : rows)
   {
      SCOPED_TRACE(r.what);
      RayInfo info;
      ASSERT_EQ(r.hit, cube->castRay(r.start, r.end, &info));
      if (!r.hit)
         continue;
      EXPECT_TRUE(info.point.equal(r.point)) << info.point.x << " " << info.point.y << " " << info.point.z;
      EXPECT_TRUE(info.normal.equal(r.normal)) << info.normal.x << " " << info.normal.y << " " << info.normal.z;
      EXPECT_EQ(r.face, info.face);
      EXPECT_NEAR(r.t, info.t, 1e-5f);
   }
}

TEST_F(CubeQueryTest, HitOutsideEveryOutlineHasNoFace)
{
   // Shrink the -x face's outline to its lower half: a hit above it still
   // enters solid space, with no face.
   cube->mPoints[4].point.z = 0.5f;   // (0,0,1) -> (0,0,0.5)
   cube->mPoints[6].point.z = 0.5f;   // (0,1,1) -> (0,1,0.5)
   RayInfo info;
   ASSERT_TRUE(cube->castRay(Point3F(-1, 0.5f, 0.75f), Point3F(0.5f, 0.5f, 0.75f), &info));
   EXPECT_EQ(0xFFFFFFFFu, info.face);
   ASSERT_TRUE(cube->castRay(Point3F(-1, 0.5f, 0.25f), Point3F(0.5f, 0.5f, 0.25f), &info));
   EXPECT_EQ(0u, info.face);
}

TEST_F(CubeQueryTest, HullSearchThroughTheBins)
{
   struct Row { const char *what; Box3F box; U32 found; } rows[] = {
      { "outside in x", Box3F(1.5f, 0, 0, 2, 1, 1), 0 },
      { "outside in y", Box3F(0, -2, 0, 1, -1, 1), 0 },
      { "covering many bins", Box3F(-1, -1, -1, 2, 2, 2), 1 },
      { "touching the top face", Box3F(0.2f, 0.2f, 1, 0.4f, 0.4f, 2), 1 },
      { "apart in z", Box3F(0.2f, 0.2f, 1.01f, 0.4f, 0.4f, 2), 0 },
      // Touching the bounding box's max x gives the bin range 16 to 16.
      { "touching max x", Box3F(1, 0.2f, 0.2f, 2, 0.4f, 0.4f), 0 },
   };
   for (const Row &r : rows)
   {
      SCOPED_TRACE(r.what);
      U16 hulls[4];
      U32 n = 0;
      EXPECT_EQ(r.found != 0, cube->getIntersectingHulls(r.box, hulls, &n));
      EXPECT_EQ(r.found, n);
   }
   // A box not made of numbers, or one far outside, stays inside the bins.
   U16 hulls[4];
   U32 n = 0;
   cube->getIntersectingHulls(Box3F(NAN, NAN, NAN, NAN, NAN, NAN), hulls, &n);
   EXPECT_LE(n, 1u);
   n = 0;
   EXPECT_FALSE(cube->getIntersectingHulls(Box3F(1e30f, 1e30f, 0, 2e30f, 2e30f, 1), hulls, &n));

   n = 0;
   EXPECT_TRUE(cube->getIntersectingVehicleHulls(Box3F(0.5f, 0.5f, 0.5f, 3, 3, 3), hulls, &n));
   EXPECT_EQ(1u, n);
}

TEST_F(CubeQueryTest, SearchTagWrapClearsEveryTag)
{
   cube->mSearchTag = 65535;
   cube->mConvexHulls[0].searchTag = 1;   // would hide the hull from tag 1
   U16 hulls[4];
   U32 n = 0;
   EXPECT_TRUE(cube->getIntersectingHulls(Box3F(0, 0, 0, 1, 1, 1), hulls, &n));
   EXPECT_EQ(1u, cube->mSearchTag);
   EXPECT_EQ(1u, n);
}

TEST_F(CubeQueryTest, StripOutlines)
{
   Interior it;
   for (U32 i = 0; i < 6; i++)
      it.mWindings.push_back(100 + i);
   struct Row { U8 count; U32 mask; std::vector<U32> outline; } rows[] = {
      { 4, 0xF, { 100, 101, 103, 102 } },
      { 5, 0x1F, { 100, 101, 103, 104, 102 } },
      { 6, 0x3F, { 100, 101, 103, 105, 104, 102 } },
      { 6, 0x3B, { 100, 101, 105, 104, 102 } },   // bit 2 clear: strip point 3 left out
   };
   for (const Row &r : rows)
   {
      Interior::Surface s = {};
      s.windingCount = r.count;
      s.fanMask = r.mask;
      U32 out[32], n = 0;
      it.collisionFanFromSurface(s, out, &n);
      EXPECT_EQ(r.outline, std::vector<U32>(out, out + n)) << int(r.count) << " mask " << r.mask;
   }
}

// A box volume for the early-out list: planes facing out of min..max.
void setVolume(EarlyOutPolyList &list, const Box3F &b)
{
   list.mPlaneList.clear();
   list.mPlaneList.push_back(PlaneF(-1, 0, 0, b.min.x));
   list.mPlaneList.push_back(PlaneF(0, 1, 0, -b.max.y));
   list.mPlaneList.push_back(PlaneF(1, 0, 0, -b.max.x));
   list.mPlaneList.push_back(PlaneF(0, -1, 0, b.min.y));
   list.mPlaneList.push_back(PlaneF(0, 0, -1, b.min.z));
   list.mPlaneList.push_back(PlaneF(0, 0, 1, -b.max.z));
}

TEST_F(CubeQueryTest, PolygonQueries)
{
   const MatrixF identity;
   const Point3F one(1, 1, 1);
   struct Row { const char *what; Box3F box; bool reached; } rows[] = {
      { "across the top face", Box3F(0.2f, 0.2f, 0.9f, 0.4f, 0.4f, 1.1f), true },
      { "inside, clear of every face", Box3F(0.3f, 0.3f, 0.3f, 0.4f, 0.4f, 0.4f), false },
      { "far away", Box3F(5, 5, 5, 6, 6, 6), false },
   };
   for (const Row &r : rows)
   {
      SCOPED_TRACE(r.what);
      EarlyOutPolyList list;
      setVolume(list, r.box);
      EXPECT_EQ(r.reached, cube->buildPolyList(&list, r.box, identity, one));
   }

   // Every surface of the hull, in its list order, keyed by its plane index.
   RecordingPolyList rec;
   EXPECT_TRUE(cube->buildPolyList(&rec, Box3F(0.4f, 0.4f, 0.4f, 0.6f, 0.6f, 0.6f), identity, one));
   ASSERT_EQ(7u, rec.polys.size());
   const U32 keys[7] = { 0x8000, 1, 0x8002, 3, 0x8004, 5, 0x8004 };
   for (U32 i = 0; i < 7; i++)
   {
      EXPECT_EQ(0u, rec.polys[i].material);
      EXPECT_EQ(keys[i], rec.polys[i].surfaceKey);
   }
   // The top face's outline, clockwise from above.
   const std::vector<Point3F> top = { Point3F(0, 0, 1), Point3F(0, 1, 1), Point3F(1, 1, 1), Point3F(1, 0, 1) };
   EXPECT_EQ(top, rec.polys[5].corners);
   EXPECT_EQ(3u, rec.polys[6].corners.size());   // the null surface's triangle

   // A box moved into interior space by the transform and halved by the
   // scale: list space is interior space shifted by (10, 0, 0) and doubled.
   MatrixF toInterior;
   toInterior.setPosition(Point3F(-10, 0, 0));
   RecordingPolyList moved;
   EXPECT_TRUE(cube->buildPolyList(&moved, Box3F(10.8f, 0.8f, 0.8f, 11.2f, 1.2f, 1.2f), toInterior,
                                   Point3F(1, 1, 1)));
   RecordingPolyList scaledAway;
   EXPECT_FALSE(cube->buildPolyList(&scaledAway, Box3F(4, 4, 4, 5, 5, 5), identity, Point3F(2, 2, 2)));
   RecordingPolyList scaledIn;
   EXPECT_TRUE(cube->buildPolyList(&scaledIn, Box3F(1.8f, 1.8f, 1.8f, 2.1f, 2.1f, 2.1f), identity, Point3F(2, 2, 2)));
}

TEST_F(CubeQueryTest, ConvexSupportAndFeatures)
{
   InteriorConvex cv;
   cv.pInterior = cube.get();
   cv.hullId = 0;
   cv.box = Box3F(0, 0, 0, 1, 1, 1);

   EXPECT_EQ(Point3F(1, 1, 1), cv.support(Point3F(1, 1, 1)));
   EXPECT_EQ(Point3F(1, 0, 0), cv.support(Point3F(1, 0, 0)));    // first of the four with x = 1
   EXPECT_EQ(Point3F(0, 0, 0), cv.support(Point3F(-1, -1, -1)));

   ConvexFeature cf;
   cf.mVertexList.push_back(Point3F(99, 99, 99));   // already there: new indices start at 1
   cf.material = 7;
   MatrixF rot(EulerF(0, 0, M_HALFPI_F), Point3F(5, 0, 0));   // a quarter turn about z, then +5 in x
   cv.getFeatures(rot, Point3F(1, 1, 1), &cf);
   EXPECT_EQ(0, cf.material);
   EXPECT_EQ(nullptr, cf.object);
   ASSERT_EQ(9u, cf.mVertexList.size());
   ASSERT_EQ(12u, cf.mEdgeList.size());
   ASSERT_EQ(12u, cf.mFaceList.size());   // six quads, two triangles each
   EXPECT_EQ(1, cf.mEdgeList[0].vertex[0]);   // 0 -> 1
   EXPECT_EQ(2, cf.mEdgeList[0].vertex[1]);
   // The top quad's triangles share its first corner.
   const ConvexFeature::Face &t0 = cf.mFaceList[10], &t1 = cf.mFaceList[11];
   EXPECT_EQ(t0.vertex[0], t1.vertex[0]);
   EXPECT_EQ(t0.vertex[2], t1.vertex[1]);
   // Every normal is unit length and points out of the turned cube.
   Point3F centre(0.5f, 0.5f, 0.5f);
   rot.mulP(centre);
   for (const ConvexFeature::Face &f : cf.mFaceList)
   {
      EXPECT_NEAR(1.0f, f.normal.len(), 1e-5f);
      EXPECT_GT(mDot(f.normal, cf.mVertexList[f.vertex[0]] - centre), 0.0f);
   }
   Point3F v7(1, 1, 1);
   rot.mulP(v7);
   EXPECT_TRUE(v7.equal(cf.mVertexList[1 + 7]));
   EXPECT_NEAR(5.0f, cf.mVertexList[1].x, 1e-5f);   // vertex 0 stays on the axis, moved to x = 5

   // Vehicle hull ~0 reads the vehicle lists.
   for (U32 i = 0; i < cube->mVehiclePoints.size(); i++)
      cube->mVehiclePoints[i].point += Point3F(10, 0, 0);
   cv.hullId = -1;
   EXPECT_EQ(Point3F(11, 1, 1), cv.support(Point3F(1, 1, 1)));

   // The bounding box, scaled then carried by the matrix.
   // A quarter turn maps the 2 x 1 x 1 box onto a 1 x 2 x 1 one at x = 5.
   const Box3F b = cv.getBoundingBox(rot, Point3F(2, 1, 1));
   EXPECT_NEAR(1.0f, b.len_x(), 1e-5f);
   EXPECT_NEAR(2.0f, b.len_y(), 1e-5f);
   EXPECT_NEAR(1.0f, b.len_z(), 1e-5f);
   EXPECT_TRUE(b.min.x == 5.0f || b.max.x == 5.0f);
}
} // namespace
