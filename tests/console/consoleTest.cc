//-----------------------------------------------------------------------------
// Console core: logging, the log buffer and file, variables, commands and
// the entry points that run script.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include "consoleTestEnv.h"
#include "console/consoleInternal.h"
#include "console/scriptHooks.h"
#include "core/stringTable.h"
#include "platform/platformConsole.h"
#include "console/simObject.h"
#include "console/simManager.h"

using ConsoleTest::Capture;

//-----------------------------------------------------------------------------
// Records entered by Con::init: one global, one in a class namespace, and a
// platform command declared below the console.

static S32 cconsoleTestAdd(SimObject *, S32 argc, const char **argv)
{
   // argv[0] holds the function name, so the sum starts at index 1: a call with "2" and "40"
   // arrives with argc 3 and returns 42.
   S32 sum = 0;
   for (S32 i = 1; i < argc; i++)
      sum += dAtoi(argv[i]);
   return sum;
}
// The two numbers are the minimum and maximum argc, and both count the function name. A maximum of
// 0 sets no upper limit, which is why the three-word call further down is accepted.
static ConsoleConstructor gconsoleTestAddobj(nullptr, "consoleTestAdd", cconsoleTestAdd, "consoleTestAdd(a, ...)", 2, 0);

static const char *cconsoleTestHello(SimObject *, S32, const char **) { return "hello"; }
static ConsoleConstructor gconsoleTestHelloobj("ConsoleTestNS", "hello", cconsoleTestHello, "obj.hello()", 2, 2);

// True only for the name plus one argument, so the result also shows that argc came through the
// platform layer unchanged.
static bool cplatformTestCmd(SimObject *, S32 argc, const char **) { return argc == 2; }
static PlatformConsole::Command gplatformTestCmd("platformTestCmd", cplatformTestCmd, "platformTestCmd(x)", 2, 2);

TEST(ConsoleInit, StartsQuietlyAndRegistersEverything)
{
   EXPECT_TRUE(Con::isActive());
   // The count was taken by the test environment straight after Con::init, so output from earlier
   // tests cannot disturb it.
   EXPECT_EQ(ConsoleTest::startupLogCount(), 0u) << "Con::init printed something";
   for (const char *fn : {"getClipboard", "cls", "setClipboard", "backtrace", "isPackage", "activatePackage",
                          "deactivatePackage", "consoleTestAdd", "platformTestCmd"})
      EXPECT_TRUE(Con::isFunction(fn)) << fn;
   EXPECT_STREQ(Con::getVariable("$Con::prompt"), "% ");

   Namespace *ns = Con::lookupNamespace("ConsoleTestNS");
   // Namespaces are searched by interned name, so the text goes through the string table first.
   Namespace::Entry *e = ns->lookup(StringTable->insert("hello"));
   // ASSERT rather than EXPECT: the lines below dereference the entry, so the test has to stop
   // here if it is null.
   ASSERT_NE(e, nullptr);
   EXPECT_EQ(e->mMinArgs, 2);
   EXPECT_STREQ(e->mUsage, "obj.hello()");

   Namespace::Entry *p = Namespace::global()->lookup(StringTable->insert("platformTestCmd"));
   ASSERT_NE(p, nullptr);
   // The entry's type records which kind of callback it holds, so that execute can call it
   // properly and turn its bool into text.
   EXPECT_EQ(p->mType, Namespace::Entry::BoolCallbackType);
   EXPECT_EQ(p->mMaxArgs, 2);
   EXPECT_STREQ(p->mUsage, "platformTestCmd(x)");
}

//-----------------------------------------------------------------------------
// Logging

