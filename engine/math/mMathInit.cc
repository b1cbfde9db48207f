//-----------------------------------------------------------------------------
// Math start-up: the installers and Math::init, and the MathInit command that
// lets a script redo the choice.
//-----------------------------------------------------------------------------
#include "math/mMathInit.h"
#include "math/mMathRoutines.h"
#include "platform/platform.h"
#include "platform/platformConsole.h"
#include "platform/platformCPU.h"

//------------------------------------------------------------------------------
// Installers

void mInstallLibrary_C()
{
   // Assigns every pointer in the table, so a rerun also undoes variants that an earlier call put
   // in. A pointer added to the table needs a line here too, or it would keep its old routine
   // after a rebuild.
   m_mulDivS32                = m_mulDivS32_C;
   m_mulDivU32                = m_mulDivU32_C;
   m_catmullrom               = m_catmullrom_C;
   m_point2F_normalize        = m_point2F_normalize_C;
   m_point2F_normalize_f      = m_point2F_normalize_f_C;
   m_point2D_normalize        = m_point2D_normalize_C;
   m_point2D_normalize_f      = m_point2D_normalize_f_C;
   m_point3F_normalize        = m_point3F_normalize_C;
   m_point3F_normalize_f      = m_point3F_normalize_f_C;
   m_point3F_interpolate      = m_point3F_interpolate_C;
   m_point3D_normalize        = m_point3D_normalize_C;
   m_point3D_interpolate      = m_point3D_interpolate_C;
   m_point3F_bulk_dot         = m_point3F_bulk_dot_C;
   m_point3F_bulk_dot_indexed = m_point3F_bulk_dot_indexed_C;
   m_quatF_set_matF           = m_quatF_set_matF_C;
   m_matF_set_euler           = m_matF_set_euler_C;
   m_matF_set_euler_point     = m_matF_set_euler_point_C;
   m_matF_identity            = m_matF_identity_C;
   m_matF_inverse             = m_matF_inverse_C;
   m_matF_affineInverse       = m_matF_affineInverse_C;
   m_matF_transpose           = m_matF_transpose_C;
   m_matF_scale               = m_matF_scale_C;
   m_matF_normalize           = m_matF_normalize_C;
   m_matF_determinant         = m_matF_determinant_C;
   m_matF_x_matF              = default_matF_x_matF_C;
   m_matF_x_point4F           = m_matF_x_point4F_C;
   m_matF_x_scale_x_planeF    = m_matF_x_scale_x_planeF_C;
   m_matF_x_box3F             = m_matF_x_box3F_C;
}

// Replaces just the mul-div pair, and must follow mInstallLibrary_C, which would overwrite it. The
// full product matters once a * b leaves 32 bits: 100000 * 100000 / 100000 gives 100000 here,
// against 14100 from the portable signed routine.
void mInstallLibrary_ASM()
{
   m_mulDivU32 = m_mulDivU32_ASM;
   m_mulDivS32 = m_mulDivS32_ASM;
}

void mInstall_AMD_Math()
{
   m_matF_x_matF = Athlon_MatrixF_x_MatrixF;
}

// Links in any build: where __SSE__ is not defined, SSE_MatrixF_x_MatrixF hands over to the
// portable product.
void mInstall_Library_SSE()
{
   m_matF_x_matF = SSE_MatrixF_x_MatrixF;
}

//------------------------------------------------------------------------------
// Math::init

namespace Math
{
void init(U32 properties)
{
   // The command MathInit is registered by its record below when the console
   // starts, so it exists whether or not init has run.
   Platform::initProcessor();
   U32 have = Platform::SystemInfo.processor.properties;
   // A non-zero request is cut down to what the processor has, and 0 takes everything it has. The
   // test is on the request itself, so one that names only missing features ends at 0 and stays
   // there instead of turning into detection.
   properties = properties ? (properties & have) : have;

   PlatformConsole::printf("Math Init:");
   PlatformConsole::printf("   Installing Standard C extensions");
   mInstallLibrary_C();

   PlatformConsole::printf("   Installing Assembly extensions");
   // Runs for every request, whatever the feature bits, so the full-product pair is in the table
   // after each init.
   mInstallLibrary_ASM();

   // This bit only prints a line; no pointer depends on it.
   if (properties & MathExtFPU)
      PlatformConsole::printf("   Installing FPU extensions");

   // The two-lane product needs the packed-integer state as well, so it is
   // considered only when MMX is requested too.
   if (properties & MathExtMMX)
   {
      PlatformConsole::printf("   Installing MMX extensions");
      if (properties & MathExt3DNow)
      {
         PlatformConsole::printf("   Installing 3DNow extensions");
         mInstall_AMD_Math();
      }
   }

   // Installed last, so it wins over the two-lane product.
   if (properties & MathExtSSE)
   {
      PlatformConsole::printf("   Installing SSE extensions");
      mInstall_Library_SSE();
   }

   PlatformConsole::printf(" ");
}
} // namespace Math

//------------------------------------------------------------------------------
// MathInit(detect|C|FPU|MMX|3DNOW|SSE|...)

static void cMathInit(SimObject *, S32 argc, const char **argv)
{
   if (argc == 1)
   {
      Math::init(0);
      return;
   }

   static const struct { const char *word; U32 bit; } sgKeywords[] = {
      { "C", MathExtC }, { "FPU", MathExtFPU }, { "MMX", MathExtMMX },
      { "3DNOW", MathExt3DNow }, { "SSE", MathExtSSE },
   };

   // init reads 0 as detect, so the mask starts from the C bit and each word adds to it.
   // MathInit(3DNOW) alone leaves the MMX bit out and so installs no two-lane product; MMX and
   // 3DNOW must both be named.
   U32 properties = MathExtC;
   for (S32 i = 1; i < argc; i++)
   {
      const char *word = argv[i];
      // DETECT wins wherever it stands: bits gathered from earlier words are dropped and later
      // words are not read.
      if (!dStricmp(word, "DETECT"))
      {
         Math::init(0);
         return;
      }
      bool known = false;
      for (const auto &k : sgKeywords)
         if (!dStricmp(word, k.word))
         {
            properties |= k.bit;
            known = true;
            break;
         }
      // An unknown word is reported and skipped, and the rest of the list still counts.
      if (!known)
         PlatformConsole::errorf(PlatformConsole::General,
                                 "Error: MathInit(): ignoring unknown math extension '%s'", word);
   }
   Math::init(properties);
}

static PlatformConsole::Command gMathInitobj("MathInit", cMathInit,
                                             "MathInit(detect|C|FPU|MMX|3DNOW|SSE|...)", 1, 10);
