//-----------------------------------------------------------------------------
// Indexed variable names: the remembered name of an index is always the name
// the string table gives the joined text, whatever spelling, index text or
// deletion came before.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <string>
#include "consoleTestEnv.h"
#include "console/arrayNames.h"
#include "console/console.h"
#include "core/stringTable.h"

static std::string eval(const std::string &text) { return Con::evaluate(text.c_str()); }

TEST(ArrayNames, EveryTextInternsAsTheStringTableDoes)
{
   // Asked twice, in this order, so the second answer comes from the cache
   // where there is one, and near-miss spellings sit next to each other.
   const char *texts[] = {
      "$an5", "$an05", "$an0", "$an00", "$AN5", "$aN5", "$an", "$an-1", "$an0.5", "$an1.23457e+06",
      "$an1234567", "$an4294967295", "$an99999999999", "$an1048575", "$an1048576", "$an7000000",
      "5", "0", "", "$an_5", "$an5x", "$anx5",
      "$averyveryveryverylongbasenamethatisoverfortysevenchars12",
   };
   for (int pass = 0; pass < 2; pass++)
      for (const char *t : texts)
         EXPECT_EQ(ArrayNames::intern(t, U32(strlen(t))), StringTable->insert(t)) << t << " pass " << pass;
   // The first spelling interned is the one every later case variant gets.
   EXPECT_STREQ(ArrayNames::intern("$AN5", 4), "$an5");
}

TEST(ArrayNames, ManyBasesAndFarIndexesStayExact)
{
   // More bases than the cache holds, in turns, with numbers far apart.
   for (int round = 0; round < 3; round++)
      for (int base = 0; base < 12; base++)
         for (U32 n : {0u, 1u, 2u, 9u, 10u, 500u, 100000u, 3u})
         {
            std::string text = "$mb" + std::to_string(base) + "x" + std::to_string(n);
            ASSERT_EQ(ArrayNames::intern(text.c_str(), U32(text.size())), StringTable->insert(text.c_str())) << text;
         }
}

TEST(ArrayNames, IndexedAndPlainSpellingsAreOneVariableThroughEveryChange)
{
   struct Case
   {
      const char *script;   // run in order; each result is checked
      const char *result;
   };
   const Case cases[] = {
      {"$ac[5] = \"five\"; return $ac5;", "five"},
      {"return $AC[5];", "five"},
      {"return $ac[\"5\"];", "five"},
      {"return $ac[\"05\"];", ""},
      {"$ac05 = \"oh-five\"; return $ac[\"05\"] @ \"/\" @ $ac[5];", "oh-five/five"},
      {"$ac[5] = \"\"; return $ac5 @ \"|\" @ $ac[5];", "|"},
      {"$ac5 = \"back\"; return $ac[5];", "back"},
      // A number's index text is its %g text: 1234567 prints as 1.23457e+06.
      {"function acBig() { %n = 1234566.5 + 0.5; $ac[%n] = \"big\"; return $ac[\"1.23457e+06\"] @ \"/\" @ $ac1234567; } return acBig();",
       "big/"},
      {"$ac[1234567] = \"literal\"; return $ac1234567;", "literal"},
      {"function acTenth() { %n = 0.1; $ac[%n] = \"tenth\"; return $ac[\"0.1\"]; } return acTenth();", "tenth"},
      {"$ac[-3] = \"neg\"; return $ac[\"-3\"];", "neg"},
      {"$ac[1,2] = \"two\"; return $ac1_2;", "two"},
      {"function acFill() { for (%i = 0; %i < 40; %i++) $ac[%i] = %i * 2; } acFill(); return $ac39 @ \"/\" @ $AC[39];",
       "78/78"},
      {"deleteVariables(\"$ac3?\"); return $ac[30] @ \"|\" @ $ac[39] @ \"|\" @ $ac[4] @ \"|\" @ $ac[3];", "||8|6"},
      {"$ac[30] = \"again\"; return $ac30;", "again"},
      {"deleteVariables(\"$ac*\"); return $ac[5] @ \"|\" @ $ac[4];", "|"},
      {"function acLoop() { for (%i = 0; %i < 3; %i++) { $ac[7] = %i; %s = %s @ $ac[7]; $ac[7] = \"\"; %s = %s @ $ac[7]; } "
       "return %s; } return acLoop();",
       "012"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(eval(c.script), c.result) << c.script;
}
