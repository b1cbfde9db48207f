//-----------------------------------------------------------------------------
// exec and compiled files, with file times set by the test: a compiled file
// that is not older than its script is run without reading the script, a
// newer script is compiled again, and a failed compilation never runs an
// older compiled file. Also FileObject's line splitting.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "consoleTestEnv.h"
#include "console/console.h"
#include "console/fileObject.h"
#include "console/simBase.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "platform/gameInterface.h"

using ConsoleTest::Capture;

namespace
{
   // Gives each test its own scratch folder, set as the resource manager's primary path, plus a
   // running simulation. Tests pass bare file names to `write` and to script calls, and scripts
   // leave their result in `$v`, which shows which text really ran.
   class ExecTest : public ::testing::Test
   {
    protected:
      std::string mRoot;

      void SetUp() override
      {
         // mkdtemp replaces the X characters in place, so the template has to be a writable array
         // and not a string literal.
         char dir[] = "/tmp/efExecXXXXXX";
         ASSERT_NE(mkdtemp(dir), nullptr);
         mRoot = dir;
         ResManager::create();
         ResourceManager->setPrimaryPath(mRoot.c_str());
         Sim::startManager();
         // The fixture does not rebuild the console, so a value left in `$v` by an earlier test
         // must be cleared here.
         Con::evaluate("$v = \"\";");
      }
      void TearDown() override
      {
         Sim::stopManager();
         ResManager::destroy();
         std::string cmd = "rm -rf '" + mRoot + "'";
         ASSERT_EQ(system(cmd.c_str()), 0);
      }

      // Written through the resource manager, so the file has a record.
      void write(const char *name, const std::string &bytes)
      {
         FileStream stream;
         ASSERT_TRUE(ResourceManager->openFileForWrite(stream, name, FileStream::Write)) << name;
         ASSERT_TRUE(stream.write(U32(bytes.size()), bytes.data()));
         stream.close();
      }
      // Sets a file's modification time to `seconds` past an arbitrary epoch.
      void setTime(const char *name, time_t seconds)
      {
         struct timespec times[2];
         // Whole seconds with zero nanoseconds make two files given the same number compare as
         // exactly equal, which the equal-times check relies on.
         times[0].tv_sec = times[1].tv_sec = 1700000000 + seconds;
         times[0].tv_nsec = times[1].tv_nsec = 0;
         ASSERT_EQ(utimensat(AT_FDCWD, (mRoot + "/" + name).c_str(), times, 0), 0) << name;
      }
      // Holding the result as a std::string makes comparisons go by text, and lets two calls be
      // compared within one expectation.
      static std::string eval(const char *text) { return Con::evaluate(text); }
   };
}

// The compiled file stays at time 10 while the script moves from 5 to 10 to 20; only the last step
// is newer and may compile again.
TEST_F(ExecTest, CompiledFilesAreReusedUntilTheScriptIsNewer)
{
   write("s.cs", "$v = \"one\";");
   setTime("s.cs", 0);
   {
      Capture cap;
      EXPECT_EQ(eval("return exec(\"s.cs\");"), "1");
      EXPECT_TRUE(cap.contains("Compiling s.cs...")) << cap.all();
      EXPECT_TRUE(cap.contains("Loading compiled script s.cs.")) << cap.all();
   }
   EXPECT_EQ(eval("return $v;"), "one");
   // The first exec wrote this file with the current clock time. Pinning it to 10 puts it on the
   // same artificial scale as the script; otherwise it would be newer than every script time used
   // here.
   setTime("s.cs.dso", 10);

   // The script changes but stays older: the compiled file runs, unread script and all.
   write("s.cs", "$v = \"two\";");
   // Writing the script also refreshes its modification time, so the time must be set after the
   // write. At 5 against 10, the text "two" is on disk but "one" still runs.
   setTime("s.cs", 5);
   {
      Capture cap;
      EXPECT_EQ(eval("return exec(\"s.cs\");"), "1");
      EXPECT_FALSE(cap.contains("Compiling s.cs...")) << cap.all();
      EXPECT_EQ(eval("return $v;"), "one");
   }
   // Equal times count as not older.
   setTime("s.cs", 10);
   EXPECT_EQ(eval("return exec(\"s.cs\");"), "1");
   EXPECT_EQ(eval("return $v;"), "one");

   // Newer script: compiled again, and the new compiled file runs.
   setTime("s.cs", 20);
   {
      // The text is not rewritten for this step: "two" has been on disk since the earlier write,
      // and only the new time, 20 against 10, brings it into effect.
      Capture cap;
      EXPECT_EQ(eval("return exec(\"s.cs\");"), "1");
      EXPECT_TRUE(cap.contains("Compiling s.cs...")) << cap.all();
      EXPECT_TRUE(cap.contains("Loading compiled script s.cs.")) << cap.all();
   }
   EXPECT_EQ(eval("return $v;"), "two");
}

