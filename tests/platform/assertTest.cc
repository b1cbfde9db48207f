//-----------------------------------------------------------------------------
// The assertion reporter: what it logs, when it alerts, how it ends the
// process, and that it never leaves incoming events blocked.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <cstdio>
#include <string>
#include <vector>
#include "platform/platform.h"
#include "platform/platformAssert.h"
#include "platform/platformConsole.h"

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
// Drives the assertion reporter with a stub console and a stub alert box and checks what reaches
// each. The stubs write to file-level variables, which the fixture resets before it installs them
// and creates the reporter. Tests that return read those variables directly. Endings run in a
// child process whose memory is lost, so the stubs also print to standard error, and the death
// tests match that text.
struct Logged
{
   S32 level, type;
   std::string text;
};
// The hooks are plain functions with no context argument, so what they record and how they answer
// is kept at file level.
std::vector<Logged> sgLog;
bool sgConsoleActive = true;
const char *sgDisableAsserts = "";
bool sgRetry = false;
int sgAlerts = 0;

bool consoleActive() { return sgConsoleActive; }
void consoleLog(S32 level, S32 type, const char *text)
{
   sgLog.push_back({level, type, text});
   fprintf(stderr, "LOG %d %d %s\n", level, type, text);
}
// Compares the name's text, not its pointer, so the switch reaches the reporter under exactly this
// name.
const char *consoleVariable(const char *name)
{
   return std::string(name) == "$FP::DisableAsserts" ? sgDisableAsserts : "";
}

// Alerts are answered by the test and echoed on standard error, where the
// death tests can see them.
bool alertHook(const char *title, const char *message, bool retry)
{
   sgAlerts++;
   fprintf(stderr, "ALERT [%s] [%s] %s\n", title, message, retry ? "retry" : "ok");
   // A box that offers no retry is answered false even when sgRetry is set.
   return retry && sgRetry;
}

class Assert : public ::testing::Test
{
protected:
   // A fixture member, so the table lives until after TearDown has uninstalled it. The last three
   // entries, for setting variables and for consumers, are null because these tests use neither.
   PlatformConsole::Hooks hooks = {consoleActive, consoleLog, consoleVariable, nullptr, nullptr, nullptr};

   // State is reset before the hooks go in, and the reporter is created last, when everything it
   // calls is in place.
   void SetUp() override
   {
      sgLog.clear();
      sgConsoleActive = true;
      sgDisableAsserts = "";
      sgRetry = false;
      sgAlerts = 0;
      PlatformConsole::install(&hooks);
      Platform::setAlertHook(alertHook);
      PlatformAssert::create();
   }

   // Undoes SetUp in reverse, so the reporter is gone before its alert and console hooks are. One
   // test has already destroyed the reporter by then, so destroy has to accept a repeated call.
   void TearDown() override
   {
      PlatformAssert::destroy();
      Platform::setAlertHook(nullptr);
      PlatformConsole::install(nullptr);
   }
};

void failWarning() { AssertWarn(1 + 1 == 3, "arithmetic"); }
// The tests expect this macro to report the Fatal-ISV kind, not Fatal, so its alert offers no
// retry.
void failFatal()   { AssertFatal(false, avar("bad value %d", 42)); }
} // namespace

TEST_F(Assert, WarningOnlyLogsAndClearsTheFlag)
{
   PlatformAssert::processAssert(PlatformAssert::Warning, "f.cc", 7, "msg");
   ASSERT_EQ(1u, sgLog.size());
   EXPECT_EQ(PlatformConsole::Warning, sgLog[0].level);
   EXPECT_EQ(PlatformConsole::Assert, sgLog[0].type);
   EXPECT_EQ("Warning: (f.cc @ 7) msg", sgLog[0].text);
   EXPECT_EQ(0, sgAlerts);
   // The flag has to drop once the call returns, since events are held back while it is set.
   EXPECT_FALSE(PlatformAssert::processingAssert()) << "events would be dropped for good";

   failWarning();
   ASSERT_EQ(2u, sgLog.size());
   // The bare file name must follow the bracket, without directories. The line number is left out
   // of the match so that edits above failWarning don't break it.
   EXPECT_THAT(sgLog[1].text, HasSubstr("Warning: (assertTest.cc @ "));
   EXPECT_THAT(sgLog[1].text, HasSubstr(") arithmetic"));
}

