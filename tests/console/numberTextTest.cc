//-----------------------------------------------------------------------------
// Numbers passed as text: the interpreter's direct formatting and parsing
// against the library's "%g", "%d", atof and strtol, and a table of edge
// cases carried through calls, returns, globals, locals and fields, each
// printed text compared with what the text round trip gives.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <string>

#include "consoleTestEnv.h"
#include "console/console.h"
#include "console/numberText.h"
#include "console/simBase.h"

namespace
{
   // The library's texts, the reference for everything below.
   // "%g" as scripts print it on every host: a NaN keeps its sign.
   std::string g(double v)
   {
      if (std::isnan(v))
         return std::signbit(v) ? "-nan" : "nan";
      char buf[64];
      snprintf(buf, sizeof(buf), "%g", v);
      return buf;
   }
   std::string d(int v) { return std::to_string(v); }
   // atof as the standard defines it (strtod), which is also what every host's dAtof reads.
   float f32(const std::string &t) { return float(strtod(t.c_str(), nullptr)); }
   int atoiClamped(const std::string &t)
   {
      long v = strtol(t.c_str(), nullptr, 10);
      return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
   }
   // A value through one variable or argument: "%g" of its 32-bit float.
   std::string once(const std::string &t) { return g(f32(t)); }
   std::string twice(const std::string &t) { return once(once(t)); }
   // A variable read as an integer: its 32-bit float truncated, 0 where
   // there is no integer, printed with "%d".
   std::string asInt(const std::string &t)
   {
      double v = f32(t);
      if (!(v > -9.2233720368547758e18 && v < 9.2233720368547758e18))
         return "0";
      return d(int(unsigned(static_cast<unsigned long long>(static_cast<long long>(v)))));
   }
}

TEST(NumberText, FormattingMatchesTheLibrary)
{
   const double values[] = {0.0, -0.0, 1, -1, 7, 10, 99999, 999999, -999999, 1e6, -1e6, 1000001, 123456789,
                            2147483647.0, -2147483648.0, 4294967296.0, 0.5, -0.5, 1.0 / 3, 2.5, 999999.5,
                            -999999.4, 1e-7, 3.4e38, 1e300, INFINITY, -INFINITY, NAN, 16777217};
   char buf[32];
   for (double v : values)
   {
      NumberText::formatFloat(buf, v);
      EXPECT_EQ(std::string(buf), g(v)) << v;
   }
   for (double v = -1100000; v <= 1100000; v += 997.25)
   {
      U32 len = NumberText::formatFloat(buf, v);
      ASSERT_EQ(std::string(buf), g(v)) << v;
      ASSERT_EQ(len, g(v).size());
   }
   const int ints[] = {0, 1, -1, 9, 10, -10, 123456789, INT_MAX, INT_MIN, INT_MIN + 1};
   for (int v : ints)
   {
      U32 len = NumberText::formatInt(buf, v);
      EXPECT_EQ(std::string(buf), d(v));
      EXPECT_EQ(len, d(v).size());
   }
   // Each digit count starts and ends where it should, both signs.
   for (long long p = 1; p <= 1000000000; p *= 10)
      for (long long v : {p - 1, p, p + 1, -(p - 1), -p, -(p + 1)})
      {
         U32 len = NumberText::formatInt(buf, int(v));
         ASSERT_EQ(std::string(buf), d(int(v)));
         ASSERT_EQ(len, d(int(v)).size());
      }
}

TEST(NumberText, ParsingMatchesTheLibrary)
{
   const char *texts[] = {"0", "-0", "00", "-00", "7", "-7", "007", "123456789", "999999999", "1234567890",
                          "-999999999", "2147483647", "2147483648", "-2147483649", "4294967296", "16777217",
                          "1e7", "1.5", "-", "", " 5", "+5", "5 ", "5.", ".5", "1,5", "0x10", "nan", "NaN", "-nan",
                          "inf", "-inf", "1e39", "1e-45", "1e-50", "abc", "12abc", "--1", "-+1", "\t5", "\n-5",
                          "\v.5", "\f5", "\r5", "Infinity", "INF", "nAn", "n", "I", ".", "+", "Sum", "_1", "e5",
                          "x5", "\xc3\xa9\x35"};
   for (const char *t : texts)
   {
      float expected = f32(t);
      float got = NumberText::toFloat(t);
      if (std::isnan(expected))
         EXPECT_TRUE(std::isnan(got)) << t;
      else
      {
         EXPECT_EQ(got, expected) << t;
         EXPECT_EQ(std::signbit(got), std::signbit(expected)) << t;
      }
      EXPECT_EQ(NumberText::toInt(t), atoiClamped(t)) << t;
      // The form that also measures: the same value, and the text's length.
      S32 a, b;
      U32 length = 0;
      bool plain = NumberText::plainInteger(t, a);
      ASSERT_EQ(NumberText::plainInteger(t, b, length), plain) << t;
      if (plain)
      {
         EXPECT_EQ(a, b) << t;
         EXPECT_EQ(length, strlen(t)) << t;
      }
   }
}