TEST(ConsoleLog, LevelsAndTypesReachConsumersAndBuffer)
{
   // Each case carries its own call. The lambdas capture nothing, which is what lets them convert
   // to a plain function pointer.
   struct Case
   {
      void (*emit)();
      ConsoleLogEntry::Level level;
      ConsoleLogEntry::Type  type;
      const char            *text;
   };
   // The last row guards against formatting twice: "%%s stays" becomes "%s stays" after one pass,
   // and a second pass would read that %s as a conversion with no argument behind it.
   const Case cases[] = {
      {[] { Con::printf("p %d", 1); }, ConsoleLogEntry::Normal, ConsoleLogEntry::General, "p 1"},
      {[] { Con::warnf("w %s", "x"); }, ConsoleLogEntry::Warning, ConsoleLogEntry::General, "w x"},
      {[] { Con::warnf(ConsoleLogEntry::Network, "wn"); }, ConsoleLogEntry::Warning, ConsoleLogEntry::Network, "wn"},
      {[] { Con::errorf("e"); }, ConsoleLogEntry::Error, ConsoleLogEntry::General, "e"},
      {[] { Con::errorf(ConsoleLogEntry::Script, "es"); }, ConsoleLogEntry::Error, ConsoleLogEntry::Script, "es"},
      {[] { PlatformConsole::warnf(PlatformConsole::Assert, "pa %d", 2); }, ConsoleLogEntry::Warning, ConsoleLogEntry::Assert, "pa 2"},
      {[] { PlatformConsole::printf("%%s stays"); }, ConsoleLogEntry::Normal, ConsoleLogEntry::General, "%s stays"},
   };
   for (const Case &c : cases)
   {
      Capture cap;
      // The buffer still holds lines from earlier tests. Its size before the call is therefore the
      // index at which the new entry will land.
      U32 before = Con::getLogBufferSize();
      c.emit();
      ASSERT_EQ(cap.messages().size(), 1u) << c.text;
      EXPECT_EQ(cap.messages()[0].level, c.level) << c.text;
      EXPECT_EQ(cap.messages()[0].text, c.text);
      // Must hold before getLogEntry(before) is called, since otherwise there is no entry at that
      // index.
      ASSERT_EQ(Con::getLogBufferSize(), before + 1) << c.text;
      const ConsoleLogEntry &e = Con::getLogEntry(before);
      EXPECT_STREQ(e.mString, c.text);
      EXPECT_EQ(e.mLevel, c.level) << c.text;
      EXPECT_EQ(e.mType, c.type) << c.text;
   }
}

TEST(ConsoleLog, TabsAndNewlinesSplitOnlyInTheBuffer)
{
   Capture cap;
   U32 before = Con::getLogBufferSize();
   Con::warnf(ConsoleLogEntry::GUI, "a\tb\nc\n");
   ASSERT_EQ(cap.messages().size(), 1u);
   EXPECT_EQ(cap.messages()[0].text, "a\tb\nc\n");
   // The consumer got one unbroken message, but the buffer gets three entries: a tab turns into
   // "^", each newline starts a new entry, and the final newline leaves an empty one at the end.
   EXPECT_EQ(ConsoleTest::logLinesSince(before), (std::vector<std::string>{"a^b", "c", ""}));
   // Every piece of a split message keeps the level and type of the whole.
   for (U32 i = before; i < Con::getLogBufferSize(); i++)
   {
      EXPECT_EQ(Con::getLogEntry(i).mLevel, ConsoleLogEntry::Warning);
      EXPECT_EQ(Con::getLogEntry(i).mType, ConsoleLogEntry::GUI);
   }
}

