//-----------------------------------------------------------------------------
// LightUpdateGrouper: spreads keys (an interior instance's triggerable
// lights, (detail << 16) | light) over a range of network mask bits, in turn,
// so that any number of lights fits in a fixed set of bits; the lights that
// share a bit travel together.
//-----------------------------------------------------------------------------
#ifndef _EF_LIGHTUPDATEGROUPER_H_
#define _EF_LIGHTUPDATEGROUPER_H_

#include "platform/types.h"
#include "core/tVector.h"

class LightUpdateGrouper
{
 public:
   /// Walks the bits from the first; at each, the keys that share it.
   class BitIterator
   {
    public:
      Vector<U32>         mKeyArray;   ///< the keys of the current bit, in the order they were added
      U32                 mCurrBit;
      LightUpdateGrouper *mGrouper;

      BitIterator(LightUpdateGrouper *grouper, U32 bit) : mCurrBit(bit), mGrouper(grouper) {}
      void resetKeyArray();                             // the keys of mCurrBit; none past the last bit
      U32  getNumKeys() const { return mKeyArray.size(); }
      U32  getKey(U32 i) const { return mKeyArray[i]; }
      U32  getMask() const    { return 1u << mCurrBit; }
      bool valid() const      { return mCurrBit <= mGrouper->mBitEnd && mKeyArray.size() != 0; }
      void operator++()       { mCurrBit++; resetKeyArray(); }
   };

   Vector<U32> mKeys;
   U32         mBitStart;
   U32         mBitEnd;

   LightUpdateGrouper(U32 bitStart, U32 bitEnd) : mBitStart(bitStart), mBitEnd(bitEnd) {}
   void        addKey(U32 key) { mKeys.push_back(key); }
   U32         getKeyMask(U32 key) const;               // the key's bit as a mask; 0 for a key never added
   BitIterator begin();                                 // at the first bit, its keys collected
};

#endif // _EF_LIGHTUPDATEGROUPER_H_
