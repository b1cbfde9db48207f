//-----------------------------------------------------------------------------
// The chat word filter: folding, refusals, the table limit, overwriting, and
// the console functions.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "console/console.h"
#include "core/stringTable.h"
#include "util/badWordFilter.h"

namespace
{
struct FilterCase
{
   const char *text;
   bool        contains;
};

TEST(BadWordFilter, FoldsCaseDigitsAccentsAndSkipsNonLetters)
{
   BadWordFilter f;
   ASSERT_TRUE(f.addBadWord("bad"));
   ASSERT_TRUE(f.addBadWord("foil"));
   const FilterCase cases[] = {
      {"B-A-D", true},
      {"BAD", true},
      {"b.a.d", true},
      {"b4d...", false},               // 4 is no letter: it is skipped, leaving b, d
      {"so bAd today", true},
      {"b \t a \n d", true},
      {"b\xE0" "d", true},             // a with a grave accent
      {"\xC2\xC1\xD0", false},         // the last one folds to D, the first to A
      {"\xDF" "\xC0" "\xDE", true},    // sharp s as B, A, thorn as D
      {"F01L", true},                  // 0 as O, 1 as I
      {"f0i\xA3", true},               // the pound sign as L
      {"ba", false},
      {"bda", false},
      {"", false},
      {"xxxxxxxxbaxbd", false},
   };
   for (const FilterCase &c : cases)
      EXPECT_EQ(f.containsBadWords(c.text), c.contains) << '"' << c.text << '"';
}

TEST(BadWordFilter, FoldingTable)
{
   for (int c = 0; c < 128; c++)
   {
      char expect = '-';
      if (c >= 'A' && c <= 'Z')
         expect = char(c);
      else if (c >= 'a' && c <= 'z')
         expect = char(c - 'a' + 'A');
      else if (c == '0')
         expect = 'O';
      else if (c == '1')
         expect = 'I';
      EXPECT_EQ(BadWordFilter::remap(U8(c)), expect) << c;
   }
   struct { U8 byte; char letter; } high[] = {
      {0x80, 'C'}, {0x81, '-'}, {0x83, 'F'}, {0x86, 'T'}, {0x87, 'T'}, {0x8A, 'S'}, {0x8C, 'C'},
      {0x8E, 'Z'}, {0x9A, 'S'}, {0x9C, 'C'}, {0x9E, 'Z'}, {0x9F, 'Y'}, {0xA0, '-'}, {0xA2, 'C'},
      {0xA3, 'L'}, {0xA4, 'O'}, {0xA5, 'Y'}, {0xA7, 'S'}, {0xA9, 'C'}, {0xAA, 'A'}, {0xAE, 'R'},
      {0xB2, 'U'}, {0xB3, 'T'}, {0xB5, 'U'}, {0xB6, 'P'}, {0xB9, 'I'}, {0xBA, 'O'}, {0xBF, '-'},
      {0xC0, 'A'}, {0xC6, 'A'}, {0xC7, 'C'}, {0xCB, 'E'}, {0xCF, 'I'}, {0xD0, 'D'}, {0xD1, 'N'},
      {0xD6, 'O'}, {0xD7, 'X'}, {0xD8, 'O'}, {0xDC, 'U'}, {0xDD, 'Y'}, {0xDE, 'D'}, {0xDF, 'B'},
      {0xE6, 'A'}, {0xE7, 'C'}, {0xE8, 'E'}, {0xEC, 'I'}, {0xF0, 'D'}, {0xF1, 'N'}, {0xF2, 'O'},
      {0xF7, '-'}, {0xF8, 'O'}, {0xF9, 'U'}, {0xFD, 'Y'}, {0xFE, 'D'}, {0xFF, 'Y'},
   };
   for (const auto &h : high)
      EXPECT_EQ(BadWordFilter::remap(h.byte), h.letter) << std::hex << int(h.byte);
}

TEST(BadWordFilter, RefusedWordsLeaveTheListAsItWas)
{
   BadWordFilter f;
   ASSERT_TRUE(f.addBadWord("bad"));
   ASSERT_TRUE(f.addBadWord("crude"));
   const std::string longest(32, 'q');
   const struct { std::string word; bool accepted; } cases[] = {
      {std::string(33, 'z'), false},   // longer than 32
      {longest, true},
      {"two words", false},
      {"b2d", false},                  // only 0 and 1 stand for letters
      {"badly", false},                // a listed word is its beginning
      {"bad", false},                  // already listed
      {"cru", false},                  // the beginning of a listed word
      {"cr\xFC" "del", false},         // a listed word is its beginning, spelt with an accent
      {"", true},                      // adds nothing
      {"L00T", true},
   };
   for (const auto &c : cases)
      EXPECT_EQ(f.addBadWord(c.word.c_str()), c.accepted) << '"' << c.word << '"';

   EXPECT_TRUE(f.containsBadWords("bad"));
   EXPECT_TRUE(f.containsBadWords("crude"));
   EXPECT_TRUE(f.containsBadWords(longest.c_str()));
   EXPECT_TRUE(f.containsBadWords("loot"));
   EXPECT_FALSE(f.containsBadWords("cru"));
   EXPECT_FALSE(f.containsBadWords("two"));
   EXPECT_FALSE(f.containsBadWords(std::string(31, 'q').c_str()));
}

// Words that each need a chain of new tables soon reach the 16-bit table
// limit; past it a word is refused rather than given an index that reads as
// a marker, and every word taken before is still found.
TEST(BadWordFilter, TableLimitRefusesInsteadOfCorrupting)
{
   BadWordFilter f;
   std::vector<std::string> accepted;
   bool refused = false;
   for (U32 i = 0; i < 3000 && !refused; i++)
   {
      std::string word;
      for (U32 n = i, k = 0; k < 3; k++, n /= 26)
         word += char('a' + n % 26);
      word += std::string(29, 'z');
      if (f.addBadWord(word.c_str()))
         accepted.push_back(word);
      else
         refused = true;
   }
   ASSERT_TRUE(refused);
   EXPECT_GT(accepted.size(), 2000u);
   for (const std::string &w : accepted)
      ASSERT_TRUE(f.containsBadWords(w.c_str())) << w;
   EXPECT_FALSE(f.containsBadWords(std::string(32, 'z').c_str()));

   // A word that needs no new table still fits.
   EXPECT_TRUE(f.addBadWord("aaq"));
   EXPECT_TRUE(f.containsBadWords("AAQ"));
}

TEST(BadWordFilter, StarReplacementCoversOnlyTheLettersOfEachMatch)
{
   BadWordFilter f;
   ASSERT_TRUE(f.addBadWord("bad"));
   ASSERT_TRUE(f.addBadWord("ugly"));
   const struct { const char *in, *out; } cases[] = {
      {"you are bad, B.A.D and bAd!", "you are ***, *.*.* and ***!"},
      {"badbad", "******"},
      {"bbad", "b***"},
      {"b4d good", "b4d good"},
      {"u-g-l-y duckling", "*-*-*-* duckling"},
      {"bugly", "b****"},
      {"nothing here", "nothing here"},
      {"", ""},
   };
   for (const auto &c : cases)
   {
      std::string text = c.in;
      f.filterString(text.data(), "*");
      EXPECT_EQ(text, c.out);
   }
}

TEST(BadWordFilter, ReplacementCharactersRotateAcrossCalls)
{
   BadWordFilter f;
   ASSERT_TRUE(f.addBadWord("bad"));
   const char *chars = "xyzw";
   std::set<std::string> results;
   for (int i = 0; i < 6; i++)
   {
      std::string text = "a bad day";
      f.filterString(text.data(), chars);
      ASSERT_EQ(text.size(), 9u);
      EXPECT_EQ(text.substr(0, 2), "a ");
      EXPECT_EQ(text.substr(5), " day");
      for (int k = 2; k < 5; k++)
         EXPECT_NE(std::string(chars).find(text[k]), std::string::npos) << text;
      results.insert(text);
   }
   EXPECT_GT(results.size(), 1u);

   // No replacement and an empty one both fall back to the default characters,
   // which are no letters, so the word is gone either way.
   for (const char *replacement : {(const char *)nullptr, ""})
   {
      std::string text = "bad!";
      f.filterString(text.data(), replacement);
      EXPECT_EQ(text[3], '!');
      for (int k = 0; k < 3; k++)
         EXPECT_EQ(BadWordFilter::remap(U8(text[k])), '-') << text;
      EXPECT_FALSE(f.containsBadWords(text.c_str()));
   }
}

//-----------------------------------------------------------------------------
// Console functions, through the real console.

struct FilterConsoleTest : ::testing::Test
{
   bool ownStringTable = false;

