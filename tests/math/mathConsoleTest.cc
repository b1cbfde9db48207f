//-----------------------------------------------------------------------------
// MathInit through the real console: registered by Con::init from its
// platform record, called by name with the console's argument checks, and
// printing into the console's log.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "console/console.h"
#include "core/stringTable.h"
#include "math/mMathRoutines.h"
#include "platform/platformCPU.h"

namespace
{
// Global because the console takes a plain function as consumer, which can't carry a pointer to
// the fixture.
std::vector<std::string> sgConsoleLines;

// Puts the level in front of the text, so a comparison of lines also checks whether each came as
// an error, a warning or normal output.
void captureLine(ConsoleLogEntry::Level level, const char *line)
{
   sgConsoleLines.push_back((level == ConsoleLogEntry::Error ? "E:" : level == ConsoleLogEntry::Warning ? "W:" : "") +
                            std::string(line));
}

struct MathConsoleTest : ::testing::Test
{
   // Set only when SetUp made the table, so TearDown leaves one that was already there alone.
   bool ownStringTable = false;
   U32 savedProperties = 0;

   void SetUp() override
   {
      if (!StringTable)
      {
         _StringTable::create();
         ownStringTable = true;
      }
      Con::init();
      Con::setLogMode(0);
      Con::addConsumer(captureLine);
      Platform::initProcessor();
      // Saved after detection, so that TearDown puts back the host's real record.
      savedProperties = Platform::SystemInfo.processor.properties;
      // Comes last, so that lines printed during start-up don't count as the test's output.
      sgConsoleLines.clear();
   }
   void TearDown() override
   {
      Con::removeConsumer(captureLine);
      Con::shutdown();
      if (ownStringTable)
         _StringTable::destroy();
      Platform::SystemInfo.processor.properties = savedProperties;
      // The routine pointers are global; this drops the variants that a test installed.
      mInstallLibrary_C();
   }

   void run(std::vector<const char *> args)
   {
      args.insert(args.begin(), "MathInit");
      Con::execute(S32(args.size()), args.data());
   }
};
} // namespace

TEST_F(MathConsoleTest, MathInitIsAConsoleFunction)
{
   EXPECT_TRUE(Con::isFunction("MathInit"));

   // A made-up record, so the outcome doesn't depend on the host's processor. The product is
   // compared by address and never called.
   Platform::SystemInfo.processor.properties = MathExtC | MathExtMMX | MathExt3DNow | MathExtSSE;
   run({ "mmx", "3DNow", "bogus" });
   // All words are read before anything is installed, which is why the error for the last word
   // comes first.
   const std::vector<std::string> want = {
      "E:Error: MathInit(): ignoring unknown math extension 'bogus'",
      "Math Init:",
      "   Installing Standard C extensions",
      "   Installing Assembly extensions",
      "   Installing MMX extensions",
      "   Installing 3DNow extensions",
      " ",
   };
   EXPECT_EQ(sgConsoleLines, want);
   EXPECT_EQ(m_matF_x_matF, Athlon_MatrixF_x_MatrixF);
}

TEST_F(MathConsoleTest, MoreThanNineWordsIsRefusedWithTheUsage)
{
   // A known starting value: had the command run, its last word SSE would have replaced it.
   m_matF_x_matF = default_matF_x_matF_C;
   run({ "C", "C", "C", "C", "C", "C", "C", "C", "C", "SSE" });   // ten words, eleven with the name
   ASSERT_FALSE(sgConsoleLines.empty());
   EXPECT_EQ(sgConsoleLines.back(), "W:usage: MathInit(detect|C|FPU|MMX|3DNOW|SSE|...)");
   EXPECT_EQ(m_matF_x_matF, default_matF_x_matF_C);   // not run

   sgConsoleLines.clear();
   Platform::SystemInfo.processor.properties = MathExtC | MathExtSSE;
   run({ "C", "C", "C", "C", "C", "C", "C", "C", "SSE" });        // nine words: the limit
   EXPECT_EQ(m_matF_x_matF, SSE_MatrixF_x_MatrixF);
}
