//-----------------------------------------------------------------------------
// The process entry, run as a program: the exit status is main's result, a
// forced exit keeps what was printed, and an alert is one line on standard
// error.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
struct HelperRun
{
   int status;
   std::string out, err;
};

std::string slurp(const std::string &path)
{
   std::ifstream in(path, std::ios::binary);
   return std::string(std::istreambuf_iterator<char>(in), {});
}

// Output goes to files, so buffering behaves as it does when redirected.
HelperRun runHelper(std::vector<std::string> args)
{
   char outPath[] = "/tmp/ef_entry_outXXXXXX";
   char errPath[] = "/tmp/ef_entry_errXXXXXX";
   int outFd = mkstemp(outPath), errFd = mkstemp(errPath);
   args.insert(args.begin(), ENTRY_HELPER_EXE);
   std::vector<char *> argv;
   for (auto &a : args)
      argv.push_back(a.data());
   argv.push_back(nullptr);

   fflush(nullptr);
   pid_t pid = fork();
   if (pid == 0)
   {
      dup2(outFd, 1);
      dup2(errFd, 2);
      execv(argv[0], argv.data());
      _exit(127);
   }
   int status = 0;
   waitpid(pid, &status, 0);
   close(outFd);
   close(errFd);
   HelperRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1000, slurp(outPath), slurp(errPath)};
   unlink(outPath);
   unlink(errPath);
   return r;
}
} // namespace

TEST(ProcessEntry, ExitStatusIsMainsResult)
{
   struct { std::vector<std::string> args; int status; std::string out; } cases[] = {
      {{}, 0, ""},
      {{"return", "0"}, 0, ""},
      {{"return", "-1"}, 255, ""},   // -1 as the parent sees it
      {{"return", "7"}, 7, ""},
      {{"force", "-1"}, 255, "before the forced exit"},
      {{"force", "1"}, 1, "before the forced exit"},
   };
   for (auto &c : cases)
   {
      HelperRun r = runHelper(c.args);
      EXPECT_EQ(r.status, c.status) << (c.args.empty() ? "" : c.args[0] + " " + c.args[1]);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, "");
   }
}

TEST(ProcessEntry, AlertIsOneLineOnStandardError)
{
   HelperRun r = runHelper({"alert"});
   EXPECT_EQ(r.status, 0);
   EXPECT_EQ(r.out, "printed first\n");
   EXPECT_EQ(r.err, "Title: message\n");
}

// Output is best effort: with standard output a pipe nobody reads, the
// program's lines are lost but it still reports its alert and ends with
// main's result instead of being ended by the failed write.
TEST(ProcessEntry, OutputToAClosedPipeIsIgnored)
{
   int p[2];
   ASSERT_EQ(pipe(p), 0);
   char errPath[] = "/tmp/ef_entry_errXXXXXX";
   int errFd = mkstemp(errPath);
   fflush(nullptr);
   pid_t pid = fork();
   if (pid == 0)
   {
      close(p[0]);
      dup2(p[1], 1);
      dup2(errFd, 2);
      execl(ENTRY_HELPER_EXE, ENTRY_HELPER_EXE, "alert", (char *)nullptr);
      _exit(127);
   }
   close(p[0]);
   close(p[1]);
   int status = 0;
   waitpid(pid, &status, 0);
   close(errFd);
   std::string err = slurp(errPath);
   unlink(errPath);
   ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
   EXPECT_EQ(WEXITSTATUS(status), 0);
   EXPECT_EQ(err, "Title: message\n");
}

// The program links the engine as static libraries and names none of the
// platform's console functions itself: starting the platform is enough for
// all of them to be registered.
TEST(ProcessEntry, StartingThePlatformBringsItsConsoleFunctions)
{
   HelperRun r = runHelper({"commands"});
   EXPECT_EQ(r.status, 0);
   for (const char *name : {"enableWinConsole", "getDesktopResolution", "launchDedicatedServer", "isKoreanBuild"})
      EXPECT_NE(r.out.find(std::string(name) + "\n"), std::string::npos) << name;
}

TEST(ProcessEntry, DebugBreakTrapsOnlyUnderATracer)
{
   HelperRun untraced = runHelper({"break"});
   EXPECT_EQ(untraced.status, 0);
   EXPECT_EQ(untraced.out, "after the break\n");

   // Traced by this test: the break stops the program with a trap, and it
   // carries on once let go.
   std::string exe = ENTRY_HELPER_EXE;
   fflush(nullptr);
   pid_t pid = fork();
   if (pid == 0)
   {
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);   // the leak check cannot run traced
      if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
         _exit(99);
      execl(exe.c_str(), exe.c_str(), "break", (char *)nullptr);
      _exit(127);
   }
   int status = 0;
   waitpid(pid, &status, 0);
   if (WIFEXITED(status) && WEXITSTATUS(status) == 99)
      GTEST_SKIP() << "tracing is not permitted here";
   ASSERT_TRUE(WIFSTOPPED(status));   // the stop at exec
   ptrace(PTRACE_CONT, pid, nullptr, nullptr);
   waitpid(pid, &status, 0);
   ASSERT_TRUE(WIFSTOPPED(status));
   EXPECT_EQ(WSTOPSIG(status), SIGTRAP);
   ptrace(PTRACE_CONT, pid, nullptr, nullptr);   // the trap is not delivered
   waitpid(pid, &status, 0);
   ASSERT_TRUE(WIFEXITED(status));
   EXPECT_EQ(WEXITSTATUS(status), 0);
}
