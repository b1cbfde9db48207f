//-----------------------------------------------------------------------------
// Platform start-up and shutdown, clocks, alerts, the window model and its
// message procedure, and the dedicated-server launch.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "fakeConsole.h"
#include "platform/gameInterface.h"
#include "platformPOSIX/platformPOSIX.h"
#include "platform/platformWinConsole.h"

TEST(PlatformInit, StartAndStop)
{
   // The fake console has to exist before init, so that the variable and the consumer that init
   // registers land in it.
   FakeConsole console;
   Platform::init();
   EXPECT_EQ(console.vars["$platform"], "linux");
   ASSERT_NE(WindowsConsole, nullptr);
   EXPECT_FALSE(WinConsole::isEnabled());
   EXPECT_TRUE(sgQueueEvents);
   EXPECT_FALSE(sgDoubleByteEnabled);
   EXPECT_EQ(console.consumers.size(), 1u);   // the console window's consumer

   const PlatformConsole::Command *res = FakeConsole::command("getDesktopResolution");
   ASSERT_NE(res, nullptr);
   // The callback gets a null argument vector, so it must answer without reading any arguments.
   EXPECT_STREQ(res->sc(nullptr, 1, nullptr), "0 0 0");
   const PlatformConsole::Command *korean = FakeConsole::command("isKoreanBuild");
   ASSERT_NE(korean, nullptr);
   EXPECT_FALSE(korean->bc(nullptr, 1, nullptr));

   Platform::shutdown();
   EXPECT_EQ(WindowsConsole, nullptr);
   EXPECT_FALSE(sgQueueEvents);
   EXPECT_FALSE(windowLocked);
}

TEST(PlatformTime, LocalTimeFieldsKeepTheLibraryNumbering)
{
   const char *oldTz = getenv("TZ");
   // The value is copied because setenv may invalidate the pointer from getenv. Afterwards oldTz
   // serves just to tell whether the variable was set.
   std::string saved = oldTz ? oldTz : "";
   setenv("TZ", "UTC", 1);
   // Makes the C library take up the changed zone before any conversion.
   tzset();

   // Months, weekdays and days of the year count from 0 and years from 1900. For 26 June 2001 that
   // gives month 5, year 101 and day 151 + 26 - 1 = 176.
   struct { time_t t; U8 sec, min, hour, month, monthday, weekday; U16 year, yearday; } cases[] = {
      {993564309, 9, 5, 14, 5, 26, 2, 101, 176},    // 26 June 2001, 14:05:09, a Tuesday
      {0, 0, 0, 0, 0, 1, 4, 70, 0},                 // 1 January 1970, a Thursday
      {1703980800 + 86399, 59, 59, 23, 11, 31, 0, 123, 364},   // 31 December 2023
   };
   for (auto &c : cases)
   {
      Platform::LocalTime lt;
      convertLocalTime(c.t, lt);
      EXPECT_EQ(lt.sec, c.sec) << c.t;
      EXPECT_EQ(lt.min, c.min) << c.t;
      EXPECT_EQ(lt.hour, c.hour) << c.t;
      EXPECT_EQ(lt.month, c.month) << c.t;
      EXPECT_EQ(lt.monthday, c.monthday) << c.t;
      EXPECT_EQ(lt.weekday, c.weekday) << c.t;
      EXPECT_EQ(lt.year, c.year) << c.t;
      EXPECT_EQ(lt.yearday, c.yearday) << c.t;
      EXPECT_FALSE(lt.isdst);
   }

   // An unset TZ and an empty one can select different zones, so a variable that was missing is
   // removed again rather than set to an empty string.
   if (oldTz)
      setenv("TZ", saved.c_str(), 1);
   else
      unsetenv("TZ");
   tzset();
}

TEST(PlatformTime, Clocks)
{
   EXPECT_EQ(Platform::getVirtualMilliseconds(), 0u);
   U32 a = Platform::getRealMilliseconds();
   usleep(2000);
   U32 b = Platform::getRealMilliseconds();
   // The unsigned difference stays right if the counter wraps between the readings: from
   // 0xFFFFFFFF to 1 it is 2.
   EXPECT_GE(U32(b - a), 2u);
}

