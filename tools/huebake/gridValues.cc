//-----------------------------------------------------------------------------
// The grid calls' shared tables and tests (gridValues.h).
//-----------------------------------------------------------------------------
#include <cmath>
#include "huebake/gridValues.h"

namespace quantizer
{

// True when every value is 0 or a multiple of 2^-31 no larger than 1 in
// magnitude, with its step count stored.
bool gridValues(const ValueCodes &codes, int d, GridValues &g)
{
   g.dim = d;
   for (int c = 0; c < codes.numValues; c++)
   {
      const double v = codes.values[c];
      if (!(v >= -1.0 && v <= 1.0))
         return false;
      const double scaled = std::ldexp(v, 31);
      if (scaled != std::trunc(scaled))
         return false;
      g.values[c] = v;
      g.steps[c]  = S64(scaled);
   }
   // Codes past the call's values never occur; they read as zeros.
   for (int c = codes.numValues; c < 256; c++)
   {
      g.values[c] = 0.0;
      g.steps[c]  = 0;
   }
   return true;
}

bool byteGridValues(int d, float scale, GridValues &g)
{
   ValueCodes *codes = new ("gridValues", __LINE__) ValueCodes;
   for (int b = 0; b < 256; b++)
      codes->values[b] = double(float(double(b) * double(scale)));
   codes->numValues = 256;
   const bool ok = gridValues(*codes, d, g);
   delete codes;
   return ok;
}

// sum / total rounded to float when every sum of the same n terms, in any
// order, gives that float; false when the order could matter.
bool roundsAlike(double sum, double magnitude, int n, double total, float &out)
{
   // Recursive summation of n terms lands within gamma(n-1) times the sum of
   // their magnitudes of the exact sum (gamma(m) = m u / (1 - m u), u =
   // 2^-53), whatever the order: two orders differ by at most twice that.
   // The margins cover the rounding of the bound itself.
   if (magnitude == 0.0)
   {
      // Every term is a zero: a sum from +0 stays +0 in any order.
      out = float(sum / total);
      return true;
   }
   const double mu = double(n - 1) * 0x1p-53;
   const double gamma = mu / (1.0 - mu);
   const double reach = (2.0 * gamma / (1.0 - gamma) + 0x1p-50) * magnitude * (1.0 + 0x1p-20) + 0x1p-1000;
   const float lo = float((sum - reach) / total), hi = float((sum + reach) / total);
   // Alike down to the bits: -0 and +0 are two results.
   if (lo != hi || std::signbit(lo) != std::signbit(hi))
      return false;
   out = lo;
   return true;
}

// The node to split next: criteria made for the nodes that have none yet,
// the largest criterion, the lowest index among equals; -1 when none is
// above the no-spread threshold.
int chooseGridNode(_quantTableEntry *table, const GridSpread *spread, int inUse)
{
   int   chosen = -1;
   float best   = -1.0f;
   for (int i = 0; i < inUse; i++)
   {
      if (table[i].standardDev < 0.0f)
         table[i].standardDev = float(double(spread[i].meanSquare) * double(table[i].totalWeight));
      if (table[i].standardDev > best)
      {
         best   = table[i].standardDev;
         chosen = i;
      }
   }
   return best <= csm_minCriterion ? -1 : chosen;
}

// The median's place among n unit-weight entries: the running sum after j
// entries is exactly j, so half is reached at the first j >= half; the
// second half keeps at least one entry.
int unitMedian(float totalWeight, int n)
{
   int split = int(std::ceil(double(totalWeight) * 0.5));
   if (split < 1)
      split = 1;
   if (split >= n)
      split = n - 1;
   return split;
}

} // namespace quantizer
