//-----------------------------------------------------------------------------
// SHA-1 (FIPS 180-1).
//-----------------------------------------------------------------------------
#include "core/sha1.h"
#include "platform/platform.h"

// Computes a 20-byte digest over data fed in pieces of any size. hashBytes gathers input in a
// 64-byte block and passes each full block to processBlock, which mixes it into the five state
// words. finalize pads the remainder, processes it and stores the digest for getHash. After that,
// feeding and finalizing do nothing until init starts over.
static inline U32 rotl(U32 v, U32 n) { return (v << n) | (v >> (32 - n)); }

void SHA1Context::init()
{
   mState[0] = 0x67452301u;
   mState[1] = 0xEFCDAB89u;
   mState[2] = 0x98BADCFEu;
   mState[3] = 0x10325476u;
   mState[4] = 0xC3D2E1F0u;
   mLength = 0;
   mBlockUsed = 0;
   mFinal = false;
   dMemset(mHash, 0, sizeof(mHash));
}

//-----------------------------------------------------------------------------
// One 512-bit block: the 80-word schedule and the four rounds of 20 steps.

void SHA1Context::processBlock(const U8 *block)
{
   U32 w[80];
   // Words are assembled by shifts, most significant byte first, so host byte order does not
   // matter.
   for (U32 i = 0; i < 16; i++)
      w[i] = (U32(block[4 * i]) << 24) | (U32(block[4 * i + 1]) << 16) | (U32(block[4 * i + 2]) << 8) | U32(block[4 * i + 3]);
   for (U32 i = 16; i < 80; i++)
      w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

   U32 a = mState[0], b = mState[1], c = mState[2], d = mState[3], e = mState[4];
   for (U32 i = 0; i < 80; i++)
   {
      U32 f, k;
      if (i < 20)      { f = (b & c) | (~b & d);          k = 0x5A827999u; }
      else if (i < 40) { f = b ^ c ^ d;                   k = 0x6ED9EBA1u; }
      else if (i < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDCu; }
      else             { f = b ^ c ^ d;                   k = 0xCA62C1D6u; }
      U32 t = rotl(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = rotl(b, 30);
      b = a;
      a = t;
   }
   // Adding to the old state instead of replacing it chains this block to those before it.
   mState[0] += a;
   mState[1] += b;
   mState[2] += c;
   mState[3] += d;
   mState[4] += e;
}

void SHA1Context::hashBytes(const void *data, U32 length)
{
   if (mFinal || !data)
      return;
   const U8 *p = static_cast<const U8 *>(data);
   mLength += length;
   while (length)
   {
      // Seventy bytes fed to an empty block go in as 64, processed at once, then 6 kept. No call
      // leaves the block full, so finalize has room for its 0x80 byte.
      U32 take = getMin<U32>(BlockSize - mBlockUsed, length);
      dMemcpy(mBlock + mBlockUsed, p, take);
      mBlockUsed += take;
      p += take;
      length -= take;
      if (mBlockUsed == BlockSize)
      {
         processBlock(mBlock);
         mBlockUsed = 0;
      }
   }
}

//-----------------------------------------------------------------------------
// Padding: a one bit, zeros up to 56 bytes of the last block, then the
// message length in bits as a big-endian 64-bit number.

void SHA1Context::finalize()
{
   if (mFinal)
      return;
   U64 bits = mLength * 8;
   mBlock[mBlockUsed++] = 0x80;
   // The last 8 bytes are reserved for the length. A 55-byte remainder becomes 56 and fits; 56
   // becomes 57, so this block is zero-filled and processed, and the length goes into another.
   if (mBlockUsed > 56)
   {
      dMemset(mBlock + mBlockUsed, 0, BlockSize - mBlockUsed);
      processBlock(mBlock);
      mBlockUsed = 0;
   }
   dMemset(mBlock + mBlockUsed, 0, 56 - mBlockUsed);
   for (U32 i = 0; i < 8; i++)
      mBlock[56 + i] = U8(bits >> (56 - 8 * i));
   processBlock(mBlock);
   mBlockUsed = 0;

   for (U32 i = 0; i < 5; i++)
   {
      mHash[4 * i]     = U8(mState[i] >> 24);
      mHash[4 * i + 1] = U8(mState[i] >> 16);
      mHash[4 * i + 2] = U8(mState[i] >> 8);
      mHash[4 * i + 3] = U8(mState[i]);
   }
   mFinal = true;
}

void SHA1Context::getHash(U8 out[HashSize]) const
{
   // Yields zeros before finalize, since init clears mHash.
   dMemcpy(out, mHash, HashSize);
}
