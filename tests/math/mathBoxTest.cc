//-----------------------------------------------------------------------------
// Box3F: the segment test and the oriented-box test.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include "math/mBox.h"
#include "math/mMatrix.h"

namespace
{
// One segment against kUnit. On a row that expects a miss, t and normal are placeholders and
// aren't compared.
struct LineCase
{
   const char *what;
   Point3F start, end;
   bool hit;
   // Fraction of the way from start to end at which the box is entered; 0 when the segment starts
   // inside.
   F32 t;
   // Outward normal of the face entered, or zero when the segment starts inside and so enters
   // none.
   Point3F normal;
};

const Box3F kUnit(0, 0, 0, 1, 1, 1);
} // namespace

TEST(Box, CollideLineTable)
{
   // The hit lies where the last axis enters its slab, provided none has left by then. "Diagonal
   // over an edge" enters z at 0.6/1.6 = 0.375 and x at 1/1.6 = 0.625, so t is 0.625 with the x
   // normal. "Diagonal past an edge" leaves z at 0.1/1.5, long before it enters x at 1/1.5, and
   // misses. Through the corner all three axes enter at 0.5, and the tie goes to x.
   const LineCase cases[] = {
      { "through along +x", { -1, 0.5f, 0.5f }, { 2, 0.5f, 0.5f }, true, 1.0f / 3.0f, { -1, 0, 0 } },
      { "through along -x", { 2, 0.5f, 0.5f }, { -1, 0.5f, 0.5f }, true, 1.0f / 3.0f, { 1, 0, 0 } },
      { "through along -z", { 0.5f, 0.5f, 3 }, { 0.5f, 0.5f, -1 }, true, 0.5f, { 0, 0, 1 } },
      { "ends on a face", { -1, 0.5f, 0.5f }, { 0, 0.5f, 0.5f }, true, 1.0f, { -1, 0, 0 } },
      { "stops short", { -1, 0.5f, 0.5f }, { -0.1f, 0.5f, 0.5f }, false, 0, {} },
      { "starts inside", { 0.5f, 0.5f, 0.5f }, { 3, 0.5f, 0.5f }, true, 0.0f, { 0, 0, 0 } },
      { "parallel outside the x slab", { 1.5f, -1, 0.5f }, { 1.5f, 2, 0.5f }, false, 0, {} },
      { "parallel inside the x slab", { 0.5f, -1, 0.5f }, { 0.5f, 2, 0.5f }, true, 1.0f / 3.0f, { 0, -1, 0 } },
      { "parallel in slab, misses on z", { 0.5f, -1, 1.5f }, { 0.5f, 2, 1.5f }, false, 0, {} },
      { "slides along a face", { -1, 0.5f, 1 }, { 2, 0.5f, 1 }, true, 1.0f / 3.0f, { -1, 0, 0 } },
      { "diagonal through a corner", { -1, -1, -1 }, { 1, 1, 1 }, true, 0.5f, { -1, 0, 0 } },
      { "diagonal past an edge", { -1, 0.5f, 0.9f }, { 0.5f, 0.5f, 2.4f }, false, 0, {} },
      { "diagonal over an edge", { -1, 0.5f, 1.6f }, { 0.6f, 0.5f, 0 }, true, 0.625f, { -1, 0, 0 } },
      { "enters late on y", { -1, -3, 0.5f }, { 2, 3, 0.5f }, true, 0.5f, { 0, -1, 0 } },
   };
   for (const LineCase &c : cases)
   {
      // Neither value can be a right answer, so an output left unwritten on a hit fails the
      // comparison below.
      F32 t = -7;
      Point3F n(9, 9, 9);
      bool hit = kUnit.collideLine(c.start, c.end, &t, &n);
      EXPECT_EQ(hit, c.hit) << c.what;
      // The overload without outputs has to give the same answer.
      EXPECT_EQ(kUnit.collideLine(c.start, c.end), c.hit) << c.what;
      if (hit && c.hit)
      {
         EXPECT_NEAR(t, c.t, 1e-6f) << c.what;
         EXPECT_EQ(n, c.normal) << c.what;
      }
   }
}