TEST_F(Assert, NothingHappensOutsideCreateAndDestroy)
{
   PlatformAssert::destroy();
   EXPECT_FALSE(PlatformAssert::processingAssert());
   // A live reporter would end the whole test process here, so merely reaching the next statement
   // is part of the check.
   PlatformAssert::processAssert(PlatformAssert::Fatal_ISV, "f.cc", 1, "ignored");
   failFatal();
   EXPECT_TRUE(sgLog.empty());
   EXPECT_EQ(0, sgAlerts);
   PlatformAssert::create();
   PlatformAssert::create();   // a second call keeps the one instance
   // Creation is not counted: one destroy undoes both calls.
   PlatformAssert::destroy();
   PlatformAssert::processAssert(PlatformAssert::Fatal_ISV, "f.cc", 1, "ignored");
   EXPECT_EQ(0, sgAlerts);
}

TEST_F(Assert, SatisfiedConditionsReportNothing)
{
   AssertFatal(true, "never");
   AssertISV(2 > 1, "never");
   AssertWarn(true, "never");
   EXPECT_TRUE(sgLog.empty());
   EXPECT_EQ(0, sgAlerts);
}

TEST_F(Assert, RetryOnAFatalBoxBreaksAndReturns)
{
   // Without this answer the call below would exit with status 1, as the death tests show. With it
   // the call returns, so it can run in the test process itself.
   sgRetry = true;
   PlatformAssert::processAssert(PlatformAssert::Fatal, "g.cc", 12, "try again");
   EXPECT_EQ(1, sgAlerts);
   ASSERT_EQ(1u, sgLog.size());
   EXPECT_EQ(PlatformConsole::Error, sgLog[0].level);
   EXPECT_EQ("Fatal: (g.cc @ 12) try again", sgLog[0].text);
   EXPECT_FALSE(PlatformAssert::processingAssert());
}

TEST_F(Assert, AvarFormatsIntoOneSharedBuffer)
{
   const char *first = avar("%s-%d", "x", 5);
   EXPECT_STREQ("x-5", first);
   // Overwrites what first points to, so a caller must use or copy a result before the next avar
   // call.
   const char *second = avar("%d", 6);
   EXPECT_EQ(first, second);
   EXPECT_STREQ("6", first);
   std::string longText(3000, 'q');
   // 3000 characters come back as 1023: longer text is cut, not refused.
   EXPECT_EQ(1023u, std::string(avar("%s", longText.c_str())).size());
}

//-----------------------------------------------------------------------------
// Endings, each in a child process

TEST_F(Assert, FatalKindsAlertThenExitWithOne)
{
   // The expected strings are regular expressions, hence the escaped brackets. The newline between
   // LOG and ALERT also fixes the order: log first, then alert. Just the Fatal kind offers a
   // retry, which the reset sgRetry declines. An unknown type still ends the process.
   const struct { PlatformAssert::Type type; const char *expected; } cases[] = {
      {PlatformAssert::Fatal_ISV, "LOG 2 1 Fatal-ISV: \\(h.cc @ 3\\) boom\nALERT \\[Fatal-ISV: \\(h.cc @ 3\\)\\] \\[boom\\] ok"},
      {PlatformAssert::Fatal, "LOG 2 1 Fatal: \\(h.cc @ 3\\) boom\nALERT \\[Fatal: \\(h.cc @ 3\\)\\] \\[boom\\] retry"},
      {PlatformAssert::Type(0), "ALERT \\[Unknown: \\(h.cc @ 3\\)\\] \\[boom\\] ok"},
   };
   for (const auto &c : cases)
      EXPECT_EXIT(PlatformAssert::processAssert(c.type, "h.cc", 3, "boom"), ExitedWithCode(1), c.expected);
}

TEST_F(Assert, MacroPassesItsFileAndLine)
{
   EXPECT_EXIT(failFatal(), ExitedWithCode(1), "ALERT \\[Fatal-ISV: \\(assertTest.cc @ [0-9]+\\)\\] \\[bad value 42\\]");
}

TEST_F(Assert, DisabledAssertsExitSilently)
{
   // Set before EXPECT_EXIT so that the child sees it. The switch suppresses the alert, not the
   // exit: the status is still 1.
   sgDisableAsserts = "1";
   EXPECT_EXIT(failFatal(), ExitedWithCode(1), Not(HasSubstr("ALERT")));
}

TEST_F(Assert, DisableSwitchIsReadOnlyWhileTheConsoleIsUp)
{
   sgDisableAsserts = "1";
   // With the console inactive the variable is not consulted, so the same "1" no longer hides the
   // alert.
   sgConsoleActive = false;
   EXPECT_EXIT(failFatal(), ExitedWithCode(1), "ALERT");
}

TEST_F(Assert, WithoutAConsoleTheAlertStillShows)
{
   // Removes the hooks SetUp installed. The alert takes a separate path through Platform, so it
   // survives, while no LOG line can be printed.
   PlatformConsole::install(nullptr);
   EXPECT_EXIT(failFatal(), ExitedWithCode(1), ::testing::AllOf(HasSubstr("ALERT"), Not(HasSubstr("LOG"))));
}
