//-----------------------------------------------------------------------------
// Pseudo-random generators with reproducible sequences.
//
// MRandomLCG is the multiplicative generator x' = 16807 x mod (2^31 - 1): a
// given seed always yields the same sequence. Default-constructed generators
// take their seeds, in order of construction, from a class-wide source.
//-----------------------------------------------------------------------------
#ifndef _EF_MRANDOM_H_
#define _EF_MRANDOM_H_

#include "platform/types.h"

class MRandomGenerator
{
 protected:
   S32 mSeed = 0;

 public:
   virtual ~MRandomGenerator() = default;
   virtual void setSeed(S32 s) = 0;                                // restart the sequence at s
   virtual S32  randI() = 0;                                       // the next value
   virtual F32  randF();                                           // randI() read unsigned, times 2^-31
   S32  getSeed() const { return mSeed; }                          // the current state
};

class MRandomLCG : public MRandomGenerator
{
 public:
   static const S32 msQuotient  = 127773;                          // 2147483647 div 16807
   static const S32 msRemainder = 2836;                            // 2147483647 mod 16807
   static U32 msSeed;                                              // source of default seeds

   MRandomLCG();                                                   // next default seed, 0 to 32767
   explicit MRandomLCG(S32 s);
   void setSeed(S32 s) override;
   S32  randI() override;                                          // 1 .. 2^31-2 for seeds in that range
};

extern U32        gRandGenSeed;                                    // initial value of the seed source (not read)
extern MRandomLCG gRandGen;                                        // the engine's shared generator

#endif // _EF_MRANDOM_H_