TEST(ConsoleLog, LongMessagesAreCutAndTraceIndentStaysInside)
{
   Capture cap;
   std::string longText(3000, 'x');
   Con::printf("%s", longText.c_str());
   ASSERT_EQ(cap.messages().size(), 1u);
   // 3000 characters go in and 1023 come out; the rest is dropped without a second message.
   EXPECT_EQ(cap.messages()[0].text, std::string(1023, 'x'));

   // Deep tracing: the indent alone would not fit the line buffer.
   cap.clear();
   // With tracing on, printed lines are indented by call depth. The expected texts fit two spaces
   // for each frame beyond the first: 700 frames would need 1398 spaces, so the cut at 1023 leaves
   // nothing but indent.
   gEvalState.traceOn = true;
   for (int i = 0; i < 700; i++)
      gEvalState.pushFrame(StringTable->insert("deep"), nullptr);
   Con::printf("traced");
   gEvalState.traceOn = false;
   // The evaluator state is global, so every frame pushed here has to go again before other tests
   // run.
   while (gEvalState.getFrameCount())
      gEvalState.popFrame();
   ASSERT_EQ(cap.messages().size(), 1u);
   EXPECT_EQ(cap.messages()[0].text, std::string(1023, ' '));

   cap.clear();
   gEvalState.traceOn = true;
   gEvalState.pushFrame(StringTable->insert("a"), nullptr);
   gEvalState.pushFrame(StringTable->insert("b"), nullptr);
   Con::printf("two deep");
   gEvalState.popFrame();
   gEvalState.popFrame();
   gEvalState.traceOn = false;
   // Two frames give an indent of two spaces in front of the text.
   EXPECT_EQ(cap.messages()[0].text, "  two deep");
}

TEST(ConsoleLog, DisabledBufferAndNoModeReachOnlyConsumers)
{
   Capture cap;
   U32 before = Con::getLogBufferSize();
   // This setting is bound to native storage, so assigning it takes effect on the next print. It
   // is switched on again before the checks, because later tests count buffer entries.
   Con::setVariable("$Con::logBufferEnabled", "0");
   Con::printf("only consumers");
   Con::setVariable("$Con::logBufferEnabled", "1");
   EXPECT_TRUE(cap.contains("only consumers"));
   EXPECT_EQ(Con::getLogBufferSize(), before);
}

TEST(ConsoleLog, ClsEmptiesTheBuffer)
{
   Con::printf("something");
   // execute takes the command name as argv[0], so even a command without arguments needs an array
   // of one.
   const char *argv[] = {"cls"};
   Con::execute(1, argv);
   EXPECT_EQ(Con::getLogBufferSize(), 0u);
   Con::printf("first again");
   // Indexes start over at 0 after cls, so an index or size remembered from before the call no
   // longer means anything.
   ASSERT_EQ(Con::getLogBufferSize(), 1u);
   EXPECT_STREQ(Con::getLogEntry(0).mString, "first again");
}

// The log file, in a scratch directory of its own.
class ConsoleLogFile : public ::testing::Test
{
 protected:
   // mOldDir is where TearDown returns to; mDir is the directory it deletes.
   std::string mOldDir, mDir;

