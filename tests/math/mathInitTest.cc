//-----------------------------------------------------------------------------
// Math start-up: the processor record, Math::init's choice of variants and
// its log lines, and the MathInit command's arguments.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "math/mMathInit.h"
#include "math/mMathRoutines.h"
#include "platform/platformConsole.h"
#include "platform/platformCPU.h"

namespace
{
// Console hooks that record each line with its level.
std::vector<std::string> sgLines;

// The lambdas capture nothing, so they convert to the plain function pointers of Hooks; that is
// also why the lines go to a global.
const PlatformConsole::Hooks sgCapture = {
   []() { return true; },
   [](S32 level, S32, const char *text) {
      sgLines.push_back((level == PlatformConsole::Error ? "E:" : "") + std::string(text));
   },
   nullptr, nullptr, nullptr, nullptr,
};

// Printed on each Math::init that these tests compare, whatever extensions are asked for.
const std::vector<std::string> kBase = { "Math Init:", "   Installing Standard C extensions",
                                         "   Installing Assembly extensions" };

// Builds a whole expected log: the fixed head, the extension lines in the order given, and the
// single space that ends it.
std::vector<std::string> lines(std::vector<std::string> extra)
{
   std::vector<std::string> v = kBase;
   v.insert(v.end(), extra.begin(), extra.end());
   v.push_back(" ");
   return v;
}

// The error line for each unknown word, then the log that follows.
std::vector<std::string> afterErrors(std::vector<std::string> words, std::vector<std::string> log)
{
   std::vector<std::string> v;
   for (const std::string &w : words)
      v.push_back("E:Error: MathInit(): ignoring unknown math extension '" + w + "'");
   v.insert(v.end(), log.begin(), log.end());
   return v;
}

// The installed matrix product stands for the whole choice of variants, since C, 3DNow and SSE
// each have their own.
enum Product { Portable, TwoLane, FourLane };

// Compares addresses without calling the routine, so it works for variants that the host can't
// run. An unknown address fails the test; the value returned after that is just a filler.
Product installedProduct()
{
   if (m_matF_x_matF == default_matF_x_matF_C) return Portable;
   if (m_matF_x_matF == Athlon_MatrixF_x_MatrixF) return TwoLane;
   if (m_matF_x_matF == SSE_MatrixF_x_MatrixF) return FourLane;
   ADD_FAILURE() << "unknown matrix product installed";
   return Portable;
}

// Walks the linked list of registration records. Names are compared by content and with case; null
// means that no such command is registered.
const PlatformConsole::Command *findCommand(const char *name)
{
   for (const PlatformConsole::Command *c = PlatformConsole::Command::first; c; c = c->next)
      if (std::string(c->name) == name)
         return c;
   return nullptr;
}

struct MathInitTest : ::testing::Test
{
   U32 savedProperties = 0;

   void SetUp() override
   {
      Platform::initProcessor();   // detect once, so the test's record below stays
      savedProperties = Platform::SystemInfo.processor.properties;
      sgLines.clear();
      PlatformConsole::install(&sgCapture);
   }
   void TearDown() override
   {
      // The capture hooks go first; then the saved record and the portable routines are put back,
      // as both are global and would reach later tests.
      PlatformConsole::install(nullptr);
      Platform::SystemInfo.processor.properties = savedProperties;
      mInstallLibrary_C();
   }

   // Runs MathInit through its registration record, as the console would.
   void run(std::vector<const char *> args)
   {
      const PlatformConsole::Command *cmd = findCommand("MathInit");
      // A failed ASSERT leaves only this helper, not the test that called it.
      ASSERT_NE(cmd, nullptr);
      ASSERT_NE(cmd->vc, nullptr);
      args.insert(args.begin(), "MathInit");
      // Calls the handler directly, so the record's argument limits aren't applied here. As in a
      // console call, the first argument is the command's own name.
      cmd->vc(nullptr, S32(args.size()), args.data());
   }
};
} // namespace

