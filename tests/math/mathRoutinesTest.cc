//-----------------------------------------------------------------------------
// Every routine of the math routine table against an independent
// double-precision computation, on random inputs with a fixed seed.
//
// Tolerances: single-precision routines agree with the reference to within
// kTol (2e-5) relative to the magnitude of the expected value (at least 1);
// the cofactor inverse, whose error grows with the matrix's condition, to
// within 1e-4; double-precision routines to within 1e-12.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstring>
#include "math/mMathRoutines.h"
#include "math/mMatrix.h"
#include "mathReference.h"

using namespace mathref;

namespace
{
// Each test draws inputs from the fixture's seeded generator, runs a routine on plain float or
// double arrays, and rebuilds the expected result in double from a textbook formula or the mathref
// helpers. EXPECT_CLOSE and expectMatrix then compare the two through near(). Many routines work
// in place, so the tests copy the input or compute the expected value before the call. Fixed cases
// cover results that random inputs would hardly reach, and the last test compares matrix product
// variants with each other bit by bit instead of using a tolerance.
const double kTol = 2e-5;
const int kTrials = 200;

// A macro rather than a function, so that a failure reports the caller's line and expression text.
// The got expression is evaluated a second time when the check fails, so it must have no side
// effects.
#define EXPECT_CLOSE(got, want, tol) EXPECT_TRUE(near((got), (want), (tol))) << #got << " = " << (got) << ", want " << (want)

// Goes on after a mismatch, so one run lists all the wrong elements. A tol of 0 demands exact
// equality.
void expectMatrix(const F32 *got, const Mat &want, double tol, const char *what)
{
   for (int i = 0; i < 16; i++)
      EXPECT_TRUE(near(got[i], want[i], tol)) << what << " element " << i << ": " << got[i] << ", want " << want[i];
}

// GoogleTest builds a new fixture object for each test, so the generator restarts from the same
// seed and a test's inputs do not depend on which tests ran before it. Adding or reordering draws
// inside a test does change its later inputs.
struct RoutineTest : ::testing::Test
{
   std::mt19937 rng{1234};
   std::uniform_real_distribution<float> val{-10.0f, 10.0f};
   float r() { return val(rng); }
};
} // namespace

TEST_F(RoutineTest, MulDivPortableDividesTheLowWordAndAssemblyTheFullProduct)
{
   // INT32_MIN is left out because its absolute value, needed for the divisor below, does not fit
   // in an S32.
   std::uniform_int_distribution<S32> any(INT32_MIN + 1, INT32_MAX);
   for (int i = 0; i < kTrials; i++)
   {
      S32 a = any(rng), b = any(rng);
      S32 c = any(rng);
      // Zero cannot be a divisor, and -1 would overflow if the low word happened to be INT32_MIN.
      if (c == 0 || c == -1)
         c = 7;
      S64 full = S64(a) * S64(b);
      // The low 32 bits are reinterpreted as signed before the division, so the expected value can
      // differ in sign from the true product.
      EXPECT_EQ(m_mulDivS32_C(a, b, c), S32(U32(U64(full))) / c);
      EXPECT_EQ(m_mulDivU32_C(a, b, U32(c)), U32(U64(full)) / U32(c));

      // Keep the quotient inside 32 bits: |c| at least |a|.
      S32 big = S32(std::max<S64>(std::llabs(a), 1) * (c < 0 ? -1 : 1));
      // With |big| equal to |a|, the quotient is b or -b, which fits. When a is 0 the divisor is 1
      // or -1 and the result is 0.
      EXPECT_EQ(m_mulDivS32_ASM(a, b, big), S32(full / big));
      U64 ufull = U64(U32(a)) * U64(U32(b));
      // Setting the low bit makes the divisor nonzero and no smaller than U32(a), so the quotient
      // cannot exceed U32(b).
      EXPECT_EQ(m_mulDivU32_ASM(a, b, U32(a) | 1u), U32(ufull / (U32(a) | 1u)));
   }
   // Where the product fits in 32 bits the two pairs agree.
   for (auto t : { std::array<S32, 3>{ 1000, -3000, 7 }, { -46340, 46340, -3 }, { 12, 12, 5 } })
   {
      EXPECT_EQ(m_mulDivS32_ASM(t[0], t[1], t[2]), m_mulDivS32_C(t[0], t[1], t[2]));
      // Masking to 16 bits keeps the unsigned product below 2^32, even for the negative entries:
      // -3000 becomes 62536. The divisor -3 becomes 253.
      EXPECT_EQ(m_mulDivU32_ASM(t[0] & 0xFFFF, t[1] & 0xFFFF, U32(t[2]) & 0xFF),
                m_mulDivU32_C(t[0] & 0xFFFF, t[1] & 0xFFFF, U32(t[2]) & 0xFF));
   }
   // The product 10^10 needs more than 32 bits although the quotient does not, so this passes only
   // with a wide intermediate.
   EXPECT_EQ(m_mulDivS32_ASM(100000, 100000, 100000), 100000);
   EXPECT_EQ(m_mulDivS32_ASM(-7, 3, 2), -10);   // truncation toward zero
   EXPECT_EQ(m_mulDivU32_ASM(-1, 2, 4), 0x7FFFFFFFu);   // 0xFFFFFFFF * 2 / 4, unsigned
   EXPECT_EQ(m_mulDivU32_C(-1, 2, 4), 0x3FFFFFFFu);     // only the low word 0xFFFFFFFE
}