   void SetUp() override
   {
      char buf[4096];
      mOldDir = getcwd(buf, sizeof(buf));
      // mkdtemp writes the generated name over the X characters, so this must be a writable array
      // and not a pointer to a literal.
      char tmpl[] = "/tmp/consoleLogXXXXXX";
      mDir = mkdtemp(tmpl);
      // The log is opened as plain "console.log", relative to the current directory, so changing
      // directory is what keeps the tests apart from any real log.
      ASSERT_EQ(chdir(mDir.c_str()), 0);
      // A fixed clock makes the header predictable. Month and year are printed as stored, giving
      // 5/26/101, while hour, minute and second are padded to two digits, giving 14:05:09.
      Con::setLocalTimeSource([](Platform::LocalTime &lt) {
         lt = Platform::LocalTime();
         lt.year = 101;
         lt.month = 5;
         lt.monthday = 26;
         lt.hour = 14;
         lt.min = 5;
         lt.sec = 9;
      });
   }
   void TearDown() override
   {
      // Logging stops before the directory goes away. It also covers a test that failed halfway
      // with a mode still on, which would otherwise leave later tests writing a log.
      Con::setLogMode(0);
      Con::setLocalTimeSource(nullptr);
      EXPECT_EQ(chdir(mOldDir.c_str()), 0);
      // mkdtemp was given an absolute path, so the name still works after the change of directory.
      std::string cmd = "rm -rf " + mDir;
      EXPECT_EQ(system(cmd.c_str()), 0);
   }
   static std::string readLog()
   {
      // Binary mode keeps the \r\n pairs exactly as written, so the comparison can see them. If
      // the file does not exist the result is an empty string.
      std::ifstream in("console.log", std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      return ss.str();
   }
};

TEST_F(ConsoleLogFile, ModesWriteHeaderAndCrlfLines)
{
   const std::string header = "-------------------------- 5/26/101 -- 14:05:09 -----\r\n";

   // Mode 1: every line opens, appends and closes; the header comes first.
   Con::setLogMode(1);
   Con::printf("one\ttab");
   EXPECT_EQ(readLog(), header + "one^tab\r\n");
   // A newline inside a message ends a file line just as it ends a buffer entry, so one call adds
   // two CRLF lines here.
   Con::printf("two\nthree");
   EXPECT_EQ(readLog(), header + "one^tab\r\ntwo\r\nthree\r\n");

   // Mode 0 writes nothing; back to a logging mode starts a new header.
   Con::setLogMode(0);
   Con::printf("dropped");
   EXPECT_EQ(readLog(), header + "one^tab\r\ntwo\r\nthree\r\n");

   // Mode 2 truncates and keeps the file open; every later line follows.
   Con::setLogMode(2);
   Con::printf("kept");
   Con::printf("kept too\nand more");
   // Mode 2 holds the file open, so it is switched off before the file is read back.
   Con::setLogMode(0);
   // Only one header and the mode 2 lines remain; everything mode 1 had written is gone.
   EXPECT_EQ(readLog(), header + "kept\r\nkept too\r\nand more\r\n");
}

//-----------------------------------------------------------------------------
// Variables

TEST(ConsoleVariables, NamesIgnoreCaseAndDollar)
{
   Con::setVariable("Foo", "1");
   // A global is stored under its name with a leading "$", which is added when the caller leaves
   // it out. Together with case-insensitive interning, "Foo", "$FOO" and "foo" all reach one
   // entry.
   EXPECT_STREQ(Con::getVariable("$FOO"), "1");
   EXPECT_STREQ(Con::getVariable("foo"), "1");
   Con::setIntVariable("$bar", -42);
   EXPECT_STREQ(Con::getVariable("Bar"), "-42");
   EXPECT_EQ(Con::getIntVariable("bar"), -42);
   Con::setFloatVariable("ratio", 0.5f);
   EXPECT_FLOAT_EQ(Con::getFloatVariable("$RATIO"), 0.5f);
   Con::setBoolVariable("flag", true);
   EXPECT_TRUE(Con::getBoolVariable("flag"));
   // The second argument is returned only when the variable is not set. Without it, the text
   // getter gives an empty string and not null.
   EXPECT_TRUE(Con::getBoolVariable("$neverSet", true));
   EXPECT_EQ(Con::getIntVariable("$neverSet", 7), 7);
   EXPECT_STREQ(Con::getVariable("$neverSet"), "");

   // Assigning nothing removes the global.
   Con::setVariable("Foo", "");
   // Looks in the dictionary itself, because getVariable returns "" both for a missing variable
   // and for an empty one.
   EXPECT_EQ(gEvalState.globalVars.lookup(StringTable->insert("$foo")), nullptr);

   // An object path whose object does not exist reads as unset.
   EXPECT_STREQ(Con::getVariable("noSuchObject.field"), "");

   // Names of any length: nothing is cut, nothing overruns.
   std::string longName(5000, 'n');
   Con::setVariable(longName.c_str(), "long");
   // Setting without "$" and reading with it must meet at the same 5001-character name, so a cut
   // anywhere along the way would show.
   EXPECT_STREQ(Con::getVariable(("$" + longName).c_str()), "long");
   Con::setVariable(longName.c_str(), "");
}

TEST(ConsoleVariables, BoundVariablesUseNativeStorage)
{
   S32  number = 3;
   bool yes = false;
   F32  real = 1.5f;
   // addVariable takes a type id and the address of the storage. From then on the console reads
   // and writes these locals directly and keeps no value of its own.
   Con::addVariable("test::number", 1, &number);
   Con::addVariable("$test::yes", 3, &yes);
   Con::addVariable("test::real", 5, &real);
   EXPECT_STREQ(Con::getVariable("$test::number"), "3");
   EXPECT_STREQ(Con::getVariable("$test::real"), "1.5");
   Con::setVariable("test::number", "12");
   Con::setVariable("test::yes", "true");
   Con::setVariable("test::real", "0.25");
   EXPECT_EQ(number, 12);
   EXPECT_TRUE(yes);
   EXPECT_EQ(real, 0.25f);
   // Empty text goes to the converter too; the variable stays bound.
   Con::setVariable("test::number", "");
   // An unbound global would be removed by empty text, as "Foo" was above. For a bound one the
   // converter turns it into 0.
   EXPECT_EQ(number, 0);
   // Changed from the native side without telling the console: the next read has to convert the
   // current value and not return older text.
   number = 9;
   EXPECT_STREQ(Con::getVariable("$test::number"), "9");

   // The console's own settings are bound the same way.
   Con::setVariable("$Con::printLevel", "4");
   EXPECT_STREQ(Con::getVariable("$con::PRINTLEVEL"), "4");
   // Level 4 must not stay in force for the tests that follow, since the setting belongs to the
   // whole program.
   Con::setVariable("$Con::printLevel", "10");
   EXPECT_STREQ(Con::getVariable("$Con::logBufferEnabled"), "1");

   // The bindings outlive this test's storage otherwise.
   Dictionary &d = gEvalState.globalVars;
   // The dictionary is keyed with the "$" included, so the names are spelled in full here even
   // where addVariable was called without it.
   for (const char *n : {"$test::number", "$test::yes", "$test::real"})
      d.remove(d.lookup(StringTable->insert(n)));
}

TEST(ConsoleVariables, LocalsNeedAFrame)
{
   Con::setLocalVariable("x", "1");   // no frame: stored nowhere, no failure
   EXPECT_STREQ(Con::getLocalVariable("x"), "");

   // Locals live in the dictionary of the topmost frame, so one is pushed by hand in place of a
   // running script function.
   gEvalState.pushFrame(StringTable->insert("fn"), nullptr);
   Con::setLocalVariable("x", "1");
   // Locals get a leading "%" in the same way that globals get "$".
   EXPECT_STREQ(Con::getLocalVariable("%x"), "1");
   Con::setLocalVariable("%x", "");
   // Goes to the frame's dictionary directly to tell an empty local from a missing one, which
   // getLocalVariable shows alike. This differs from globals, where empty text removes the entry.
   Dictionary::Entry *e = gEvalState.stack.last()->lookup(StringTable->insert("%x"));
   ASSERT_NE(e, nullptr) << "an empty local is kept";
   EXPECT_STREQ(e->getStringValue(), "");
   gEvalState.popFrame();
}

//-----------------------------------------------------------------------------
// Commands

static const char *cstrCmd(SimObject *, S32, const char **argv) { return argv[1]; }
static S32         cintCmd(SimObject *, S32, const char **) { return -7; }
static F32         cfloatCmd(SimObject *, S32, const char **) { return 2.5f; }
// A void command returns nothing to compare, so this counter is the proof that it was called.
static S32         sgVoidCalls = 0;
static void        cvoidCmd(SimObject *, S32, const char **) { sgVoidCalls++; }
static bool        cboolCmd(SimObject *, S32, const char **) { return true; }

TEST(ConsoleCommands, EveryKindFormatsItsResult)
{
   // Limits count the command name: 2, 2 means exactly one argument, and 1, 1 means none.
   Con::addCommand("strCmd", cstrCmd, "strCmd(s)", 2, 2);
   Con::addCommand("intCmd", cintCmd, "intCmd()", 1, 1);
   // With both limits at 0 the count is not checked, so the call below may pass two extra
   // arguments.
   Con::addCommand("floatCmd", cfloatCmd, "floatCmd()", 0, 0);
   Con::addCommand("voidCmd", cvoidCmd, "voidCmd()", 1, 1);
   Con::addCommand("boolCmd", cboolCmd, "boolCmd()", 1, 1);
   Con::addCommand("CmdSpace", "nsInt", cintCmd, "nsInt()", 1, 1);

   EXPECT_STREQ(Con::executef(2, "strCmd", "text"), "text");
   EXPECT_STREQ(Con::executef(1, "intCmd"), "-7");
   // The float becomes "2.5" with no trailing zeros.
   EXPECT_STREQ(Con::executef(3, "floatCmd", "a", "b"), "2.5");
   EXPECT_STREQ(Con::executef(1, "voidCmd"), "");
   EXPECT_EQ(sgVoidCalls, 1);
   EXPECT_STREQ(Con::executef(1, "boolCmd"), "1");
   EXPECT_STREQ(Con::executef(3, "consoleTestAdd", "2", "40"), "42");
   // isFunction asks the global namespace only, so a command added to "CmdSpace" is found through
   // that namespace and not here.
   EXPECT_FALSE(Con::isFunction("nsInt"));
   EXPECT_NE(Con::lookupNamespace("CmdSpace")->lookup(StringTable->insert("nsInt")), nullptr);
   EXPECT_FALSE(Con::isFunction("neverInternedFunctionName"));
}

TEST(ConsoleCommands, WrongCountsAndUnknownNamesWarn)
{
   Con::addCommand("twoArgs", cstrCmd, "twoArgs(x)", 2, 2);
   Capture cap;
   U32 before = Con::getLogBufferSize();
   // argc is 3 against a maximum of 2: the callback is not run, and the caller gets an empty
   // string and not an error code.
   EXPECT_STREQ(Con::executef(3, "twoArgs", "a", "b"), "");
   ASSERT_EQ(cap.messages().size(), 2u);
   // Nothing stands before "::" because the command is in the global namespace. The usage text
   // follows as a message of its own, so each bad call adds two.
   EXPECT_EQ(cap.messages()[0].text, "::twoArgs - wrong number of arguments.");
   EXPECT_EQ(cap.messages()[1].text, "usage: twoArgs(x)");
   EXPECT_EQ(cap.messages()[0].level, ConsoleLogEntry::Warning);
   EXPECT_EQ(Con::getLogEntry(before).mType, ConsoleLogEntry::Script);
   // One below the minimum this time; the total rises from two messages to four.
   EXPECT_STREQ(Con::executef(1, "twoArgs"), "");
   EXPECT_EQ(cap.messages().size(), 4u);

   cap.clear();
   EXPECT_STREQ(Con::executef(1, "noSuchCommand"), "");
   EXPECT_EQ(cap.all(), "noSuchCommand: Unknown command.");

   // Method calls need an object and a name.
   const char *argv[] = {"m"};
   // Both conditions fail here: the object is null, and argc is 1, which leaves no slot for the
   // object's id. The call returns before either is used.
   EXPECT_STREQ(Con::execute(nullptr, 1, argv), "");
}

TEST(ConsoleCommands, PlatformHooksReachTheConsole)
{
   EXPECT_TRUE(PlatformConsole::isActive());
   PlatformConsole::setVariable("$platformSet", "yes");
   EXPECT_STREQ(Con::getVariable("platformSet"), "yes");
   EXPECT_STREQ(PlatformConsole::getVariable("$platformSet"), "yes");
   EXPECT_STREQ(Con::executef(2, "platformTestCmd", "x"), "1");

   // Static, because a lambda with no captures can reach it and still convert to the callback
   // type. It is cleared since its contents would survive a repeated run of this test.
   static std::vector<std::string> got;
   got.clear();
   // Held in a variable so that removeConsumer is given the same pointer that addConsumer got.
   PlatformConsole::ConsumerCallback cb = [](S32, const char *line) { got.push_back(line); };
   PlatformConsole::addConsumer(cb);
   Con::printf("to platform");
   PlatformConsole::removeConsumer(cb);
   Con::printf("not any more");
   EXPECT_EQ(got, std::vector<std::string>{"to platform"});
}

TEST(ConsoleCommands, ClipboardKeepsText)
{
   EXPECT_STREQ(Con::executef(2, "setClipboard", "copied"), "1");
   EXPECT_STREQ(Con::executef(1, "getClipboard"), "copied");
}

//-----------------------------------------------------------------------------
// Running script through the compiler seam

static std::string      sgEvalText;
static StringTableEntry sgEvalFile;
static bool             sgEvalRestricted;
static const char *fakeCompileExec(StringTableEntry fileName, const char *script, bool restricted)
{
   // Copied into a std::string, so the check does not depend on the caller's buffer after the
   // call. The file name can be kept as a pointer because it is an interned entry.
   sgEvalText = script;
   sgEvalFile = fileName;
   sgEvalRestricted = restricted;
   return "result";
}

TEST(ConsoleEvaluate, GoesThroughTheInstalledCompiler)
{
   // The hooks are global to the program, so whatever was installed is put back at the end.
   const ConsoleScriptHooks *saved = Con::getScriptHooks();

   Con::installScriptHooks(nullptr);
   {
      // The inner block ends this Capture before the next one starts. They share one message list,
      // so two must not be alive at once.
      Capture cap;
      EXPECT_STREQ(Con::evaluate("echo(1);"), "");
      // With no compiler installed, evaluate reports it once and returns an empty string.
      EXPECT_EQ(cap.messages().size(), 1u);
   }

   // Static storage, since the console is handed the address of the struct. Only the first hook is
   // filled in, as evaluate needs no other in this test.
   static const ConsoleScriptHooks fake = {fakeCompileExec, nullptr, nullptr, nullptr};
   Con::installScriptHooks(&fake);
   Capture cap;
   EXPECT_STREQ(Con::evaluate("x = 1;", true, "some/File.cs", true), "result");
   // Echoing prints the script with the prompt "% " in front, while the compiler gets the text
   // without it.
   EXPECT_EQ(cap.all(), "% x = 1;");
   EXPECT_EQ(sgEvalText, "x = 1;");
   // Comparing pointers works because the table ignores case: "some/File.cs" and "some/file.cs"
   // intern to one entry.
   EXPECT_EQ(sgEvalFile, StringTable->insert("some/file.cs"));
   EXPECT_FALSE(sgEvalRestricted) << "restricted only in pure-server mode";
   EXPECT_STREQ(Con::evaluatef("y = %d;", 2), "result");
   EXPECT_EQ(sgEvalText, "y = 2;");

   Con::installScriptHooks(saved);
}

//-----------------------------------------------------------------------------
// Pure-server mode without its files

TEST(ConsolePureServer, MissingStartScriptFails)
{
   char buf[4096];
   std::string oldDir = getcwd(buf, sizeof(buf));
   char tmpl[] = "/tmp/consolePureXXXXXX";
   // An empty scratch directory makes sure that console_start.cs cannot be found.
   ASSERT_EQ(chdir(mkdtemp(tmpl)), 0);

   Capture cap;
   EXPECT_FALSE(Con::setPureServer(true));
   EXPECT_EQ(cap.all(), "Error: Unable to host a PURE server - unable to open file console_start.cs.");
   // The mode is on even though the call failed, so a caller that gets false still has to switch
   // it off.
   EXPECT_TRUE(Con::isPureServer());
   // Switching off returns false as well, so the return value alone does not tell success from
   // failure; isPureServer gives the state.
   EXPECT_FALSE(Con::setPureServer(false));
   EXPECT_FALSE(Con::isPureServer());

   EXPECT_EQ(chdir(oldDir.c_str()), 0);
   // mkdtemp has put the real name into tmpl. rmdir removes only an empty directory, so this
   // relies on nothing having been written there.
   rmdir(tmpl);

   const char *names[] = {"b.mis", "A.mis", "c.mis", "a2.mis"};
   // qsort hands the comparer pointers to the array elements, not the strings themselves. The full
   // order is A.mis, a2.mis, b.mis, c.mis, as "." sorts before "2".
   qsort(names, 4, sizeof(const char *), Con::missionFileCompare);
   EXPECT_STREQ(names[0], "A.mis");
   EXPECT_STREQ(names[1], "a2.mis");
   EXPECT_STREQ(names[3], "c.mis");
}

//-----------------------------------------------------------------------------
// Objects: "object.field" paths and method calls from native code

static SimObject *sgSeenThis = nullptr;
static const char *cconTestMethod(SimObject *obj, S32 argc, const char **argv)
{
   // Keeps the object for the test to compare, while the returned argv[1] shows what the console
   // put into that slot.
   sgSeenThis = obj;
   return argc >= 2 ? argv[1] : "";
}

TEST(ConsoleObjects, PathsAndMethodCalls)
{
   Sim::startManager();
   // Allocated with new because deleteObject ends its life below; an object on the stack must not
   // be passed to that.
   SimObject *obj = new SimObject;
   obj->assignName("conTestObj");
   ASSERT_TRUE(obj->registerObject());
   obj->setDataField(StringTable->insert("color"), nullptr, "red");

   EXPECT_STREQ(Con::getVariable("conTestObj.color"), "red");
   EXPECT_STREQ(Con::getVariable("conTestObj.missing"), "");
   // The value of "color" is "red", which names no object, so the path cannot go a step further
   // and reads as unset.
   EXPECT_STREQ(Con::getVariable("conTestObj.color.deeper"), "");
   char byId[32];
   // The part before the dot may be an object's id as well as its name.
   dSprintf(byId, sizeof(byId), "%d.color", S32(obj->getId()));
   EXPECT_STREQ(Con::getVariable(byId), "red");

   // The object's id replaces argv[1]; thisObject is set only for the call.
   Con::addCommand("SimObject", "conTestMethod", cconTestMethod, "obj.conTestMethod()", 2, 2);
   // The second element only reserves the slot that execute fills with the id. Without it argc
   // would be 1 and the method's minimum of 2 would not be met.
   const char *argv[] = {"conTestMethod", "placeholder"};
   std::string id = std::to_string(obj->getId());
   EXPECT_EQ(std::string(Con::execute(obj, 2, argv)), id);
   EXPECT_EQ(sgSeenThis, obj);
   EXPECT_EQ(gEvalState.thisObject, nullptr);
   // The variadic form needs the same spare slot, here an empty string.
   EXPECT_EQ(std::string(Con::executef(obj, 2, "conTestMethod", "")), id);
   const char *unknown[] = {"noSuchMethod", ""};
   EXPECT_STREQ(Con::execute(obj, 2, unknown), "");

   // An object outside the simulation has no namespace.
   SimObject loose;
   // Capturing starts only now, so anything printed for the unknown method above is not counted.
   Capture cap;
   const char *argv2[] = {"conTestMethod", ""};
   EXPECT_STREQ(Con::execute(&loose, 2, argv2), "");
   // The message shows id 0 because the object was never registered.
   EXPECT_EQ(cap.all(), "Con::execute - 0 has no namespace: conTestMethod");

   // The object goes before the manager it is registered with is stopped.
   obj->deleteObject();
   Sim::stopManager();
}
