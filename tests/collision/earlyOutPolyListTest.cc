//-----------------------------------------------------------------------------
// EarlyOutPolyList: outcodes, acceptance, rejection and clipping against a
// box volume, the transforms applied to added points and planes, and the
// interest-normal filter.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <vector>
#include "collision/earlyOutPolyList.h"
#include "math/mBox.h"

namespace
{
// The unit box's six planes in the order box queries hand them over:
// -X, +Y, +X, -Y, -Z, +Z, each facing out.
void setBoxVolume(EarlyOutPolyList &list, const Point3F &min, const Point3F &max)
{
   list.mPlaneList.clear();
   list.mPlaneList.push_back(PlaneF(-1, 0, 0, min.x));
   list.mPlaneList.push_back(PlaneF(0, 1, 0, -max.y));
   list.mPlaneList.push_back(PlaneF(1, 0, 0, -max.x));
   list.mPlaneList.push_back(PlaneF(0, -1, 0, min.y));
   list.mPlaneList.push_back(PlaneF(0, 0, -1, min.z));
   list.mPlaneList.push_back(PlaneF(0, 0, 1, -max.z));
}

struct UnitBoxList : EarlyOutPolyList
{
   UnitBoxList() { setBoxVolume(*this, Point3F(0, 0, 0), Point3F(1, 1, 1)); }

   // One polygon through the whole interface, its plane from its first corners.
   void addPoly(const std::vector<Point3F> &corners, U32 material = 0, U32 key = 0)
   {
      std::vector<U32> idx;
      begin(material, key);
      for (const Point3F &p : corners)
      {
         idx.push_back(addPoint(p));
         vertex(idx.back());
      }
      plane(idx[0], idx[1], idx[2]);
      end();
   }

   std::vector<Point3F> keptRing() const
   {
      std::vector<Point3F> ring;
      const Poly &poly = mPolyList.last();
      for (U32 i = 0; i < poly.vertexCount; i++)
         ring.push_back(mVertexList[mIndexList[poly.vertexStart + i]].point);
      return ring;
   }
};

bool ringHas(const std::vector<Point3F> &ring, const Point3F &p)
{
   for (const Point3F &q : ring)
      if (q.equal(p, 1e-5f))
         return true;
   return false;
}
}

TEST(EarlyOutPolyList, StartsEmptyWithNothingCollected)
{
   EarlyOutPolyList list;
   EXPECT_TRUE(list.isEmpty());
   EXPECT_FALSE(list.mEarlyOut);
   EXPECT_TRUE(list.mNormal.isZero());
   EXPECT_GE(list.mIndexList.memSize(), 100u);
   MatrixF m;
   Box3F b;
   EXPECT_FALSE(list.getMapping(&m, &b));
}

TEST(EarlyOutPolyList, PointOutcodesAndTheFirstPointInside)
{
   struct Case { Point3F p; U32 mask; bool inside; };
   const Case cases[] = {
      {{0.5f, 0.5f, 0.5f}, 0x00, true},
      {{1.0f, 0.5f, 0.0f}, 0x00, true},    // on the +X and -Z faces counts as inside
      {{0.0f, 0.0f, 0.0f}, 0x00, true},    // a corner
      {{1.5f, 0.5f, 0.5f}, 0x04, false},   // beyond +X
      {{-1.f, 2.0f, 0.5f}, 0x03, false},   // beyond -X and +Y
      {{0.5f, -1.f, 3.0f}, 0x28, false},   // beyond -Y and +Z
   };
   for (const Case &c : cases)
   {
      UnitBoxList list;
      U32 first = list.addPoint(Point3F(9, 9, 9));      // outside, keeps the list open
      U32 idx = list.addPoint(c.p);
      EXPECT_EQ(first, 0u);
      EXPECT_EQ(idx, 1u);
      EXPECT_EQ(list.mVertexList[1].mask, c.mask) << c.p.x << " " << c.p.y << " " << c.p.z;
      EXPECT_EQ(list.isEmpty(), !c.inside);
   }
}

