//-----------------------------------------------------------------------------
// Joined strings keep their exact length whatever joined them: a plain join,
// a separator character, a terminated comparison operand, a native's result
// or an indexed name.
//-----------------------------------------------------------------------------
#include "simFixture.h"
#include "console/console.h"

// Runs short scripts that join strings in different ways and compares the text they return. Most
// scripts return strlen next to the joined text, separated by bars, so a stray terminator or a
// wrong length shows even when the visible characters look right.
TEST_F(SimTest, JoinedStringsHaveTheirExactLength)
{
   struct Case
   {
      const char *script;
      const char *result;
   };
   // In the first script the lengths are 6 for abcdef, 7 with one space, and 8 with a tab and a
   // newline. The loop in sjC appends four characters per round, first "00 z", where the first 0
   // is the false comparison and the second is %k, so three rounds give 12.
   const Case cases[] = {
      { "return strlen(\"abc\" @ \"def\") @ \"|\" @ strlen(\"abc\" SPC \"def\") @ \"|\" @ strlen(\"abc\" TAB \"de\" NL \"f\");",
        "6|7|8" },
      { "return strlen((\"ab\" $= \"ab\") @ \"cd\") @ \"|\" @ ((\"ab\" $= \"ab\") @ \"cd\");", "3|1cd" },
      { "function sjA() { %a = \"ab\" $= \"abc\"; %b = \"ab\" @ \"c\"; return strlen(%b) @ \"|\" @ %b @ \"|\" @ %a; } return sjA();",
        "3|abc|0" },
      { "return strlen(\"a\" @ (\"b\" @ (\"c\" SPC \"d\")) @ \"e\") @ \"|\" @ (\"a\" @ (\"b\" @ (\"c\" SPC \"d\")) @ \"e\");",
        "6|abc de" },
      { "function sjB() { $sj[\"a\", \"b\"] = 1; %i = 2; %j = \"q\"; $sj[%i, %j] = \"two\"; return $sja_b @ \"|\" @ $sj2_q; } return sjB();",
        "1|two" },
      { "function sjD() { new ScriptObject(SjObj) { }; SjObj.f[\"x\" @ 1] = \"fx\"; %r = SjObj.fx1 @ \"|\" @ SjObj.f[\"x1\"]; "
        "SjObj.delete(); return %r; } return sjD();",
        "fx|fx" },
      { "return strlen(getSubStr(\"abcdef\", 1, 3) @ \"x\") @ \"|\" @ strlen(\"\" @ \"\" @ \"x\") @ \"|\" @ strlen(\"\" SPC \"\");",
        "4|1|1" },
      { "function sjC() { for (%k = 0; %k < 3; %k++) %s = %s @ (\"x\" $= \"y\") @ %k SPC \"z\"; return strlen(%s) @ \"|\" @ %s; } return sjC();",
        "12|00 z01 z02 z" },
      { "$sj[\"ab\" @ \"c\", 5 @ \"\"] = \"idx\"; return $sjabc_5;", "idx" },
      { "return strlen(strupr(\"ab\" @ \"cd\") @ \"e\");", "5" },
   };
   for (const Case &c : cases)
   {
      const char *ret = Con::evaluate(c.script, false, nullptr);
      // EXPECT_STREQ treats null and an empty string as different, so a null result is turned into
      // empty text first.
      EXPECT_STREQ(ret ? ret : "", c.result) << c.script;
   }
}
