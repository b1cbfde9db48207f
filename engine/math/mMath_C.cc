//-----------------------------------------------------------------------------
// The portable math routines and the routine table that starts with them.
//
// Every routine works in single precision (double where the name says D), in
// the order of operations written here; the processor variants reproduce
// these results, so a table rebuilt by Math::init changes speed, not answers.
//-----------------------------------------------------------------------------
#include "math/mMathRoutines.h"

//------------------------------------------------------------------------------
// Integer scaling

// The portable pair keeps only the low 32 bits of the product; it is formed
// unsigned so that a product that wraps is defined behaviour.
S32 m_mulDivS32_C(S32 a, S32 b, S32 c)
{
   // The cast back to signed comes before the division, so the quotient takes the sign of the
   // wrapped product: 100000 * 100000 wraps to 1410065408, and dividing that by 100000 gives
   // 14100. c must not be 0.
   return S32(U32(a) * U32(b)) / c;
}

U32 m_mulDivU32_C(S32 a, S32 b, U32 c)
{
   // Negative arguments are reinterpreted, not rejected: a = -1, b = 2 wraps to 4294967294, and c
   // = 2 then gives 2147483647.
   return (U32(a) * U32(b)) / c;
}

//------------------------------------------------------------------------------
// Curves and vectors

F32 m_catmullrom_C(F32 t, F32 p0, F32 p1, F32 p2, F32 p3)
{
   // The cubic leaves p1 with slope (p2 - p0) / 2 and reaches p2 with slope (p3 - p1) / 2, so
   // segments that share their neighbouring points join smoothly. For points 0, 1, 2, 3 the square
   // and cube terms cancel and t = 0.5 gives 1.5. t is not clamped.
   return 0.5f * ((2.0f * p1) + t * (p2 - p0) + t * t * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) +
                  t * t * t * (3.0f * p1 - 3.0f * p2 + p3 - p0));
}

void m_point2F_normalize_C(F32 *p)
{
   // Expects a non-zero vector, as there is no fallback like the one in m_point3F_normalize_C. For
   // (3, 4) the factor is 1/5 and the result (0.6, 0.8).
   F32 factor = 1.0f / mSqrt(p[0] * p[0] + p[1] * p[1]);
   p[0] *= factor;
   p[1] *= factor;
}

void m_point2F_normalize_f_C(F32 *p, F32 val)
{
   // The division and the target length share one factor: (3, 4) with val 10 is multiplied by 2
   // and becomes (6, 8). A negative val also reverses the direction.
   F32 factor = val / mSqrt(p[0] * p[0] + p[1] * p[1]);
   p[0] *= factor;
   p[1] *= factor;
}

void m_point2D_normalize_C(F64 *p)
{
   F64 factor = 1.0 / mSqrtD(p[0] * p[0] + p[1] * p[1]);
   p[0] *= factor;
   p[1] *= factor;
}

void m_point2D_normalize_f_C(F64 *p, F64 val)
{
   F64 factor = val / mSqrtD(p[0] * p[0] + p[1] * p[1]);
   p[0] *= factor;
   p[1] *= factor;
}

// A zero vector has no direction; callers use the result as a normal, so it
// becomes up rather than a vector of NaNs.
void m_point3F_normalize_C(F32 *p)
{
   // The test is on the squared length, so components tiny enough for their squares to underflow
   // to zero take the fallback branch as well.
   F32 squared = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
   if (squared != 0.0f)
   {
      F32 factor = 1.0f / mSqrt(squared);
      p[0] *= factor;
      p[1] *= factor;
      p[2] *= factor;
   }
   else
   {
      p[0] = 0.0f;
      p[1] = 0.0f;
      p[2] = 1.0f;
   }
}

void m_point3F_normalize_f_C(F32 *p, F32 val)
{
   // Has no zero-vector branch, so the caller must pass a vector with a direction.
   F32 factor = val / mSqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
   p[0] *= factor;
   p[1] *= factor;
   p[2] *= factor;
}

void m_point3F_interpolate_C(const F32 *from, const F32 *to, F32 factor, F32 *result)
{
   // Each component is read before its own slot is written and is not needed again, so result may
   // be the same array as from or to. The factor is not clamped; values outside 0 to 1
   // extrapolate. From 2 to 6 with factor 0.25 gives 2 * 0.75 + 6 * 0.25 = 3.
   F32 inverse = 1.0f - factor;
   result[0] = from[0] * inverse + to[0] * factor;
   result[1] = from[1] * inverse + to[1] * factor;
   result[2] = from[2] * inverse + to[2] * factor;
}

