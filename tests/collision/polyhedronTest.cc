//-----------------------------------------------------------------------------
// Polyhedron::buildBox: point, plane and edge layout of an oriented box.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include "collision/polyhedron.h"
#include "math/mBox.h"
#include "math/mMatrix.h"

TEST(Polyhedron, AxisAlignedBoxLayout)
{
   Polyhedron poly;
   poly.buildBox(MatrixF(), Box3F(0, 0, 0, 1, 2, 3));
   ASSERT_EQ(poly.pointList.size(), 8u);
   ASSERT_EQ(poly.planeList.size(), 6u);
   ASSERT_EQ(poly.edgeList.size(), 12u);

   const Point3F points[8] = {{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 0, 0},
                              {0, 0, 3}, {0, 2, 3}, {1, 2, 3}, {1, 0, 3}};
   for (U32 i = 0; i < 8; i++)
      EXPECT_EQ(poly.pointList[i], points[i]) << "point " << i;

   const PlaneF planes[6] = {{-1, 0, 0, 0}, {0, 1, 0, -2}, {1, 0, 0, -1},
                             {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 1, -3}};
   for (U32 i = 0; i < 6; i++)
      EXPECT_EQ(poly.planeList[i], planes[i]) << "plane " << i;

   // face pair, vertex pair, for each edge in order
   const U32 edges[12][4] = {
      {0, 4, 0, 1}, {5, 0, 4, 5}, {3, 0, 0, 4},
      {1, 4, 1, 2}, {5, 1, 5, 6}, {0, 1, 1, 5},
      {2, 4, 2, 3}, {5, 2, 6, 7}, {1, 2, 2, 6},
      {3, 4, 3, 0}, {5, 3, 7, 4}, {2, 3, 3, 7},
   };
   for (U32 i = 0; i < 12; i++)
   {
      const Polyhedron::Edge &e = poly.edgeList[i];
      EXPECT_EQ(e.face[0], edges[i][0]) << "edge " << i;
      EXPECT_EQ(e.face[1], edges[i][1]) << "edge " << i;
      EXPECT_EQ(e.vertex[0], edges[i][2]) << "edge " << i;
      EXPECT_EQ(e.vertex[1], edges[i][3]) << "edge " << i;
   }
}

// Whatever the transform, every plane has a unit outward normal, every edge
// lies on both of its faces, and every point is on or behind every plane.
TEST(Polyhedron, TransformedBoxIsConsistent)
{
   MatrixF mat(EulerF(0.3f, -0.7f, 1.1f), Point3F(5, -2, 8));
   mat.scale(Point3F(2, 0.5f, 3));
   const Box3F boxes[] = {Box3F(-1, -2, -3, 4, 5, 6), Box3F(0, 0, 0, 2, 0, 1)};  // the second is flat in y
   for (const Box3F &box : boxes)
   {
      Polyhedron poly;
      poly.buildBox(mat, box);

      Point3F centre;
      mat.mulP(box.getCenter(), &centre);
      for (U32 f = 0; f < 6; f++)
      {
         const PlaneF &pl = poly.planeList[f];
         EXPECT_NEAR(pl.len(), 1.0f, 1e-5f) << "plane " << f;
         EXPECT_LE(pl.distToPlane(centre), 1e-4f) << "plane " << f;
         for (U32 p = 0; p < 8; p++)
            EXPECT_LE(pl.distToPlane(poly.pointList[p]), 1e-3f) << "plane " << f << " point " << p;
      }
      for (U32 i = 0; i < 12; i++)
      {
         const Polyhedron::Edge &e = poly.edgeList[i];
         for (U32 f : e.face)
            for (U32 v : e.vertex)
               EXPECT_NEAR(poly.planeList[f].distToPlane(poly.pointList[v]), 0.0f, 1e-3f)
                  << "edge " << i << " face " << f << " vertex " << v;
      }
   }
}
