//-----------------------------------------------------------------------------
// Failed writes through efscript: every writer a script reaches says so once,
// naming the file, and the host itself fails when its own output cannot be
// written.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "toolRunner.h"

#ifdef EFSCRIPT_EXE

using tools::RunResult;
using tools::TempDir;

namespace
{

const std::string gEfscript = EFSCRIPT_EXE;

size_t countOf(const std::string &text, const std::string &what)
{
   size_t n = 0;
   for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      n++;
   return n;
}

} // namespace

// Under a 16 KiB file-size limit, each writer fills its file past the limit:
// the console shows one error for each, naming its file, and the run goes on.
TEST(EfscriptWrites, FailedWritesAreReportedOncePerFile)
{
   TempDir dir;
   ASSERT_TRUE(fixtures::writeFile(dir.file("writers.cs"), [] {
      const std::string script =
         "function run()\n{\n"
         "$long = \"\";\n"
         "for (%i = 0; %i < 400; %i++) $long = $long @ \"0123456789\";\n"
         "%f = new FileObject();\n"
         "%f.openForWrite(\"lines.txt\");\n"
         "for (%i = 0; %i < 10; %i++) %f.writeLine($long);\n"
         "%f.close();\n"
         "%f.delete();\n"
         "for (%i = 0; %i < 10; %i++) $big[%i] = $long;\n"
         "export(\"$big*\", \"vars.cs\");\n"
         "%o = new ScriptObject(Saved);\n"
         "for (%i = 0; %i < 10; %i++) %o.field[%i] = $long;\n"
         "echo(\"save \" @ %o.save(\"saved.cs\"));\n"
         "new ActionMap(keys);\n"
         "for (%i = 1; %i <= 10; %i++) keys.bindCmd(keyboard, \"f\" @ %i, $long, $long);\n"
         "keys.save(\"map.cs\");\n"
         "echo(\"still running\");\n"
         "}\nrun();\n";
      return std::vector<uint8_t>(script.begin(), script.end());
   }()));
   tools::Limits limits;
   limits.rlimits = {{RLIMIT_FSIZE, 16384}};
   limits.cwd = dir.path;
   RunResult r = tools::runLimited(gEfscript, {"writers.cs"}, dir, limits);
   EXPECT_EQ(r.status, 0) << r.out << r.err;
   for (const char *file : {"lines.txt", "vars.cs", "saved.cs", "map.cs"})
      EXPECT_EQ(countOf(r.out, std::string("Unable to write to file '") + file + "'."), 1u) << file << "\n" << r.out;
   EXPECT_NE(r.out.find("save 0\n"), std::string::npos) << r.out;
   EXPECT_NE(r.out.find("still running\n"), std::string::npos) << r.out;
}

// Standard output on a full device or closed: status 1 (a status the
// script gave is kept) and one line on standard error.
TEST(EfscriptWrites, OwnOutputThatCannotBeWrittenFailsTheRun)
{
   TempDir dir;
   ASSERT_TRUE(fixtures::writeFile(dir.file("hello.cs"), {'e', 'c', 'h', 'o', '(', '1', ')', ';', '\n'}));
   ASSERT_TRUE(fixtures::writeFile(dir.file("four.cs"), {'e', 'c', 'h', 'o', '(', '1', ')', ';', 'q', 'u', 'i', 't', '(', '4', ')', ';', '\n'}));
   const int full = ::open("/dev/full", O_WRONLY);
   ASSERT_GE(full, 0);
   struct Case
   {
      const char *what, *script;
      int         stdoutFd, status;
      const char *says;
   } cases[] = {
      {"full device", "hello.cs", full, 1, "efscript: error writing standard output: No space left on device\n"},
      {"closed", "hello.cs", -2, 1, "efscript: error writing standard output: Bad file descriptor\n"},
      {"full device, quit(4)", "four.cs", full, 4, "efscript: error writing standard output: No space left on device\n"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      tools::Limits limits;
      limits.stdoutFd = c.stdoutFd;
      limits.cwd = dir.path;
      RunResult r = tools::runLimited(gEfscript, {c.script}, dir, limits);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.err, c.says);
   }
   close(full);
   // The closed descriptor was not taken by a file the host wrote.
   EXPECT_EQ(fixtures::readFile(dir.file("hello.cs.dso")).size() > 0, true);
   tools::Limits plain;
   plain.cwd = dir.path;
   RunResult r = tools::runLimited(gEfscript, {"hello.cs"}, dir, plain);
   EXPECT_EQ(r.status, 0);
   EXPECT_EQ(r.err, "");
}

#endif
