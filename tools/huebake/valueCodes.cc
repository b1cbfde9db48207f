//-----------------------------------------------------------------------------
// Value codes of a quantizer call (valueCodes.h).
//-----------------------------------------------------------------------------
#include "huebake/valueCodes.h"
#include "huebake/quantizerRecords.h"

namespace quantizer
{

// Packs each input's components into the code of the entry at the same index, component 0 in the
// low byte. Weights are compared by their bits, so 0.0 and -0.0 count as different. A failure part
// way leaves earlier entries already coded, and n must be at least 1 because in[0] is read first.
bool codeComponents(const quantVector *in, int n, int d, _sortVector *sorted, ValueCodes &codes)
{
   if (d > 4)
      return false;
   const float common = in[0].weight;
   U32 commonBits;
   __builtin_memcpy(&commonBits, &common, 4);
   U32 lastBits = 0, lastCode = 0;
   bool haveLast = false;
   for (int i = 0; i < n; i++)
   {
      U32 wBits;
      __builtin_memcpy(&wBits, &in[i].weight, 4);
      if (wBits != commonBits)
         return false;
      U32 code = 0;
      for (int k = 0; k < d; k++)
      {
         U32 bits;
         __builtin_memcpy(&bits, &in[i].pElem[k], 4);
         // A component with the same bits as the one before it reuses that code and skips the
         // table lookup.
         if (!haveLast || bits != lastBits)
         {
            const int c = codes.codeOf(in[i].pElem[k]);
            if (c < 0)
               return false;
            lastBits = bits, lastCode = U32(c), haveLast = true;
         }
         code |= lastCode << (8 * k);
      }
      sorted[i].code = code;
   }
   return true;
}

} // namespace quantizer