void m_point3D_normalize_C(F64 *p)
{
   // Unlike the single-precision version this one does not turn a zero vector into up; it needs a
   // non-zero length.
   F64 factor = 1.0 / mSqrtD(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
   p[0] *= factor;
   p[1] *= factor;
   p[2] *= factor;
}

void m_point3D_interpolate_C(const F64 *from, const F64 *to, F64 factor, F64 *result)
{
   F64 inverse = 1.0 - factor;
   result[0] = from[0] * inverse + to[0] * factor;
   result[1] = from[1] * inverse + to[1] * factor;
   result[2] = from[2] * inverse + to[2] * factor;
}

// The points may sit inside larger records at any byte offset, so they are
// read by copy rather than through a float pointer that might be misaligned.
static inline F32 dotAt(const F32 *ref, const U8 *point)
{
   F32 p[3];
   __builtin_memcpy(p, point, sizeof(p));
   return ref[0] * p[0] + ref[1] * p[1] + ref[2] * p[2];
}

void m_point3F_bulk_dot_C(const F32 *refVector, const F32 *dotPoints, U32 numPoints,
                          U32 pointStride, F32 *output)
{
   // A byte pointer makes the stride count bytes, not floats: with a stride of 32, point 2 starts
   // at byte 64. The index is widened to dsize_t before it is multiplied. The results are packed
   // one float after another, whatever the input stride.
   const U8 *base = reinterpret_cast<const U8 *>(dotPoints);
   for (U32 i = 0; i < numPoints; i++)
      output[i] = dotAt(refVector, base + dsize_t(i) * pointStride);
}

void m_point3F_bulk_dot_indexed_C(const F32 *refVector, const F32 *dotPoints, U32 numIndices,
                                  U32 pointStride, const U32 *pointIndices, F32 *output)
{
   const U8 *base = reinterpret_cast<const U8 *>(dotPoints);
   // Results follow the order of the index list, not of the points: if pointIndices[0] is 5 and
   // the stride is 12, the point at byte 60 goes to output[0]. A repeated index is simply computed
   // again.
   for (U32 i = 0; i < numIndices; i++)
      output[i] = dotAt(refVector, base + dsize_t(pointIndices[i]) * pointStride);
}

//------------------------------------------------------------------------------
// Rotations

void m_quatF_set_matF_C(F32 x, F32 y, F32 z, F32 w, F32 *m)
{
   // The doubled components supply the factor 2 in every product below. The quaternion must
   // already be of unit length, since nothing here divides by its norm. Every term multiplies two
   // components, so a quaternion and its negation give the same matrix.
   F32 xs = x * 2.0f, ys = y * 2.0f, zs = z * 2.0f;
   F32 wx = w * xs, wy = w * ys, wz = w * zs;
   F32 xx = x * xs, xy = x * ys, xz = x * zs;
   F32 yy = y * ys, yz = y * zs, zz = z * zs;

   // The signs agree with m_matF_set_euler_C. For z = w = 0.7071, a quarter turn, wz and zz are
   // both 1, so m[0] = 0, m[1] = 1, m[4] = -1 and m[5] = 0, just as the AXIS_Z case gives for an
   // angle of pi/2.
   m[0]  = 1.0f - (yy + zz); m[1]  = xy + wz;          m[2]  = xz - wy;          m[3]  = 0.0f;
   m[4]  = xy - wz;          m[5]  = 1.0f - (xx + zz); m[6]  = yz + wx;          m[7]  = 0.0f;
   m[8]  = xz + wy;          m[9]  = yz - wx;          m[10] = 1.0f - (xx + yy); m[11] = 0.0f;
   m[12] = 0.0f;             m[13] = 0.0f;             m[14] = 0.0f;             m[15] = 1.0f;
}

void m_matF_set_euler_C(const F32 *e, F32 *result)
{
   enum { AXIS_X = 1, AXIS_Y = 2, AXIS_Z = 4 };
   // One bit per non-zero angle picks the case. The single-axis cases only save sines, cosines and
   // products: the general formula reduces to the same rotation when the other two angles are 0.
   // Two or more bits, such as X and Z together, fall through to default.
   U32 axis = 0;
   if (e[0] != 0.0f) axis |= AXIS_X;
   if (e[1] != 0.0f) axis |= AXIS_Y;
   if (e[2] != 0.0f) axis |= AXIS_Z;

   F32 *m = result;
   switch (axis)
   {
      case 0:
         // The identity routine fills all 16 elements, so this case returns at once; the other
         // cases set only the 3x3 and rely on the shared lines after the switch for the rest.
         m_matF_identity(m);
         return;

      case AXIS_X:
      {
         F32 sx = mSin(e[0]), cx = mCos(e[0]);
         m[0] = 1.0f; m[1] = 0.0f; m[2]  = 0.0f;
         m[4] = 0.0f; m[5] = cx;   m[6]  = sx;
         m[8] = 0.0f; m[9] = -sx;  m[10] = cx;
         break;
      }

      case AXIS_Y:
      {
         F32 sy = mSin(e[1]), cy = mCos(e[1]);
         m[0] = cy;   m[1] = 0.0f; m[2]  = -sy;
         m[4] = 0.0f; m[5] = 1.0f; m[6]  = 0.0f;
         m[8] = sy;   m[9] = 0.0f; m[10] = cy;
         break;
      }

      case AXIS_Z:
      {
         F32 sz = mSin(e[2]), cz = mCos(e[2]);
         m[0] = cz;   m[1] = sz;   m[2]  = 0.0f;
         m[4] = -sz;  m[5] = cz;   m[6]  = 0.0f;
         m[8] = 0.0f; m[9] = 0.0f; m[10] = 1.0f;
         break;
      }

      default:
      {
         F32 sx = mSin(e[0]), cx = mCos(e[0]);
         F32 sy = mSin(e[1]), cy = mCos(e[1]);
         F32 sz = mSin(e[2]), cz = mCos(e[2]);
         // This is the product Y * X * Z of the three single-axis matrices above. Applied to a
         // column point it turns about z first, then x, then y; changing the order changes the
         // rotation.
         m[0] = cy * cz - sy * sz * sx;  m[1] = sy * cz * sx + cy * sz;  m[2]  = -cx * sy;
         m[4] = -cx * sz;                m[5] = cx * cz;                 m[6]  = sx;
         m[8] = cy * sz * sx + sy * cz;  m[9] = sy * sz - cy * cz * sx;  m[10] = cx * cy;
         break;
      }
   }
   m[3] = 0.0f;  m[7] = 0.0f;  m[11] = 0.0f;
   m[12] = 0.0f; m[13] = 0.0f; m[14] = 0.0f; m[15] = 1.0f;
}

void m_matF_set_euler_point_C(const F32 *e, const F32 *p, F32 *result)
{
   // The rotation must be written first, because it also clears elements 3, 7 and 11. For the same
   // reason p must not point into result.
   m_matF_set_euler(e, result);
   result[3]  = p[0];
   result[7]  = p[1];
   result[11] = p[2];
}

//------------------------------------------------------------------------------
// Matrices

void m_matF_identity_C(F32 *m)
{
   // In a row-major 4x4 the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
   for (U32 i = 0; i < 16; i++)
      m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

static inline void swapF(F32 &a, F32 &b)
{
   F32 t = a;
   a = b;
   b = t;
}

void m_matF_transpose_C(F32 *m)
{
   // These six pairs are everything above the diagonal with its mirror below, so each is swapped
   // exactly once; a second swap would undo the first.
   swapF(m[1], m[4]);
   swapF(m[2], m[8]);
   swapF(m[3], m[12]);
   swapF(m[6], m[9]);
   swapF(m[7], m[13]);
   swapF(m[11], m[14]);
}

void m_matF_scale_C(F32 *m, const F32 *p)
{
   // Scales the first three columns and leaves the translation column alone, so the scale acts on
   // a point before the matrix's own rotation and translation.
   for (U32 r = 0; r < 4; r++)
   {
      m[4 * r + 0] *= p[0];
      m[4 * r + 1] *= p[1];
      m[4 * r + 2] *= p[2];
   }
}

F32 m_matF_determinant_C(const F32 *m)
{
   // Expands down the first column, with the minus sign of the middle term folded into its
   // bracket. A diagonal of 2, 3, 4 gives 24; a mirroring matrix gives a negative value.
   return m[0] * (m[5] * m[10] - m[6] * m[9]) +
          m[4] * (m[2] * m[9] - m[1] * m[10]) +
          m[8] * (m[1] * m[6] - m[2] * m[5]);
}

void m_matF_inverse_C(F32 *m)
{
   // The 3x3 must have a non-zero determinant. The copy that follows is needed because each new
   // element is built from old ones that earlier assignments have already replaced.
   F32 invDet = 1.0f / m_matF_determinant(m);
   F32 t[16];
   for (U32 i = 0; i < 16; i++)
      t[i] = m[i];

   // Each element is a cofactor from the transposed position, divided by the determinant. The
   // bottom row is neither used nor changed, so the result is the inverse only for an affine
   // matrix, whose bottom row is 0, 0, 0, 1.
   m[0]  = (t[5] * t[10] - t[6] * t[9]) * invDet;
   m[1]  = (t[9] * t[2] - t[10] * t[1]) * invDet;
   m[2]  = (t[1] * t[6] - t[2] * t[5]) * invDet;
   m[4]  = (t[6] * t[8] - t[4] * t[10]) * invDet;
   m[5]  = (t[10] * t[0] - t[8] * t[2]) * invDet;
   m[6]  = (t[2] * t[4] - t[0] * t[6]) * invDet;
   m[8]  = (t[4] * t[9] - t[5] * t[8]) * invDet;
   m[9]  = (t[8] * t[1] - t[9] * t[0]) * invDet;
   m[10] = (t[0] * t[5] - t[1] * t[4]) * invDet;

   // The new translation undoes the old one: the inverted 3x3 applied to -t.
   F32 tx = -t[3], ty = -t[7], tz = -t[11];
   // Reads the inverted 3x3 from m, so it has to come after the nine assignments above. With a
   // uniform scale of 2 and an x translation of 6, m[0] is 4/8 = 0.5 and m[3] becomes -3.
   m[3]  = m[0] * tx + m[1] * ty + m[2] * tz;
   m[7]  = m[4] * tx + m[5] * ty + m[6] * tz;
   m[11] = m[8] * tx + m[9] * ty + m[10] * tz;
}

void m_matF_affineInverse_C(F32 *m)
{
   F32 t[16];
   for (U32 i = 0; i < 16; i++)
      t[i] = m[i];

   // Transposing inverts the 3x3 only if it is a pure rotation; a scale of 2 on the diagonal would
   // stay 2 rather than become 0.5. Matrices with scale need m_matF_inverse_C.
   m[1] = t[4];
   m[4] = t[1];
   m[2] = t[8];
   m[8] = t[2];
   m[6] = t[9];
   m[9] = t[6];
   // Each line is the dot product of an old column with the old translation, negated, which is the
   // transposed rotation applied to -t.
   m[3]  = -(t[0] * t[3] + t[4] * t[7] + t[8] * t[11]);
   m[7]  = -(t[1] * t[3] + t[5] * t[7] + t[9] * t[11]);
   m[11] = -(t[2] * t[3] + t[6] * t[7] + t[10] * t[11]);
}

static inline void crossF(const F32 *a, const F32 *b, F32 *r)
{
   // r must be a different array from a and b, since its first elements are written while theirs
   // are still to be read.
   r[0] = a[1] * b[2] - a[2] * b[1];
   r[1] = a[2] * b[0] - a[0] * b[2];
   r[2] = a[0] * b[1] - a[1] * b[0];
}

void m_matF_normalize_C(F32 *m)
{
   F32 col0[3] = { m[0], m[4], m[8] };
   F32 col1[3] = { m[1], m[5], m[9] };
   F32 col2[3];
   // The first column keeps its direction, the third is rebuilt perpendicular to the first two,
   // and the second is then rebuilt from those. The input's third column is never read, so a
   // mirrored matrix comes out right-handed. Columns (2, 0, 0) and (1, 1, 0) give (0, 0, 2) and
   // then (0, 4, 0), which normalise to the three unit axes.
   crossF(col0, col1, col2);
   crossF(col2, col0, col1);

   m_point3F_normalize(col0);
   m_point3F_normalize(col1);
   m_point3F_normalize(col2);

   m[0] = col0[0]; m[4] = col0[1]; m[8]  = col0[2];
   m[1] = col1[0]; m[5] = col1[1]; m[9]  = col1[2];
   m[2] = col2[0]; m[6] = col2[1]; m[10] = col2[2];
}

void default_matF_x_matF_C(const F32 *a, const F32 *b, F32 *mresult)
{
   // Elements are stored while both inputs are still being read, so mresult must not overlap
   // either. The four products are added from left to right; the two-lane and four-lane variants
   // keep that order to give equal bits.
   for (U32 r = 0; r < 4; r++)
      for (U32 c = 0; c < 4; c++)
         mresult[4 * r + c] = a[4 * r + 0] * b[c] + a[4 * r + 1] * b[4 + c] +
                              a[4 * r + 2] * b[8 + c] + a[4 * r + 3] * b[12 + c];
}

void m_matF_x_point4F_C(const F32 *m, const F32 *p, F32 *presult)
{
   // All of p is read for every row, so presult must be a separate array. A fourth component of 1
   // applies the translation and 0 leaves it out.
   for (U32 r = 0; r < 4; r++)
      presult[r] = m[4 * r + 0] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3] * p[3];
}

void m_matF_x_box3F_C(const F32 *m, F32 *min, F32 *max)
{
   // The bounds are overwritten in place, so the old corners are copied first.
   F32 oldMin[3] = { min[0], min[1], min[2] };
   F32 oldMax[3] = { max[0], max[1], max[2] };
   for (U32 r = 0; r < 3; r++)
   {
      // Both bounds start at the translation. Each axis then adds its smaller product to min and
      // its larger to max, which bounds all eight transformed corners without computing them. With
      // a coefficient of -2 and an old range of 1 to 3 the products are -2 and -6, so min gains -6
      // and max gains -2.
      min[r] = max[r] = m[4 * r + 3];
      for (U32 k = 0; k < 3; k++)
      {
         F32 a = m[4 * r + k] * oldMin[k];
         F32 b = m[4 * r + k] * oldMax[k];
         if (a < b)
         {
            min[r] += a;
            max[r] += b;
         }
         else
         {
            min[r] += b;
            max[r] += a;
         }
      }
   }
}

//------------------------------------------------------------------------------
// Planes

void m_matF_x_scale_x_planeF_C(const F32 *m, const F32 *s, const F32 *p, F32 *presult)
{
   F32 invScale[16];
   m_matF_identity_C(invScale);
   // No component of the scale may be 0.
   invScale[0]  = 1.0f / s[0];
   invScale[5]  = 1.0f / s[1];
   invScale[10] = 1.0f / s[2];

   // Normals transform by the inverse transpose; for the rotation part of an
   // affine transform that is the rotation itself, with the inverse scale.
   F32 invTr[16];
   for (U32 r = 0; r < 3; r++)
   {
      invTr[4 * r + 0] = m[4 * r + 0];
      invTr[4 * r + 1] = m[4 * r + 1];
      invTr[4 * r + 2] = m[4 * r + 2];
      invTr[4 * r + 3] = 0.0f;
   }
   invTr[12] = -(m[0] * m[3] + m[4] * m[7] + m[8] * m[11]);
   invTr[13] = -(m[1] * m[3] + m[5] * m[7] + m[9] * m[11]);
   invTr[14] = -(m[2] * m[3] + m[6] * m[7] + m[10] * m[11]);
   invTr[15] = 1.0f;

   F32 normalX[16];
   // With invScale on the right, the normal is divided by the scale first and rotated afterwards.
   m_matF_x_matF(invTr, invScale, normalX);

   F32 n[3];
   for (U32 r = 0; r < 3; r++)
      n[r] = normalX[4 * r + 0] * p[0] + normalX[4 * r + 1] * p[1] + normalX[4 * r + 2] * p[2];
   // The inverse scale changes the normal's length, so it is made unit again before the distance
   // is computed from it.
   m_point3F_normalize(n);

   // A point of the plane, carried by the scale and then the transform.
   F32 onPlane[3] = { -p[3] * p[0] * s[0], -p[3] * p[1] * s[1], -p[3] * p[2] * s[2] };
   // The starting point, -p[3] times the normal, lies on the plane only if the incoming normal has
   // unit length.
   F32 moved[3];
   for (U32 r = 0; r < 3; r++)
      moved[r] = m[4 * r + 0] * onPlane[0] + m[4 * r + 1] * onPlane[1] + m[4 * r + 2] * onPlane[2] + m[4 * r + 3];

   presult[0] = n[0];
   presult[1] = n[1];
   presult[2] = n[2];
   // The distance is chosen so that the moved point satisfies the new plane. The plane x = 2,
   // stored as (1, 0, 0, -2), scaled by 3 in x and moved by 5, carries its point to x = 11 and
   // gives (1, 0, 0, -11).
   presult[3] = -(n[0] * moved[0] + n[1] * moved[1] + n[2] * moved[2]);
}

//------------------------------------------------------------------------------
// The table, constant-initialised so it is usable from static constructors.

S32  (*m_mulDivS32)(S32, S32, S32)                                = m_mulDivS32_C;
// Both mul-div pointers start with the low-32-bit routines and are switched to the full-product
// ones by Math::init, so a product that does not fit in 32 bits gives a different quotient before
// and after it.
U32  (*m_mulDivU32)(S32, S32, U32)                                = m_mulDivU32_C;
F32  (*m_catmullrom)(F32, F32, F32, F32, F32)                     = m_catmullrom_C;
void (*m_point2F_normalize)(F32 *)                                = m_point2F_normalize_C;
void (*m_point2F_normalize_f)(F32 *, F32)                         = m_point2F_normalize_f_C;
void (*m_point2D_normalize)(F64 *)                                = m_point2D_normalize_C;
void (*m_point2D_normalize_f)(F64 *, F64)                         = m_point2D_normalize_f_C;
void (*m_point3F_normalize)(F32 *)                                = m_point3F_normalize_C;
void (*m_point3F_normalize_f)(F32 *, F32)                         = m_point3F_normalize_f_C;
void (*m_point3F_interpolate)(const F32 *, const F32 *, F32, F32 *) = m_point3F_interpolate_C;
void (*m_point3D_normalize)(F64 *)                                = m_point3D_normalize_C;
void (*m_point3D_interpolate)(const F64 *, const F64 *, F64, F64 *) = m_point3D_interpolate_C;
void (*m_point3F_bulk_dot)(const F32 *, const F32 *, U32, U32, F32 *) = m_point3F_bulk_dot_C;
void (*m_point3F_bulk_dot_indexed)(const F32 *, const F32 *, U32, U32, const U32 *, F32 *) =
   m_point3F_bulk_dot_indexed_C;
void (*m_quatF_set_matF)(F32, F32, F32, F32, F32 *)               = m_quatF_set_matF_C;
// Some routines above call others through this table, for instance m_matF_set_euler_point_C calls
// m_matF_set_euler, so replacing one entry also changes the routines built on it.
void (*m_matF_set_euler)(const F32 *, F32 *)                      = m_matF_set_euler_C;
void (*m_matF_set_euler_point)(const F32 *, const F32 *, F32 *)   = m_matF_set_euler_point_C;
void (*m_matF_identity)(F32 *)                                    = m_matF_identity_C;
void (*m_matF_inverse)(F32 *)                                     = m_matF_inverse_C;
void (*m_matF_affineInverse)(F32 *)                               = m_matF_affineInverse_C;
void (*m_matF_transpose)(F32 *)                                   = m_matF_transpose_C;
void (*m_matF_scale)(F32 *, const F32 *)                          = m_matF_scale_C;
void (*m_matF_normalize)(F32 *)                                   = m_matF_normalize_C;
F32  (*m_matF_determinant)(const F32 *)                           = m_matF_determinant_C;
// The one matrix entry that the processor installers replace; m_matF_x_scale_x_planeF_C picks up
// the replacement because it multiplies through this pointer.
void (*m_matF_x_matF)(const F32 *, const F32 *, F32 *)            = default_matF_x_matF_C;
void (*m_matF_x_point4F)(const F32 *, const F32 *, F32 *)         = m_matF_x_point4F_C;
void (*m_matF_x_scale_x_planeF)(const F32 *, const F32 *, const F32 *, F32 *) = m_matF_x_scale_x_planeF_C;
void (*m_matF_x_box3F)(const F32 *, F32 *, F32 *)                 = m_matF_x_box3F_C;
