//-----------------------------------------------------------------------------
// Variable dictionaries: growth, value kinds, deletion and export.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include "core/fileStream.h"
#include "consoleTestEnv.h"
#include "console/codeBlock.h"
#include "console/compiledEval.h"
#include "console/consoleInternal.h"
#include "core/stringTable.h"

using ConsoleTest::Capture;

// Exercises the console's variable dictionaries through their own calls, mostly on a local
// Dictionary, and on the globals of gEvalState where removal or running an exported script is
// under test. Names handed to lookup, add, setVariable and getVariable are first interned by ste,
// while delete and export take plain text patterns. Values go in as text, integer or float, are
// read back in the other forms, and are then exported to the log or a file. The last test closes
// the circle by evaluating an exported file and comparing what comes back.
static StringTableEntry ste(const char *s) { return StringTable->insert(s); }

TEST(Dictionaries, GrowsAndFindsEveryVariable)
{
   Dictionary d(&gEvalState);
   char name[32];
   for (int i = 0; i < 30; i++)
   {
      dSprintf(name, sizeof(name), "%%grow%d", i);
      d.setVariable(ste(name), name);
   }
   // Thirty entries, two per slot on average, still fit the 15-slot table; the 31st makes it grow
   // to 59.
   EXPECT_EQ(d.getHashTableSize(), 15);
   d.setVariable(ste("%grow30"), "last");
   EXPECT_EQ(d.getHashTableSize(), 59);
   EXPECT_EQ(d.getCount(), 31);
   // Each value equals its own name, so an entry lost or mixed up while the table grew shows at
   // once.
   for (int i = 0; i < 30; i++)
   {
      dSprintf(name, sizeof(name), "%%grow%d", i);
      bool found = false;
      EXPECT_STREQ(d.getVariable(ste(name), &found), name);
      EXPECT_TRUE(found);
   }
   // Starts as true so that the check fails unless getVariable writes the flag itself; the missing
   // name yields empty text, not null.
   bool found = true;
   EXPECT_STREQ(d.getVariable(ste("%missing"), &found), "");
   EXPECT_FALSE(found);
}

TEST(Dictionaries, StringValuesCarryNumbers)
{
   struct Case
   {
      const char *text;
      U32         ival;
      F32         fval;
   };
   const Case cases[] = {
      {"3.7", 3, 3.7f}, {"abc", 0, 0.0f}, {"-2", U32(-2), -2.0f}, {"", 0, 0.0f}, {"1e20", 0, 1e20f}, {"-1e20", 0, -1e20f}, {"-5.9", U32(-5), -5.9f},
   };
   Dictionary d(&gEvalState);
   for (const Case &c : cases)
   {
      Dictionary::Entry *e = d.add(ste("%num"));
      e->setStringValue(c.text);
      EXPECT_EQ(e->type, Dictionary::Entry::TypeInternalString) << c.text;
      EXPECT_EQ(e->ival, c.ival) << c.text;
      EXPECT_EQ(e->fval, c.fval) << c.text;
      EXPECT_STREQ(e->getStringValue(), c.text);
   }

   // Plain integer text is read in one pass with its length; from 2^24 on
   // the integer is that of the rounded float, as for any other text.
   const char *integers[] = {"0", "-0", "007", "-007", "16777215", "-16777215", "16777216", "16777217",
                             "-16777217", "123456789", "-123456789", "999999999", "1234567890", "-2147483648",
                             "4294967295", "99999999999", "123456789012345678901234567890"};
   for (const char *t : integers)
   {
      Dictionary::Entry *e = d.add(ste("%int"));
      e->setStringValue(t);
      F32 expected = F32(strtod(t, nullptr));
      EXPECT_EQ(e->fval, expected) << t;
      EXPECT_EQ(std::signbit(e->fval), std::signbit(expected)) << t;
      EXPECT_EQ(e->ival, Dictionary::Entry::truncateToU32(expected)) << t;
      EXPECT_STREQ(e->getStringValue(), t);
   }

   // Text and number give the same integer, however large the number.
   EXPECT_STREQ(Con::evaluate("$numText = \"1e20\"; return ($numText | 0) SPC (1e20 | 0);"), "0 0");
   Con::setVariable("$numText", "");

   Dictionary::Entry *e = d.add(ste("%num"));
   e->setIntValue(17);
   EXPECT_STREQ(e->getStringValue(), "17");
   EXPECT_EQ(e->sval, typeValueEmpty);
   e->setFloatValue(2.5f);
   EXPECT_STREQ(e->getStringValue(), "2.5");
   EXPECT_EQ(e->ival, 2u);
   e->setFloatValue(NAN);
   EXPECT_EQ(e->ival, 0u);

   // A buffer grows by 16-byte steps and is reused when the text fits.
   e->setStringValue("0123456789abcdef");
   EXPECT_EQ(e->bufferLen, 32u);
   char *buf = e->sval;
   e->setStringValue("short");
   EXPECT_EQ(e->sval, buf);
   e->setStringValue(e->sval + 1);   // overlapping source
   EXPECT_STREQ(e->getStringValue(), "hort");
   e->setStringValue("0123456789abcde");   // 15 characters: the short copy, the same buffer
   EXPECT_EQ(e->sval, buf);
   EXPECT_STREQ(e->getStringValue(), "0123456789abcde");
   e->setStringValue(e->sval + 3);
   EXPECT_STREQ(e->getStringValue(), "3456789abcde");
   EXPECT_EQ(e->ival, 3456789u);
   e->setStringValue("-12.5e1xxxxxxxxx");   // 16 characters: past the one pass, into the same buffer
   EXPECT_EQ(e->sval, buf);
   EXPECT_STREQ(e->getStringValue(), "-12.5e1xxxxxxxxx");
   EXPECT_EQ(e->fval, -125.0f);
   EXPECT_EQ(e->ival, U32(-125));
}