TEST_F(MathInitTest, CommandRecord)
{
   const PlatformConsole::Command *cmd = findCommand("MathInit");
   ASSERT_NE(cmd, nullptr);
   EXPECT_STREQ(cmd->usage, "MathInit(detect|C|FPU|MMX|3DNOW|SSE|...)");
   EXPECT_EQ(cmd->minArgs, 1);
   // The count includes the command's name, which leaves room for nine words.
   EXPECT_EQ(cmd->maxArgs, 10);
}

TEST_F(MathInitTest, RecordOfZeroInstallsOnlyPortableAndFullProductMulDiv)
{
   Platform::SystemInfo.processor.properties = 0;
   Math::init(0);
   EXPECT_EQ(sgLines, lines({}));
   EXPECT_EQ(installedProduct(), Portable);
   // The two mulDiv routines are replaced even when the mask is zero, unlike the other routines
   // checked here.
   EXPECT_EQ(m_mulDivS32, m_mulDivS32_ASM);
   EXPECT_EQ(m_mulDivU32, m_mulDivU32_ASM);
   // The product is 10,000,000,000, far beyond 32 bits. The right quotient comes out only if the
   // full product is kept until the division.
   EXPECT_EQ(m_mulDivS32(100000, 100000, 100000), 100000);
   EXPECT_EQ(m_point3F_normalize, m_point3F_normalize_C);
}

TEST_F(MathInitTest, ArgumentTable)
{
   const char *const kFPU = "   Installing FPU extensions", *const kMMX = "   Installing MMX extensions",
                     *const k3DNow = "   Installing 3DNow extensions", *const kSSE = "   Installing SSE extensions";
   // Rows with this record allow every extension, so their result depends on the words alone.
   const U32 all = MathExtC | MathExtFPU | MathExtMMX | MathExt3DNow | MathExtSSE;
   // One command line: the record limits what the words may install, and the log and product are
   // what must come of it.
   struct Case
   {
      const char *what;
      U32 record;
      std::vector<const char *> args;
      std::vector<std::string> log;
      // Words are matched without regard to case. "detect" ends the reading, so the "bogus" after
      // it brings no error. 3DNOW needs MMX beside it, and SSE wins over both. An unknown word
      // alone isn't the same as no words: it leaves an empty choice, so the portable product is
      // installed and nothing is detected. The empty word counts as unknown too.
      Product product;
   } cases[] = {
      { "no arguments detects", all, {}, lines({ kFPU, kMMX, k3DNow, kSSE }), FourLane },
      { "detect", all, { "detect" }, lines({ kFPU, kMMX, k3DNow, kSSE }), FourLane },
      { "detect ends the command", all, { "DeTeCt", "bogus" }, lines({ kFPU, kMMX, k3DNow, kSSE }), FourLane },
      { "C alone", all, { "C" }, lines({}), Portable },
      { "FPU", all, { "FPU" }, lines({ kFPU }), Portable },
      { "MMX", all, { "mmx" }, lines({ kMMX }), Portable },
      { "3DNOW without MMX installs nothing", all, { "3DNOW" }, lines({}), Portable },
      { "MMX and 3DNOW", all, { "MMX", "3dnow" }, lines({ kMMX, k3DNow }), TwoLane },
      { "SSE wins over 3DNOW", all, { "MMX", "3DNOW", "SSE" }, lines({ kMMX, k3DNow, kSSE }), FourLane },
      { "SSE", all, { "sse" }, lines({ kSSE }), FourLane },
      { "SSE on a record without it", MathExtC, { "SSE" }, lines({}), Portable },
      { "record of zero masks everything", 0, { "FPU", "MMX", "3DNOW", "SSE" }, lines({}), Portable },
      { "unknown word, then C alone", all, { "AltiVec" }, afterErrors({ "AltiVec" }, lines({})), Portable },
      { "unknown words are skipped", all, { "x", "SSE", "" }, afterErrors({ "x", "" }, lines({ kSSE })), FourLane },
   };
   for (const Case &c : cases)
   {
      Platform::SystemInfo.processor.properties = c.record;
      // Back to portable before each row; otherwise a row that expects Portable could not tell a
      // fresh install from one left by the row before.
      mInstallLibrary_C();
      sgLines.clear();
      run(c.args);
      EXPECT_EQ(sgLines, c.log) << c.what;
      EXPECT_EQ(installedProduct(), c.product) << c.what;
      EXPECT_EQ(m_mulDivS32, m_mulDivS32_ASM) << c.what;
   }
}

