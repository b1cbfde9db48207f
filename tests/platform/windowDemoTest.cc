//-----------------------------------------------------------------------------
// The window demo end to end, on a virtual display the test starts: keys and
// mouse buttons sent to its window run the commands the script bound with an
// action map, and a script that switches the keyboard preference off and on
// again changes what reaches the bindings.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>
#include "xvfbServer.h"

namespace
{

// Runs the window demo program as a child process and judges it by what it prints and by its exit
// status. The first test writes this script to a temporary directory, starts the demo there, and
// then alternates between injecting input and waiting for the echo it should cause. Those waits
// keep the steps in order, since input and output travel through separate processes. The second
// test starts the program once per bad command line and expects an error text on stderr and exit
// status 1.
const char *sgScript = R"(
function onA(%v) { echo("a " @ %v); }
function keysOff(%v) { if (%v) { $pref::Input::KeyboardEnabled = false; echo("keys off"); } }
function keysOn(%v) { if (%v) { $pref::Input::KeyboardEnabled = true; echo("keys on " @ $pref::Input::KeyboardEnabled); } }
new ActionMap(demo);
demo.bind(keyboard, "a", onA);
demo.bindCmd(keyboard, "shift b", "echo(\"B down\");", "echo(\"B up\");");
demo.bind(keyboard, "d", keysOff);
demo.bind(mouse, button0, keysOn);
demo.bindCmd(keyboard, "q", "quit(7);", "");
demo.push();
echo("ready");
)";

// The demo as a child process whose output is read line by line.
class Demo
{
 public:
   // Only ever appended to, so an index returned by waitLine stays valid and can be passed as a
   // later `from`.
   std::vector<std::string> lines;
   pid_t pid = -1;
   int   out = -1;
   // The tail of a line whose newline has not been read yet; it carries over from one waitLine
   // call to the next.
   std::string partial;

   bool start(const std::string &dir, const std::string &title)
   {
      int fds[2];
      if (pipe(fds) != 0)
         return false;
      pid = fork();
      if (pid == 0)
      {
         // Both streams share one pipe, so error messages also end up in the lines shown when a
         // check fails.
         dup2(fds[1], 1);
         dup2(fds[1], 2);
         close(fds[0]);
         close(fds[1]);
         if (chdir(dir.c_str()) != 0)
            _exit(126);
         execl(EFWINDOW_EXE, EFWINDOW_EXE, "--title", title.c_str(), "demo.cs", (char *)nullptr);
         // _exit leaves without running the exit handlers or flushing the stdio buffers copied
         // from the test process.
         _exit(127);
      }
      // The parent's copy of the write end has to go, or read would never report end of output
      // after the child exits.
      close(fds[1]);
      out = fds[0];
      return pid > 0;
   }

   // Reads until a line equal to `line` arrives after index `from`; its
   // index, or -1 at the time limit or the end of output.
   int waitLine(const std::string &line, size_t from = 0, unsigned long timeoutMs = 20000)
   {
      unsigned long deadline = XvfbTest::nowMs() + timeoutMs;
      for (;;)
      {
         // Lines collected by earlier calls count too, so a line that arrived during another wait
         // is still found.
         for (size_t i = from; i < lines.size(); i++)
            if (lines[i] == line)
               return int(i);
         if (XvfbTest::nowMs() > deadline)
            return -1;
         pollfd p = {out, POLLIN, 0};
         // The short poll brings a silent demo back to the deadline check about every 100 ms.
         if (poll(&p, 1, 100) <= 0)
            continue;
         char buf[512];
         ssize_t n = read(out, buf, sizeof(buf));
         if (n <= 0)
            return -1;
         for (ssize_t i = 0; i < n; i++)
            if (buf[i] == '\n')
            {
               lines.push_back(partial);
               partial.clear();
            }
            else
               partial += buf[i];
      }
   }

   // The exit status, or -1 when the demo does not end in time.
   int finish(unsigned long timeoutMs = 20000)
   {
      unsigned long deadline = XvfbTest::nowMs() + timeoutMs;
      int status = 0;
      while (waitpid(pid, &status, WNOHANG) == 0)
      {
         if (XvfbTest::nowMs() > deadline)
         {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            pid = -1;
            return -1;
         }
         // Used to drain the pipe, not to find anything: a demo that blocks writing to a full pipe
         // could never exit. The search starts past the last line, and the limit keeps the exit
         // check frequent.
         waitLine("\x01never", lines.size(), 50);
      }
      // The process has been reaped and its id may be reused, so the destructor must not signal
      // it.
      pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
   }

   ~Demo()
   {
      // Also guards against the -1 of a failed fork or a finished demo: kill with -1 would signal
      // every process the user may signal.
      if (pid > 0)
      {
         kill(pid, SIGKILL);
         waitpid(pid, nullptr, 0);
      }
      if (out >= 0)
         close(out);
   }