// A number's integer: the truncation toward zero, 0 where the number has
// no 64-bit integer, the low word otherwise.
TEST(Dictionaries, NumbersTruncateToTheLowWord)
{
   struct Case { F64 value; U32 expected; } cases[] = {
      {0.0, 0}, {-0.0, 0}, {0.9, 0}, {-0.9, 0}, {3.7, 3}, {-3.7, U32(-3)}, {4294967295.0, 4294967295u},
      {4294967296.5, 0}, {4294967297.0, 1}, {-4294967297.0, 4294967295u}, {1e10, U32(10000000000ull)},
      {9223372036854774784.0, U32(9223372036854774784ull)}, {-9223372036854774784.0, U32(-9223372036854774784ll)},
      {9223372036854775808.0, 0}, {-9223372036854775808.0, 0}, {1e19, 0}, {-1e19, 0}, {1e300, 0},
      {INFINITY, 0}, {-INFINITY, 0}, {NAN, 0}, {-NAN, 0},
   };
   for (const Case &c : cases)
      EXPECT_EQ(Dictionary::Entry::truncateToU32(c.value), c.expected) << c.value;
}

TEST(Dictionaries, EmptyGlobalIsRemovedEmptyLocalIsKept)
{
   Con::setVariable("$gone", "1");
   Dictionary::Entry *g = gEvalState.globalVars.lookup(ste("$gone"));
   ASSERT_NE(g, nullptr);
   // Selects the entry, so that removing it must also clear the selection.
   gEvalState.currentVariable = g;
   // Emptying a global takes its entry out of the dictionary, so g is not used after this call;
   // the checks look the name up again.
   g->setStringValue("");
   EXPECT_EQ(gEvalState.globalVars.lookup(ste("$gone")), nullptr);
   EXPECT_EQ(gEvalState.currentVariable, nullptr) << "no dangling selection";

   gEvalState.pushFrame(ste("fn"), nullptr);
   // The frame's dictionary is valid only until popFrame below.
   Dictionary *frame = gEvalState.stack.last();
   frame->setVariable(ste("%kept"), "1");
   frame->setVariable(ste("%kept"), "");
   EXPECT_NE(frame->lookup(ste("%kept")), nullptr);
   // A $ name in a dictionary other than the globals just becomes empty.
   frame->setVariable(ste("$odd"), "1");
   frame->setVariable(ste("$odd"), "");
   ASSERT_NE(frame->lookup(ste("$odd")), nullptr);
   gEvalState.popFrame();
}

