//-----------------------------------------------------------------------------
// The two-lane matrix product.
//
// Works on pairs of floats, half a row at a time, for processors whose packed
// float registers hold two values. The additions run in the portable
// product's order, so the results are the same to the bit.
//-----------------------------------------------------------------------------
#include "math/mMathRoutines.h"

typedef F32 F32x2 __attribute__((vector_size(8)));

static inline F32x2 pairAt(const F32 *p) { return F32x2{ p[0], p[1] }; }

void Athlon_MatrixF_x_MatrixF(const F32 *a, const F32 *b, F32 *mresult)
{
   for (U32 r = 0; r < 4; r++)
   {
      const F32 *row = a + 4 * r;
      for (U32 half = 0; half < 4; half += 2)
      {
         F32x2 sum = row[0] * pairAt(b + half);
         sum = sum + row[1] * pairAt(b + 4 + half);
         sum = sum + row[2] * pairAt(b + 8 + half);
         sum = sum + row[3] * pairAt(b + 12 + half);
         mresult[4 * r + half]     = sum[0];
         mresult[4 * r + half + 1] = sum[1];
      }
   }
}
