//-----------------------------------------------------------------------------
// SHA1Context: the SHA-1 message digest (FIPS 180-1), fed incrementally.
//
// init() starts a digest, hashBytes() may be called any number of times, and
// finalize() pads and completes it; getHash() then yields the 20 bytes.
//-----------------------------------------------------------------------------
#ifndef _EF_SHA1_H_
#define _EF_SHA1_H_

#include "platform/types.h"

class SHA1Context
{
 public:
   enum { HashSize = 20, BlockSize = 64 };

   SHA1Context() { init(); }

   void init();                                    // start a new digest
   void hashBytes(const void *data, U32 length);   // feed bytes in order
   void finalize();                                // pad and finish; feeding stops
   void getHash(U8 out[HashSize]) const;           // the digest, after finalize

 private:
   void processBlock(const U8 *block);

   U32  mState[5];
   U64  mLength;              ///< bytes fed so far
   U8   mBlock[BlockSize];    ///< the partial block not yet processed
   U32  mBlockUsed;
   bool mFinal;
   U8   mHash[HashSize];
};

#endif // _EF_SHA1_H_