TEST(EarlyOutPolyList, EverythingIsIgnoredOnceTheAnswerIsKnown)
{
   UnitBoxList list;
   list.addPoint(Point3F(5, 5, 5));
   list.addPoint(Point3F(0.5f, 0.5f, 0.5f));
   ASSERT_FALSE(list.isEmpty());
   const U32 vertices = list.mVertexList.size();

   EXPECT_EQ(list.addPoint(Point3F(7, 7, 7)), 0u);
   EXPECT_EQ(list.addPoint(Point3F(0.2f, 0.2f, 0.2f)), 0u);
   list.begin(1, 2);
   list.vertex(0);
   list.vertex(1);
   list.plane(PlaneF(0, 0, 1, 0));
   list.end();
   EXPECT_EQ(list.mVertexList.size(), vertices);
   EXPECT_TRUE(list.mPolyList.empty());
   EXPECT_TRUE(list.mIndexList.empty());
   EXPECT_FALSE(list.isEmpty());
}

// Polygons whose corners all lie outside the box: only clipping can tell
// whether some part of them reaches in.
TEST(EarlyOutPolyList, PolygonsAcceptedOrRejected)
{
   struct Case { const char *what; std::vector<Point3F> corners; bool reaches; U32 keptCorners; };   // 0: any count
   const Case cases[] = {
      {"beyond +X while crossing +Y and -Y", {{2, -1, 0.5f}, {3, 2, 0.5f}, {2, 2, 0.5f}}, false, 0},
      {"through the box, cut by four side planes",
       {{-1, -1, 0.5f}, {2, -1, 0.5f}, {2, 2, 0.5f}, {-1, 2, 0.5f}}, true, 4},
      {"crossing +Y and +X but passing the corner outside",
       {{0.5f, 2, 0.5f}, {2, 0.5f, 0.5f}, {2, 2, 0.5f}}, false, 0},
      {"a crossing point made on -X lies beyond -Y: removed in -Y's pass",
       {{-1, 0.5f, 0.5f}, {0.5f, -1, 0.5f}, {-1, -1, 0.5f}}, false, 0},
      {"touching the +X face along one edge", {{1, -1, 0.5f}, {2, 0.5f, 0.5f}, {1, 2, 0.5f}}, true, 0},
   };
   for (const Case &c : cases)
   {
      UnitBoxList list;
      list.addPoly(c.corners);
      EXPECT_EQ(list.isEmpty(), !c.reaches) << c.what;
      if (c.reaches)
      {
         ASSERT_EQ(list.mPolyList.size(), 1u) << c.what;
         if (c.keptCorners)
         {
            EXPECT_EQ(list.mPolyList[0].vertexCount, c.keptCorners) << c.what;
         }
         EXPECT_GE(list.mPolyList[0].vertexCount, 3u) << c.what;
      }
      else
      {
         EXPECT_TRUE(list.mPolyList.empty()) << c.what;
         EXPECT_TRUE(list.mIndexList.empty()) << c.what;
      }
   }
}