// Every first byte before digits and before a point: text that cannot begin
// a number reads as 0 without the library, and the rest as the library has it.
TEST(NumberText, EveryFirstCharacterReadsAsTheLibraryReadsIt)
{
   for (int c = 1; c < 256; c++)
      for (const char *tail : {"5", ".5e1", "nf", "an"})
      {
         std::string t = std::string(1, char(c)) + tail;
         float expected = f32(t);
         float got = NumberText::toFloat(t.c_str());
         if (std::isnan(expected))
            ASSERT_TRUE(std::isnan(got)) << c << tail;
         else
         {
            ASSERT_EQ(got, expected) << c << tail;
            ASSERT_EQ(std::signbit(got), std::signbit(expected)) << c << tail;
         }
         ASSERT_EQ(NumberText::toInt(t.c_str()), atoiClamped(t)) << c << tail;
      }
}

namespace
{
   class NumberPathTest : public ::testing::Test
   {
    protected:
      static void SetUpTestSuite()
      {
         Con::evaluate("function ntPass(%a) { return %a; }"
                       "function ntMul(%a) { return %a * 1; }"
                       "function ntLocal(%t) { %v = %t * 1; return %v; }"
                       "function ntLocalText(%t) { %v = %t; %w = %v * 1; return %w; }"
                       "function ntThree(%a, %b, %c) { return %b; }"
                       "function ntInt(%t) { return %t | 0; }"
                       // A local tested against a constant, and changed by
                       // one, in the forms loops use.
                       "function ntBump(%t, %k) { %v = %t; %v += 0.5; %v -= %k; %v *= 3; %v /= 7; %v++; %v--; "
                       "  return %v; }"
                       "function ntNaNs(%x, %y) { %a = %x * 1; %b = %y * 1; %c = %a; %c += %b * 1; %d = %b; "
                       "  %d *= %a; return (%a + %b) SPC (%b + %a) SPC (%a * %b) SPC (%a - %b) SPC (%b / %a) SPC %c SPC %d; }"
                       "function ntNaNsG(%x, %y) { $ntA = %x * 1; $ntB = %y * 1; $ntC = $ntA; $ntC += $ntB * 1; $ntD = $ntB; "
                       "  $ntD *= $ntA; $ntR = ($ntA + $ntB) SPC ($ntB + $ntA) SPC ($ntA * $ntB) SPC ($ntA - $ntB) SPC "
                       "  ($ntB / $ntA) SPC $ntC SPC $ntD; }"
                       "function ntArith(%t, %k) { %v = %t; return (%k - %v) SPC (2 * %v + %k) SPC (%k / %v) SPC "
                       "  (%v * %v - %k); }"
                       "function ntTests(%t) { %v = %t; %r = \"\";"
                       "  if (%v < 2.5) %r = %r @ \"<\"; if (%v <= 2.5) %r = %r @ \"l\";"
                       "  if (%v > 2.5) %r = %r @ \">\"; if (%v >= 2.5) %r = %r @ \"g\";"
                       "  if (%v == 2.5) %r = %r @ \"=\"; if (%v != 2.5) %r = %r @ \"!\";"
                       "  for (%n = 0; %n < %v && %n < 3; %n++) %r = %r @ %n; return %r; }");
      }
      void SetUp() override
      {
         Sim::startManager();
         Con::evaluate("new ScriptObject(NtTarget) { f = 0; };");
      }
      void TearDown() override { Sim::stopManager(); }

      static std::string eval(const std::string &text) { return Con::evaluate(text.c_str()); }
   };
}