// A finished frame gives its entries back and forgets the selection among
// them; the next frame finds every one of its own names (many interned one
// after another, sharing the recent-entry slots) and none of the old values.
TEST(Dictionaries, RecycledFramesStartEmpty)
{
   char name[16];
   for (U32 round = 0; round < 3; round++)
   {
      gEvalState.pushFrame(ste("fn"), nullptr);
      Dictionary *frame = gEvalState.stack.last();
      for (U32 i = 0; i < 20; i++)
      {
         dSprintf(name, sizeof(name), "%%v%u", i);
         EXPECT_EQ(frame->lookup(ste(name)), nullptr) << name << " left over in round " << round;
         dSprintf(name + 8, 8, "%u", i * 7 + round);
         frame->setVariable(ste(name), name + 8);
      }
      for (U32 i = 0; i < 20; i++)
      {
         char want[8];
         dSprintf(name, sizeof(name), "%%v%u", i);
         dSprintf(want, sizeof(want), "%u", i * 7 + round);
         Dictionary::Entry *e = frame->lookup(ste(name));
         ASSERT_NE(e, nullptr) << name;
         EXPECT_STREQ(e->getStringValue(), want);
         EXPECT_EQ(e->getIntValue(), i * 7 + round);
      }
      gEvalState.currentVariable = frame->lookup(ste("%v3"));
      gEvalState.popFrame();
      EXPECT_EQ(gEvalState.currentVariable, nullptr) << "no dangling selection";
   }
}

TEST(Dictionaries, DeleteByPattern)
{
   Dictionary d(&gEvalState);
   for (const char *n : {"$pref::a", "$pref::B", "$prefix", "$other"})
      d.setVariable(ste(n), "1");
   // The pattern differs in case from the stored names and still matches both; $prefix stays
   // because it lacks the "::" that the pattern demands.
   d.deleteVariables("$PREF::*");
   EXPECT_EQ(d.lookup(ste("$pref::a")), nullptr);
   EXPECT_EQ(d.lookup(ste("$pref::b")), nullptr);
   EXPECT_NE(d.lookup(ste("$prefix")), nullptr);
   EXPECT_NE(d.lookup(ste("$other")), nullptr);
   EXPECT_EQ(d.getCount(), 2);
}

TEST(Dictionaries, ExportToConsoleSortedAndEscaped)
{
   Dictionary d(&gEvalState);
   d.setVariable(ste("$exp::b"), "say \"hi\"\\ now\t!");
   d.setVariable(ste("$Exp::A"), "plain");
   d.add(ste("$exp::int"))->setIntValue(5);
   d.add(ste("$exp::flt"))->setFloatValue(0.5f);
   d.setVariable(ste("$unrelated"), "x");
   // Makes a value longer than one console message, with a quote near the end that is lost if the
   // line is cut.
   std::string longValue(1500, 'q');
   longValue += "\"end";
   d.setVariable(ste("$exp::long"), longValue.c_str());

   Capture cap;
   // A null file name sends the lines to the console log, where Capture collects them.
   d.exportVariables("$exp::*", nullptr, false);
   std::vector<std::string> lines;
   for (const auto &m : cap.messages())
      lines.push_back(m.text);
   ASSERT_EQ(lines.size(), 5u);
   EXPECT_EQ(lines[0], "$Exp::A = \"plain\";");
   // Order follows the names, not insertion: $exp::b was set first but comes second. Text values
   // are quoted and escaped, integer and float entries are written bare.
   EXPECT_EQ(lines[1], "$exp::b = \"say \\\"hi\\\"\\\\ now\\t!\";");
   EXPECT_EQ(lines[2], "$exp::flt = 0.5;");
   EXPECT_EQ(lines[3], "$exp::int = 5;");
   // The console cuts long messages like any other; the file form below does not.
   EXPECT_EQ(lines[4].size(), 1023u);

   // mkdtemp writes the real directory name over the X's, so this must be a writable array; rmdir
   // uses it later.
   char tmpl[] = "/tmp/consoleExportXXXXXX";
   std::string path = std::string(mkdtemp(tmpl)) + "/export.cs";
   {
      // The stream's scope ends before the file is read back, so no output is still pending.
      FileStream fs;
      ASSERT_TRUE(fs.open(path.c_str(), FileStream::Write));
      EXPECT_TRUE(d.exportVariables("$exp::*", &fs));
   }
   // Binary mode keeps the CRLF pairs as written.
   std::ifstream in(path, std::ios::binary);
   std::stringstream ss;
   ss << in.rdbuf();
   EXPECT_EQ(ss.str(), "$Exp::A = \"plain\";\r\n"
                       "$exp::b = \"say \\\"hi\\\"\\\\ now\\t!\";\r\n"
                       "$exp::flt = 0.5;\r\n"
                       "$exp::int = 5;\r\n"
                       "$exp::long = \"" + std::string(1500, 'q') + "\\\"end\";\r\n")
      << "every line whole, CRLF-terminated";
   std::remove(path.c_str());
   rmdir(tmpl);

   // Nothing matching prints nothing; an unwritable file reports once.
   cap.clear();
   d.exportVariables("$none*", nullptr, false);
   d.exportVariables("$none*", "never.cs", false);
   EXPECT_TRUE(cap.messages().empty());
   // The pattern matches $Exp::A, so there is something to write and the open is really tried,
   // unlike with "never.cs" above.
   d.exportVariables("$exp::a", "/nonexistent/dir/out.cs", false);
   EXPECT_EQ(cap.all(), "Unable to open file '/nonexistent/dir/out.cs for writing.");
}

