//-----------------------------------------------------------------------------
// efscript's interactive console, driven through a pseudo-terminal as a
// person at a terminal drives it: a typed line runs, the up arrow recalls it,
// a statement left open waits for the lines that close it, and quit's value
// is the exit status. Lines from a pipe keep running without a prompt; the
// statement scan that decides when typed text is whole is checked by table.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <string>

#include "efscript/typedStatement.h"
#include "toolRunner.h"

namespace
{

/// efscript on the far side of a pseudo-terminal.
class Terminal
{
 public:
   explicit Terminal(const std::string &dir)
   {
      struct winsize size = {24, 80, 0, 0};
      mChild = forkpty(&mMaster, nullptr, nullptr, &size);
      if (mChild == 0)
      {
         if (chdir(dir.c_str()) != 0)
            _exit(127);
         execl(EFSCRIPT_EXE, "efscript", static_cast<char *>(nullptr));
         _exit(127);
      }
   }
   ~Terminal()
   {
      if (mChild > 0 && !mReaped)
      {
         kill(mChild, SIGKILL);
         waitpid(mChild, nullptr, 0);
      }
      if (mMaster >= 0)
         close(mMaster);
   }

   void type(const std::string &keys) { ASSERT_EQ(write(mMaster, keys.data(), keys.size()), ssize_t(keys.size())); }

   /// Reads until the screen so far, from the last mark on, holds text; false
   /// after ten seconds without it (a loaded machine is slow, never that slow).
   bool waitFor(const std::string &text)
   {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (mScreen.find(text, mMark) == std::string::npos)
      {
         const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 until - std::chrono::steady_clock::now()).count());
         if (left <= 0 || !readSome(left))
            return false;
      }
      mMark = mScreen.find(text, mMark) + text.size();
      return true;
   }

   /// The exit status once the program has ended (-1 if it has not ended
   /// within tenths tenths of a second). Output is drained meanwhile, so a
   /// full terminal never holds the program up.
   int exitStatus(int tenths = 100)
   {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100 * tenths);
      for (;;)
      {
         int st;
         if (waitpid(mChild, &st, WNOHANG) == mChild)
         {
            mReaped = true;
            return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
         }
         if (std::chrono::steady_clock::now() >= until)
            return -1;
         // Once the program closes the terminal, reads fail at once: wait a
         // little between tries instead of spinning through the deadline.
         if (!readSome(20))
            usleep(5000);
      }
   }

   const std::string &screen() const { return mScreen; }

 private:
   bool readSome(int ms)
   {
      struct pollfd p = {mMaster, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0)
         return false;
      char buf[4096];
      const ssize_t n = read(mMaster, buf, sizeof(buf));
      if (n <= 0)
         return false;
      mScreen.append(buf, size_t(n));
      return true;
   }

   int mMaster = -1;
   pid_t mChild = -1;
   bool mReaped = false;
   std::string mScreen;
   size_t mMark = 0;
};

TEST(EfscriptConsole, TypedLinesRunAndAreRecalled)
{
   tools::TempDir dir;
   Terminal term(dir.path);
   ASSERT_TRUE(term.waitFor("efscript> ")) << term.screen();

   term.type("echo(\"sum \" @ 2 + 3);\r");
   ASSERT_TRUE(term.waitFor("\nsum 5\r\n")) << term.screen();
   ASSERT_TRUE(term.waitFor("efscript> ")) << term.screen();

   // The up arrow brings the line back; run again, it prints again.
   term.type("\x1b[A\r");
   ASSERT_TRUE(term.waitFor("\nsum 5\r\n")) << term.screen();
   ASSERT_TRUE(term.waitFor("efscript> ")) << term.screen();

   // An open body waits under the continuation prompt, and runs once closed.
   term.type("function twice(%x) {\r");
   ASSERT_TRUE(term.waitFor("...> ")) << term.screen();
   term.type("   return %x * 2;\r");
   ASSERT_TRUE(term.waitFor("...> ")) << term.screen();
   term.type("}\r");
   ASSERT_TRUE(term.waitFor("efscript> ")) << term.screen();
   term.type("echo(\"twice \" @ twice(21));\r");
   ASSERT_TRUE(term.waitFor("\ntwice 42\r\n")) << term.screen();

   term.type("quit(3);\r");
   EXPECT_EQ(term.exitStatus(), 3) << term.screen();
}

TEST(EfscriptConsole, EndOfInputEndsTheConsole)
{
   tools::TempDir dir;
   Terminal term(dir.path);
   ASSERT_TRUE(term.waitFor("efscript> ")) << term.screen();
   // The end-of-input key ends the console on an empty line. A key typed
   // while the line editor is still setting up the terminal lands in the
   // line as a character instead (a loaded machine can be that slow), so a
   // try that does not end it submits the line and tries again.
   int status = -1;
   for (int tries = 0; tries < 10 && status < 0; tries++)
   {
      term.type("\x04");
      status = term.exitStatus(10);
      if (status < 0)
         term.type("\r");
   }
   EXPECT_EQ(status, 0) << term.screen();
}

TEST(EfscriptConsole, PipedLinesShowNoPrompt)
{
   tools::TempDir dir;
   const tools::RunResult r = tools::run("/bin/sh", {"-c", "echo 'echo(7 * 6);' | " EFSCRIPT_EXE}, dir);
   EXPECT_EQ(r.status, 0);
   EXPECT_EQ(r.out, "42\n");
}

TEST(EfscriptConsole, StatementIsOpenWhileABracketIs)
{
   const struct { const char *text; bool open; } rows[] = {
      {"echo(1);", false},
      {"function f() {", true},
      {"function f() {\n return 1;\n}", false},
      {"echo(\"{\");", false},            // brackets inside strings do not count
      {"echo('(');", false},
      {"echo(\"a\\\"{\");", false},       // nor after an escaped quote
      {"if (1) { // }", true},            // nor inside a comment
      {"%a = \"unterminated {", false},   // a string ends with its line
      {"%a = [1, (2", true},
      {"}", false},                       // more closers: the compiler's error
      {"", false},
   };
   for (const auto &row : rows)
      EXPECT_EQ(statementIsOpen(row.text), row.open) << row.text;
}

} // namespace