   void SetUp() override
   {
      if (!StringTable)
      {
         _StringTable::create();
         ownStringTable = true;
      }
      Con::init();
      Con::setLogMode(0);
      BadWordFilter::create();
   }
   void TearDown() override
   {
      BadWordFilter::create();
      Con::shutdown();
      if (ownStringTable)
         _StringTable::destroy();
   }

   std::string run(std::vector<const char *> args)
   {
      return Con::execute(S32(args.size()), args.data());
   }
};

TEST_F(FilterConsoleTest, FunctionsActOnTheGlobalFilter)
{
   EXPECT_EQ(run({"containsBadWords", "a bad day"}), "0");
   EXPECT_EQ(run({"addBadWord", "bad"}), "1");
   EXPECT_EQ(run({"addBadWord", "bad word"}), "0");
   EXPECT_EQ(run({"containsBadWords", "a B.A.D day"}), "1");
   EXPECT_EQ(run({"filterString", "a bad day", "#"}), "a ### day");
   const std::string filtered = run({"filterString", "a bad day"});
   EXPECT_EQ(filtered.size(), 9u);
   EXPECT_FALSE(gBadWordFilter->containsBadWords(filtered.c_str()));
   EXPECT_EQ(run({"filterString", "a bad day", ""}).substr(5), " day");
   EXPECT_TRUE(Con::isFunction("filterString"));
}

TEST_F(FilterConsoleTest, FunctionsDoNothingWithoutAFilter)
{
   ASSERT_EQ(run({"addBadWord", "bad"}), "1");
   BadWordFilter::destroy();
   EXPECT_EQ(run({"addBadWord", "worse"}), "0");
   EXPECT_EQ(run({"containsBadWords", "bad"}), "0");
   EXPECT_EQ(run({"filterString", "so bad", "*"}), "so bad");
   EXPECT_EQ(run({"filterString", "so bad"}), "so bad");
}
} // namespace
