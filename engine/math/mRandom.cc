//-----------------------------------------------------------------------------
// The multiplicative generator 16807 x mod (2^31 - 1), by Schrage's method,
// which keeps every intermediate inside 32 signed bits.
//-----------------------------------------------------------------------------
#include "math/mRandom.h"

U32 MRandomLCG::msSeed = 1376312589;
U32 gRandGenSeed = 1376312589;
MRandomLCG gRandGen;

// A generator on a fixed seed, for sequences that must not depend on start-up.
static MRandomLCG sgRandom(S32(0xDEADBEEFu));

// The platform layer's generator. The platform sits below the math library,
// so it is made here, right after gRandGen: the two take the first two seeds
// of the source, and a generator made later on first use (the interior light
// animation's) takes the third, so its flicker sequence is fixed.
static MRandomLCG sgPlatRandom;

F32 MRandomGenerator::randF()
{
   return F32(F64(U32(randI())) * (1.0 / 2147483648.0));
}

MRandomLCG::MRandomLCG()
{
   msSeed = msSeed * 22695477u + 1u;
   msSeed = (msSeed >> 16) & 0x7FFF;
   setSeed(S32(msSeed));
}

MRandomLCG::MRandomLCG(S32 s)
{
   setSeed(s);
}

void MRandomLCG::setSeed(S32 s)
{
   mSeed = s;
}

S32 MRandomLCG::randI()
{
   if (mSeed > msQuotient)
   {
      S32 q = mSeed / msQuotient;
      S32 r = mSeed % msQuotient;
      mSeed = 16807 * r - msRemainder * q;
      if (mSeed <= 0)
         mSeed += 2147483647;
   }
   else
   {
      // Small, zero and negative seeds: the product is kept to 32 signed bits
      // (formed unsigned, so the wrap is defined) and the remainder takes the
      // sign of the dividend.
      mSeed = S32(U32(mSeed) * 16807u) % 2147483647;
   }
   return mSeed;
}