TEST_F(RoutineTest, CatmullRom)
{
   for (int i = 0; i < kTrials; i++)
   {
      double t = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
      F32 p0 = r(), p1 = r(), p2 = r(), p3 = r();
      // The reference uses the parameter after rounding to float, the same value the routine
      // receives, so that rounding does not count as an error.
      double td = F32(t);
      double want = 0.5 * (2 * p1 + td * (p2 - p0) + td * td * (2 * p0 - 5 * p1 + 4 * p2 - p3) +
                           td * td * td * (3 * p1 - 3 * p2 + p3 - p0));
      EXPECT_CLOSE(m_catmullrom_C(F32(t), p0, p1, p2, p3), want, 1e-4);
   }
   // The curve runs from p1 at t = 0 to p2 at t = 1. At 1 the square and cube terms cancel for
   // these points, leaving 0.5 * (2 * 2 + (3 - 1)) = 3.
   EXPECT_EQ(m_catmullrom_C(0.0f, 1.0f, 2.0f, 3.0f, 4.0f), 2.0f);
   EXPECT_EQ(m_catmullrom_C(1.0f, 1.0f, 2.0f, 3.0f, 4.0f), 3.0f);
}

TEST_F(RoutineTest, NormalizeToUnitAndToGivenLength)
{
   for (int i = 0; i < kTrials; i++)
   {
      F32 v[3] = { r(), r(), r() };
      double len3 = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
      double len2 = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1]);
      // The offset keeps the requested length at 0.5 or more, so the result never collapses
      // towards zero.
      F32 target = std::fabs(r()) + 0.5f;

      F32 a[3] = { v[0], v[1], v[2] };
      m_point3F_normalize_C(a);
      F32 b[3] = { v[0], v[1], v[2] };
      m_point3F_normalize_f_C(b, target);
      F32 c[2] = { v[0], v[1] };
      m_point2F_normalize_C(c);
      F32 d[2] = { v[0], v[1] };
      m_point2F_normalize_f_C(d, target);
      // Widening the float inputs is exact, so the double routines can share the same expected
      // values under a much tighter tolerance.
      F64 e[3] = { v[0], v[1], v[2] };
      m_point3D_normalize_C(e);
      F64 f[2] = { v[0], v[1] };
      m_point2D_normalize_C(f);
      F64 g[2] = { v[0], v[1] };
      m_point2D_normalize_f_C(g, target);
      for (int k = 0; k < 3; k++)
      {
         EXPECT_CLOSE(a[k], v[k] / len3, kTol);
         EXPECT_CLOSE(b[k], double(v[k]) * target / len3, kTol);
         EXPECT_CLOSE(e[k], v[k] / len3, 1e-12);
      }
      for (int k = 0; k < 2; k++)
      {
         EXPECT_CLOSE(c[k], v[k] / len2, kTol);
         EXPECT_CLOSE(d[k], double(v[k]) * target / len2, kTol);
         EXPECT_CLOSE(f[k], v[k] / len2, 1e-12);
         EXPECT_CLOSE(g[k], double(v[k]) * target / len2, 1e-12);
      }
   }

   // A zero vector has no direction; the routine must give the unit vector along z instead of
   // dividing by zero.
   F32 zero[3] = { 0, 0, 0 };
   m_point3F_normalize_C(zero);
   EXPECT_EQ(zero[0], 0.0f);
   EXPECT_EQ(zero[1], 0.0f);
   EXPECT_EQ(zero[2], 1.0f);
   // The length is 5, so the result is (3/5, 0, 4/5).
   F32 p[3] = { 3, 0, 4 };
   m_point3F_normalize_C(p);
   EXPECT_FLOAT_EQ(p[0], 0.6f);
   EXPECT_EQ(p[1], 0.0f);
   EXPECT_FLOAT_EQ(p[2], 0.8f);
}