   std::string all() const
   {
      std::string s;
      for (const std::string &l : lines)
         s += l + "\n";
      return s;
   }
};

TEST(WindowDemo, KeysAndButtonsRunTheBoundCommands)
{
   REQUIRE_XVFB();
   char tmpl[] = "/tmp/efwindowTestXXXXXX";
   ASSERT_TRUE(mkdtemp(tmpl));
   std::string dir = tmpl;
   FILE *f = fopen((dir + "/demo.cs").c_str(), "w");
   ASSERT_TRUE(f);
   fputs(sgScript, f);
   fclose(f);

   // The process id in the title keeps the window search from matching the demo of another run.
   std::string title = "efdemo" + std::to_string(getpid());
   Demo demo;
   ASSERT_TRUE(demo.start(dir, title));
   ASSERT_GE(demo.waitLine("ready"), 0) << demo.all();
   ASSERT_TRUE(XvfbTest::xdotool({"search", "--sync", "--name", title, "windowfocus", "--sync", "%1"}));
   ASSERT_GE(demo.waitLine("Activating DirectInput..."), 0) << demo.all();

   ASSERT_TRUE(XvfbTest::xdotool({"key", "a"}));
   // Waits for the release, then looks one line back for the press, so this also shows that
   // nothing was printed between them.
   int pos = demo.waitLine("a 0");
   ASSERT_GE(pos, 0) << demo.all();
   EXPECT_EQ(demo.lines[pos - 1], "a 1");

   ASSERT_TRUE(XvfbTest::xdotool({"keydown", "shift", "key", "b", "keyup", "shift"}));
   pos = demo.waitLine("B up");
   ASSERT_GE(pos, 0) << demo.all();
   EXPECT_EQ(demo.lines[pos - 1], "B down");

   // Keyboard off: the next key reaches nothing; the mouse turns it on again.
   ASSERT_TRUE(XvfbTest::xdotool({"key", "d"}));
   int off = demo.waitLine("keys off");
   ASSERT_GE(off, 0) << demo.all();
   ASSERT_TRUE(XvfbTest::xdotool({"key", "a"}));
   ASSERT_TRUE(XvfbTest::xdotool({"search", "--name", title, "mousemove", "--window", "%1", "20", "20", "click", "1"}));
   // The click is sent after the key, so its echo marks the end of the stretch in which the
   // ignored key could have printed something.
   int on = demo.waitLine("keys on 1", size_t(off));
   ASSERT_GE(on, 0) << demo.all();
   for (int i = off; i < on; i++)
      EXPECT_NE(demo.lines[i].substr(0, 2), "a ") << demo.all();
   ASSERT_TRUE(XvfbTest::xdotool({"key", "a"}));
   // Starts at `on` because the first key press already left an "a 1" earlier in the list.
   EXPECT_GE(demo.waitLine("a 1", size_t(on)), 0) << demo.all();

   ASSERT_TRUE(XvfbTest::xdotool({"key", "q"}));
   // The 7 comes from the script's quit call and differs from the 126 and 127 of a failed start.
   EXPECT_EQ(demo.finish(), 7) << demo.all();

   std::remove((dir + "/demo.cs").c_str());
   std::remove((dir + "/demo.cs.dso").c_str());
   // rmdir removes only an empty directory, so the files go first.
   rmdir(dir.c_str());
}

TEST(WindowDemo, RefusesBadArguments)
{
   struct Case { std::vector<std::string> args; const char *message; bool noDisplay; };
   const Case cases[] = {
      {{}, "usage: efwindow", false},
      {{"--size", "12", "a.cs"}, "--size wants WIDTHxHEIGHT", false},
      {{"/etc/passwd"}, "must lie below the current directory", false},
      {{"a.cs", "b.cs"}, "unexpected argument b.cs", false},
      {{"a.cs"}, "efwindow: no display", true},
   };
   for (const Case &c : cases)
   {
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      pid_t pid = fork();
      if (pid == 0)
      {
         dup2(fds[1], 2);
         if (c.noDisplay)
         {
            // Changed after the fork, so the test process and the other cases keep their
            // environment.
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
         }
         std::vector<char *> argv = {const_cast<char *>(EFWINDOW_EXE)};
         for (const std::string &a : c.args)
            argv.push_back(const_cast<char *>(a.c_str()));
         // execv finds the end of the arguments by this null pointer.
         argv.push_back(nullptr);
         execv(EFWINDOW_EXE, argv.data());
         _exit(127);
      }
      close(fds[1]);
      std::string err;
      char buf[256];
      ssize_t n;
      // Reads to end of file before waiting, so a long message cannot fill the pipe and leave both
      // processes stuck.
      while ((n = read(fds[0], buf, sizeof(buf))) > 0)
         err.append(buf, size_t(n));
      close(fds[0]);
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_EQ(WEXITSTATUS(status), 1) << err;
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
   }
}

} // namespace
