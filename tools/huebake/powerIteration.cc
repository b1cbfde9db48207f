//-----------------------------------------------------------------------------
// Power iteration from (100, 99, 98, ...), with fixed loops for three and
// four components. A step is a function of the vector alone, so once the
// vector repeats itself one or two steps back, the result of the remaining
// steps is known without making them: the answer is bit for bit that of all
// csm_powerIterations steps (guarded by the differential tests in
// tests/tools, every road against the plain quantizer).
//-----------------------------------------------------------------------------
#include <cmath>
#include "platform/platform.h"
#include "huebake/powerIteration.h"

namespace quantizer
{
namespace
{

// out = matrix x in; returns the component of largest magnitude, sign kept
// (the first of equal magnitudes), or 0 for the zero vector.
template <int D>
float multiplyFixed(const float *matrix, const float *in, float *out)
{
   float m = 0.0f;
#pragma GCC unroll 4
   for (int i = 0; i < D; i++)
   {
      double sum = 0.0;
#pragma GCC unroll 4
      for (int j = 0; j < D; j++)
         sum += double(in[j]) * double(matrix[i * D + j]);
      out[i] = float(sum);
      if (std::fabs(out[i]) > std::fabs(m))
         m = out[i];
   }
   return m;
}

float multiplyAndFindLargest(const float *matrix, const float *in, float *out, int d)
{
   if (d == 4)
      return multiplyFixed<4>(matrix, in, out);
   if (d == 3)
      return multiplyFixed<3>(matrix, in, out);
   float m = 0.0f;
   for (int i = 0; i < d; i++)
   {
      double sum = 0.0;
      for (int j = 0; j < d; j++)
         sum += double(in[j]) * double(matrix[i * d + j]);
      out[i] = float(sum);
      if (std::fabs(out[i]) > std::fabs(m))
         m = out[i];
   }
   return m;
}

// One product of the power iteration: fixed loops for three and four
// components, inline.
template <int D>
inline float multiplyStep(const float *matrix, const float *in, float *out, int d)
{
   if constexpr (D != 0)
      return multiplyFixed<D>(matrix, in, out);
   else
      return multiplyAndFindLargest(matrix, in, out, d);
}

// Dominant eigenvector by power iteration from (100, 99, 98, ...). When the
// start vector lies in the matrix's null space the iteration restarts from
// the unit vectors in turn; if every product is zero (no spread at all), the
// normalised start vector is the answer.
template <int D>
void principalAxis(const float *matrix, float *out, int dimension, float *t1, float *t2)
{
   const int d = D ? D : dimension;
   for (int i = 0; i < d; i++)
      t1[i] = 100.0f - float(i);

   float m = multiplyStep<D>(matrix, t1, t2, d);
   for (int e = 0; m == 0.0f && e < d; e++)
   {
      float *unit = out;   // out serves as scratch for the unit vector
      for (int i = 0; i < d; i++)
         unit[i] = i == e ? 1.0f : 0.0f;
      m = multiplyStep<D>(matrix, unit, t2, d);
   }

   if (m != 0.0f)
   {
      // A step is a function of t1 alone, so once t1 comes back to a value it
      // had one or two steps before, every later step repeats: the result of
      // all the steps is known without making them.
      const int csm_maxDim = 16;
      U32 last[csm_maxDim], beforeLast[csm_maxDim];
      const bool watch = d <= csm_maxDim;
      for (int step = 0; step < csm_powerIterations; step++)
      {
         if (step > 0)
         {
            m = multiplyStep<D>(matrix, t1, t2, d);
            // A later product can only vanish by underflow; keep the last direction.
            if (m == 0.0f)
               break;
         }
         for (int i = 0; i < d; i++)
            t1[i] = float(double(t2[i]) / double(m));
         if (!watch)
            continue;
         U32 now[csm_maxDim];
         __builtin_memcpy(now, t1, sizeof(float) * dsize_t(d));
         if (step >= 1 && __builtin_memcmp(now, last, sizeof(U32) * dsize_t(d)) == 0)
            break;   // a fixed point
         if (step >= 2 && __builtin_memcmp(now, beforeLast, sizeof(U32) * dsize_t(d)) == 0)
         {
            // Two values in turn: the last step lands on this one when an
            // even number of steps is left, on the other otherwise.
            if ((csm_powerIterations - 1 - step) % 2 != 0)
               __builtin_memcpy(t1, last, sizeof(float) * dsize_t(d));
            break;
         }
         __builtin_memcpy(beforeLast, last, sizeof(U32) * dsize_t(d));
         __builtin_memcpy(last, now, sizeof(U32) * dsize_t(d));
      }
   }

   double sumSq = 0.0;
   for (int i = 0; i < d; i++)
      sumSq += double(t1[i]) * double(t1[i]);
   const float length = float(std::sqrt(sumSq));
   for (int i = 0; i < d; i++)
      out[i] = float(double(t1[i]) / double(length));
}

} // namespace

void calcPrincipleEigenVector(const float *matrix, float *out, int dimension, float *t1, float *t2)
{
   if (dimension == 4)
      principalAxis<4>(matrix, out, dimension, t1, t2);
   else if (dimension == 3)
      principalAxis<3>(matrix, out, dimension, t1, t2);
   else
      principalAxis<0>(matrix, out, dimension, t1, t2);
}

} // namespace quantizer