// A triangle poking through +X: the kept ring is the part with x <= 1,
// moved down to where the polygon's indices start.
TEST(EarlyOutPolyList, ClippedRingReplacesThePolygonsIndices)
{
   UnitBoxList list;
   SceneObject *owner = reinterpret_cast<SceneObject *>(0x1234);
   list.setObject(owner);

   // An earlier polygon that misses the box leaves nothing behind.
   list.addPoly({{5, 5, 5}, {6, 5, 5}, {5, 6, 5}});
   ASSERT_TRUE(list.isEmpty());
   ASSERT_TRUE(list.mIndexList.empty());

   list.addPoly({{0.5f, 0.5f, 2}, {2, 0.5f, 0.5f}, {0.5f, 0.5f, -1}}, 7, 9);
   ASSERT_FALSE(list.isEmpty());
   ASSERT_EQ(list.mPolyList.size(), 1u);
   const EarlyOutPolyList::Poly &poly = list.mPolyList[0];
   EXPECT_EQ(poly.object, owner);
   EXPECT_EQ(poly.material, 7u);
   EXPECT_EQ(poly.surfaceKey, 9u);
   EXPECT_EQ(poly.vertexStart, 0u);
   EXPECT_EQ(list.mIndexList.size(), poly.vertexStart + poly.vertexCount);

   // Clipped by +X first, then by -Z and +Z, which the triangle also crosses.
   std::vector<Point3F> ring = list.keptRing();
   for (const Point3F &p : ring)
   {
      EXPECT_LE(p.x, 1.0f + 1e-5f);
      EXPECT_GE(p.z, -1e-5f);
      EXPECT_LE(p.z, 1.0f + 1e-5f);
   }
   EXPECT_TRUE(ringHas(ring, Point3F(1, 0.5f, 1)));
   EXPECT_TRUE(ringHas(ring, Point3F(1, 0.5f, 0)));
   EXPECT_TRUE(ringHas(ring, Point3F(0.5f, 0.5f, 1)));
   EXPECT_TRUE(ringHas(ring, Point3F(0.5f, 0.5f, 0)));
   EXPECT_EQ(ring.size(), 4u);
}

TEST(EarlyOutPolyList, PolygonsFacingAlongTheIgnoredNormalNeverCount)
{
   const std::vector<Point3F> through = {{-1, -1, 0.5f}, {2, -1, 0.5f}, {2, 2, 0.5f}, {-1, 2, 0.5f}};
   UnitBoxList facingAlong;
   facingAlong.mNormal.set(0, 0, -1);
   facingAlong.addPoly(through);                        // its normal is (0, 0, -1)
   EXPECT_TRUE(facingAlong.isEmpty());
   EXPECT_TRUE(facingAlong.mPolyList.empty());

   UnitBoxList facingAgainst;
   facingAgainst.mNormal.set(0, 0, 1);
   facingAgainst.addPoly(through);
   EXPECT_FALSE(facingAgainst.isEmpty());
}

TEST(EarlyOutPolyList, PolygonWithoutCornersIsNotAnAnswer)
{
   UnitBoxList list;
   list.addPoint(Point3F(3, 3, 3));
   list.begin(0, 0);
   list.plane(PlaneF(0, 0, 1, 0));
   list.end();
   EXPECT_TRUE(list.isEmpty());
   EXPECT_TRUE(list.mPolyList.empty());
}

TEST(EarlyOutPolyList, PlaneFromThreeVertices)
{
   struct Case { Point3F p1, p2, p3; PlaneF expect; };
   const Case cases[] = {
      // (P1 - P2) x (P3 - P2), then d = -(n . P2)
      {{0, 1, 2}, {0, 0, 2}, {1, 0, 2}, {0, 0, -1, 2}},
      {{1, 0, 2}, {0, 0, 2}, {0, 1, 2}, {0, 0, 1, -2}},
      {{0, 0, 3}, {0, 0, 3}, {5, 0, 3}, {0, 0, 1, -3}},  // coincident corners
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 1, -1}},  // collinear corners
      {{0, 0, 0}, {0, 4, 0}, {0, 4, 9}, {-1, 0, 0, 0}},  // a long normal comes out unit length
   };
   for (const Case &c : cases)
   {
      EarlyOutPolyList list;
      list.mPlaneList.push_back(PlaneF(0, 0, 1, 100));  // keeps every point outside
      list.begin(0, 0);
      const U32 a = list.addPoint(c.p1), b = list.addPoint(c.p2), d = list.addPoint(c.p3);
      list.plane(a, b, d);
      const PlaneF &got = list.mPolyList.last().plane;
      EXPECT_NEAR(got.x, c.expect.x, 1e-6f);
      EXPECT_NEAR(got.y, c.expect.y, 1e-6f);
      EXPECT_NEAR(got.z, c.expect.z, 1e-6f);
      EXPECT_NEAR(got.d, c.expect.d, 1e-6f);
   }
}

