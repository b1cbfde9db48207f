//-----------------------------------------------------------------------------
// The processor record: what kind of processor runs the engine and which
// feature bits it has.
//
// The record starts zeroed. Platform::initProcessor fills it once from the
// processor's own identification (CPUID on this host); Math::init reads its
// feature bits to choose the math routine variants.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMCPU_H_
#define _EF_PLATFORMCPU_H_

#include "platform/types.h"

enum ProcessorType
{
   CPU_X86Compatible    = 0,
   CPU_Intel_Unknown    = 1,
   CPU_Intel_Pentium    = 2,
   CPU_Intel_PentiumII  = 3,
   CPU_Intel_PentiumIII = 4,
   CPU_AMD_K6           = 5,
   CPU_AMD_K6_2         = 6,
   CPU_AMD_K6_3         = 7,
   CPU_AMD_K7           = 8,
   CPU_AMD_Unknown      = 9,
   CPU_Cyrix_6x86       = 10,
   CPU_Cyrix_MediaGX    = 11,
   CPU_Cyrix_6x86MX     = 12,
   CPU_Cyrix_GXm        = 13,
   CPU_Cyrix_Unknown    = 14,
   CPU_PowerPC_G3       = 15,
};

/// Feature bits, both in the processor record and in requests to Math::init.
enum ProcessorProperties
{
   MathExtC     = 1 << 0,   // portable routines (always available)
   MathExtFPU   = 1 << 1,   // floating-point unit
   MathExtMMX   = 1 << 2,   // packed integer instructions
   MathExt3DNow = 1 << 3,   // packed two-float instructions
   MathExtSSE   = 1 << 4,   // packed four-float instructions
};

struct SystemInfo_struct
{
   struct Processor
   {
      ProcessorType type;   // kind of processor
      const char   *name;   // display name; null until detected
      U32           mhz;    // clock rate; 0 when the processor does not tell
      U32           properties; // ProcessorProperties bits
   };
   Processor processor;
};

namespace Platform
{
   extern SystemInfo_struct SystemInfo;     // zero until initProcessor runs

   void initProcessor();                    // fill SystemInfo once; later calls keep it
   /// Fill a record from raw identification words (the host's detection and
   /// tests share this). vendor is the 12-character vendor text; leaf1Edx is
   /// the standard feature word, extEdx the extended one (0 if absent);
   /// brand is the brand text or null; mhz the reported clock or 0.
   void fillProcessor(SystemInfo_struct::Processor &p, const char *vendor, U32 family,
                      U32 leaf1Edx, U32 extEdx, const char *brand, U32 mhz);
}

#endif // _EF_PLATFORMCPU_H_