TEST(PlatformAlerts, OneLineOnStandardErrorAndNeverRetry)
{
   ::testing::internal::CaptureStderr();
   Platform::AlertOK("Memory Error", "Error allocating virtual memory.\n");
   bool retry = Platform::AlertRetry("Fatal: (a.cc @ 3)", "two\nlines");
   std::string err = ::testing::internal::GetCapturedStderr();
   EXPECT_FALSE(retry);
   // The newline ending the first message is not doubled, and the one inside the second becomes a
   // space, so each alert takes exactly one line.
   EXPECT_EQ(err, "Memory Error: Error allocating virtual memory.\nFatal: (a.cc @ 3): two lines\n");
}

namespace
{
// The hook is a plain function with no context argument, so its record lives at file scope and the
// test clears it before use.
std::vector<std::string> sgAlerts;
bool recordAlert(const char *title, const char *message, bool retry)
{
   sgAlerts.push_back(std::string(title) + "|" + message + (retry ? "|retry" : "|ok"));
   // Echoing the flag makes AlertRetry answer true, which differs from its false without a hook
   // and so proves that the hook's answer is passed on.
   return retry;
}
} // namespace

TEST(PlatformAlerts, HookSeesEveryAlertAndAnswers)
{
   sgAlerts.clear();
   Platform::setAlertHook(recordAlert);
   Platform::AlertOK("T", "m");
   EXPECT_TRUE(Platform::AlertRetry("T2", "m2"));
   Platform::setAlertHook(nullptr);
   EXPECT_EQ(sgAlerts, (std::vector<std::string>{"T|m|ok", "T2|m2|retry"}));
}

TEST(PlatformProcess, DebugBreakWithoutDebuggerDoesNothing)
{
   Platform::debugBreak();   // a trap here would end the test program
   Platform::postQuitMessage(3);
   U32 value = 0;
   EXPECT_TRUE(Platform::quitPosted(&value));
   EXPECT_EQ(value, 3u);
   // The posted quit is global state that outlasts this test, so it is cleared by hand.
   sgQuitPosted = false;
   EXPECT_FALSE(Platform::quitPosted());
}

//-----------------------------------------------------------------------------
// Window model and message procedure
//-----------------------------------------------------------------------------
namespace
{
// Stands in as the game while a window test runs, counting refreshes and noting button releases,
// and puts the earlier Game back when destroyed.
class RefreshGame final : public GameInterface
{
 public:
   GameInterface *saved;
   int refreshes = 0;
   std::vector<U16> released;
   // The argument is evaluated before construction starts, so saved holds the earlier Game
   // whatever the base constructor does to the global.
   RefreshGame(GameInterface *s) : saved(s) {}
   ~RefreshGame() { Game = saved; }
   void refreshWindow() override { refreshes++; }
   void processInputEvent(InputEvent *e) override
   {
      // Other input events are ignored, so released lists just the matching events, in the order
      // they came.
      if (e->deviceType == 1 && e->objType == 2 && e->action == 2)
         released.push_back(e->objInst);
   }
};

class WindowTest : public ::testing::Test
{
 protected:
   RefreshGame *game = nullptr;
   // The window state is global and shared by all tests in the program, so each test starts from
   // an active, unlocked window with message queueing off and an empty queue.
   void SetUp() override
   {
      game = new RefreshGame(Game);
      windowActive = true;
      windowLocked = false;
      sgQueueEvents = false;
      clearWinMessages();
   }
   void TearDown() override
   {
      // Activity is restored before unlocking, because a lock change on an inactive window may not
      // reach the cursor until activation.
      windowActive = true;
      Platform::setWindowLocked(false);
      clearWinMessages();
      delete game;
   }
};
} // namespace

TEST_F(WindowTest, LockingConfinesOnlyAnActiveWindow)
{
   WindowProc(nullptr, WinMsgActivate, 0, 0);
   EXPECT_FALSE(windowActive);
   Platform::setWindowLocked(true);
   // windowLocked records what was asked for, while hostCursor shows what is in force; the two
   // differ as long as the window is inactive.
   EXPECT_TRUE(windowLocked);
   EXPECT_TRUE(hostCursor.visible);
   EXPECT_FALSE(hostCursor.confined);

   // Activation applies the lock that was asked for while inactive.
   WindowProc(nullptr, WinMsgActivate, 0x10001, 0);
   EXPECT_TRUE(windowActive);
   EXPECT_EQ(game->refreshes, 1);
   EXPECT_FALSE(hostCursor.visible);
   EXPECT_TRUE(hostCursor.confined);

   Platform::setWindowLocked(false);
   EXPECT_FALSE(hostCursor.confined);
}

