//-----------------------------------------------------------------------------
// Portal geometry, worked by hand: the clipper, the frustum and whole-pixel
// viewport through portals in front of a camera at the origin looking along
// +y (identity modelview, frustum -1 .. 1 on a near plane at 1, far 100, so
// the view at distance 10 spans -10 .. 10 both ways), and the planes.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "sceneGraph/sgUtil.h"

namespace
{
std::vector<Point3F> clip(std::vector<Point3F> pts, const PlaneF &plane)
{
   Point3F buf[SGUtil::MaxWindingPoints];
   for (size_t i = 0; i < pts.size(); i++)
      buf[i] = pts[i];
   U32 n = U32(pts.size());
   SGUtil::clipToPlane(buf, n, plane);
   return std::vector<Point3F>(buf, buf + n);
}

std::string str(const std::vector<Point3F> &pts)
{
   std::string s;
   for (const Point3F &p : pts)
      s += "(" + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + ")";
   return s;
}

/// A portal in the plane y = 10 between x0 .. x1 and z0 .. z1.
SGWinding portalAt10(F32 x0, F32 x1, F32 z0, F32 z1)
{
   SGWinding w;
   w.numPoints = 4;
   w.points[0].set(x0, 10, z0);
   w.points[1].set(x1, 10, z0);
   w.points[2].set(x1, 10, z1);
   w.points[3].set(x0, 10, z1);
   return w;
}

const F64 sgFullFrustum[4] = { -1, 1, -1, 1 };
}

TEST(SGUtilClip, Table)
{
   const PlaneF xPos(1, 0, 0, 0);   // keeps x >= 0
   struct Case { const char *what; std::vector<Point3F> in, out; };
   const Case cases[] = {
      { "square across the plane: back corners replaced by the two crossings, in order",
        { { 1, -1, 0 }, { 1, 1, 0 }, { -1, 1, 0 }, { -1, -1, 0 } },
        { { 1, -1, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0, -1, 0 } } },
      { "triangle with one front corner",
        { { 1, 0, 0 }, { -1, 1, 0 }, { -1, -1, 0 } },
        { { 1, 0, 0 }, { 0, 0.5f, 0 }, { 0, -0.5f, 0 } } },
      { "wholly in front: unchanged",
        { { 1, 0, 0 }, { 2, 1, 0 }, { 2, -1, 0 } },
        { { 1, 0, 0 }, { 2, 1, 0 }, { 2, -1, 0 } } },
      { "0.004 in front counts as on the plane: all on, clipped away",
        { { 0.004f, 0, 0 }, { 0.004f, 1, 0 }, { 0.004f, 1, 1 } }, {} },
      { "0.005 in front counts as in front",
        { { 0.005f, 0, 0 }, { 0, 1, 0 }, { 0, 1, 1 } },
        { { 0.005f, 0, 0 }, { 0, 1, 0 }, { 0, 1, 1 } } },
      { "wholly behind", { { -1, 0, 0 }, { -2, 1, 0 }, { -2, -1, 0 } }, {} },
   };
   for (const Case &c : cases)
   {
      std::vector<Point3F> got = clip(c.in, xPos);
      ASSERT_EQ(got.size(), c.out.size()) << c.what << ": " << str(got);
      for (size_t i = 0; i < got.size(); i++)
         EXPECT_NEAR((got[i] - c.out[i]).len(), 0, 1e-6) << c.what << ": " << str(got);
   }
}

// A polygon of many points cut by many planes never grows past what a
// convex polygon can gain (one point a plane), and the walk never meets a
// start behind the plane, even far from the origin where the crossings are
// rounded.
TEST(SGUtilClip, ManySidedPolygonFarFromTheOrigin)
{
   std::vector<Point3F> circle;
   for (int i = 0; i < 32; i++)
   {
      F32 a = F32(i) * 6.2831853f / 32;
      circle.push_back(Point3F(30000 + 1000 * std::cos(a), 30000 + 1000 * std::sin(a), 7));
   }
   for (int k = 0; k < 64; k++)
   {
      F32 a = F32(k) * 0.37f;
      Point3F n(std::cos(a), std::sin(a), 0);
      PlaneF p(n.x, n.y, 0, -(mDot(n, Point3F(30000, 30000, 0)) - 700));
      std::vector<Point3F> got = clip(circle, p);
      EXPECT_GE(got.size(), 3u);
      EXPECT_LE(got.size(), circle.size() + 1);
   }
}

