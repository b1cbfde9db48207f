//-----------------------------------------------------------------------------
// Value codes: the distinct component values of one quantizer call, at most
// 256, each numbered by a byte, so an entry can carry its vector's components
// as four bytes and every road can read a 256-value table instead of the
// vectors.
//-----------------------------------------------------------------------------
#ifndef _HUEBAKE_VALUECODES_H_
#define _HUEBAKE_VALUECODES_H_

#include "platform/platform.h"
#include "huebake/quantVector.h"

namespace quantizer
{

struct _sortVector;

/// The distinct component values of a call, at most 256, each with its code:
/// open addressing on the value's bits.
struct ValueCodes
{
   static const U32 csm_slots = 1024;
   U32    slotBits[csm_slots];
   U16    slotCode[csm_slots];   ///< code + 1; 0 for an empty slot
   double values[256];           ///< the value of each code
   int    numValues = 0;

   ValueCodes() { dMemset(slotCode, 0, sizeof(slotCode)); }

   // The code of a value, a new one when it is first seen; -1 past 256 values.
   int codeOf(float value)
   {
      U32 bits;
      __builtin_memcpy(&bits, &value, sizeof(bits));
      U32 slot = (bits * 2654435761u) >> 22;
      while (slotCode[slot] && slotBits[slot] != bits)
         slot = (slot + 1) & (csm_slots - 1);
      if (!slotCode[slot])
      {
         if (numValues == 256)
            return -1;
         slotBits[slot] = bits;
         slotCode[slot] = U16(numValues + 1);
         values[numValues++] = double(value);
      }
      return slotCode[slot] - 1;
   }

   // The codes of a vector's components, a byte each.
   U32 codesOf(const quantVector &q)
   {
      U32 code = 0;
      for (int k = 0; k < q.numDim; k++)
         code |= U32(codeOf(q.pElem[k])) << (8 * k);
      return code;
   }
};

// Codes every component when the call uses at most 256 distinct component
// values and one weight throughout, into each entry's code. False (and the
// codes unusable) otherwise.
bool codeComponents(const quantVector *in, int n, int d, _sortVector *sorted, ValueCodes &codes);

} // namespace quantizer

#endif // _HUEBAKE_VALUECODES_H_
