//-----------------------------------------------------------------------------
// Double-precision reference computations for the math tests, written from
// the mathematics rather than from the routines they check, plus the random
// inputs the tests share.
//-----------------------------------------------------------------------------
#ifndef _EF_TESTS_MATHREFERENCE_H_
#define _EF_TESTS_MATHREFERENCE_H_

#include <array>
#include <cmath>
#include <random>
#include "math/mMatrix.h"

namespace mathref
{
typedef std::array<double, 16> Mat;   // row-major, like MatrixF
typedef std::array<double, 3> Vec;

inline Mat fromF(const F32 *m)
{
   Mat r;
   for (int i = 0; i < 16; i++)
      r[i] = m[i];
   return r;
}

inline Mat identity()
{
   Mat r{};
   r[0] = r[5] = r[10] = r[15] = 1.0;
   return r;
}

inline Mat mul(const Mat &a, const Mat &b)
{
   Mat r{};
   for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++)
         for (int k = 0; k < 4; k++)
            r[4 * i + j] += a[4 * i + k] * b[4 * k + j];
   return r;
}

/// Full 4x4 inverse by Gauss-Jordan elimination with partial pivoting.
inline Mat inverse(Mat a)
{
   Mat inv = identity();
   for (int col = 0; col < 4; col++)
   {
      int pivot = col;
      for (int r = col + 1; r < 4; r++)
         if (std::fabs(a[4 * r + col]) > std::fabs(a[4 * pivot + col]))
            pivot = r;
      for (int c = 0; c < 4; c++)
      {
         std::swap(a[4 * col + c], a[4 * pivot + c]);
         std::swap(inv[4 * col + c], inv[4 * pivot + c]);
      }
      double p = a[4 * col + col];
      for (int c = 0; c < 4; c++)
      {
         a[4 * col + c] /= p;
         inv[4 * col + c] /= p;
      }
      for (int r = 0; r < 4; r++)
         if (r != col)
         {
            double f = a[4 * r + col];
            for (int c = 0; c < 4; c++)
            {
               a[4 * r + c] -= f * a[4 * col + c];
               inv[4 * r + c] -= f * inv[4 * col + c];
            }
         }
   }
   return inv;
}

/// Rotation about one axis, in the engine's convention (a positive angle
/// about z takes +x towards -y): the transpose of the textbook matrix.
inline Mat rotation(int axis, double angle)
{
   Mat r = identity();
   double s = std::sin(angle), c = std::cos(angle);
   int u = (axis + 1) % 3, v = (axis + 2) % 3;
   r[4 * u + u] = c;
   r[4 * u + v] = s;
   r[4 * v + u] = -s;
   r[4 * v + v] = c;
   return r;
}

/// A rotation-and-translation matrix from random angles and offsets.
inline MatrixF randomRigid(std::mt19937 &rng)
{
   std::uniform_real_distribution<float> angle(-3.1f, 3.1f), offset(-10.0f, 10.0f);
   EulerF e(angle(rng), angle(rng), angle(rng));
   Point3F p(offset(rng), offset(rng), offset(rng));
   return MatrixF(e, p);
}

/// Any matrix with entries in [-range, range].
inline MatrixF randomMatrix(std::mt19937 &rng, float range = 4.0f)
{
   std::uniform_real_distribution<float> v(-range, range);
   MatrixF m;
   for (int i = 0; i < 16; i++)
      m.m[i] = v(rng);
   return m;
}

/// |a - b| within tol scaled by the magnitude of the reference (at least 1).
inline bool near(double got, double want, double tol)
{
   double scale = std::fabs(want) > 1.0 ? std::fabs(want) : 1.0;
   return std::fabs(got - want) <= tol * scale;
}
} // namespace mathref

#endif // _EF_TESTS_MATHREFERENCE_H_
