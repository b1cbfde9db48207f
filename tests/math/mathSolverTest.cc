//-----------------------------------------------------------------------------
// Polynomial solvers: tables of polynomials with known real roots.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>
#include "math/mSolver.h"

namespace
{
// Checks the quadratic, cubic and quartic solvers against polynomials whose real roots are known
// beforehand. A coefficient list goes through one helper that picks the solver by length and
// returns the roots it reported; a second helper compares them, in order, with the expected ones.
// Fixed tables cover degenerate leads, repeated roots and missing real roots. Generated quartics
// start from chosen roots, expand them to coefficients and expect the solver to get back to the
// start. Double roots get a looser check that ignores how often a root is reported.
struct SolveCase
{
   const char *what;
   std::vector<F32> coeffs;   // highest power first; 3 to 5 of them
   std::vector<F32> roots;    // ascending
   F32 tol;
};

// The number of coefficients selects the solver, so a leading zero must stay in the list: { 0, 2,
// -4 } still tests the quadratic solver, not a linear one. A size outside 3 to 5 leaves n at 0 and
// gives an empty result.
std::vector<F32> solve(const std::vector<F32> &c)
{
   // 99 is no expected root in these tests, so a solver that counts a root without storing it
   // shows up as a mismatch.
   F32 x[4] = { 99, 99, 99, 99 };
   U32 n = 0;
   switch (c.size())
   {
      case 3: n = mSolveQuadratic(c[0], c[1], c[2], x); break;
      case 4: n = mSolveCubic(c[0], c[1], c[2], c[3], x); break;
      case 5: n = mSolveQuartic(c[0], c[1], c[2], c[3], c[4], x); break;
   }
   return std::vector<F32>(x, x + n);
}

// Roots are compared index by index, so the solver has to deliver them in ascending order.
void expectRoots(const std::vector<F32> &got, const std::vector<F32> &want, F32 tol, const char *what)
{
   // The sizes must agree before the loop indexes got. A failure here returns from this helper
   // alone, and the caller goes on with its next case.
   ASSERT_EQ(got.size(), want.size()) << what;
   for (size_t i = 0; i < want.size(); i++)
      EXPECT_NEAR(got[i], want[i], tol) << what << " root " << i;
}
} // namespace

TEST(Solver, KnownRootsByDegree)
{
   // A tolerance of 0 demands the exact float, which suits roots that come out without rounding. A
   // repeated root is listed once: x^2 + 2x + 1 expects a single -1. In the symmetric case the
   // mean is 0.125, with roots 3.125 and 3.875 to either side.
   const SolveCase cases[] = {
      { "quadratic, two roots", { 1, -3, 2 }, { 1, 2 }, 0 },
      { "quadratic, double root", { 1, 2, 1 }, { -1 }, 0 },
      { "quadratic, no real root", { 1, 0, 1 }, {}, 0 },
      { "quadratic, negative lead", { -1, 0, 4 }, { -2, 2 }, 0 },
      { "linear", { 0, 2, -4 }, { 2 }, 0 },
      { "lead below 1e-8 counts as zero", { 1e-9f, 2, -4 }, { 2 }, 0 },
      { "constant", { 0, 0, 5 }, {}, 0 },
      { "cubic, three roots", { 1, -6, 11, -6 }, { 1, 2, 3 }, 1e-5f },
      { "cubic, one root", { 1, 0, 0, -8 }, { 2 }, 1e-5f },
      { "cubic, one root and a complex pair", { 1, 0, 1, 10 }, { -2 }, 1e-5f },
      { "cubic, double root", { 1, 0, -3, 2 }, { -2, 1 }, 1e-5f },
      { "cubic, triple root", { 1, -6, 12, -8 }, { 2 }, 1e-5f },
      { "cubic, zero lead", { 0, 1, -3, 2 }, { 1, 2 }, 0 },
      { "quartic, four roots", { 1, -10, 35, -50, 24 }, { 1, 2, 3, 4 }, 1e-4f },
      { "quartic, negative resolvent term", { 1, -8.5f, 9, 11.5f, -7 }, { -1, 0.5f, 2, 7 }, 1e-4f },
      { "quartic, two roots", { 1, 1, -1, 1, -2 }, { -2, 1 }, 1e-4f },
      { "quartic, no real roots", { 1, 0, 5, 0, 4 }, {}, 0 },
      { "quartic, x^4 + 1", { 1, 0, 0, 0, 1 }, {}, 0 },
      { "quartic, zero constant", { 1, 0, -5, 4, 0 }, { -2.5615528f, 0, 1, 1.5615528f }, 1e-4f },
      { "quartic, zero constant, q < 0", { 1, 0, -5, -4, 0 }, { -1.5615528f, -1, 0, 2.5615528f }, 1e-4f },
      { "quartic, scaled", { 2, -20, 70, -100, 48 }, { 1, 2, 3, 4 }, 1e-4f },
      { "quartic, zero lead", { 0, 1, -6, 11, -6 }, { 1, 2, 3 }, 1e-5f },
      // Roots in symmetric pairs about their mean: the resolvent root that
      // makes v zero.
      { "quartic, symmetric roots", { 1, -0.5f, -24.6875f, 6.1875f, 146.25f }, { -3.75f, -3, 3.25f, 4 }, 1e-4f },
      { "quartic, biquadratic", { 1, 0, -5, 0, 4 }, { -2, -1, 1, 2 }, 1e-5f },
      { "quartic, biquadratic, two roots", { 1, 0, -3, 0, -4 }, { -2, 2 }, 1e-5f },
   };
   for (const SolveCase &c : cases)
      expectRoots(solve(c.coeffs), c.roots, c.tol, c.what);
}