TEST(SGUtilFrustum, PortalsThroughTheView)
{
   struct Case
   {
      const char *what;
      SGWinding   winding;
      RectI       oldViewport;
      bool        visible;
      F64         frustum[4];
      RectI       viewport;
   };
   const RectI full(0, 0, 640, 480), odd(10, 20, 100, 50);
   const Case cases[] = {
      { "right half of the view", portalAt10(0, 10, -10, 10), full, true, { 0, 1, -1, 1 }, RectI(320, 0, 320, 480) },
      // Edges at 47.5 and 66.25 columns, 32.5 rows: out to whole pixels,
      // the frustum by the same parts of a pixel at the new width per pixel.
      { "fractional edges widened to whole pixels", portalAt10(-2.5f, 1.25f, -10, 5), odd, true,
        { -0.251875, 0.1278125, -1, 0.515 }, RectI(47, 32, 20, 38) },
      { "partly hidden: cut at the right edge", portalAt10(5, 20, -5, 5), full, true, { 0.5, 1, -0.5, 0.5 },
        RectI(480, 120, 160, 240) },
      { "fully hidden off to the left", portalAt10(-30, -20, -5, 5), full, false, {}, RectI(1, 2, 3, 4) },
      { "fully hidden behind the camera",
        [] { SGWinding w = portalAt10(-5, 5, -5, 5); for (U32 i = 0; i < 4; i++) w.points[i].y = -10; return w; }(),
        full, false, {}, RectI(1, 2, 3, 4) },
      { "beyond the far plane",
        [] { SGWinding w = portalAt10(-5, 5, -5, 5); for (U32 i = 0; i < 4; i++) w.points[i].y = 200; return w; }(),
        full, false, {}, RectI(1, 2, 3, 4) },
      // Seen edge-on (its plane passes through the eye): a line on the
      // screen, a viewport of no height.
      { "edge-on", [] {
           SGWinding w;
           w.numPoints = 4;
           w.points[0].set(-5, 10, 0);
           w.points[1].set(5, 10, 0);
           w.points[2].set(5, 20, 0);
           w.points[3].set(-5, 20, 0);
           return w;
        }(), full, true, { -0.5, 0.5, 0, 0 }, RectI(160, 240, 320, 0) },
      { "lying in the right side plane: clipped away", [] {
           SGWinding w;
           w.numPoints = 3;
           w.points[0].set(10, 10, 0);
           w.points[1].set(20, 20, 5);
           w.points[2].set(20, 20, -5);
           return w;
        }(), full, false, {}, RectI(1, 2, 3, 4) },
      { "a winding claiming more points than it holds is refused",
        [] { SGWinding w = portalAt10(-5, 5, -5, 5); w.numPoints = SGWinding::MaxPoints + 1; return w; }(),
        full, false, {}, RectI(1, 2, 3, 4) },
   };
   for (const Case &c : cases)
   {
      F64   nf[4];
      RectI vp(1, 2, 3, 4);
      bool seen = sgComputeNewFrustum(sgFullFrustum, 1, 100, c.oldViewport, &c.winding, 1, MatrixF(), nf, vp, false);
      EXPECT_EQ(seen, c.visible) << c.what;
      EXPECT_EQ(vp, c.viewport) << c.what << ": " << vp.point.x << " " << vp.point.y << " " << vp.extent.x << " "
                                << vp.extent.y;
      if (seen && c.visible)
      {
         for (int i = 0; i < 4; i++)
            EXPECT_NEAR(nf[i], c.frustum[i], 1e-6) << c.what << " frustum " << i;
      }
   }
}

TEST(SGUtilFrustum, AnyVisibleWindingOfSeveralAndAMovedCamera)
{
   SGWinding ws[2] = { portalAt10(-30, -20, -5, 5), portalAt10(0, 10, -10, 10) };
   F64   nf[4];
   RectI vp;
   ASSERT_TRUE(sgComputeNewFrustum(sgFullFrustum, 1, 100, RectI(0, 0, 640, 480), ws, 2, MatrixF(), nf, vp, false));
   EXPECT_EQ(vp, RectI(320, 0, 320, 480));

   // The portal's space moved 100 along x: the modelview takes it back.
   SGWinding moved = portalAt10(100, 110, -10, 10);
   MatrixF mv;
   mv.setColumn(3, Point3F(-100, 0, 0));
   ASSERT_TRUE(sgComputeNewFrustum(sgFullFrustum, 1, 100, RectI(0, 0, 640, 480), &moved, 1, mv, nf, vp, false));
   EXPECT_EQ(vp, RectI(320, 0, 320, 480));
}

