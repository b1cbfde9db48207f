//-----------------------------------------------------------------------------
// QuatF conversions to and from angle-axis rotations and matrices.
//-----------------------------------------------------------------------------
#include "math/mQuat.h"
#include "math/mAngAxis.h"
#include "math/mMatrix.h"

QuatF &QuatF::set(const AngAxisF &a)
{
   F32 half = a.angle * 0.5f;
   F32 s = mSin(half);
   x = a.axis.x * s;
   y = a.axis.y * s;
   z = a.axis.z * s;
   w = mCos(half);
   return *this;
}

// Read from the largest of the trace and the diagonal elements, so that the
// square root is never taken of a small or negative number.
QuatF &QuatF::set(const MatrixF &mat)
{
   const F32 *m = mat.m;
   F32 trace = m[0] + m[5] + m[10];
   if (trace > 0.0f)
   {
      F32 s = mSqrt(trace + 1.0f);
      w = s * 0.5f;
      s = 0.5f / s;
      x = (m[6] - m[9]) * s;
      y = (m[8] - m[2]) * s;
      z = (m[1] - m[4]) * s;
   }
   else
   {
      F32 *q[3] = { &x, &y, &z };
      U32 i = (m[5] > m[0]) ? 1 : 0;
      if (m[10] > m[5 * i])
         i = 2;
      U32 j = (i + 1) % 3;
      U32 k = (j + 1) % 3;
      auto M = [m](U32 r, U32 c) { return m[4 * r + c]; };

      F32 s = mSqrt(M(i, i) - (M(j, j) + M(k, k)) + 1.0f);
      *q[i] = s * 0.5f;
      s = 0.5f / s;
      *q[j] = (M(i, j) + M(j, i)) * s;
      *q[k] = (M(i, k) + M(k, i)) * s;
      w = (M(j, k) - M(k, j)) * s;
   }
   return *this;
}

MatrixF *QuatF::setMatrix(MatrixF *mat) const
{
   if (x * x + y * y + z * z < 1e-19f)
      mat->identity();
   else
      m_quatF_set_matF(x, y, z, w, mat->m);
   return mat;
}

QuatF &QuatF::normalize()
{
   F32 l = mSqrt(x * x + y * y + z * z + w * w);
   if (l == 0.0f)
      return identity();
   F32 f = 1.0f / l;
   return set(x * f, y * f, z * f, w * f);
}
