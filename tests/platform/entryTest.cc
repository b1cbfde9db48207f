//-----------------------------------------------------------------------------
// The process entry, run as a program: the exit status is main's result, a
// forced exit keeps what was printed, and an alert is one line on standard
// error.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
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
