//-----------------------------------------------------------------------------
// The four-lane matrix product.
//
// Each result row is built as a[r][0]*b[0] + a[r][1]*b[1] + a[r][2]*b[2] +
// a[r][3]*b[3] over whole rows of b, adding in the same order as the portable
// product, so the results are the same to the bit.
//-----------------------------------------------------------------------------
#include "math/mMathRoutines.h"

#if defined(__SSE__)
#include <xmmintrin.h>

void SSE_MatrixF_x_MatrixF(const F32 *a, const F32 *b, F32 *mresult)
{
   __m128 b0 = _mm_loadu_ps(b + 0);
   __m128 b1 = _mm_loadu_ps(b + 4);
   __m128 b2 = _mm_loadu_ps(b + 8);
   __m128 b3 = _mm_loadu_ps(b + 12);
   for (U32 r = 0; r < 4; r++)
   {
      const F32 *row = a + 4 * r;
      __m128 sum = _mm_mul_ps(_mm_set1_ps(row[0]), b0);
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(row[1]), b1));
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(row[2]), b2));
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(row[3]), b3));
      _mm_storeu_ps(mresult + 4 * r, sum);
   }
}

#else

void SSE_MatrixF_x_MatrixF(const F32 *a, const F32 *b, F32 *mresult)
{
   default_matF_x_matF_C(a, b, mresult);
}

#endif
