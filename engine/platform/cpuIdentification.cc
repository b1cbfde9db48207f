//-----------------------------------------------------------------------------
// Processor identification through the CPUID instruction, the same on every
// x86 host (other processors report none).
//-----------------------------------------------------------------------------
#include "platform/platformCPU.h"
#include "platform/platform.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define EF_HAVE_CPUID 1
#endif

namespace Platform
{
#if EF_HAVE_CPUID
// The clock rate as the brand text states it ("... @ 2.40GHz"), when the
// processor has no frequency leaf.
static U32 mhzFromBrand(const char *brand)
{
   const char *at = dStrstr(brand, "GHz");
   U32 scale = 1000;
   if (!at)
   {
      at = dStrstr(brand, "MHz");
      scale = 1;
   }
   if (!at)
      return 0;
   const char *start = at;
   // Walks back over digits and dots touching the unit, so "@ 2.40GHz" yields "2.40"; a space
   // before the unit leaves nothing and the result is 0.
   while (start > brand && (dIsdigit(start[-1]) || start[-1] == '.'))
      start--;
   if (start == at)
      return 0;
   char number[32];
   dsize_t len = dsize_t(at - start);
   // A length equal to the buffer is refused too, since the terminator needs a byte.
   if (len >= sizeof(number))
      return 0;
   dMemcpy(number, start, len);
   number[len] = 0;
   // The added half rounds to the nearest MHz, as the cast truncates: 2.40 * 1000 gives 2400.
   return U32(dAtof(number) * F32(scale) + 0.5f);
}
#endif

void initProcessor()
{
   static bool sgDetected = false;
   if (sgDetected)
      return;
   sgDetected = true;

#if EF_HAVE_CPUID
   // Three leaves of 16 bytes plus a terminator; static, so the pointer passed on outlives this
   // call.
   static char sgBrand[49];
   U32 eax, ebx, ecx, edx;
   U32 maxLeaf = __get_cpuid_max(0, nullptr);
   if (maxLeaf == 0)
   {
      fillProcessor(SystemInfo.processor, nullptr, 0, 0, 0, nullptr, 0);
      return;
   }

   char vendor[13];
   __cpuid(0, eax, ebx, ecx, edx);
   // CPUID returns the vendor text in the order EBX, EDX, ECX.
   dMemcpy(vendor + 0, &ebx, 4);
   dMemcpy(vendor + 4, &edx, 4);
   dMemcpy(vendor + 8, &ecx, 4);
   vendor[12] = 0;

   __cpuid(1, eax, ebx, ecx, edx);
   U32 family = (eax >> 8) & 0xF;
   // The extended family counts only when the base field is full: 0xF plus 8 gives 0x17.
   if (family == 0xF)
      family += (eax >> 20) & 0xFF;
   U32 leaf1Edx = edx;

   U32 extEdx = 0;
   const char *brand = nullptr;
   // Yields 0 without extended leaves, so both checks below fail and brand stays null.
   U32 maxExt = __get_cpuid_max(0x80000000u, nullptr);
   if (maxExt >= 0x80000001u)
   {
      __cpuid(0x80000001u, eax, ebx, ecx, edx);
      extEdx = edx;
   }
   if (maxExt >= 0x80000004u)
   {
      for (U32 i = 0; i < 3; i++)
      {
         U32 words[4];
         __cpuid(0x80000002u + i, words[0], words[1], words[2], words[3]);
         dMemcpy(sgBrand + 16 * i, words, 16);
      }
      sgBrand[48] = 0;
      brand = sgBrand;
   }

   U32 mhz = 0;
   if (maxLeaf >= 0x16)
   {
      __cpuid(0x16, eax, ebx, ecx, edx);
      mhz = eax & 0xFFFF;
   }
   // Leaf 0x16 may be absent or report 0; either way the brand text is the fallback.
   if (!mhz && brand)
      mhz = mhzFromBrand(brand);

   fillProcessor(SystemInfo.processor, vendor, family, leaf1Edx, extEdx, brand, mhz);
#else
   fillProcessor(SystemInfo.processor, nullptr, 0, 0, 0, nullptr, 0);
#endif
}
} // namespace Platform
