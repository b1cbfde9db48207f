//-----------------------------------------------------------------------------
// Math start-up: choosing the math routine variants.
//-----------------------------------------------------------------------------
#ifndef _EF_MMATHINIT_H_
#define _EF_MMATHINIT_H_

#include "platform/types.h"

namespace Math
{
   /// Rebuild the routine table: portable routines first, then the variants
   /// for the requested feature bits (ProcessorProperties) that the processor
   /// has. 0 requests whatever the processor record holds. Also makes the
   /// console command MathInit available.
   void init(U32 properties = 0);
}

#endif // _EF_MMATHINIT_H_