TEST_F(RoutineTest, Interpolate)
{
   for (int i = 0; i < kTrials; i++)
   {
      F32 from[3] = { r(), r(), r() }, to[3] = { r(), r(), r() };
      // The factor lies in [-1, 1], so negative values also test extrapolation to the far side of
      // from.
      F32 f = r() / 10.0f;
      F32 out[3];
      m_point3F_interpolate_C(from, to, f, out);
      F64 fromD[3] = { from[0], from[1], from[2] }, toD[3] = { to[0], to[1], to[2] }, outD[3];
      m_point3D_interpolate_C(fromD, toD, f, outD);
      for (int k = 0; k < 3; k++)
      {
         double want = double(from[k]) + (double(to[k]) - from[k]) * f;
         EXPECT_CLOSE(out[k], want, kTol);
         EXPECT_CLOSE(outD[k], want, 1e-12);
      }
   }
}

TEST_F(RoutineTest, BulkDotHonoursByteStrideAndIndices)
{
   // Points embedded in 16-byte records: the fourth float must be ignored.
   const U32 n = 19;   // two groups of eight and a remainder
   // A value of 1e30 in the fourth float would swamp the dot product if it were ever read as a
   // coordinate.
   struct Padded { F32 p[3]; F32 fog; } pts[n];
   for (U32 i = 0; i < n; i++)
      pts[i] = { { r(), r(), r() }, 1e30f };
   F32 ref[3] = { r(), r(), r() };
   F32 out[n];
   // The stride is given in bytes, here 16, and not as a count of floats.
   m_point3F_bulk_dot_C(ref, pts[0].p, n, sizeof(Padded), out);
   for (U32 i = 0; i < n; i++)
      EXPECT_CLOSE(out[i], double(ref[0]) * pts[i].p[0] + double(ref[1]) * pts[i].p[1] + double(ref[2]) * pts[i].p[2], 1e-4);

   // The indices cover the last and first points, a repeat and a jump out of order. Result i
   // belongs to point idx[i], so the output stays densely packed.
   U32 idx[] = { 18, 0, 5, 5, 11 };
   F32 outI[5];
   m_point3F_bulk_dot_indexed_C(ref, pts[0].p, 5, sizeof(Padded), idx, outI);
   for (U32 i = 0; i < 5; i++)
      EXPECT_EQ(outI[i], out[idx[i]]);

   // A stride that leaves the points unaligned (records of 13 bytes).
   U8 raw[13 * 4];
   // Records start at bytes 0, 13, 26 and 39, so they cannot all be float-aligned; memcpy writes
   // them without needing alignment.
   for (U32 i = 0; i < 4; i++)
      std::memcpy(raw + 13 * i, pts[i].p, 12);
   F32 outU[4];
   // The last point ends at byte 51 of 52, so loading a fourth float from it would run past the
   // array.
   m_point3F_bulk_dot_C(ref, reinterpret_cast<const F32 *>(raw), 4, 13, outU);
   for (U32 i = 0; i < 4; i++)
      EXPECT_EQ(outU[i], out[i]);
}