TEST(Dictionaries, ExportedFileRunsBackToTheSameValues)
{
   struct Value
   {
      const char *name;
      std::string text;
   };
   // Each text breaks a careless export in its own way: the trailing backslash, for instance,
   // would swallow the closing quote if it were not doubled.
   const Value values[] = {
      {"$round::quote", "say \"hi\" to 'them'"},
      {"$round::slash", "C:\\path\\file\\"},
      {"$round::ctrl", "tab\there\nnew line\r\x01\x7f end"},
      {"$round::long", std::string(3000, 'L') + "\"\\"},
      {"$round::number", "12.5"},
   };
   for (const Value &v : values)
      Con::setVariable(v.name, v.text.c_str());
   // Stored as an integer, so it takes the unquoted form through the file.
   gEvalState.globalVars.add(ste("$round::int"))->setIntValue(77);

   char tmpl[] = "/tmp/consoleRoundXXXXXX";
   std::string path = std::string(mkdtemp(tmpl)) + "/vars.cs";
   {
      FileStream fs;
      ASSERT_TRUE(fs.open(path.c_str(), FileStream::Write));
      ASSERT_TRUE(gEvalState.globalVars.exportVariables("$round::*", &fs));
   }
   std::ifstream in(path, std::ios::binary);
   std::stringstream ss;
   ss << in.rdbuf();

   // With the originals gone, the values found below can only come from running the exported text.
   gEvalState.globalVars.deleteVariables("$round::*");
   EXPECT_STREQ(Con::getVariable("$round::quote"), "");
   Con::evaluate(ss.str().c_str(), false, path.c_str());
   for (const Value &v : values)
      EXPECT_EQ(std::string(Con::getVariable(v.name)), v.text) << v.name;
   EXPECT_STREQ(Con::getVariable("$round::int"), "77");

   gEvalState.globalVars.deleteVariables("$round::*");
   // The file goes first, since rmdir removes only an empty directory.
   std::remove(path.c_str());
   rmdir(tmpl);
}

//-----------------------------------------------------------------------------
// Locals found through the slots their code block gave them: every by-name
// way into a frame sees the same variables.

namespace
{
   // Natives working on the calling script's frame by name.
   void cFrameDelete(SimObject *, S32, const char **argv) { gEvalState.stack.last()->deleteVariables(argv[1]); }
   void cFrameSet(SimObject *, S32, const char **argv)
   {
      gEvalState.stack.last()->setVariable(StringTable->insert(argv[1]), argv[2]);
   }
   const char *cFrameGet(SimObject *, S32, const char **argv)
   {
      return gEvalState.stack.last()->getVariable(StringTable->insert(argv[1]));
   }
   bool cFrameExport(SimObject *, S32, const char **argv)
   {
      return gEvalState.stack.last()->exportVariables(argv[1], static_cast<Stream *>(nullptr));
   }

   class LocalSlotTest : public ::testing::Test
   {
    protected:
      static void SetUpTestSuite()
      {
         Namespace *ns = Namespace::global();
         ns->addCommand(ste("lsDelete"), cFrameDelete, "", 2, 2);
         ns->addCommand(ste("lsSet"), cFrameSet, "", 3, 3);
         ns->addCommand(ste("lsGet"), cFrameGet, "", 2, 2);
         ns->addCommand(ste("lsExport"), cFrameExport, "", 2, 2);
      }
      static std::string eval(const char *text) { return Con::evaluate(text); }
   };
}