TEST_F(ExecTest, ACompiledFileOfAnotherVersionIsIgnored)
{
   write("w.cs", "$v = \"source\";");
   setTime("w.cs", 0);
   // The explicit length 4 keeps the zero bytes, which would otherwise end the string; with the
   // padding the file has 68 bytes. Its time of 10 beats the script's 0, so age alone would select
   // it and only its content can rule it out.
   write("w.cs.dso", std::string("\x53\0\0\0", 4) + std::string(64, '\0'));
   setTime("w.cs.dso", 10);
   Capture cap;
   EXPECT_EQ(eval("return exec(\"w.cs\");"), "1");
   EXPECT_TRUE(cap.contains("Compiling w.cs...")) << cap.all();
   EXPECT_EQ(eval("return $v;"), "source");
}

// A damaged compiled file of the right version is passed over like one of
// another version: the script is compiled again and run.
TEST_F(ExecTest, ADamagedCompiledFileIsCompiledAgain)
{
   write("d.cs", "$v = \"rebuilt\";");
   setTime("d.cs", 0);
   // The first four bytes pass the version check and the file ends four bytes later, so the
   // rejection has to come from reading the body, not from the version or the age.
   write("d.cs.dso", std::string("\x54\0\0\0\xff\xff\xff\x7f", 8));
   setTime("d.cs.dso", 10);
   Capture cap;
   EXPECT_EQ(eval("return exec(\"d.cs\");"), "1");
   EXPECT_TRUE(cap.contains("Compiling d.cs...")) << cap.all();
   EXPECT_EQ(eval("return $v;"), "rebuilt");
}

TEST_F(ExecTest, AFailedCompilationNeverRunsTheOlderCompiledFile)
{
   write("b.cs", "$v = \"old\";");
   setTime("b.cs", 0);
   EXPECT_EQ(eval("return exec(\"b.cs\");"), "1");
   setTime("b.cs.dso", 5);
   // Clearing `$v` means that finding "old" at the end could only come from the older compiled
   // file having run again.
   eval("$v = \"\";");

   // A complete assignment followed by a syntax error: compiling the whole file fails, yet running
   // the text still reaches the first statement. A result of 0 therefore does not mean that
   // nothing was executed.
   write("b.cs", "$v = \"new\"; function (");
   setTime("b.cs", 10);
   Capture cap;
   EXPECT_EQ(eval("return exec(\"b.cs\");"), "0");
   EXPECT_FALSE(cap.contains("Loading compiled script b.cs.")) << cap.all();
   EXPECT_TRUE(cap.contains("Executing b.cs.")) << cap.all();
   EXPECT_TRUE(cap.contains("Missing file: b.cs!")) << cap.all();
   // The statements before the error ran from the text.
   EXPECT_EQ(eval("return $v;"), "new");
}