TEST_F(MathInitTest, ReinitRebuildsTheTableFromScratch)
{
   // The record must include SSE, since Math::init installs only what both the record and its
   // argument allow.
   Platform::SystemInfo.processor.properties = MathExtC | MathExtSSE;
   m_matF_inverse = nullptr;   // a stale entry that only a full rebuild repairs
   Math::init(MathExtSSE);
   EXPECT_EQ(installedProduct(), FourLane);
   EXPECT_EQ(m_matF_inverse, m_matF_inverse_C);
   // The record still has SSE, but the new argument doesn't, so the earlier variant has to go.
   Math::init(MathExtC);
   EXPECT_EQ(installedProduct(), Portable);
}

//------------------------------------------------------------------------------
// The processor record

TEST(ProcessorRecord, FillFromIdentificationWords)
{
   // Feature bits as CPUID reports them: the first three in the standard EDX word, 3DNow in the
   // extended one. The literals are unsigned because bit 31 is the sign bit of an int.
   const U32 fpu = 1u << 0, mmx = 1u << 23, sse = 1u << 25, ext3dnow = 1u << 31;
   // Vendor and family choose the type, and an unlisted family gives the vendor's unknown type. A
   // brand text becomes the name without its leading spaces; a null or empty one falls back to a
   // name for the type. MathExtC is set even when both feature words are zero, and a null vendor
   // is treated like an unfamiliar one.
   struct { const char *vendor; U32 family, edx, extEdx; const char *brand; ProcessorType type; U32 props; const char *name; } cases[] = {
      { "GenuineIntel", 6, fpu | mmx | sse, 0, "  Some Brand CPU @ 2.40GHz", CPU_Intel_Unknown,
        MathExtC | MathExtFPU | MathExtMMX | MathExtSSE, "Some Brand CPU @ 2.40GHz" },
      { "GenuineIntel", 5, fpu | mmx, 0, nullptr, CPU_Intel_Pentium, MathExtC | MathExtFPU | MathExtMMX, "Intel Pentium" },
      { "AuthenticAMD", 6, fpu | mmx, ext3dnow, "", CPU_AMD_K7, MathExtC | MathExtFPU | MathExtMMX | MathExt3DNow, "AMD K7" },
      { "AuthenticAMD", 25, fpu | mmx | sse, 0, nullptr, CPU_AMD_Unknown, MathExtC | MathExtFPU | MathExtMMX | MathExtSSE, "AMD (unknown)" },
      { "CyrixInstead", 5, fpu, 0, nullptr, CPU_Cyrix_Unknown, MathExtC | MathExtFPU, "Cyrix (unknown)" },
      { "SomeoneElse!", 6, 0, 0, nullptr, CPU_X86Compatible, MathExtC, "x86 compatible" },
      { nullptr, 0, 0, 0, nullptr, CPU_X86Compatible, MathExtC, "x86 compatible" },
   };
   for (const auto &c : cases)
   {
      // Starts zeroed for each row, so nothing from the previous processor can satisfy a check.
      SystemInfo_struct::Processor p{};
      Platform::fillProcessor(p, c.vendor, c.family, c.edx, c.extEdx, c.brand, 1234);
      EXPECT_EQ(p.type, c.type) << c.name;
      EXPECT_EQ(p.properties, c.props) << c.name;
      EXPECT_STREQ(p.name, c.name);
      EXPECT_EQ(p.mhz, 1234u);
   }
}

// Every x86-64 processor has the floating-point unit, MMX and SSE.
TEST(ProcessorRecord, HostDetection)
{
   Platform::initProcessor();
   const SystemInfo_struct::Processor &p = Platform::SystemInfo.processor;
   // Has to stop the test on failure, because the next check reads through the pointer.
   ASSERT_NE(p.name, nullptr);
   EXPECT_NE(p.name[0], '\0');
#if defined(__x86_64__)
   // A minimum, not the exact set: masking with it ignores other extensions that the host may
   // have.
   const U32 need = MathExtC | MathExtFPU | MathExtMMX | MathExtSSE;
   EXPECT_EQ(p.properties & need, need);
#endif
}
