//-----------------------------------------------------------------------------
// Quaternions, angle-axis rotations, the plane transformer and MatrixF's own
// operations.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include "math/mAngAxis.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPlaneTransformer.h"
#include "math/mQuat.h"
#include "mathReference.h"

namespace
{
bool sameRotation(const QuatF &a, const QuatF &b, float tol)
{
   auto close = [tol](const QuatF &p, const QuatF &q) {
      return std::fabs(p.x - q.x) < tol && std::fabs(p.y - q.y) < tol && std::fabs(p.z - q.z) < tol &&
             std::fabs(p.w - q.w) < tol;
   };
   QuatF n = b;
   return close(a, b) || close(a, n.neg());
}

void expectPlane(const PlaneF &got, const PlaneF &want, float tol)
{
   EXPECT_NEAR(got.x, want.x, tol);
   EXPECT_NEAR(got.y, want.y, tol);
   EXPECT_NEAR(got.z, want.z, tol);
   EXPECT_NEAR(got.d, want.d, tol);
}
} // namespace

// Through both branches of the trace test: random rotations, and half turns
// about each axis and a diagonal (w = 0, trace -1).
TEST(Rotation, QuaternionToMatrixAndBack)
{
   std::mt19937 rng(99);
   std::normal_distribution<float> g;
   std::vector<QuatF> quats = { QuatF(1, 0, 0, 0), QuatF(0, 1, 0, 0), QuatF(0, 0, 1, 0),
                                QuatF(0.57735027f, 0.57735027f, 0.57735027f, 0), QuatF(0, 0, 0, 1),
                                QuatF(0.1f, -0.2f, 0.97f, 0.05f) };
   for (int i = 0; i < 500; i++)
      quats.push_back(QuatF(g(rng), g(rng), g(rng), g(rng)));
   int negativeTrace = 0;
   for (QuatF q : quats)
   {
      q.normalize();
      MatrixF m;
      m_quatF_set_matF(q.x, q.y, q.z, q.w, m.m);
      negativeTrace += (m.m[0] + m.m[5] + m.m[10]) <= 0.0f;
      QuatF back(m);
      EXPECT_TRUE(sameRotation(back, q, 2e-5f)) << q.x << " " << q.y << " " << q.z << " " << q.w;
   }
   EXPECT_GT(negativeTrace, 50);
}

TEST(Rotation, AngleAxisRoundTripsAndMatchesEuler)
{
   AngAxisF ident(QuatF(0, 0, 0, 1));
   EXPECT_EQ(ident.angle, 0.0f);
   EXPECT_EQ(ident.axis, Point3F(1, 0, 0));

   // A turn of a about z is the Euler matrix (0, 0, a).
   for (float a : { 0.3f, -1.2f, 2.9f })
   {
      MatrixF fromAxis, fromEuler(EulerF(0, 0, a));
      AngAxisF(Point3F(0, 0, 1), a).setMatrix(&fromAxis);
      for (int k = 0; k < 16; k++)
         EXPECT_NEAR(fromAxis.m[k], fromEuler.m[k], 1e-6f) << k;

      AngAxisF back(fromEuler);
      EXPECT_NEAR(back.angle, std::fabs(a), 1e-5f);
      EXPECT_NEAR(back.axis.z, a > 0 ? 1.0f : -1.0f, 1e-5f);
   }

   // A quaternion whose vector part is (nearly) zero gives the identity matrix.
   MatrixF m = MatrixF(EulerF(1, 2, 3));
   QuatF(1e-10f, 0, 0, 1).setMatrix(&m);
   EXPECT_TRUE(m.isIdentity());
}