TEST(Solver, QuarticDoubleRootsAreFoundWithoutSpuriousOnes)
{
   // Each reported root is near a true one, and every true root is reported.
   struct { std::vector<F32> c; std::vector<F32> truth; } cases[] = {
      { { 1, -8, 22, -24, 9 }, { 1, 3 } },        // (x-1)^2 (x-3)^2
      { { 1, -3, -6, 28, -24 }, { -3, 2 } },      // (x+3)(x-2)^3
      { { 1, -2, -3, 4, 4 }, { -1, 2 } },         // (x+1)^2 (x-2)^2
   };
   for (const auto &c : cases)
   {
      std::vector<F32> got = solve(c.c);
      // The number of roots is left open here, since rounding can split a double root into two
      // close values or merge them. This direction rejects spurious roots, but an empty result
      // would pass it.
      for (F32 g : got)
         EXPECT_TRUE(std::any_of(c.truth.begin(), c.truth.end(), [g](F32 t) { return std::fabs(g - t) < 2e-3f; })) << g;
      // The opposite direction catches missing roots, including an empty result.
      for (F32 t : c.truth)
         EXPECT_TRUE(std::any_of(got.begin(), got.end(), [t](F32 g) { return std::fabs(g - t) < 2e-3f; })) << t;
   }
}

// Random quartics: four well-separated real roots, four in symmetric pairs,
// and two real roots with a complex pair; both signs of the depressed linear
// term occur.
TEST(Solver, RandomQuarticsGiveTheirRealRoots)
{
   // The fixed seed makes a failure repeatable with the same standard library; the distribution's
   // mapping may differ between libraries.
   std::mt19937 rng(2024);
   std::uniform_real_distribution<double> u(-4.0, 4.0);
   int negativeQ = 0;
   for (int i = 0; i < 400; i++)
   {
      // Stays empty when i % 3 is 1, which is how the size test below picks the branch with a
      // complex pair.
      std::vector<double> roots;
      double c[5];
      if (i % 3 == 2)
      {
         // symmetric pairs m +- a, m +- b
         double m = std::round(u(rng) * 4.0) / 4.0;
         // a lies in 0.5 to 2.5 and b is at least 0.75 larger, so the four roots are distinct and
         // already ascending. With m = 1, a = 0.5, b = 1.25 they are -0.25, 0.5, 1.5 and 2.25.
         double a = 0.5 + std::fabs(std::round(u(rng) * 2.0) / 4.0), b = a + 0.75 + std::fabs(std::round(u(rng)) / 4.0);
         roots = { m - b, m - a, m + a, m + b };
      }
      else if (i % 3 == 0)
      {
         // Draws until four roots are far enough apart. On the quarter grid the 0.7 limit means a
         // gap of at least 0.75. Three accepted roots rule out at most 15 of the 33 grid values,
         // so a fourth can be found.
         while (roots.size() < 4)
         {
            double r = std::round(u(rng) * 4.0) / 4.0;   // quarter steps, so coefficients are exact floats
            if (std::none_of(roots.begin(), roots.end(), [r](double s) { return std::fabs(r - s) < 0.7; }))
               roots.push_back(r);
         }
      }
      if (roots.size() == 4)
      {
         // expand (x - r0)(x - r1)(x - r2)(x - r3)
         double p[5] = { 1, 0, 0, 0, 0 };
         // Multiplies p by (x - roots[k]) in place. j runs downwards so that p[j - 1] is still the
         // old coefficient. For roots 1 and 2, p goes from 1 to 1, -1 and then to 1, -3, 2.
         for (int k = 0; k < 4; k++)
            for (int j = k + 1; j > 0; j--)
               p[j] -= roots[k] * p[j - 1];
         std::copy(p, p + 5, c);
      }
      else
      {
         double r0 = std::round(u(rng) * 4.0) / 4.0, r1 = r0 + 0.75 + std::fabs(std::round(u(rng) * 4.0) / 4.0);
         // im is at least 0.5, which keeps the complex pair clear of the real axis, where it could
         // pass for a double root.
         double re = std::round(u(rng) * 4.0) / 4.0, im = 0.5 + std::fabs(std::round(u(rng) * 2.0) / 4.0);
         roots = { r0, r1 };
         // (x^2 - (r0+r1) x + r0 r1)(x^2 - 2 re x + re^2 + im^2)
         double a1 = -(r0 + r1), a0 = r0 * r1, b1 = -2 * re, b0 = re * re + im * im;
         c[0] = 1;
         c[1] = a1 + b1;
         c[2] = a0 + a1 * b1 + b0;
         c[3] = a1 * b0 + a0 * b1;
         c[4] = a0 * b0;
      }
      double A = c[1];
      // Substituting x = y - A/4 removes the cubic term and leaves this value as the linear one.
      // Symmetric roots make it zero: for 1, 2, 3, 4 it is -125 + 175 - 50 = 0. Those runs
      // therefore don't count as negative.
      negativeQ += (A * A * A / 8 - A * c[2] / 2 + c[3]) < 0;
      std::sort(roots.begin(), roots.end());
      std::vector<F32> want(roots.begin(), roots.end());
      std::string what = "quartic";
      for (double r : roots)
         what += " " + std::to_string(r);
      expectRoots(solve({ F32(c[0]), F32(c[1]), F32(c[2]), F32(c[3]), F32(c[4]) }), want, 5e-3f, what.c_str());
   }
   // Guards the mix of inputs: if the generator stopped producing negative linear terms, the loop
   // could pass without testing that sign.
   EXPECT_GT(negativeQ, 60);
}