TEST(SGUtilFrustum, FlippedMatrixNegatesTheSidePlanesOnly)
{
   SGWinding w = portalAt10(0, 10, -10, 10);
   F64   nf[4];
   RectI vp;
   ASSERT_TRUE(sgComputeNewFrustum(sgFullFrustum, 1, 100, RectI(0, 0, 640, 480), &w, 1, MatrixF(), nf, vp, false));
   PlaneF plain[5], flipped[5];
   SGUtil::getLastPlanes(&plain[0], &plain[1], &plain[2], &plain[3], &plain[4]);
   // Facing into the view: the far plane keeps y below 100, the left one x above -y.
   EXPECT_NEAR(plain[0].distToPlane(Point3F(0, 50, 0)), 50, 1e-4);
   EXPECT_GT(plain[1].distToPlane(Point3F(0, 50, 0)), 0);

   // With the planes turned round, a portal inside the view is clipped away.
   EXPECT_FALSE(sgComputeNewFrustum(sgFullFrustum, 1, 100, RectI(0, 0, 640, 480), &w, 1, MatrixF(), nf, vp, true));
   SGUtil::getLastPlanes(&flipped[0], &flipped[1], &flipped[2], &flipped[3], &flipped[4]);
   EXPECT_EQ(flipped[0], plain[0]);
   for (int i = 1; i < 5; i++)
   {
      PlaneF neg = plain[i];
      neg.neg();
      EXPECT_EQ(flipped[i], neg) << i;
   }
}

TEST(SGUtilFrustum, ObjectSpacePlanes)
{
   const F64 fp[6] = { -1, 1, -0.5, 0.5, 1, 100 };
   MatrixF toObject;
   toObject.setColumn(3, Point3F(5, 0, 0));   // the object's space is the camera's moved by 5 in x
   PlaneF farP, xMin, xMax, yMin, yMax;
   sgComputeOSFrustumPlanes(fp, toObject, Point3F(5, 0, 0), farP, xMin, xMax, yMin, yMax);
   struct Case { const char *what; const PlaneF &plane; Point3F inside, outside; };
   const Case cases[] = {
      { "far", farP, { 5, 99, 0 }, { 5, 101, 0 } },
      { "left", xMin, { 5 - 9, 10, 0 }, { 5 - 11, 10, 0 } },
      { "right", xMax, { 5 + 9, 10, 0 }, { 5 + 11, 10, 0 } },
      { "top", yMin, { 5, 10, 4.9f }, { 5, 10, 5.1f } },
      { "bottom", yMax, { 5, 10, -4.9f }, { 5, 10, -5.1f } },
   };
   for (const Case &c : cases)
   {
      EXPECT_GT(c.plane.distToPlane(c.inside), 0) << c.what;
      EXPECT_LT(c.plane.distToPlane(c.outside), 0) << c.what;
   }
}

//-----------------------------------------------------------------------------
// Against plain references: a convex polygon clipped by a plane keeps the
// area a textbook clip gives; a portal's new frustum holds every sampled
// point of the portal that lies in the view.
//-----------------------------------------------------------------------------
namespace
{
/// Area of a planar polygon (in the z = 0 plane).
F64 area(const std::vector<Point3F> &p)
{
   F64 a = 0;
   for (size_t i = 0; i < p.size(); i++)
   {
      const Point3F &u = p[i], &v = p[(i + 1) % p.size()];
      a += F64(u.x) * v.y - F64(v.x) * u.y;
   }
   return a * 0.5;
}

std::vector<Point3F> referenceClip(const std::vector<Point3F> &in, const PlaneF &pl)
{
   std::vector<Point3F> out;
   for (size_t i = 0; i < in.size(); i++)
   {
      const Point3F &a = in[i], &b = in[(i + 1) % in.size()];
      F64 da = pl.distToPlane(a), db = pl.distToPlane(b);
      if (da >= 0)
         out.push_back(a);
      if ((da >= 0) != (db >= 0))
         out.push_back(a + (b - a) * F32(da / (da - db)));
   }
   return out;
}
}

