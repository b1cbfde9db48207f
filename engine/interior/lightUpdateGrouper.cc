//-----------------------------------------------------------------------------
// LightUpdateGrouper: key j goes to bit mBitStart + j mod (range size).
//-----------------------------------------------------------------------------
#include "interior/lightUpdateGrouper.h"

// Maps between keys and bits in both directions: getKeyMask turns a key's position in mKeys into
// its bit, while the iterator gathers the positions belonging to one bit.
U32 LightUpdateGrouper::getKeyMask(U32 key) const
{
   const U32 span = mBitEnd - mBitStart + 1;
   for (U32 j = 0; j < mKeys.size(); j++)
      if (mKeys[j] == key)
         return 1u << (mBitStart + j % span);
   return 0;
}

LightUpdateGrouper::BitIterator LightUpdateGrouper::begin()
{
   BitIterator it(this, mBitStart);
   it.resetKeyArray();
   return it;
}

void LightUpdateGrouper::BitIterator::resetKeyArray()
{
   mKeyArray.clear();
   if (mCurrBit > mGrouper->mBitEnd)
      return;
   const U32 span = mGrouper->mBitEnd - mGrouper->mBitStart + 1;
   // With bits 4 to 6 the span is 3, so bit 5 starts at position 1 and collects positions 1, 4 and
   // 7.
   for (U32 j = mCurrBit - mGrouper->mBitStart; j < mGrouper->mKeys.size(); j += span)
      mKeyArray.push_back(mGrouper->mKeys[j]);
}