TEST_F(ExecTest, MissingEmptyAndBadlyNamedScripts)
{
   // A null message means the call must log nothing at all. That is the case for the missing .mis
   // file, which also returns 1 where a missing .cs file returns 0.
   struct Case { const char *call, *result, *message; } cases[] = {
      { "exec(\"none.cs\")",  "0", "Missing file: none.cs!" },
      { "exec(\"none.mis\")", "1", nullptr },
      { "exec(\"noext\")",    "0", "exec: invalid script file name noext." },
      { "compile(\"none.cs\")", "0", "exec: invalid script file none.cs." },
   };
   for (const Case &c : cases)
   {
      Capture cap;
      std::string text = std::string("return ") + c.call + ";";
      EXPECT_EQ(eval(text.c_str()), c.result) << c.call;
      if (c.message)
         EXPECT_TRUE(cap.contains(c.message)) << c.call << "\n" << cap.all();
      else
         EXPECT_TRUE(cap.messages().empty()) << c.call << "\n" << cap.all();
   }
   // An empty script exists but is refused as invalid with result 0, instead of counting as a
   // successful run that does nothing.
   write("empty.cs", "");
   Capture cap;
   EXPECT_EQ(eval("return exec(\"empty.cs\");"), "0");
   EXPECT_TRUE(cap.contains("exec: invalid script file empty.cs.")) << cap.all();

   // A name whose compiled name would not fit is refused rather than cut.
   std::string longName = "return exec(\"" + std::string(600, 'n') + ".cs\");";
   EXPECT_EQ(eval(longName.c_str()), "0");
}

TEST_F(ExecTest, FileObjectSplitsLinesAtCrLfAndCrLf)
{
   // A CR LF pair is one break, and a break at the very end adds no further line: "x\n\ny\n" gives
   // "x", "" and "y", while a lone "\r" gives a single empty line.
   struct Case { const char *name; std::string bytes; std::vector<std::string> lines; } cases[] = {
      { "mixed.txt", "a\r\nb\nc",   { "a", "b", "c" } },
      { "cr.txt",    "\r",          { "" } },
      { "crcr.txt",  "\r\r",        { "", "" } },
      { "empty.txt", "",            { } },
      { "lflf.txt",  "x\n\ny\n",    { "x", "", "y" } },
   };
   for (const Case &c : cases)
   {
      write(c.name, c.bytes);
      FileObject file;
      ASSERT_TRUE(file.readMemory(c.name)) << c.name;
      std::vector<std::string> got;
      while (!file.isEOF())
         got.push_back(file.readLine());
      EXPECT_EQ(got, c.lines) << c.name;
      // Reading past the end returns the same empty text as a blank line, so callers must test
      // isEOF before each read to tell them apart.
      EXPECT_STREQ(file.readLine(), "") << c.name;
      EXPECT_TRUE(file.isEOF());
   }
   FileObject missing;
   EXPECT_FALSE(missing.readMemory("absent.txt"));
   EXPECT_STREQ(missing.readLine(), "");
}

TEST_F(ExecTest, FileObjectWritesNothingWithoutAPrimaryPath)
{
   ResourceManager->setPrimaryPath("");
   FileObject file;
   EXPECT_FALSE(file.openForWrite("x.txt", false));
   EXPECT_FALSE(file.openForWrite("x.txt", true));
   // No expectation follows, because the call only has to return normally when no file is open.
   file.writeLine("dropped");
}

TEST_F(ExecTest, FileQueriesGoThroughTheResourceManager)
{
   write("q/a.cs", "1");
   write("q/b.cs", "22");
   write("q/c.txt", "333");

   EXPECT_EQ(eval("return getFileCount(\"q/*.cs\");"), "2");
   std::string first = eval("return findFirstFile(\"q/*.cs\");");
   std::string second = eval("return findNextFile(\"q/*.cs\");");
   // Once the matches run out, further calls keep returning an empty string and do not start over.
   EXPECT_EQ(eval("return findNextFile(\"q/*.cs\");"), "");
   EXPECT_EQ(eval("return findNextFile(\"q/*.cs\");"), "");
   EXPECT_NE(first, second);
   // The order of matches is not fixed, so either is accepted as long as both files appear once.
   EXPECT_TRUE((first == "q/a.cs" && second == "q/b.cs") || (first == "q/b.cs" && second == "q/a.cs")) << first << " " << second;
   EXPECT_EQ(eval("return findFirstFile(\"q/*.none\");"), "");

   EXPECT_EQ(eval("return isFile(\"q/c.txt\") SPC isFile(\"q/d.txt\");"), "1 0");
   EXPECT_NE(eval("return getFileCRC(\"q/c.txt\");"), "-1");
   EXPECT_NE(eval("return getFileCRC(\"q/c.txt\");"), eval("return getFileCRC(\"q/b.cs\");"));
   EXPECT_EQ(eval("return getFileCRC(\"q/none.txt\");"), "-1");
   // Only the relative name inside the primary path is writeable; climbing out with ".." and
   // absolute paths are both refused.
   EXPECT_EQ(eval("return isWriteableFileName(\"fresh.txt\") SPC isWriteableFileName(\"../up.txt\") SPC isWriteableFileName(\"/abs.txt\");"),
             "1 0 0");
}

