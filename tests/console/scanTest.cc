//-----------------------------------------------------------------------------
// Scanner: the token table, string escapes, line counting and error reports.
//-----------------------------------------------------------------------------
#include <string>

#include "console/compilerHarness.h"
#include "console/cmdScan.h"
#include "console/compiler.h"
#include "console/console.h"
#include "core/stringTable.h"
#include "console/cmdgram.h"

class ScanTest : public ScriptTest {};

struct TokenCase
{
   const char *text;
   const char *tokens;
};

TEST_F(ScanTest, TokenTable)
{
   static const TokenCase cases[] =
   {
      // Variables, the modulo operator and the bad-variable rule.
      { "%x%y",            "VAR(%x) VAR(%y)" },
      { "5%x",             "INT(5) VAR(%x)" },
      { "5 % 2",           "INT(5) % INT(2)" },
      { "5 %2",            "INT(5) % INT(2)" },
      { "5 % 23",          "INT(5) % INT(23)" },
      { "5 %23",           "INT(5) % INT(23)" },
      { "%2x",             "ILLEGAL" },
      { "$1_a",            "ILLEGAL" },
      { "$",               "ILLEGAL" },
      { "$a::b::c",        "VAR($a::b::c)" },
      { "$pref::Net::PacketSize", "VAR($pref::Net::PacketSize)" },
      { "$a::",            "VAR($a) ::" },
      { "$a::b::",         "VAR($a::b) ::" },
      { "a::b",            "ID(a) :: ID(b)" },
      { "%_x9",            "VAR(%_x9)" },
      // Keywords, exact letter case only.
      { "switch$",         "switch$" },
      { "switch $x",       "switch VAR($x)" },
      { "switch$x",        "switch$ ID(x)" },
      { "or break return else while if for continue function new datablock case default package",
        "or break return else while if for continue function new datablock case default package" },
      { "IF True true false do", "ID(IF) ID(True) INT(1) INT(0) ID(do)" },
      { "nl Tab",          "ID(nl) ID(Tab)" },
      // Concatenation words carry the character they insert.
      { "@ NL TAB SPC",    "CAT(0) CAT(10) CAT(9) CAT(32)" },
      // Numbers.
      { "0x",              "INT(0) ID(x)" },
      { "0x1F 0XaB",       "INT(31) INT(171)" },
      { "1.",              "INT(1) ." },
      { ".5",              ". INT(5)" },
      { "1.5e3 1e5 2E-2 1e", "FLT(1500) FLT(100000) FLT(0.02) INT(1) ID(e)" },
      { "1.5.3",           "FLT(1.5) . INT(3)" },
      { "12ab",            "INT(12) ID(ab)" },
      // Operators, longest first.
      { "== != >= <= && || :: -- ++ $= !$= << >>", "== != >= <= && || :: -- ++ $= !$= << >>" },
      { "+= -= *= /= %= &= ^= |= <<= >>=", "+= -= *= /= %= &= ^= |= <<= >>=" },
      { "?[]()+-*/<>|.!:;{},&%^~=", "? [ ] ( ) + - * / < > | . ! : ; { } , & % ^ ~ =" },
      { "--1 5--3",        "-- INT(1) INT(5) -- INT(3)" },
      { "!$=x",            "!$= ID(x)" },
      // Anything else is one illegal character.
      { "# \\ \x80",       "ILLEGAL ILLEGAL ILLEGAL" },
      { "\"abc",           "ILLEGAL ID(abc)" },
      { "'",               "ILLEGAL" },
      // Comments, blanks and carriage returns are skipped.
      { "a // b c\n d",    "ID(a) ID(d)" },
      { "a\t\v\f\r\nb",    "ID(a) ID(b)" },
      { "a/ /b",           "ID(a) / / ID(b)" },
      { "last",            "ID(last)" },
   };
   for (const TokenCase &c : cases)
      EXPECT_SAME_TEXT(tokens(c.text), c.tokens) << "input: " << c.text;
}

// Literals beyond 32 bits behave as the 32-bit conversions did: decimal
// saturates at the largest signed value, hexadecimal at all ones.
TEST_F(ScanTest, IntegerLiteralsBeyond32Bits)
{
   EXPECT_EQ(tokens("2147483647 2147483648 99999999999999999999"), "INT(2147483647) INT(2147483647) INT(2147483647)");
   EXPECT_EQ(tokens("0xFFFFFFFF 0x123456789 0x80000000"), "INT(-1) INT(-1) INT(-2147483648)");
}