TEST(SGUtilClip, RandomConvexPolygonsKeepTheReferenceArea)
{
   std::mt19937 rng(11);
   std::uniform_real_distribution<F32> u(-1, 1);
   for (int iter = 0; iter < 2000; iter++)
   {
      // A convex polygon: points on an ellipse in angle order.
      U32 n = 3 + rng() % 20;
      std::vector<F32> angles;
      for (U32 i = 0; i < n; i++)
         angles.push_back((u(rng) + 1) * 3.14159265f);
      std::sort(angles.begin(), angles.end());
      angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
      if (angles.size() < 3)
         continue;
      F32 rx = 1 + 5 * (u(rng) + 1), ry = 1 + 5 * (u(rng) + 1);
      std::vector<Point3F> poly;
      for (F32 a : angles)
         poly.push_back(Point3F(rx * std::cos(a), ry * std::sin(a), 0));
      F32 t = u(rng) * 3.14159265f;
      PlaneF pl(std::cos(t), std::sin(t), 0, u(rng) * 6);

      std::vector<Point3F> got = clip(poly, pl);
      std::vector<Point3F> want = referenceClip(poly, pl);
      for (const Point3F &p : got)
         EXPECT_GT(pl.distToPlane(p), -0.006f) << "iteration " << iter;
      // The 0.005 band around the plane moves the cut by at most that much.
      F64 slack = 0.011 * 2 * (rx + ry) + 1e-4;
      F64 wantArea = want.size() >= 3 ? area(want) : 0;
      EXPECT_NEAR(got.size() >= 3 ? area(got) : 0, wantArea, slack) << "iteration " << iter << " " << str(got);
      EXPECT_LE(got.size(), poly.size() + 1);
   }
}

TEST(SGUtilFrustum, RandomPortalsHoldEverySampledPointInView)
{
   std::mt19937 rng(5);
   std::uniform_real_distribution<F32> u(-1, 1);
   const RectI vp(0, 0, 640, 480);
   int seenCount = 0;
   for (int iter = 0; iter < 500; iter++)
   {
      // A random parallelogram in front of (or around, or behind) the camera.
      Point3F o(u(rng) * 60, u(rng) * 60 + 40, u(rng) * 60);
      Point3F e1(u(rng) * 40, u(rng) * 40, u(rng) * 40), e2(u(rng) * 40, u(rng) * 40, u(rng) * 40);
      SGWinding w;
      w.numPoints = 4;
      w.points[0] = o;
      w.points[1] = o + e1;
      w.points[2] = o + e1 + e2;
      w.points[3] = o + e2;
      F64   nf[4];
      RectI nvp(-1, -1, -1, -1);
      bool seen = sgComputeNewFrustum(sgFullFrustum, 1, 100, vp, &w, 1, MatrixF(), nf, nvp, false);
      seenCount += seen;

      bool anyInside = false;
      for (int s = 0; s < 400; s++)
      {
         F32 a = (u(rng) + 1) * 0.5f, b = (u(rng) + 1) * 0.5f;
         Point3F p = o + e1 * a + e2 * b;
         // Well inside the view, clear of the clipper's 0.005 band.
         if (p.y < 1 || p.y > 99 || std::fabs(p.x) > p.y * 0.99f || std::fabs(p.z) > p.y * 0.99f)
            continue;
         anyInside = true;
         if (!seen)
            break;
         F64 px = p.x / p.y, pz = p.z / p.y;   // on the near plane, where the frustum is measured
         EXPECT_LE(nf[0], px + 1e-5) << iter;
         EXPECT_GE(nf[1], px - 1e-5) << iter;
         EXPECT_LE(nf[2], pz + 1e-5) << iter;
         EXPECT_GE(nf[3], pz - 1e-5) << iter;
         S32 col = S32(std::floor((px + 1) * 0.5 * 640)), row = S32(std::floor((1 - pz) * 0.5 * 480));
         EXPECT_TRUE(col >= nvp.point.x && col <= nvp.point.x + nvp.extent.x) << iter;
         EXPECT_TRUE(row >= nvp.point.y && row <= nvp.point.y + nvp.extent.y) << iter;
      }
      if (anyInside)
      {
         EXPECT_TRUE(seen) << "iteration " << iter;
      }
      if (seen)
      {
         // Whole pixels inside the old view; the frustum within it.
         EXPECT_GE(nvp.point.x, 0);
         EXPECT_LE(nvp.point.x + nvp.extent.x, 640);
         EXPECT_GE(nvp.point.y, 0);
         EXPECT_LE(nvp.point.y + nvp.extent.y, 480);
         EXPECT_GE(nf[0], -1 - 1e-9);
         EXPECT_LE(nf[1], 1 + 1e-9);
      }
      else
      {
         EXPECT_EQ(nvp, RectI(-1, -1, -1, -1));
      }
   }
   EXPECT_GT(seenCount, 100);
}
