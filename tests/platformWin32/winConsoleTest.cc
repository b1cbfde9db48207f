//-----------------------------------------------------------------------------
// The console window on Windows: what reaches the process's standard output
// handle (here a file standing in for the window's output) while the window
// is enabled, the prompt after every line, the 511-character cut, and
// silence while disabled or after destroy.
//-----------------------------------------------------------------------------
#include "winTestUtil.h"
#include "platform/fakeConsole.h"
#include "platform/platformWinConsole.h"

using wintest::TempDir;

namespace
{
class WinConsoleTest : public ::testing::Test
{
 protected:
   FakeConsole console;
   TempDir dir;
   std::string outPath;
   HANDLE savedOut = nullptr, out = nullptr;

   void SetUp() override
   {
      console.vars["$con::prompt"] = "% ";
      outPath = dir.file("console.txt");
      out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(out, INVALID_HANDLE_VALUE);
      fflush(stdout);
      savedOut = GetStdHandle(STD_OUTPUT_HANDLE);
      SetStdHandle(STD_OUTPUT_HANDLE, out);
      WinConsole::create();
   }
   void TearDown() override
   {
      WinConsole::destroy();
      SetStdHandle(STD_OUTPUT_HANDLE, savedOut);
      CloseHandle(out);
   }
   std::string written() const { return wintest::readFile(outPath); }
   static void enableWinConsole(const char *arg)
   {
      const PlatformConsole::Command *c = FakeConsole::command("enableWinConsole");
      ASSERT_NE(c, nullptr);
      const char *argv[] = {"enableWinConsole", arg};
      c->vc(nullptr, 2, argv);
   }
};
} // namespace

TEST_F(WinConsoleTest, CommandRecord)
{
   const PlatformConsole::Command *c = FakeConsole::command("enableWinConsole");
   ASSERT_NE(c, nullptr);
   EXPECT_STREQ(c->usage, "enableWinConsole(bool);");
   EXPECT_EQ(c->minArgs, 2);
   EXPECT_EQ(c->maxArgs, 2);
}

TEST_F(WinConsoleTest, EchoesOnlyWhileEnabled)
{
   PlatformConsole::printf("quiet");
   EXPECT_FALSE(WinConsole::isEnabled());
   EXPECT_EQ(written(), "");

   console.vars["$con::windowtitle"] = "Emberfall test console";
   enableWinConsole("true");
   EXPECT_TRUE(WinConsole::isEnabled());
   EXPECT_EQ(written(), "% ");
   PlatformConsole::printf("first");
   PlatformConsole::errorf(2, "second");
   EXPECT_EQ(written(), "% \rfirst\n% \rsecond\n% ");

   enableWinConsole("0");
   EXPECT_FALSE(WinConsole::isEnabled());
   PlatformConsole::printf("hidden");
   EXPECT_EQ(written(), "% \rfirst\n% \rsecond\n% ");

   // After destroy the consumer finds no window and prints nothing.
   enableWinConsole("1");
   WinConsole::destroy();
   EXPECT_FALSE(WinConsole::isEnabled());
   PlatformConsole::printf("gone");
   enableWinConsole("1");   // no window to switch
   EXPECT_EQ(written(), "% \rfirst\n% \rsecond\n% % ");
}

TEST_F(WinConsoleTest, LongEchoIsCutTo511Characters)
{
   enableWinConsole("true");
   std::string line(600, 'q');
   PlatformConsole::printf("%s", line.c_str());
   std::string expected = "% \r" + std::string(510, 'q');
   EXPECT_EQ(written(), expected);
   EXPECT_EQ(written().size(), 2u + 511u);
}

TEST_F(WinConsoleTest, PrintfWritesFormattedText)
{
   enableWinConsole("true");
   WindowsConsole->printf("%s|", "a");
   WindowsConsole->printf("%d|%c", 42, 'z');
   EXPECT_EQ(written(), "% a|42|z");
}