TEST(Rotation, PlaneTransformer)
{
   PlaneTransformer pt;
   pt.setIdentity();
   for (const PlaneF &p : { PlaneF(1, 0, 0, -1), PlaneF(0, 0.6f, 0.8f, 3), PlaneF(0, -1, 0, 0) })
   {
      PlaneF out;
      pt.transform(p, out);
      expectPlane(out, p, 1e-6f);
   }

   // Stretched along x, the plane x = 1 becomes x = 2.
   pt.set(MatrixF(), Point3F(2, 1, 1));
   PlaneF out;
   pt.transform(PlaneF(1, 0, 0, -1), out);
   expectPlane(out, PlaneF(1, 0, 0, -2), 1e-6f);

   // With any rigid transform and scale it agrees with mTransformPlane.
   std::mt19937 rng(5);
   std::uniform_real_distribution<float> s(0.3f, 3.0f), v(-1, 1);
   for (int i = 0; i < 100; i++)
   {
      MatrixF m = mathref::randomRigid(rng);
      Point3F scale(s(rng), s(rng), s(rng));
      PlaneF p(Point3F(v(rng), v(rng), v(rng)) * 5.0f, Point3F(v(rng), v(rng), v(rng)));
      pt.set(m, scale);
      PlaneF a, b;
      pt.transform(p, a);
      mTransformPlane(m, scale, p, &b);
      expectPlane(a, b, 2e-4f);

      // and a point on the plane stays on it
      Point3F onPlane = Point3F(p.x, p.y, p.z) * -p.d + Point3F(p.y, -p.x, 0) * 2.0f;
      onPlane.convolve(scale);
      m.mulP(onPlane);
      EXPECT_NEAR(a.distToPlane(onPlane), 0.0f, 1e-4f);
   }
}

TEST(Matrix, ProductsAliasingAndPointTransforms)
{
   MatrixF a(EulerF(0.3f, -0.4f, 1.1f), Point3F(1, 2, 3));
   MatrixF b(EulerF(-1.0f, 0.2f, 0.0f), Point3F(-4, 0, 5));
   MatrixF ab = a * b;

   MatrixF c = a;
   c.mul(b);
   EXPECT_EQ(c, ab);
   c = b;
   c.mulL(a);
   EXPECT_EQ(c, ab);
   c = a;
   c.mul(c, b);   // the left operand is the result
   EXPECT_EQ(c, ab);

   // mulP translates, mulV does not, mul(Point4F) is the full product.
   Point3F p(0.5f, -2, 7), pp = p, pv = p;
   ab.mulP(pp);
   ab.mulV(pv);
   Point4F p4(p.x, p.y, p.z, 1);
   ab.mul(p4);
   EXPECT_NEAR(pp.x, p4.x, 1e-5f);
   EXPECT_NEAR(pp.y, p4.y, 1e-5f);
   EXPECT_NEAR(pp.z, p4.z, 1e-5f);
   EXPECT_NEAR((pp - pv - ab.getPosition()).len(), 0.0f, 1e-5f);

   // Inverse undoes the transform of a point.
   MatrixF inv = ab;
   inv.inverse();
   inv.mulP(pp);
   EXPECT_TRUE(pp.equal(p, 1e-4f));
}

TEST(Plane, ConstructionSidesAndCrossing)
{
   PlaneF p(Point3F(0, 0, 0), Point3F(1, 0, 0), Point3F(0, 1, 0));   // counter-clockwise from +z
   EXPECT_EQ(p, PlaneF(0, 0, 1, 0));
   PlaneF q(Point3F(0, 0, 2), Point3F(0, 0, 5));
   EXPECT_EQ(q, PlaneF(0, 0, 1, -2));
   EXPECT_EQ(q.whichSide(Point3F(9, 9, 3)), PlaneF::Front);
   EXPECT_EQ(q.whichSide(Point3F(9, 9, 2)), PlaneF::On);
   EXPECT_EQ(q.whichSide(Point3F(9, 9, -1)), PlaneF::Back);
   EXPECT_FLOAT_EQ(q.intersect(Point3F(0, 0, 0), Point3F(0, 0, 4)), 0.5f);
   EXPECT_EQ(q.intersect(Point3F(0, 0, 0), Point3F(1, 0, 0)), F32_MAX);
}