// M e_c is column c of M; for the engine's convention that column is the
// basis vector turned by the conjugate quaternion, q* e q.
TEST_F(RoutineTest, QuaternionToMatrix)
{
   // Four normal deviates scaled to unit length give rotations spread evenly over all
   // orientations.
   std::normal_distribution<double> g;
   for (int i = 0; i < kTrials; i++)
   {
      double q[4] = { g(rng), g(rng), g(rng), g(rng) };
      double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
      for (double &c : q)
         c /= l;
      F32 m[16];
      m_quatF_set_matF_C(F32(q[0]), F32(q[1]), F32(q[2]), F32(q[3]), m);

      // Hamilton products in double: (w, v) for (x, y, z, w).
      auto hmul = [](const double *a, const double *b, double *o) {
         // The output is written while the inputs are still being read, so o must not be the same
         // array as a or b. That is why the two products below use separate t and o.
         o[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
         o[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
         o[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
         o[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
      };
      double conj[4] = { -q[0], -q[1], -q[2], q[3] };
      for (int c = 0; c < 3; c++)
      {
         double e[4] = { 0, 0, 0, 0 }, t[4], o[4];
         // The basis vector becomes a quaternion with w = 0; the sandwich product then leaves the
         // turned vector in the x, y and z slots.
         e[c] = 1.0;
         hmul(conj, e, t);
         hmul(t, q, o);
         for (int rIdx = 0; rIdx < 3; rIdx++)
            EXPECT_CLOSE(m[4 * rIdx + c], o[rIdx], kTol);
      }
      // These are the translation column and the first three entries of the bottom row, which must
      // be exactly zero and not merely close.
      for (int k : { 3, 7, 11, 12, 13, 14 })
         EXPECT_EQ(m[k], 0.0f);
      EXPECT_EQ(m[15], 1.0f);
   }
}

// The general Euler form is Y(e.y) X(e.x) Z(e.z) of the one-axis rotations.
TEST_F(RoutineTest, EulerMatchesProductOfAxisRotationsInEveryShortcut)
{
   std::uniform_real_distribution<float> a(-3.1f, 3.1f);
   // Each bit of mask lets one angle be nonzero, so all eight zero patterns are tried: 0 has no
   // rotation, 5 turns about x and z only.
   for (int mask = 0; mask < 8; mask++)
      for (int i = 0; i < 25; i++)
      {
         F32 e[3] = { (mask & 1) ? a(rng) : 0.0f, (mask & 2) ? a(rng) : 0.0f, (mask & 4) ? a(rng) : 0.0f };
         F32 p[3] = { r(), r(), r() };
         Mat want = mul(mul(rotation(1, e[1]), rotation(0, e[0])), rotation(2, e[2]));
         F32 m[16];
         m_matF_set_euler_C(e, m);
         expectMatrix(m, want, kTol, "euler");
         m_matF_set_euler_point_C(e, p, m);
         // Matrices are row-major, so the translation sits at the end of the first three rows; the
         // rotation part must stay as it was.
         want[3] = p[0];
         want[7] = p[1];
         want[11] = p[2];
         expectMatrix(m, want, kTol, "euler+point");
      }
}

TEST_F(RoutineTest, IdentityTransposeScaleDeterminant)
{
   F32 id[16];
   // The filler exposes any element that the routine fails to write, both the ones and the zeros.
   std::fill(id, id + 16, 7.0f);
   m_matF_identity_C(id);
   expectMatrix(id, identity(), 0.0, "identity");

   for (int i = 0; i < kTrials; i++)
   {
      MatrixF src = randomMatrix(rng);
      Mat ref = fromF(src.m);

      MatrixF t = src;
      m_matF_transpose_C(t.m);
      for (int rr = 0; rr < 4; rr++)
         for (int c = 0; c < 4; c++)
            EXPECT_EQ(t.m[4 * rr + c], src.m[4 * c + rr]);

      F32 s[3] = { r(), r(), r() };
      // Multiplying by the diagonal on the right scales the first three columns, bottom row
      // included, and leaves the fourth column alone.
      Mat diag = identity();
      diag[0] = s[0];
      diag[5] = s[1];
      diag[10] = s[2];
      MatrixF sc = src;
      m_matF_scale_C(sc.m, s);
      expectMatrix(sc.m, mul(ref, diag), kTol, "scale");

      // Rule of Sarrus on the upper-left 3x3.
      auto M = [&](int rr, int c) { return ref[4 * rr + c]; };
      double det = M(0, 0) * M(1, 1) * M(2, 2) + M(0, 1) * M(1, 2) * M(2, 0) + M(0, 2) * M(1, 0) * M(2, 1) -
                   M(0, 2) * M(1, 1) * M(2, 0) - M(0, 0) * M(1, 2) * M(2, 1) - M(0, 1) * M(1, 0) * M(2, 2);
      // The bound is absolute: entries are at most 4 in size, so each triple product is at most
      // 64.
      EXPECT_TRUE(std::fabs(m_matF_determinant_C(src.m) - det) <= 1e-5 * 64.0) << det;
   }
}

TEST_F(RoutineTest, InversesOfAffineAndRigidMatrices)
{
   for (int i = 0; i < kTrials; i++)
   {
      // Affine: rotation times a scale in [0.5, 2], plus translation.
      MatrixF rigid = randomRigid(rng);
      // Factors well away from zero keep the matrix invertible and the float error of the cofactor
      // method small.
      Point3F s(std::uniform_real_distribution<float>(0.5f, 2.0f)(rng),
                std::uniform_real_distribution<float>(0.5f, 2.0f)(rng),
                std::uniform_real_distribution<float>(0.5f, 2.0f)(rng));
      MatrixF affine = rigid;
      m_matF_scale_C(affine.m, &s.x);

      MatrixF inv = affine;
      m_matF_inverse_C(inv.m);
      expectMatrix(inv.m, inverse(fromF(affine.m)), 1e-4, "inverse");

      // This routine is tested on the unscaled matrix only, while the general inverse above also
      // gets the scaled one.
      MatrixF rinv = rigid;
      m_matF_affineInverse_C(rinv.m);
      expectMatrix(rinv.m, inverse(fromF(rigid.m)), kTol, "affineInverse");

      // On rigid matrices both inverses agree, and undo the matrix.
      MatrixF inv2 = rigid;
      m_matF_inverse_C(inv2.m);
      for (int k = 0; k < 16; k++)
         EXPECT_NEAR(inv2.m[k], rinv.m[k], 1e-4);
      expectMatrix((rinv * rigid).m, identity(), 1e-5, "affineInverse * m");
      expectMatrix((inv2 * rigid).m, identity(), 1e-5, "inverse * m");
   }
}

TEST_F(RoutineTest, NormalizeKeepsColumnZeroDirection)
{
   for (int i = 0; i < kTrials; i++)
   {
      MatrixF src = randomMatrix(rng);
      Mat ref = fromF(src.m);
      MatrixF m = src;
      m_matF_normalize_C(m.m);

      auto unit = [](Vec v) {
         double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
         return Vec{ v[0] / l, v[1] / l, v[2] / l };
      };
      auto cross = [](const Vec &a, const Vec &b) {
         return Vec{ a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
      };
      // A column is gathered with a step of four elements: 0, 4 and 8.
      Vec c0 = unit({ ref[0], ref[4], ref[8] });
      // The order matters: column 2 comes from the normalized column 0 and the original column 1,
      // and column 1 is then rebuilt from both. It needs no scaling, since its factors are
      // perpendicular unit vectors.
      Vec c2 = unit(cross(c0, { ref[1], ref[5], ref[9] }));
      Vec c1 = cross(c2, c0);
      // Starting from the source requires the fourth column and the bottom row to come through
      // unchanged.
      Mat want = ref;
      for (int rr = 0; rr < 3; rr++)
      {
         want[4 * rr + 0] = c0[rr];
         want[4 * rr + 1] = c1[rr];
         want[4 * rr + 2] = c2[rr];
      }
      expectMatrix(m.m, want, 1e-4, "normalize");
   }
}

TEST_F(RoutineTest, ProductsWithMatricesAndPoints)
{
   for (int i = 0; i < kTrials; i++)
   {
      MatrixF a = randomMatrix(rng), b = randomMatrix(rng);
      F32 out[16];
      default_matF_x_matF_C(a.m, b.m, out);
      // An element sums four products of at most 16 each, so it can reach 64; the tolerance allows
      // for error left by cancellation of such terms.
      expectMatrix(out, mul(fromF(a.m), fromF(b.m)), 1e-5 * 64, "product");

      F32 p[4] = { r(), r(), r(), r() }, po[4];
      m_matF_x_point4F_C(a.m, p, po);
      for (int rr = 0; rr < 4; rr++)
      {
         double want = 0;
         for (int k = 0; k < 4; k++)
            want += double(a.m[4 * rr + k]) * p[k];
         EXPECT_CLOSE(po[rr], want, 1e-5 * 64);
      }
   }
}

TEST_F(RoutineTest, BoxImageBoundsAllEightCorners)
{
   for (int i = 0; i < kTrials; i++)
   {
      // Entries of either sign mean that the lowest image corner need not come from lo, so the
      // routine has to sort this out for each coefficient.
      MatrixF m = randomMatrix(rng);
      F32 lo[3] = { r(), r(), r() }, hi[3];
      for (int k = 0; k < 3; k++)
         hi[k] = lo[k] + std::fabs(r());
      double wantLo[3] = { 1e300, 1e300, 1e300 }, wantHi[3] = { -1e300, -1e300, -1e300 };
      // The three bits of corner pick lo or hi on each axis; 5, for instance, is (hi x, lo y, hi
      // z).
      for (int corner = 0; corner < 8; corner++)
      {
         double c[3] = { (corner & 1) ? hi[0] : lo[0], (corner & 2) ? hi[1] : lo[1], (corner & 4) ? hi[2] : lo[2] };
         for (int rr = 0; rr < 3; rr++)
         {
            double v = m.m[4 * rr + 3];
            for (int k = 0; k < 3; k++)
               v += double(m.m[4 * rr + k]) * c[k];
            wantLo[rr] = std::min(wantLo[rr], v);
            wantHi[rr] = std::max(wantHi[rr], v);
         }
      }
      // The box is overwritten in place, which is why the reference bounds are gathered first.
      m_matF_x_box3F_C(m.m, lo, hi);
      for (int rr = 0; rr < 3; rr++)
      {
         EXPECT_CLOSE(lo[rr], wantLo[rr], 1e-4);
         EXPECT_CLOSE(hi[rr], wantHi[rr], 1e-4);
      }
   }

   // Turned a quarter about z: (0,0,0)-(1,2,3) becomes (0,-1,0)-(2,0,3).
   F32 e[3] = { 0, 0, M_HALFPI_F }, m[16];
   // In the engine's convention this turn gives x' = y and y' = -x, so x' covers 0 to 2 and y'
   // covers -1 to 0. The float half pi is not exact, hence the small tolerance below.
   m_matF_set_euler_C(e, m);
   F32 lo[3] = { 0, 0, 0 }, hi[3] = { 1, 2, 3 };
   m_matF_x_box3F_C(m, lo, hi);
   const F32 wantLo[3] = { 0, -1, 0 }, wantHi[3] = { 2, 0, 3 };
   for (int k = 0; k < 3; k++)
   {
      EXPECT_NEAR(lo[k], wantLo[k], 1e-6);
      EXPECT_NEAR(hi[k], wantHi[k], 1e-6);
   }
}

// The plane in the world: a world point P lies on it when the object point
// (M S)^-1 P lies on the original, so its coefficients are the row vector
// (n, d) times (M S)^-1, scaled to a unit normal.
TEST_F(RoutineTest, PlaneThroughScaleAndRigidTransform)
{
   std::uniform_real_distribution<float> scale(0.25f, 4.0f);
   for (int i = 0; i < kTrials; i++)
   {
      MatrixF m = randomRigid(rng);
      F32 s[3] = { scale(rng), scale(rng), scale(rng) };
      // Every third trial negates one factor, x for even i and y for odd i; z stays positive.
      if (i % 3 == 0)
         s[i % 2] = -s[i % 2];   // mirrored scales are allowed too
      F32 p[4] = { r(), r(), r(), 0 };
      // Only the first three floats are normalized, so the distance is drawn afterwards and is not
      // tied to the normal's length.
      m_point3F_normalize_C(p);
      p[3] = r();

      Mat ms = fromF(m.m);
      // Scaling the columns forms M S, in which the scale acts on the object's point before the
      // rotation and translation.
      for (int rr = 0; rr < 3; rr++)
         for (int c = 0; c < 3; c++)
            ms[4 * rr + c] *= s[c];
      Mat inv = inverse(ms);
      double w[4] = { 0, 0, 0, 0 };
      for (int c = 0; c < 4; c++)
         for (int k = 0; k < 4; k++)
            w[c] += double(p[k]) * inv[4 * k + c];
      // Only the normal sets the length, but the distance is divided by it too. With no rotation
      // and x scaled by 2, the plane (1, 0, 0, -1) gives (0.5, 0, 0, -1) and then (1, 0, 0, -2).
      double l = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);

      F32 out[4];
      m_matF_x_scale_x_planeF_C(m.m, s, p, out);
      for (int k = 0; k < 4; k++)
         EXPECT_CLOSE(out[k], w[k] / l, 1e-4);
   }
}

//------------------------------------------------------------------------------
// The variants that Math::init may install.

TEST_F(RoutineTest, MatrixProductVariantsMatchThePortableProductToTheBit)
{
   for (int i = 0; i < 2000; i++)
   {
      // The operands differ widely in magnitude, and their products still land around one.
      MatrixF a = randomMatrix(rng, 1000.0f), b = randomMatrix(rng, 1e-3f);
      F32 c[16], sse[16], pair[16];
      default_matF_x_matF_C(a.m, b.m, c);
      SSE_MatrixF_x_MatrixF(a.m, b.m, sse);
      Athlon_MatrixF_x_MatrixF(a.m, b.m, pair);
      // Float addition is not associative, so identical bits require a variant to round its sums
      // just as the portable code does. Comparing bytes also tells -0 from 0, which == would not.
      ASSERT_EQ(0, std::memcmp(c, sse, sizeof(c))) << "trial " << i;
      ASSERT_EQ(0, std::memcmp(c, pair, sizeof(c))) << "trial " << i;
   }
}