namespace
{
// An oriented box whose axes are the columns of a rotation, centred at c.
MatrixF orientedAt(const EulerF &turn, const Point3F &c)
{
   MatrixF m(turn);
   m.setPosition(c);
   return m;
}
// Long axis (1, 0, -1)/sqrt2, cross-section axes turned 45 degrees about it,
// centred at (1 + e, 0, 1 + e). Its own face axes and the cube's all overlap;
// the axis (1, 0, 1) separates it from the cube when e > 0.1.
MatrixF skewRod(F32 e)
{
   // This is 1/sqrt2, which makes the columns unit length and perpendicular, so the radii are true
   // half lengths. Along (1, 0, 1)/sqrt2 the centre lies at sqrt2 * (1 + e), the cube reaches
   // sqrt2 and the rod's two thin axes add 0.0707 each. The gap opens when sqrt2 * e exceeds
   // 0.1414, hence the limit of 0.1.
   const F32 h = 0.70710678f;
   MatrixF m;
   m.setColumn(0, Point3F(h, 0, -h));
   m.setColumn(1, Point3F(0.5f, h, 0.5f));
   m.setColumn(2, Point3F(0.5f, -h, 0.5f));
   m.setPosition(Point3F(1 + e, 0, 1 + e));
   return m;
}
} // namespace

TEST(Box, CollideOrientedBoxTable)
{
   const Box3F box(-1, -1, -1, 1, 1, 1);
   const Point3F r1(1, 1, 1);
   const F32 q = M_PI_F / 4.0f;
   // Box a is given by its corners, the other by its half extents and its transform into a's
   // space. Turned by 45 degrees, a half extent of 1 reaches 1.414 along x, so the boxes meet up
   // to 2.414: 2.3 overlaps and 2.5 doesn't. At (2.3, 2.3) both of the cube's own axes still
   // overlap, but the centre is 3.25 away along the diagonal, so only the turned box's face axis
   // separates them.
   struct { const char *what; Box3F a; Point3F radii; MatrixF toA; bool overlap; } cases[] = {
      { "box against itself", Box3F(2, 3, 4, 6, 5, 5), Point3F(2, 1, 0.5f), orientedAt({}, { 4, 4, 4.5f }), true },
      { "moved past the extents on x", Box3F(2, 3, 4, 6, 5, 5), Point3F(2, 1, 0.5f), orientedAt({}, { 8.01f, 4, 4.5f }), false },
      { "touching faces", box, r1, orientedAt({}, { 2, 0, 0 }), true },
      { "45 degrees about z, off the diagonal", box, r1, orientedAt({ 0, 0, q }, { 2.3f, 2.3f, 0 }), false },
      { "45 degrees about z, on the x axis", box, r1, orientedAt({ 0, 0, q }, { 2.3f, 0, 0 }), true },
      { "45 degrees about x, on the y axis", box, r1, orientedAt({ q, 0, 0 }, { 0, 2.3f, 0 }), true },
      { "45 degrees about x, off the diagonal", box, r1, orientedAt({ q, 0, 0 }, { 0, 2.3f, 2.3f }), false },
      { "45 degrees about y, on the z axis", box, r1, orientedAt({ 0, q, 0 }, { 0, 0, 2.3f }), true },
      { "45 degrees about y, off the diagonal", box, r1, orientedAt({ 0, q, 0 }, { 2.3f, 0, 2.3f }), false },
      { "45 degrees about z, past its corner", box, r1, orientedAt({ 0, 0, q }, { 2.5f, 0, 0 }), false },
      // A thin rod skew to the cube's edge at x = z = 1, turned about its own
      // axis: only the cross product of the two edges' directions separates.
      { "rod past an edge", box, Point3F(10, 0.1f, 0.1f), skewRod(0.15f), false },
      { "rod across an edge", box, Point3F(10, 0.1f, 0.1f), skewRod(0.05f), true },
   };
   for (const auto &c : cases)
      EXPECT_EQ(c.a.collideOrientedBox(c.radii, c.toA), c.overlap) << c.what;
}

TEST(Box, ContainmentOverlapAndExtend)
{
   // A copy, because extend changes the box and kUnit is compared with the result at the end.
   Box3F b = kUnit;
   EXPECT_TRUE(b.isContained(Point3F(1, 0, 0.5f)));
   EXPECT_FALSE(b.isContained(Point3F(1.01f, 0, 0.5f)));
   EXPECT_TRUE(b.isOverlapped(Box3F(1, 1, 1, 2, 2, 2)));   // touching corner
   EXPECT_FALSE(b.isOverlapped(Box3F(1.01f, 0, 0, 2, 2, 2)));
   // Moves just the bounds that the point lies beyond: the minimum x to -1 and the maximum y to 2.
   // Its z is within range, so z stays as it was.
   b.extend(Point3F(-1, 2, 0.5f));
   EXPECT_EQ(b, Box3F(-1, 0, 0, 1, 2, 1));
   EXPECT_TRUE(b.isContained(kUnit));
   EXPECT_FALSE(kUnit.isContained(b));
}