TEST_F(ScanTest, StringLiterals)
{
   static const TokenCase cases[] =
   {
      { "\"a\\cpb\"",                    "STR\"a<10>b\"" },
      { "\"\\c0\\c1\\c2\\c3\\c4\\c5\\c6\\c7\\c8\\c9\"", "STR\"<02><03><04><05><06><07><08><0B><0C><0E>\"" },
      { "\"\\cr\\cp\\co\"",              "STR\"<0F><10><11>\"" },
      { "\"\\n\\r\\t\\\\\\\"\\'\"",      "STR\"<0A><0D><09>\\\"'\"" },
      { "\"\\x41\\x4a\\x4B\"",           "STR\"AJK\"" },
      { "\"\\X41\"",                     "STR\"X41\"" },
      { "\"\\q\"",                       "STR\"q\"" },
      { "'tagged \\x41'",                "TAG'tagged A'" },
      { "\"it's\" 'say \"hi\"'",         "STR\"it's\" TAG'say \"hi\"'" },
      { "\"\"",                          "STR\"\"" },
      // Malformed escapes make the whole literal illegal.
      { "\"\\x4g\"",                     "ILLEGAL" },
      { "\"\\x4\"",                      "ILLEGAL" },
      { "\"\\cz\"",                      "ILLEGAL" },
      // A literal cannot span lines: the quote is illegal and scanning goes on.
      { "\"ab\ncd\"",                    "ILLEGAL ID(ab) ID(cd) ILLEGAL" },
   };
   for (const TokenCase &c : cases)
      EXPECT_SAME_TEXT(tokens(c.text), c.tokens) << "input: " << c.text;
}

TEST_F(ScanTest, EscapeRoundTrip)
{
   // Every byte from 1 to 255 survives expand then collapse.
   char raw[256];
   for (int i = 1; i < 256; i++)
      raw[i - 1] = char(i);
   raw[255] = 0;
   char expanded[256 * 4 + 1];
   expandEscape(expanded, raw);
   ASSERT_TRUE(collapseEscape(expanded));
   EXPECT_STREQ(expanded, raw);

   // The markup bytes expand to their own short forms.
   char out[64];
   expandEscape(out, "a\x10" "b\"\\'\r\n\t\x01\x0F\x7F\xC3");
   EXPECT_STREQ(out, "a\\cpb\\\"\\\\\\'\\r\\n\\t\\x01\\cr\x7F\xC3");
}

TEST_F(ScanTest, CollapseEscapeStopsAtTheTerminator)
{
   // A trailing single backslash fails without reading past the end; the
   // byte after the terminator must stay untouched.
   char buf[8] = { 'a', 'b', '\\', 0, 'Z', 0 };
   EXPECT_FALSE(collapseEscape(buf));
   EXPECT_EQ(buf[4], 'Z');
   char hex[] = "\\x4";
   EXPECT_FALSE(collapseEscape(hex));
   char markup[] = "\\c";
   EXPECT_FALSE(collapseEscape(markup));
}

TEST_F(ScanTest, LineCounting)
{
   // Keywords carry their line; LF and CRLF count once; lines inside
   // comments count too.
   SetScanBuffer("if\r\nwhile // x\n\n  for", nullptr);
   CMD_reset();
   EXPECT_EQ(CMDGetCurrentLine(), 1);
   EXPECT_EQ(CMDlex(), TOK_rwIF);
   EXPECT_EQ(CMDlval.i, 1);
   EXPECT_EQ(CMDlex(), TOK_rwWHILE);
   EXPECT_EQ(CMDlval.i, 2);
   EXPECT_EQ(CMDlex(), TOK_rwFOR);
   EXPECT_EQ(CMDlval.i, 4);
   EXPECT_EQ(CMDlex(), 0);
   EXPECT_EQ(CMDlex(), 0);

   // A new buffer starts again at line 1.
   SetScanBuffer("x", nullptr);
   EXPECT_EQ(CMDGetCurrentLine(), 1);
}

TEST_F(ScanTest, SyntaxErrorReports)
{
   SetScanBuffer("", StringTable->insert("a.cs", false));
   CMDerror("ignored");
   EXPECT_TRUE(gConsoleSyntaxError);
   EXPECT_TRUE(logged("a.cs Line: 1 - Syntax error."));
   EXPECT_STREQ(Con::getVariable("$ScriptError"), "a.cs Line: 1 - Syntax error.");

   SetScanBuffer("\n\n", StringTable->insert("b.cs", false));
   CMDlex();
   CMDerror("ignored");
   EXPECT_STREQ(Con::getVariable("$ScriptError"), "a.cs Line: 1 - Syntax error.\nb.cs Line: 3 - Syntax error.");

   // The recorded text is held to 256 bytes.
   Con::setVariable("$ScriptError", std::string(300, 'x').c_str());
   CMDerror("ignored");
   EXPECT_EQ(std::string(Con::getVariable("$ScriptError")).size(), 255u);

   SetScanBuffer("", nullptr);
   CMDerror("ignored");
   EXPECT_TRUE(logged("Syntax error in input."));

   CMD_reset();
   EXPECT_FALSE(gConsoleSyntaxError);
}

TEST_F(ScanTest, OverlongTokenIsASyntaxErrorNotAnExit)
{
   // 4095 characters fit; one more does not. Long comments are no tokens.
   std::string fits(4095, 'a');
   EXPECT_EQ(tokens(fits.c_str()), "ID(" + fits + ")");
   std::string comment = "//" + std::string(10000, 'c') + "\nx";
   EXPECT_SAME_TEXT(tokens(comment.c_str()), "ID(x)");

   std::string tooLong(4096, 'a');
   EXPECT_EQ(tokens(tooLong.c_str()), "ILLEGAL");
   EXPECT_TRUE(logged("CMDlex: Token buffer overflow"));
   std::string longString = "\"" + std::string(5000, 's') + "\"";
   EXPECT_EQ(tokens(longString.c_str()), "ILLEGAL");
}