TEST_F(ExecTest, VariablesAndSwitches)
{
   eval("$delA = 1; $delB = 2; $keep = 3; deleteVariables(\"$del*\");");
   // Deleted variables read as empty text, so the joined result shrinks to the "3" of `$keep`,
   // which the pattern does not match.
   EXPECT_EQ(eval("return $delA @ $delB @ $keep;"), "3");

   Capture cap;
   // With no file name given, export lists the variables in the console log, where the capture can
   // find them.
   eval("$exp::one = \"a b\"; export(\"$exp::*\");");
   EXPECT_NE(cap.all().find("$exp::one"), std::string::npos) << cap.all();

   cap.clear();
   EXPECT_EQ(eval("return setPureServer(false) SPC isPureServer();"), "0 0");
   EXPECT_TRUE(cap.contains("PURE server is disabled.")) << cap.all();
}

TEST_F(ExecTest, JournaledLoadsAreRecordedAndPlayedBack)
{
   // Must be saved before the local GameInterface is constructed and put back before that object
   // goes out of scope, or later tests would be left with a dead game object.
   GameInterface *savedGame = Game;
   GameInterface journalGame;
   std::string journal = mRoot + "/journal.jrn";

   write("j.cs", "$v = \"recorded\";");
   ASSERT_EQ(gJournalStream.open(journal.c_str(), File::Write), File::Ok);
   journalGame.mJournalMode = GameInterface::JournalSave;
   {
      Capture cap;
      EXPECT_EQ(eval("return exec(\"j.cs\", 0, 1);"), "1");
      // Journaled loads always run from the text, never a compiled file.
      EXPECT_TRUE(cap.contains("Executing j.cs.")) << cap.all();
      EXPECT_FALSE(cap.contains("Compiling j.cs...")) << cap.all();
      // While recording, a missing script is journaled too and the call returns 1; the same entry
      // gives 0 when played back.
      EXPECT_EQ(eval("return exec(\"gone.cs\", 0, 1);"), "1");
   }
   gJournalStream.close();
   EXPECT_EQ(eval("return $v;"), "recorded");

   // Played back, the recorded text runs even though the script changed.
   write("j.cs", "$v = \"changed\";");
   // Cleared so that "recorded" can only come from the playback, not from the run that made the
   // journal.
   eval("$v = \"\";");
   ASSERT_EQ(gJournalStream.open(journal.c_str(), File::Read), File::Ok);
   journalGame.mJournalMode = GameInterface::JournalPlay;
   {
      // Playback takes entries in the order they were recorded, so these calls must repeat that
      // order: j.cs, then gone.cs. A third call finds the journal used up and returns 0, although
      // j.cs exists on disk.
      Capture cap;
      EXPECT_EQ(eval("return exec(\"j.cs\", 0, 1);"), "1");
      EXPECT_TRUE(cap.contains("Executing (journal-read) j.cs.")) << cap.all();
      EXPECT_EQ(eval("return $v;"), "recorded");
      // The second load found no script when it was recorded.
      EXPECT_EQ(eval("return exec(\"gone.cs\", 0, 1);"), "0");
      EXPECT_TRUE(cap.contains("Journal script read (failed) for gone.cs")) << cap.all();
      // Past the end of the journal nothing more is there.
      EXPECT_EQ(eval("return exec(\"j.cs\", 0, 1);"), "0");
   }
   gJournalStream.close();
   journalGame.mJournalMode = GameInterface::JournalOff;
   Game = savedGame;
}
