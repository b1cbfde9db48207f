//-----------------------------------------------------------------------------
// Real roots of polynomials of degree one to four, in closed form.
//
// Coefficients and roots are floats; the work in between is done in double.
// The cubic and quartic reduce to a depressed form (no second-highest term),
// solve that, and shift the roots back.
//-----------------------------------------------------------------------------
#include "math/mSolver.h"
#include "math/mMathFn.h"

U32 (*mSolveQuadratic)(F32, F32, F32, F32 *)          = mSolveQuadratic_c;
U32 (*mSolveCubic)(F32, F32, F32, F32, F32 *)         = mSolveCubic_c;
U32 (*mSolveQuartic)(F32, F32, F32, F32, F32, F32 *)  = mSolveQuartic_c;

static inline bool isZero(F64 v)
{
   return v > -1e-8 && v < 1e-8;
}

static inline F64 cubeRoot(F64 v)
{
   static const F64 sgThird = F64(1.0f / 3.0f);
   if (v > 0.0)
      return std::pow(v, sgThird);
   if (v < 0.0)
      return -std::pow(-v, sgThird);
   return 0.0;
}

// Shift by sub, order ascending (pairwise exchange) and store as floats.
static U32 finishRoots(F64 *r, U32 num, F64 sub, F32 *x)
{
   for (U32 i = 0; i < num; i++)
      r[i] -= sub;
   for (U32 i = 0; i < num; i++)
      for (U32 j = i + 1; j < num; j++)
         if (r[j] < r[i])
         {
            F64 t = r[i];
            r[i] = r[j];
            r[j] = t;
         }
   for (U32 i = 0; i < num; i++)
      x[i] = F32(r[i]);
   return num;
}

// The resolvent's root arrives rounded to a float, an error far above the
// zero tests below: for a quartic whose roots pair symmetrically (the root
// that makes v zero) a rounded root turns v slightly negative and all four
// roots would be lost. Newton steps in double on the resolvent itself restore
// the root's precision; a step is kept only while it reduces the residual.
static F64 polishCubicRoot(F64 z, F64 c2, F64 c1, F64 c0)
{
   auto g = [&](F64 t) { return ((t + c2) * t + c1) * t + c0; };
   F64 gz = g(z);
   for (U32 i = 0; i < 4 && gz != 0.0; i++)
   {
      F64 slope = (3.0 * z + 2.0 * c2) * z + c1;
      if (slope == 0.0)
         break;
      F64 next = z - gz / slope;
      F64 gNext = g(next);
      if (!(std::fabs(gNext) < std::fabs(gz)))
         break;
      z = next;
      gz = gNext;
   }
   return z;
}

U32 mSolveQuadratic_c(F32 a, F32 b, F32 c, F32 *x)
{
   if (isZero(a))
   {
      if (isZero(b))
         return 0;
      x[0] = F32(-F64(c) / F64(b));
      return 1;
   }

   F64 desc = F64(b) * F64(b) - 4.0 * F64(a) * F64(c);
   if (isZero(desc))
   {
      x[0] = F32(-F64(b) / (2.0 * F64(a)));
      return 1;
   }
   if (desc <= 0.0)
      return 0;

   F64 s = std::sqrt(desc);
   F64 den = 2.0 * F64(a);
   F64 r[2] = { (-F64(b) + s) / den, (-F64(b) - s) / den };
   return finishRoots(r, 2, 0.0, x);
}

