//-----------------------------------------------------------------------------
// A virtual X display for window tests, started by the test program itself.
//
// The server picks a free display number and reports it (-displayfd), so
// tests running side by side never share or collide; it is started once per
// test program, DISPLAY points at it, and it is stopped when the program
// exits. Where the server is not installed or does not come up, tests skip
// with the reason. Helpers run xdotool against it with a time limit.
//-----------------------------------------------------------------------------
#ifndef _EF_TESTS_XVFBSERVER_H_
#define _EF_TESTS_XVFBSERVER_H_

#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <poll.h>
#include <sys/prctl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace XvfbTest
{

inline unsigned long nowMs()
{
   timespec ts;
   clock_gettime(CLOCK_MONOTONIC, &ts);
   return (unsigned long)ts.tv_sec * 1000 + (unsigned long)ts.tv_nsec / 1000000;
}

/// Runs a program from PATH; its exit status, or -1 when it cannot start,
/// is killed at the time limit, or dies of a signal.
inline int runProgram(const std::vector<std::string> &args, unsigned long timeoutMs = 20000)
{
   std::vector<char *> argv;
   for (const std::string &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
   argv.push_back(nullptr);
   pid_t pid = fork();
   if (pid < 0)
      return -1;
   if (pid == 0)
   {
      execvp(argv[0], argv.data());
      _exit(127);
   }
   unsigned long deadline = nowMs() + timeoutMs;
   int status = 0;
   for (;;)
   {
      pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid)
         break;
      if (r < 0 && errno != EINTR)
         return -1;
      if (nowMs() > deadline)
      {
         kill(pid, SIGKILL);
         waitpid(pid, &status, 0);
         return -1;
      }
      usleep(2000);
   }
   return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool programExists(const char *name)
{
   const char *path = getenv("PATH");
   std::string p = path ? path : "/usr/bin:/bin";
   size_t start = 0;
   while (start <= p.size())
   {
      size_t end = p.find(':', start);
      std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
         return true;
      if (end == std::string::npos)
         break;
      start = end + 1;
   }
   return false;
}

class Server
{
 public:
   std::string why;      // why there is no display, "" when there is one
   int         display = -1;

   static Server &get()
   {
      static Server server;
      return server;
   }

   bool ready() const { return display >= 0; }

 private:
   pid_t mPid = -1;

   Server()
   {
      if (!programExists("Xvfb"))
      {
         why = "Xvfb is not installed";
         return;
      }
      if (!programExists("xdotool"))
      {
         why = "xdotool is not installed";
         return;
      }
      int fds[2];
      if (pipe(fds) != 0)
      {
         why = "no pipe";
         return;
      }
      mPid = fork();
      if (mPid == 0)
      {
         close(fds[0]);
         prctl(PR_SET_PDEATHSIG, SIGTERM);   // a test program that dies takes its server along
         std::string fd = std::to_string(fds[1]);
         execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                "-noreset", (char *)nullptr);
         _exit(127);
      }
      close(fds[1]);
      if (mPid < 0)
      {
         close(fds[0]);
         why = "cannot start Xvfb";
         return;
      }
      // The number arrives as a line once the server accepts clients; a
      // loaded machine may take a while.
      std::string number;
      unsigned long deadline = nowMs() + 30000;
      while (nowMs() < deadline)
      {
         pollfd p = {fds[0], POLLIN, 0};
         int r = poll(&p, 1, 200);
         if (r < 0 && errno == EINTR)
            continue;
         if (r <= 0)
            continue;
         char c;
         ssize_t n = read(fds[0], &c, 1);
         if (n <= 0 || c == '\n')
            break;
         number += c;
      }
      close(fds[0]);
      if (number.empty())
      {
         why = "Xvfb did not report a display";
         stop();
         return;
      }
      display = atoi(number.c_str());
      std::string name = ":" + number;
      setenv("DISPLAY", name.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      setenv("SDL_VIDEODRIVER", "x11", 1);
      atexit([] { Server::get().stop(); });
   }

   void stop()
   {
      if (mPid > 0)
      {
         kill(mPid, SIGTERM);
         int status;
         waitpid(mPid, &status, 0);
         mPid = -1;
      }
   }
};

/// Runs xdotool with these arguments on the test display; true on success.
inline bool xdotool(std::vector<std::string> args)
{
   args.insert(args.begin(), "xdotool");
   return runProgram(args) == 0;
}

/// Calls `step` (which should wait a little for events) until `done` holds
/// or the time is up; whether it held.
inline bool waitFor(const std::function<bool()> &done, const std::function<void()> &step,
                    unsigned long timeoutMs = 15000)
{
   unsigned long deadline = nowMs() + timeoutMs;
   while (!done())
   {
      if (nowMs() > deadline)
         return false;
      step();
   }
   return true;
}

} // namespace XvfbTest

// Skips the current test when no virtual display can be had.
#define REQUIRE_XVFB()                                                         \
   do {                                                                        \
      XvfbTest::Server &xvfb_ = XvfbTest::Server::get();                       \
      if (!xvfb_.ready())                                                      \
         GTEST_SKIP() << "no virtual display: " << xvfb_.why;                  \
   } while (0)

#endif // _EF_TESTS_XVFBSERVER_H_
