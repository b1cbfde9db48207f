//-----------------------------------------------------------------------------
// The console window: echo of log lines with the prompt, the 511-character
// cut, and silence while disabled, after destroy, or before it exists.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <string>
#include "fakeConsole.h"
#include "platform/platformWinConsole.h"

namespace
{
class ConsoleWindowTest : public ::testing::Test
{
 protected:
   FakeConsole console;

   void SetUp() override
   {
      console.vars["$con::prompt"] = "% ";
      WinConsole::create();
   }
   void TearDown() override { WinConsole::destroy(); }

   // Runs f with standard output captured, and returns what it printed.
   template <class F> static std::string printed(F f)
   {
      fflush(stdout);
      ::testing::internal::CaptureStdout();
      f();
      fflush(stdout);
      return ::testing::internal::GetCapturedStdout();
   }
   static void enableWinConsole(const char *arg)
   {
      const PlatformConsole::Command *c = FakeConsole::command("enableWinConsole");
      ASSERT_NE(c, nullptr);
      const char *argv[] = {"enableWinConsole", arg};
      c->vc(nullptr, 2, argv);
   }
};
} // namespace

TEST_F(ConsoleWindowTest, CommandRecord)
{
   const PlatformConsole::Command *c = FakeConsole::command("enableWinConsole");
   ASSERT_NE(c, nullptr);
   EXPECT_STREQ(c->usage, "enableWinConsole(bool);");
   EXPECT_EQ(c->minArgs, 2);
   EXPECT_EQ(c->maxArgs, 2);
   EXPECT_NE(c->vc, nullptr);
}

TEST_F(ConsoleWindowTest, EchoesOnlyWhileEnabled)
{
   EXPECT_FALSE(WinConsole::isEnabled());
   EXPECT_EQ(printed([] { PlatformConsole::printf("quiet"); }), "");

   EXPECT_EQ(printed([] { enableWinConsole("true"); }), "% ");
   EXPECT_TRUE(WinConsole::isEnabled());
   EXPECT_EQ(printed([] { PlatformConsole::printf("first"); PlatformConsole::errorf(2, "second"); }),
             "\rfirst\n% \rsecond\n% ");

   EXPECT_EQ(printed([] { enableWinConsole("0"); }), "");
   EXPECT_FALSE(WinConsole::isEnabled());
   EXPECT_EQ(printed([] { PlatformConsole::printf("quiet again"); }), "");
}

TEST_F(ConsoleWindowTest, EchoIsCutTo511Characters)
{
   enableWinConsole("1");
   struct { dsize_t lineLength, expect; } cases[] = {
      {507, 511},   // \r + 507 + \n + "% " is exactly 511
      {508, 511},
      {600, 511},
      {10, 14},
   };
   for (auto &c : cases)
   {
      std::string line(c.lineLength, 'x');
      std::string out = printed([&] { WindowsConsole->processConsoleLine(line.c_str()); });
      EXPECT_EQ(out.size(), c.expect) << c.lineLength;
      EXPECT_EQ(out[0], '\r');
   }
}

TEST_F(ConsoleWindowTest, NothingAfterDestroyOrWithoutWindow)
{
   enableWinConsole("true");
   WinConsole::destroy();
   EXPECT_EQ(WindowsConsole, nullptr);
   EXPECT_FALSE(WinConsole::isEnabled());
   // The consumer stays registered but has no window to print to; the
   // command has no window to switch.
   EXPECT_EQ(printed([] { PlatformConsole::printf("after"); enableWinConsole("true"); }), "");
   EXPECT_FALSE(WinConsole::isEnabled());
}

// The consumer outlives the window, so a window made again must not register
// it a second time: each line is echoed once.
TEST_F(ConsoleWindowTest, WindowMadeAgainEchoesEachLineOnce)
{
   WinConsole::destroy();
   WinConsole::create();
   EXPECT_EQ(printed([] { enableWinConsole("true"); }), "% ");
   EXPECT_EQ(printed([] { PlatformConsole::printf("once"); }), "\ronce\n% ");
}