TEST_F(WindowTest, DeactivationReleasesHeldMouseButtons)
{
   mouseButtonState[0] = true;
   mouseButtonState[2] = true;
   WindowProc(nullptr, WinMsgActivate, 0x10000, 0);   // only the high half set: inactive
   EXPECT_FALSE(windowActive);
   // A release carries 256 plus the button's index, so buttons 0 and 2 give 256 and 258. Button 1
   // was not held and produces no event.
   EXPECT_EQ(game->released, (std::vector<U16>{256, 258}));
   EXPECT_FALSE(mouseButtonState[0] || mouseButtonState[1] || mouseButtonState[2]);
}

TEST_F(WindowTest, MessageResults)
{
   // The suspend query is denied while another power event, here 7, is answered with 1. The screen
   // saver and monitor power commands return 0, which marks them as handled.
   struct { U32 message, wParam; bool active; S64 result; } cases[] = {
      {WinMsgPowerBroadcast, WinPowerQuerySuspend, true, WinPowerDeny},
      {WinMsgPowerBroadcast, 7, true, 1},
      {WinMsgSysCommand, WinSysScreenSave, true, 0},
      {WinMsgSysCommand, WinSysMonitorPower, true, 0},
      {WinMsgMove, 0, true, 0},
   };
   for (auto &c : cases)
   {
      windowActive = c.active;
      EXPECT_EQ(WindowProc(nullptr, c.message, c.wParam, 0), c.result) << c.message << "/" << c.wParam;
   }
   EXPECT_EQ(game->refreshes, 1);   // the move

   // Cleared first, so that a quit posted by an earlier test cannot satisfy the check.
   sgQuitPosted = false;
   WindowProc(nullptr, WinMsgClose, 0, 0);
   EXPECT_TRUE(sgQuitPosted);
   EXPECT_EQ(sgQuitValue, 0u);
}

TEST_F(WindowTest, OtherMessagesQueueNewestFirstOnlyWhileRunning)
{
   WindowProc(nullptr, WinMsgUser + 1, 1, 2);
   // SetUp left queueing off, so this message is dropped rather than kept for later.
   EXPECT_EQ(getWinMessageCount(), 0u);

   sgQueueEvents = true;
   for (U32 i = 0; i < 20; i++)
      WindowProc(nullptr, WinMsgUser + i, i, 100 + i);
   ASSERT_EQ(getWinMessageCount(), 20u);
   // Index 0 is the latest message, number 19, and index 19 the first one posted, whose lParam is
   // 100 + 0.
   EXPECT_EQ(getWinMessage(0).message, U32(WinMsgUser + 19));
   EXPECT_EQ(getWinMessage(19).lParam, 100u);
}

//-----------------------------------------------------------------------------
// Dedicated server launch, read through the spawn seam
//-----------------------------------------------------------------------------
namespace
{
std::vector<std::string> sgSpawned;
// Takes the place of the real spawn: it copies the strings up to the null terminator, as the
// vector may not outlive the call, and reports success.
bool recordSpawn(const char *const *argv)
{
   sgSpawned.clear();
   for (; *argv; argv++)
      sgSpawned.push_back(*argv);
   return true;
}
std::string ownExe()
{
   char buf[4096];
   ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
   // readlink does not terminate its result, so the string is built from the returned length; a
   // failure gives an empty path.
   return n > 0 ? std::string(buf, size_t(n)) : "";
}
} // namespace