TEST_F(LocalSlotTest, EveryWayIntoAFrameSeesTheSameLocals)
{
   struct Case { const char *name; const char *script; const char *expected; } cases[] = {
      // eval runs its own block in the caller's frame, with its own slot
      // numbers: %q is slot 0 there and slot 1 here.
      {"eval reads and writes", "function lsEval() { %p = 1; %q = 2; eval(\"%q = %q + 10; %z = %p;\"); "
                                "%p++; return %p SPC %q SPC %z; } return lsEval();", "2 12 1"},
      {"eval made first", "function lsEval2() { eval(\"%late = 7;\"); %late += 1; return %late; } return lsEval2();",
       "8"},
      {"string-selected", "function lsStr(%i) { %v[%i] = 3; %v3 += 1; %v[%i] = %v[%i] + %v3; return %v3; } "
                          "return lsStr(3);", "8"},
      {"native sets by name", "function lsNat() { %a = 1; lsSet(\"%a\", 41); %a++; lsSet(\"%b\", 5); "
                              "return %a SPC %b SPC lsGet(\"%a\"); } return lsNat();", "42 5 42"},
      // Deleted entries leave no slot behind to be read or written.
      {"deleted", "function lsDel() { %a = 1; %ab = 2; %c = 3; lsDelete(\"%a\"); lsDelete(\"%a?\"); %c++; "
                  "return \"[\" @ %a @ \"][\" @ %ab @ \"]\" @ %c @ lsGet(\"%ab\"); } return lsDel();", "[][]4"},
      {"deleted then made again", "function lsDel2() { %a = 1; lsDelete(\"%a\"); %a += 5; %a++; return %a; } "
                                  "return lsDel2();", "6"},
      // Each recursion level has its own frame; pooled frames forget slots.
      {"recursion", "function lsRec(%d) { %loc = %d * 10; if (%d > 0) lsRec(%d - 1); return %loc; } "
                    "return lsRec(3) SPC lsRec(0);", "30 0"},
      // More distinct locals than there are slots: the rest by name.
      {"past the slots", "function lsMany() { %m1=1;%m2=2;%m3=3;%m4=4;%m5=5;%m6=6;%m7=7;%m8=8;%m9=9;%m10=10;"
                         "%m11=11;%m12=12;%m13=13;%m14=14;%m15=15;%m16=16;%m17=17;%m18=18;%m19=19;%m20=20;"
                         "%m21=21;%m22=22;%m23=23;%m24=24;%m25=25;%m26=26;%m27=27;%m28=28;%m29=29;%m30=30;"
                         "%m31=31;%m32=32;%m33=33;%m34=34;%m35=35; %m35++; %m34 += 2; "
                         "return %m1 + %m32 + %m33 + %m34 + %m35 SPC lsGet(\"%m35\"); } return lsMany() SPC lsMany();",
       "138 36 138 36"},
      // Repeated and global parameters keep their plain behaviour.
      {"repeated parameter", "function lsSame(%a, %a) { return %a; } return lsSame(1, 2);", "2"},
      {"global parameter", "function lsGlob(%a, $lsG) { %a++; return %a SPC $lsG; } return lsGlob(1, 2) SPC $lsG;",
       "2 2 2"},
      // A local at top level: no frame, no variable.
      {"top level", "%lsTop = 5; %lsTop++; return \"[\" @ %lsTop @ \"]\";", "[]"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(eval(c.script), c.expected);
   }
}

TEST_F(LocalSlotTest, ExportListsSlottedLocalsByName)
{
   Capture cap;
   eval("function lsExp(%p) { %b = 0.5; %a = %p; %a++; %c = \"t\"; lsExport(\"%*\"); } lsExp(4);");
   EXPECT_EQ(cap.all(), "%a = 5;\n%b = 0.5;\n%c = \"t\";\n%p = \"4\";");
}

// While instructions are counted, a local's fused steps run one by one: a
// loop over locals is ended at the same instruction as the same loop over
// globals (the two compile to as many instructions).
TEST_F(LocalSlotTest, CountedRunsEndWhereUnfusedOnesDo)
{
   Capture cap;
   eval("function lsCountL() { for (%i = 0; %i < 100000; %i++) { %s += 2; $lsL = %i SPC %s; } }"
        "function lsCountG() { for ($lsI = 0; $lsI < 100000; $lsI++) { $lsS += 2; $lsG = $lsI SPC $lsS; } }");
   for (U64 budget : {1ull, 7ull, 40ull, 1001ull, 5003ull})
   {
      SCOPED_TRACE(budget);
      eval("$lsL = \"\"; $lsG = \"\"; $lsS = \"\";");
      Interpreter::setInstructionBudget(budget);
      eval("lsCountL();");
      Interpreter::setInstructionBudget(budget);
      eval("lsCountG();");
      Interpreter::setInstructionBudget(0);
      EXPECT_EQ(Con::getVariable("$lsL"), std::string(Con::getVariable("$lsG")));
   }
   EXPECT_TRUE(cap.contains("Script ran out of its instruction budget: the script was ended."));
}

// Breakpoints over a block whose locals were rewritten run, and give back,
// the rewritten instructions, whether the line table kept its opcodes before
// the block first ran or after: results stay the same with them in and out.
TEST_F(LocalSlotTest, BreakpointsOverRewrittenCode)
{
   const char *fn = "{\n %t = 0;\n for (%i = 0; %i < %n; %i++)\n %t += %i * 2;\n if (%t > 5)\n %t++;\n"
                    " %u = %t;\n return %u SPC %i;\n}\n";
   for (bool packedFirst : {false, true})
   {
      SCOPED_TRACE(packedFirst);
      std::string name = packedFirst ? "lsBrkPacked" : "lsBrk";
      std::string text = "function " + name + "(%n) " + fn;
      // Compiled, given its packed line table when asked, then run.
      CodeBlock *compiled = new CodeBlock;
      ASSERT_TRUE(compiled->compileText(ste("lsBrk.cs"), text.c_str(), false));
      if (packedFirst)
         compiled->calcBreakList();
      compiled->exec(0, "lsBrk.cs", nullptr, 0, nullptr, false, false);
      Namespace::Entry *entry = Namespace::global()->lookup(ste(name.c_str()));
      ASSERT_NE(entry, nullptr);
      ASSERT_NE(entry->mCode, nullptr);
      CodeBlock *block = entry->mCode;
      std::string call = "return " + name + "(4);";
      EXPECT_EQ(eval(call.c_str()), "13 4");   // the first run rewrites the block
      block->setAllBreaks();
      EXPECT_EQ(eval(call.c_str()), "13 4");
      block->clearAllBreaks();
      EXPECT_EQ(eval(call.c_str()), "13 4");
   }
   // Set before a block first runs, breakpoints leave it as compiled.
   eval("function lsBrk2(%a, %b) {\n %c = %a * %b;\n %c += 1;\n return %c - %a;\n}\n");
   Namespace::Entry *entry2 = Namespace::global()->lookup(ste("lsBrk2"));
   ASSERT_NE(entry2, nullptr);
   entry2->mCode->setAllBreaks();
   EXPECT_EQ(eval("return lsBrk2(3, 4);"), "10");
   entry2->mCode->clearAllBreaks();
   EXPECT_EQ(eval("return lsBrk2(3, 4);"), "10");
}

// A call whose frame held only its parameters leaves it for the same
// function's next call, which stores its arguments over the old values:
// every call must still start as if its frame were new.
TEST_F(LocalSlotTest, KeptFramesStartAsNewOnes)
{
   struct Case { const char *name; const char *script; const char *expected; } cases[] = {
      {"values of every kind replaced",
       "function kfSet(%a, %b) { %r = %a SPC %b; %a = %a + 1; %b = %b @ \"x\"; return %r SPC %a SPC %b; } "
       "function kfRun(%a, %b) { return kfSet(%a, %b); } "
       "return kfRun(1, 2) @ \"|\" @ kfRun(\"q\", \"\") @ \"|\" @ kfRun(2.5, -0) @ \"|\" @ kfRun(7, 8);",
       "1 2 2 2x|q  1 x|2.5 -0 3.5 -0x|7 8 8 8x"},
      {"a local made in one call is gone in the next",
       "function kfMk(%a) { if (%a) %extra = \"set\"; return %a @ \":\" @ %extra; } "
       "return kfMk(0) SPC kfMk(1) SPC kfMk(0) SPC kfMk(0);", "0: 1:set 0: 0:"},
      {"a deleted parameter is not brought back",
       "function kfDel(%a, %b) { lsDelete(\"%b\"); return %a @ \"[\" @ %b @ \"]\"; } "
       "function kfDel2(%a, %b) { return %a @ %b; } "
       "return kfDel(1, 2) @ kfDel(3, 4) @ kfDel2(5, 6) @ kfDel2(7, 8);", "1[]3[]5678"},
      {"fewer arguments leave the rest unset",
       "function kfFew(%a, %b) { return \"[\" @ %a @ \"|\" @ %b @ \"]\"; } "
       "return kfFew(1, 2) @ kfFew(3) @ kfFew() @ kfFew(4, 5, 6) @ kfFew(7);", "[1|2][3|][|][4|5][7|]"},
      {"a native and eval read the new values",
       "function kfNat(%a) { return lsGet(\"%a\") @ eval(\"return %a * 2;\"); } "
       "return kfNat(3) SPC kfNat(\"1e7\") SPC kfNat(-1) SPC kfNat(\"\");", "36 1e72e+07 -1-2 0"},
      {"recursion takes one frame per level",
       "function kfRec(%d) { if (%d <= 0) return \".\"; return %d @ kfRec(%d - 1) @ %d; } "
       "return kfRec(3) SPC kfRec(2) SPC kfRec(4);", "321.123 21.12 4321.1234"},
      {"a long text then a short one",
       "function kfLen(%s) { return strlen(%s) @ getSubStr(%s, 0, 3); } "
       "function kfLong() { %s = \"0123456789\"; for (%i = 0; %i < 6; %i++) %s = %s @ %s; return %s; } "
       "return kfLen(kfLong()) SPC kfLen(\"ab\") SPC kfLen(12);", "640012 2ab 212"},
      {"a function defined again runs its new body",
       "function kfRe(%a) { return \"old\" @ %a; } $kfX = kfRe(1); "
       "eval(\"function kfRe(%b) { return \\\"new\\\" @ %b @ %a; }\"); return $kfX SPC kfRe(2) SPC kfRe(3);",
       "old1 new2 new3"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(eval(c.script), c.expected);
   }

   // Export after a reused frame lists the parameters alone, by name.
   Capture cap;
   eval("function kfExp(%p, %q) { lsExport(\"%*\"); } kfExp(1, \"a\"); kfExp(2.5, 7);");
   EXPECT_EQ(cap.all(), "%p = \"1\";\n%q = \"a\";\n%p = \"2.5\";\n%q = \"7\";");
}

// Each number text reaches a parameter, whose kept entry last held the
// previous row's value, as the same text stored in a global reads.
TEST_F(LocalSlotTest, ParametersReadNumberTextsAsGlobalsDo)
{
   const char *texts[] = {"0.333333", "1e+07", "123456789", "1234567", "1.23457e+06", "-0", "0", "inf", "-inf",
                          "1e-300", "1e300", "nan", "-nan", "  12", "12abc", "-", "", "0x10", "2147483647",
                          "-2147483648", "4294967295", "4294967296", "16777217", "-16777217", "007", "1.5", "-2.5"};
   eval("function kfNum(%x) { return %x SPC (%x + 0) SPC (%x * 1.5) SPC (%x | 0) SPC (%x $= \"\"); }");
   for (const char *t : texts)
   {
      SCOPED_TRACE(t);
      std::string quoted = std::string("\"") + t + "\"";
      std::string viaGlobal = eval(("$kfG = " + quoted + "; return $kfG SPC ($kfG + 0) SPC ($kfG * 1.5) SPC "
                                    "($kfG | 0) SPC ($kfG $= \"\");").c_str());
      EXPECT_EQ(eval(("return kfNum(" + quoted + ");").c_str()), viaGlobal);
   }
   // Computed arguments: the caller's number text, as its callee reads it.
   EXPECT_EQ(eval("return kfNum(1 / 3) @ \"|\" @ kfNum(1234567 * 1) @ \"|\" @ kfNum(-0 * 1) @ \"|\" @ kfNum(0 / 0);"),
             "0.333333 0.333333 0.499999 0 0|1.23457e+06 1.23457e+06 1.85186e+06 1234570 0|-0 0 -0 0 0|"
             "-nan -nan -nan 0 0");
}
