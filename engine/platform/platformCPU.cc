//-----------------------------------------------------------------------------
// The processor record and how identification words become its fields.
//-----------------------------------------------------------------------------
#include "platform/platformCPU.h"
#include "platform/platform.h"

namespace Platform
{
SystemInfo_struct SystemInfo;

// Standard and extended feature bits of the identification words.
static const U32 sgEdxFPU   = 1u << 0;
static const U32 sgEdxMMX   = 1u << 23;
static const U32 sgEdxSSE   = 1u << 25;
static const U32 sgExt3DNow = 1u << 31;

void fillProcessor(SystemInfo_struct::Processor &p, const char *vendor, U32 family,
                   U32 leaf1Edx, U32 extEdx, const char *brand, U32 mhz)
{
   // Only the families whose members the type list can name are told apart;
   // any later member of a vendor's line is that vendor's "unknown".
   const char *fallbackName = "x86 compatible";
   p.type = CPU_X86Compatible;
   if (vendor && !dStrncmp(vendor, "GenuineIntel", 12))
   {
      p.type = family == 5 ? CPU_Intel_Pentium : CPU_Intel_Unknown;
      fallbackName = family == 5 ? "Intel Pentium" : "Intel (unknown)";
   }
   else if (vendor && !dStrncmp(vendor, "AuthenticAMD", 12))
   {
      p.type = family == 6 ? CPU_AMD_K7 : CPU_AMD_Unknown;
      fallbackName = family == 6 ? "AMD K7" : "AMD (unknown)";
   }
   else if (vendor && !dStrncmp(vendor, "CyrixInstead", 12))
   {
      p.type = CPU_Cyrix_Unknown;
      fallbackName = "Cyrix (unknown)";
   }

   while (brand && *brand == ' ')
      brand++;
   p.name = (brand && *brand) ? brand : fallbackName;
   p.mhz = mhz;

   p.properties = MathExtC;
   if (leaf1Edx & sgEdxFPU)
      p.properties |= MathExtFPU;
   if (leaf1Edx & sgEdxMMX)
      p.properties |= MathExtMMX;
   if (leaf1Edx & sgEdxSSE)
      p.properties |= MathExtSSE;
   if (extEdx & sgExt3DNow)
      p.properties |= MathExt3DNow;
}
} // namespace Platform