// Points are scaled first and then transformed; planes follow both, and the
// volume stays in the list's own space.
TEST(EarlyOutPolyList, AddedGeometryIsCarriedByScaleThenTransform)
{
   UnitBoxList list;
   MatrixF xform;
   xform.setPosition(Point3F(10, 0, 0));
   list.setTransform(&xform, Point3F(2, 1, 1));

   list.addPoint(Point3F(1, 0, 0));
   EXPECT_EQ(list.mVertexList[0].point, Point3F(12, 0, 0));
   EXPECT_TRUE(list.isEmpty());
   list.addPoint(Point3F(-4.75f, 0.5f, 0.5f));          // 2 * -4.75 + 10 = 0.5
   EXPECT_FALSE(list.isEmpty());

   MatrixF lift;
   lift.setPosition(Point3F(0, 0, 5));
   EarlyOutPolyList planes;
   planes.setTransform(&lift, Point3F(1, 1, 1));
   const U32 pi = planes.addPlane(PlaneF(0, 0, 1, -1));  // z = 1 becomes z = 6
   EXPECT_EQ(pi, 0u);
   EXPECT_NEAR(planes.getIndexedPlane(pi).z, 1.0f, 1e-6f);
   EXPECT_NEAR(planes.getIndexedPlane(pi).d, -6.0f, 1e-5f);

   planes.mPlaneList.push_back(PlaneF(0, 0, 1, 100));
   planes.addPoint(Point3F(0, 0, 200));
   planes.begin(0, 0);
   planes.plane(pi);
   EXPECT_NEAR(planes.mPolyList.last().plane.d, -6.0f, 1e-5f);
   planes.plane(PlaneF(0, 0, 1, 0));                    // z = 0 becomes z = 5
   EXPECT_NEAR(planes.mPolyList.last().plane.d, -5.0f, 1e-5f);
}

TEST(EarlyOutPolyList, InterestInPlanes)
{
   // A half turn about x maps object +z to list -z.
   MatrixF halfTurn(EulerF(M_PI_F, 0, 0));
   struct Case { bool registered; Point3F interest; PlaneF plane; bool rotated; bool expect; };
   const Case cases[] = {
      {false, {0, 0, 0},  {0, 0, 1, 0}, false, true},
      {true,  {0, 0, -1}, {0, 0, 1, 0}, false, true},    // faces against it
      {true,  {0, 0, -1}, {0, 0, -1, 0}, false, false},  // faces along it
      {true,  {0, 0, -1}, {1, 0, 0, 0}, false, false},   // square to it: a product of 0 is not of interest
      {true,  {0, 0, -1}, {0, 0, -1, 0}, true, true},    // turned to face against it
   };
   for (const Case &c : cases)
   {
      EarlyOutPolyList list;
      if (c.rotated)
         list.setTransform(&halfTurn, Point3F(1, 1, 1));
      if (c.registered)
         list.setInterestNormal(c.interest);
      EXPECT_EQ(list.isInterestedInPlane(c.plane), c.expect);
   }

   // Added planes are tested as stored, without a second transform.
   EarlyOutPolyList list;
   list.setTransform(&halfTurn, Point3F(1, 1, 1));
   const U32 up = list.addPlane(PlaneF(0, 0, -1, 0));    // stored facing +z
   list.setInterestNormal(Point3F(0, 0, -1));
   EXPECT_TRUE(list.isInterestedInPlane(up));
   list.clearInterestNormal();
   EXPECT_TRUE(list.isInterestedInPlane(PlaneF(0, 0, -1, 0)));
}
