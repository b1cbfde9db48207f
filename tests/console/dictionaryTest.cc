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
#include "console/consoleInternal.h"
#include "core/stringTable.h"

using ConsoleTest::Capture;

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
   EXPECT_EQ(d.getHashTableSize(), 15);
   d.setVariable(ste("%grow30"), "last");
   EXPECT_EQ(d.getHashTableSize(), 59);
   EXPECT_EQ(d.getCount(), 31);
   for (int i = 0; i < 30; i++)
   {
      dSprintf(name, sizeof(name), "%%grow%d", i);
      bool found = false;
      EXPECT_STREQ(d.getVariable(ste(name), &found), name);
      EXPECT_TRUE(found);
   }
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
   gEvalState.currentVariable = g;
   g->setStringValue("");
   EXPECT_EQ(gEvalState.globalVars.lookup(ste("$gone")), nullptr);
   EXPECT_EQ(gEvalState.currentVariable, nullptr) << "no dangling selection";

   gEvalState.pushFrame(ste("fn"), nullptr);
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
   std::string longValue(1500, 'q');
   longValue += "\"end";
   d.setVariable(ste("$exp::long"), longValue.c_str());

   Capture cap;
   d.exportVariables("$exp::*", nullptr, false);
   std::vector<std::string> lines;
   for (const auto &m : cap.messages())
      lines.push_back(m.text);
   ASSERT_EQ(lines.size(), 5u);
   EXPECT_EQ(lines[0], "$Exp::A = \"plain\";");
   EXPECT_EQ(lines[1], "$exp::b = \"say \\\"hi\\\"\\\\ now\\t!\";");
   EXPECT_EQ(lines[2], "$exp::flt = 0.5;");
   EXPECT_EQ(lines[3], "$exp::int = 5;");
   // The console cuts long messages like any other; the file form below does not.
   EXPECT_EQ(lines[4].size(), 1023u);

   char tmpl[] = "/tmp/consoleExportXXXXXX";
   std::string path = std::string(mkdtemp(tmpl)) + "/export.cs";
   {
      FileStream fs;
      ASSERT_TRUE(fs.open(path.c_str(), FileStream::Write));
      EXPECT_TRUE(d.exportVariables("$exp::*", &fs));
   }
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
   const Value values[] = {
      {"$round::quote", "say \"hi\" to 'them'"},
      {"$round::slash", "C:\\path\\file\\"},
      {"$round::ctrl", "tab\there\nnew line\r\x01\x7f end"},
      {"$round::long", std::string(3000, 'L') + "\"\\"},
      {"$round::number", "12.5"},
   };
   for (const Value &v : values)
      Con::setVariable(v.name, v.text.c_str());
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

   gEvalState.globalVars.deleteVariables("$round::*");
   EXPECT_STREQ(Con::getVariable("$round::quote"), "");
   Con::evaluate(ss.str().c_str(), false, path.c_str());
   for (const Value &v : values)
      EXPECT_EQ(std::string(Con::getVariable(v.name)), v.text) << v.name;
   EXPECT_STREQ(Con::getVariable("$round::int"), "77");

   gEvalState.globalVars.deleteVariables("$round::*");
   std::remove(path.c_str());
   rmdir(tmpl);
}