U32 mSolveCubic_c(F32 a, F32 b, F32 c, F32 d, F32 *x)
{
   if (isZero(a))
      return mSolveQuadratic(b, c, d, x);

   // y^3 + 3p y + 2q = 0 with x = y - A/3
   F64 A = F64(b) / F64(a);
   F64 B = F64(c) / F64(a);
   F64 A2 = A * A;
   F64 p = (1.0 / 3.0) * (-(1.0 / 3.0) * A2 + B);
   F64 q = (1.0 / 2.0) * ((2.0 / 27.0) * A * A2 - (1.0 / 3.0) * A * B + F64(d) / F64(a));
   F64 p3 = p * p * p;
   F64 D = q * q + p3;

   F64 r[3];
   U32 num;
   if (isZero(D))
   {
      if (isZero(q))
      {
         r[0] = 0.0;   // a triple root
         num = 1;
      }
      else
      {
         F64 u = cubeRoot(-q);   // a single and a double root
         r[0] = 2.0 * u;
         r[1] = -u;
         num = 2;
      }
   }
   else if (D < 0.0)
   {
      // Three real roots. Rounding can carry the cosine's argument just past
      // +-1, where acos has no value, so it is held to that range.
      F64 arg = -q / std::sqrt(-p3);
      arg = arg < -1.0 ? -1.0 : (arg > 1.0 ? 1.0 : arg);
      F64 phi = (1.0 / 3.0) * std::acos(arg);
      F64 t = 2.0 * std::sqrt(-p);
      r[0] = t * std::cos(phi);
      r[1] = -t * std::cos(phi + M_PI_D / 3.0);
      r[2] = -t * std::cos(phi - M_PI_D / 3.0);
      num = 3;
   }
   else
   {
      F64 s = std::sqrt(D);
      r[0] = cubeRoot(s - q) - cubeRoot(s + q);
      num = 1;
   }
   return finishRoots(r, num, (1.0 / 3.0) * A, x);
}

U32 mSolveQuartic_c(F32 a, F32 b, F32 c, F32 d, F32 e, F32 *x)
{
   if (isZero(a))
      return mSolveCubic(b, c, d, e, x);

   // y^4 + p y^2 + q y + r = 0 with x = y - A/4
   F64 A = F64(b) / F64(a);
   F64 B = F64(c) / F64(a);
   F64 C = F64(d) / F64(a);
   F64 D = F64(e) / F64(a);
   F64 A2 = A * A;
   F64 p = -(3.0 / 8.0) * A2 + B;
   F64 q = (1.0 / 8.0) * A2 * A - (1.0 / 2.0) * A * B + C;
   F64 r = -(3.0 / 256.0) * A2 * A2 + (1.0 / 16.0) * A2 * B - (1.0 / 4.0) * A * C + D;

   F64 roots[4];
   U32 num = 0;
   F32 part[4];
   if (isZero(r))
   {
      // y (y^3 + p y + q) = 0
      num = mSolveCubic(1.0f, 0.0f, F32(p), F32(q), part);
      for (U32 i = 0; i < num; i++)
         roots[i] = part[i];
      roots[num++] = 0.0;
   }
   else
   {
      // With z a root of the resolvent cubic, the quartic is the product of
      // y^2 -+ v y + (z +- u), v = sqrt(2z - p), u = sqrt(z^2 - r); the signs
      // pair so that the y terms of the product give +q.
      F64 c2 = -0.5 * p, c1 = -r, c0 = 0.5 * r * p - 0.125 * q * q;
      if (!mSolveCubic(1.0f, F32(c2), F32(c1), F32(c0), part))
         return 0;
      F64 z = polishCubicRoot(part[0], c2, c1, c0);
      F64 u = z * z - r;
      F64 v = 2.0 * z - p;
      if (isZero(u))
         u = 0.0;
      else if (u < 0.0)
         return 0;
      else
         u = std::sqrt(u);
      if (isZero(v))
         v = 0.0;
      else if (v < 0.0)
         return 0;
      else
         v = std::sqrt(v);

      F64 vFirst = q < 0.0 ? -v : v;
      num = mSolveQuadratic(1.0f, F32(vFirst), F32(z - u), part);
      num += mSolveQuadratic(1.0f, F32(-vFirst), F32(z + u), part + num);
      for (U32 i = 0; i < num; i++)
         roots[i] = part[i];
   }
   return finishRoots(roots, num, (1.0 / 4.0) * A, x);
}
