//-----------------------------------------------------------------------------
// Process control on Windows: the dedicated-server launch and the quoting
// that keeps each of its arguments whole, ending the process with a status,
// alerts as text when the program has a standard error, and the platform's
// console functions.
//-----------------------------------------------------------------------------
#include <vector>
#include "winTestUtil.h"
#include <shellapi.h>
#include "platform/fakeConsole.h"

namespace
{
// The arguments the system's own command-line splitting reads back.
std::vector<std::string> split(const char *commandLine)
{
   std::vector<std::string> out;
   int wlen = MultiByteToWideChar(CP_ACP, 0, commandLine, -1, nullptr, 0);
   std::wstring w(size_t(wlen), L'\0');
   MultiByteToWideChar(CP_ACP, 0, commandLine, -1, &w[0], wlen);
   int argc = 0;
   LPWSTR *argv = CommandLineToArgvW(w.c_str(), &argc);
   for (int i = 0; i < argc; i++)
   {
      char buf[1024];
      WideCharToMultiByte(CP_ACP, 0, argv[i], -1, buf, sizeof(buf), nullptr, nullptr);
      out.push_back(buf);
   }
   LocalFree(argv);
   return out;
}

const DedicatedServerLaunch *sgLaunched = nullptr;
bool recordLaunch(const DedicatedServerLaunch &launch)
{
   sgLaunched = &launch;
   return true;
}

const char *call(const char *name, std::vector<const char *> args)
{
   const PlatformConsole::Command *c = FakeConsole::command(name);
   EXPECT_NE(c, nullptr) << name;
   if (!c)
      return "";
   args.insert(args.begin(), name);
   static std::string result;
   if (c->bc)
      result = c->bc(nullptr, S32(args.size()), args.data()) ? "1" : "0";
   else if (c->sc)
      result = c->sc(nullptr, S32(args.size()), args.data());
   return result.c_str();
}
} // namespace

TEST(WinProcess, QuotedArgumentsReadBackWhole)
{
   const std::vector<std::string> cases[] = {
      {"C:\\Program Files\\game.exe", "-mission", "Capture The Flag", "Map 1"},
      {"prog", "", "plain", "two words", "tab\there"},
      {"prog", "say \"hi\"", "\"", "end\\", "dir\\\\", "a\\\"b", "C:\\path with\\"},
      {"prog", "-bot 4 -dedicated", "x\" -nologin \"y"},
   };
   for (const auto &args : cases)
   {
      std::vector<const char *> argv;
      for (const auto &a : args)
         argv.push_back(a.c_str());
      argv.push_back(nullptr);
      char line[1024];
      ASSERT_TRUE(quoteCommandLine(argv.data(), line, sizeof(line)));
      EXPECT_EQ(split(line), args) << line;
   }
   const char *argv[] = {"prog", "abcdefghij", nullptr};
   char small[12];
   EXPECT_FALSE(quoteCommandLine(argv, small, sizeof(small)));
}

TEST(WinProcess, DedicatedServerLaunch)
{
   FakeConsole console;
   setSpawnHook(recordLaunch);
   sgLaunched = nullptr;
   EXPECT_STREQ(call("launchDedicatedServer", {"CTF", "Map1", "4"}), "1");
   ASSERT_NE(sgLaunched, nullptr);
   char self[MAX_PATH];
   GetModuleFileNameA(nullptr, self, sizeof(self));
   EXPECT_STREQ(sgLaunched->program, self);
   EXPECT_EQ(std::string(sgLaunched->commandLine),
             std::string(self) + " -nologin -dedicated -nonpure -mission CTF Map1 -bot 4");
   ASSERT_FALSE(console.log.empty());
   EXPECT_EQ(console.log.back().text, "** launching dedicated server - command line = \"" +
                                         std::string(sgLaunched->commandLine) + "\" **");
   EXPECT_EQ(console.log.back().level, PlatformConsole::Error);

   // Online and pure: both options go; a name with spaces and quotes stays one argument.
   console.vars["$playingonline"] = "true";
   EXPECT_STREQ(call("launchDedicatedServer", {"CTF", "My \"Map\" -bot 99", "2abc", "1"}), "1");
   std::vector<std::string> expected = {self, "-dedicated", "-mission", "CTF", "My \"Map\" -bot 99", "-bot", "2"};
   EXPECT_EQ(split(sgLaunched->processCommandLine), expected);
   setSpawnHook(nullptr);

   const PlatformConsole::Command *c = FakeConsole::command("launchDedicatedServer");
   EXPECT_STREQ(c->usage, "launchDedicatedServer( missionType, map, botCount{, pureServer} )");
   EXPECT_EQ(c->minArgs, 4);
   EXPECT_EQ(c->maxArgs, 5);
}

TEST(WinProcess, ConsoleFunctions)
{
   FakeConsole console;
   GetDesktopState();
   std::string res = call("getDesktopResolution", {});
   int w = -1, h = -1, bpp = -1;
   EXPECT_EQ(sscanf(res.c_str(), "%d %d %d", &w, &h, &bpp), 3) << res;
   EXPECT_EQ(w, winState.desktopWidth);
   EXPECT_EQ(bpp, winState.desktopBitsPixel);

   // The regional marker is read from the system's version key.
   EXPECT_STREQ(call("isKoreanBuild", {}), "0");
   HKEY key;
   if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0, KEY_SET_VALUE, &key) ==
       ERROR_SUCCESS)
   {
      DWORD one = 1;
      RegSetValueExA(key, "Korean", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&one), sizeof(one));
      EXPECT_STREQ(call("isKoreanBuild", {}), "1");
      RegSetValueExA(key, "Korean", 0, REG_SZ, reinterpret_cast<const BYTE *>("1"), 2);
      EXPECT_STREQ(call("isKoreanBuild", {}), "0");   // not a number
      RegDeleteValueA(key, "Korean");
      RegCloseKey(key);
   }
}

TEST(WinProcessDeathTest, ForceShutdownEndsWithTheStatus)
{
   EXPECT_EXIT(Platform::forceShutdown(7), ::testing::ExitedWithCode(7), "");
   EXPECT_EXIT(
      {
         printf("flushed");
         Platform::forceShutdown(-1);
      },
      ::testing::ExitedWithCode(-1), "");
}

// With a standard error to write to, an alert is one line of text there and
// Retry is never chosen: nothing waits for a click.
TEST(WinProcess, AlertsGoToStandardError)
{
   wintest::TempDir dir;
   const std::string path = dir.file("err.txt");
   HANDLE err = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
   ASSERT_NE(err, INVALID_HANDLE_VALUE);
   HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
   SetStdHandle(STD_ERROR_HANDLE, err);
   Platform::AlertOK("Title", "first line\nsecond line\n");
   bool retry = Platform::AlertRetry("Again?", "message");
   SetStdHandle(STD_ERROR_HANDLE, saved);
   CloseHandle(err);
   EXPECT_FALSE(retry);
   EXPECT_EQ(wintest::readFile(path), "Title: first line second line\r\nAgain?: message\r\n");

   Platform::debugBreak();   // no debugger: nothing happens
   EXPECT_FALSE(Platform::quitPosted());
}