TEST_F(NumberPathTest, EdgeCasesPrintWhatTheTextRoundTripGives)
{
   const char *texts[] = {"0.333333333333", "1e7", "10000000", "123456789", "-0", "0", "999999", "1000000",
                          "1000001", "-999999", "16777217", "3.4e38", "3.5e38", "1e39", "1e300", "1e-30",
                          "1.4e-45", "1e-46", "nan", "NaN", "-nan", "inf", "-inf", "2.5", "-2.5", "0.1", "007",
                          "1e", "abc", ""};
   for (const char *t : texts)
   {
      // The text reaches each path at run time: a literal used as a number
      // would be converted when compiled.
      std::string lit = std::string("\"") + t + "\"";
      SCOPED_TRACE(t);
      // Arguments and returns carry text: a number computed from it is its
      // 32-bit value printed with "%g"; passing it on changes nothing more.
      EXPECT_EQ(eval("return ntMul(" + lit + ");"), once(t));
      EXPECT_EQ(eval("return ntPass(ntMul(" + lit + "));"), once(t));
      EXPECT_EQ(eval("return ntMul(ntMul(" + lit + "));"), twice(t));
      EXPECT_EQ(eval("return ntThree(1, ntMul(" + lit + "), 3);"), once(t));
      EXPECT_EQ(eval("return ntPass(" + lit + ");"), t);
      // Locals hold a stored number as a 32-bit float.
      EXPECT_EQ(eval("return ntLocal(" + lit + ");"), once(t));
      EXPECT_EQ(eval("return ntLocalText(" + lit + ");"), once(t));
      // Globals, stored as numbers and as text.
      EXPECT_EQ(eval("$ntText = " + lit + "; $ntGlobal = $ntText * 1; return $ntGlobal;"), once(t));
      EXPECT_EQ(eval("$ntGlobal = ntMul(" + lit + "); return $ntGlobal * 1;"), twice(t));
      // Fields hold text: the number is written with "%g" at full width
      // before the 32-bit rounding of the next read.
      EXPECT_EQ(eval("$ntText = " + lit + "; NtTarget.f = $ntText * 1; return NtTarget.f;"), once(t));
      EXPECT_EQ(eval("NtTarget.f = ntMul(" + lit + "); return NtTarget.f * 1;"), twice(t));
      EXPECT_EQ(eval("NtTarget.g[1] = ntMul(" + lit + "); return NtTarget.g[1] * 1;"), twice(t));
      // A variable used as an integer: its number truncated, "%d".
      EXPECT_EQ(eval("return ntInt(" + lit + ");"), asInt(t));
      // Tests and changes of a local give what a global's would.
      EXPECT_EQ(eval("return ntBump(" + lit + ", 0.25);"),
                eval("$ntV = " + lit + "; $ntV += 0.5; $ntV -= 0.25; $ntV *= 3; $ntV /= 7; $ntV++; $ntV--; "
                     "return $ntV;"));
      EXPECT_EQ(eval("return ntArith(" + lit + ", 0.25);"),
                eval("$ntV = " + lit + "; $ntK = 0.25; return ($ntK - $ntV) SPC (2 * $ntV + $ntK) SPC ($ntK / $ntV) SPC "
                     "($ntV * $ntV - $ntK);"));
      EXPECT_EQ(eval("return ntTests(" + lit + ");"),
                eval("$ntV = " + lit + "; $ntR = \"\"; if ($ntV < 2.5) $ntR = $ntR @ \"<\"; "
                     "if ($ntV <= 2.5) $ntR = $ntR @ \"l\"; if ($ntV > 2.5) $ntR = $ntR @ \">\"; "
                     "if ($ntV >= 2.5) $ntR = $ntR @ \"g\"; if ($ntV == 2.5) $ntR = $ntR @ \"=\"; "
                     "if ($ntV != 2.5) $ntR = $ntR @ \"!\"; "
                     "for ($ntN = 0; $ntN < $ntV && $ntN < 3; $ntN++) $ntR = $ntR @ $ntN; return $ntR;"));
   }
   // Two NaNs of opposite signs: sums and products of locals keep the one
   // the same arithmetic on globals keeps.
   for (const char *pair : {"\"nan\", \"-nan\"", "\"-nan\", \"nan\""})
   {
      SCOPED_TRACE(pair);
      EXPECT_EQ(eval(std::string("return ntNaNs(") + pair + ");"),
                eval(std::string("ntNaNsG(") + pair + "); return $ntR;"));
   }
   // Values computed in the script, not read from text.
   struct Expr { const char *script; double value; } exprs[] = {
      {"1 / 3", 1.0 / 3}, {"1e7 * 1", 1e7}, {"123456789 + 0", 123456789.0}, {"-0 * 1", -0.0},
      {"0 - 0", 0.0}, {"3.4e38 * 10", 3.4e39}, {"1e-30 * 1e-30", 1e-60}, {"2 / 0", INFINITY}};
   for (const Expr &e : exprs)
   {
      SCOPED_TRACE(e.script);
      std::string direct = g(e.value);   // a float on the stack printed straight
      EXPECT_EQ(eval(std::string("return ") + e.script + ";"), direct);
      EXPECT_EQ(eval(std::string("return ntMul(") + e.script + ");"), once(direct));
      EXPECT_EQ(eval(std::string("return ntLocal(") + e.script + ");"), once(direct));
      EXPECT_EQ(eval(std::string("$ntGlobal = ") + e.script + "; return $ntGlobal;"), g(float(e.value)));
      EXPECT_EQ(eval(std::string("NtTarget.f = ") + e.script + "; return NtTarget.f * 1;"), once(direct));
   }
}