TEST(DedicatedServer, ArgumentVectorAndLoggedLine)
{
   const PlatformConsole::Command *c = FakeConsole::command("launchDedicatedServer");
   ASSERT_NE(c, nullptr);
   EXPECT_STREQ(c->usage, "launchDedicatedServer( missionType, map, botCount{, pureServer} )");
   // The counts include the command's own name: three required arguments make 4, and the optional
   // pureServer makes 5.
   EXPECT_EQ(c->minArgs, 4);
   EXPECT_EQ(c->maxArgs, 5);

   const std::string exe = ownExe();
   struct
   {
      // Value of $playingonline for the case: "0" adds -nologin and "true" leaves it out. In the
      // same way, a missing or "0" pureServer adds -nonpure. A bot count that is no number, such
      // as "x", becomes 0.
      const char *online;
      std::vector<const char *> args;
      std::vector<std::string> argv;
      std::string line;
   } cases[] = {
      {"0", {"CTF", "Map1", "4"},
       {exe, "-nologin", "-dedicated", "-nonpure", "-mission", "CTF", "Map1", "-bot", "4"},
       exe + " -nologin -dedicated -nonpure -mission CTF Map1 -bot 4"},
      {"true", {"CTF", "Map1", "4", "true"},
       {exe, "-dedicated", "-mission", "CTF", "Map1", "-bot", "4"},
       exe + " -dedicated -mission CTF Map1 -bot 4"},
      {"0", {"CTF", "Map1", "x", "0"},
       {exe, "-nologin", "-dedicated", "-nonpure", "-mission", "CTF", "Map1", "-bot", "0"},
       exe + " -nologin -dedicated -nonpure -mission CTF Map1 -bot 0"},
      // A name with spaces and quotes stays one argument: it adds no option.
      {"0", {"CTF", "My Map\" -evil", "2"},
       {exe, "-nologin", "-dedicated", "-nonpure", "-mission", "CTF", "My Map\" -evil", "-bot", "2"},
       exe + " -nologin -dedicated -nonpure -mission CTF My Map\" -evil -bot 2"},
   };
   Platform::setAlertHook(nullptr);
   setSpawnHook(recordSpawn);
   for (auto &tc : cases)
   {
      // A fresh console for each case keeps the log at exactly one line and stops variables
      // carrying over.
      FakeConsole console;
      console.vars["$playingonline"] = tc.online;
      std::vector<const char *> argv = {"launchDedicatedServer"};
      argv.insert(argv.end(), tc.args.begin(), tc.args.end());
      EXPECT_TRUE(c->bc(nullptr, S32(argv.size()), argv.data()));
      EXPECT_EQ(sgSpawned, tc.argv);
      ASSERT_EQ(console.log.size(), 1u);
      EXPECT_EQ(console.log[0].level, PlatformConsole::Error);
      // The logged line joins the arguments with plain spaces and no quoting, so it cannot be
      // split back reliably; the vector is what counts.
      EXPECT_EQ(console.log[0].text, "** launching dedicated server - command line = \"" + tc.line + "\" **");
   }
   setSpawnHook(nullptr);
}

TEST(DedicatedServer, LoggedLineIsCutNotTheArguments)
{
   FakeConsole console;
   std::string longMap(600, 'm');
   DedicatedServerLaunch launch;
   const char *argv[] = {"launchDedicatedServer", "CTF", longMap.c_str(), "1"};
   ASSERT_TRUE(buildDedicatedServerLaunch(4, argv, launch));
   // The 600-character map name overflows the text buffer, which keeps 511 characters and the
   // terminator.
   EXPECT_EQ(dStrlen(launch.commandLine), 511u);
   // With $playingonline unset and no pureServer, the program and five options and values take
   // slots 0 to 5, so the map is in 6, -bot in 7, the count in 8 and the closing null in 9.
   EXPECT_EQ(std::string(launch.argv[6]), longMap);
   EXPECT_STREQ(launch.argv[8], "1");
   EXPECT_EQ(launch.argv[9], nullptr);
}

TEST(DedicatedServer, RealSpawnRunsTheVectorWithoutAShell)
{
   // A writable array is needed, since mkdtemp replaces the X characters in place.
   char tmpl[] = "/tmp/ef_spawnXXXXXX";
   ASSERT_NE(mkdtemp(tmpl), nullptr);
   // Through a shell this would make "made" and run a second command.
   std::string target = std::string(tmpl) + "/made; echo injected";
   const char *argv[] = {"/usr/bin/touch", target.c_str(), nullptr};
   ASSERT_TRUE(spawnDetached(argv));

   struct stat st;
   // The detached program cannot be waited for, so its file is polled for up to 500 times 10 ms,
   // about 5 seconds.
   for (int i = 0; i < 500 && stat(target.c_str(), &st) != 0; i++)
      usleep(10000);
   EXPECT_EQ(stat(target.c_str(), &st), 0);
   EXPECT_NE(stat((std::string(tmpl) + "/made").c_str(), &st), 0);
   // The server is not this program's child: nothing is left to wait for.
   EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
   EXPECT_EQ(errno, ECHILD);

   const char *missing[] = {"/nonexistent/program", nullptr};
   // A program that cannot be started is reported to the caller, even though the spawned process
   // is detached.
   EXPECT_FALSE(spawnDetached(missing));
   std::system((std::string("rm -rf ") + tmpl).c_str());
}
