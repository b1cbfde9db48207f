//-----------------------------------------------------------------------------
// FindMatch against the walk its rules describe, written out here as that
// recursive walk: random patterns over a small alphabet (letters of both
// cases, '*' and '?') against random names, both ways of case.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <random>
#include <string>

#include "core/findMatch.h"

namespace
{

char fold(char c, bool cs)
{
   return (!cs && c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// At a '*', the rest of the pattern is tried at every occurrence of the
// character after the star, from the current position on.
bool walk(const char *exp, const char *str, bool cs)
{
   while (*exp && *str)
   {
      if (*exp == '*')
      {
         exp++;
         const char c = fold(*exp, cs);
         for (const char *s = str;; s++)
         {
            if (fold(*s, cs) == c && walk(exp, s, cs))
               return true;
            if (!*s)
               return false;
         }
      }
      if (*exp != '?' && fold(*exp, cs) != fold(*str, cs))
         return false;
      exp++;
      str++;
   }
   return !*exp && !*str;
}

} // namespace

TEST(FindMatch, SameMatchesAsTheWalkOnRandomPatterns)
{
   std::mt19937 rng(20270102);
   const char patternChars[] = "aAbB*?*";
   const char nameChars[] = "aAbB?*";
   int matches = 0;
   for (int t = 0; t < 200000; t++)
   {
      std::string exp, str;
      for (int i = int(rng() % 8); i > 0; i--)
         exp += patternChars[rng() % 7];
      for (int i = int(rng() % 10); i > 0; i--)
         str += nameChars[rng() % 6];
      const bool cs = rng() & 1;
      const bool expected = walk(exp.c_str(), str.c_str(), cs);
      matches += expected;
      ASSERT_EQ(FindMatch::isMatch(exp.c_str(), str.c_str(), cs), expected)
         << '"' << exp << "\" ~ \"" << str << "\" caseSensitive " << cs;
   }
   EXPECT_GT(matches, 10000);   // the draw makes both answers common
}

// A star followed by a letter finds that letter by the same case rule as
// every other comparison.
TEST(FindMatch, StarThenLetterFollowsTheCaseRule)
{
   struct { const char *exp, *str; bool caseSens, match; } cases[] = {
      {"*s", "MAINS", false, true},   {"*S", "mains", false, true},  {"*s", "MAINS", true, false},
      {"*S", "mains", true, false},   {"*s", "mains", true, true},   {"m*N*", "MAINS", false, true},
      {"$*a*b", "$XAyB", false, true}, {"$*a*b", "$XAyB", true, false},
   };
   for (auto &c : cases)
      EXPECT_EQ(FindMatch::isMatch(c.exp, c.str, c.caseSens), c.match) << c.exp << " ~ " << c.str << " " << c.caseSens;
}

// Long names and many stars: the answer without the walk's blow-up, and
// names past the matcher's on-stack rows.
TEST(FindMatch, ManyStarsAndLongNames)
{
   const std::string stars = "$*a*a*a*a*a*a*a*a*a*a*a*a*b";
   EXPECT_FALSE(FindMatch::isMatch(stars.c_str(), ("$" + std::string(60, 'a')).c_str()));
   EXPECT_TRUE(FindMatch::isMatch(stars.c_str(), ("$" + std::string(60, 'a') + "b").c_str()));
   const std::string longName = std::string(5000, 'x') + ".cs";
   EXPECT_TRUE(FindMatch::isMatch("*.cs", longName.c_str()));
   EXPECT_FALSE(FindMatch::isMatch("*.csx", longName.c_str()));
   EXPECT_TRUE(FindMatch::isMatch("x*x?cs", longName.c_str()));
}
