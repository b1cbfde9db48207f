//-----------------------------------------------------------------------------
// addRepeated against the additions made one at a time: random sums and
// terms of both signs and every scale, terms exactly half-way between grid
// points, sums that cross binades, zero and tiny values, in double and float.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstring>
#include <random>

#include "huebake/repeatedSum.h"

namespace
{

template <class T>
T oneByOne(T total, T term, U32 times)
{
   for (U32 i = 0; i < times; i++)
      total = T(total + term);
   return total;
}

template <class T>
bool sameBits(T a, T b)
{
   return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
void checkMany(std::mt19937_64 &rng)
{
   std::uniform_int_distribution<int> scale(-40, 20), count(0, 5000), kind(0, 5);
   std::uniform_real_distribution<double> unit(-1.0, 1.0);
   for (int round = 0; round < 20000; round++)
   {
      T total = T(std::ldexp(unit(rng), scale(rng)));
      T term;
      switch (kind(rng))
      {
         case 0:  term = T(std::ldexp(unit(rng), scale(rng))); break;
         case 1:  term = T(total * T(std::ldexp(unit(rng), -20))); break;           // much smaller than the sum
         case 2:  term = T(std::ldexp(T(1 + 2 * (rng() % 8)), scale(rng))); break;   // few significant bits: ties
         case 3:  term = T(-total * T(0.001)); break;                                // runs the sum toward zero
         case 4:  term = T(0); break;
         default: term = T(std::ldexp(unit(rng), -1000 / (sizeof(T) == 4 ? 10 : 1))); break;   // tiny
      }
      if (round % 7 == 0)
         total = T(0);
      const U32 times = U32(count(rng));
      const T want = oneByOne(total, term, times), got = addRepeated(total, term, times);
      ASSERT_TRUE(sameBits(got, want)) << "total " << double(total) << " term " << double(term) << " times "
                                       << times << ": got " << double(got) << " want " << double(want);
   }
}

} // namespace

TEST(RepeatedSum, MatchesOneAdditionAtATime)
{
   std::mt19937_64 rng(1812);
   checkMany<double>(rng);
   checkMany<float>(rng);
}

// The cases a counting sum meets most: many equal terms from zero, a term
// exactly half a grid step of the sum, zero terms, terms near a quarter
// step, a sum crossing zero.
TEST(RepeatedSum, EdgeCases)
{
   struct Case
   {
      double total, term;
      U32    times;
   } cases[] = {
      {0.0, 1.0 / 255.0, 1000000},
      {1.0, std::ldexp(1.0, -53), 1000},          // half the spacing above 1: ties to even, the sum stays
      {1.0, 3 * std::ldexp(1.0, -53), 1000},      // one and a half: alternating parity settles
      {0.75, -0.001, 2000},                       // crosses zero
      {-0.0, 0.0, 10},                            // zero terms: the first addition settles the sign
      {-0.0, -0.0, 10},
      {0.0, -0.0, 10},
      {3.0, 0.0, 1000},
      {1.0, -0.9 * std::ldexp(1.0, -54), 1000},   // below a quarter step at a binade's start: stays
      {1.0, -1.1 * std::ldexp(1.0, -54), 1000},   // just above it: steps down into the finer binade
      {1.5, 0.99 * std::ldexp(1.0, -54), 1000},
      {-1.0, 1.1 * std::ldexp(1.0, -54), 1000},
      {1e300, 1e300, 10},                         // overflows to infinity
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.total << " + " << c.term << " x " << c.times);
      EXPECT_TRUE(sameBits(addRepeated(c.total, c.term, c.times), oneByOne(c.total, c.term, c.times)));
      EXPECT_TRUE(sameBits(addRepeated(float(c.total), float(c.term), c.times),
                           oneByOne(float(c.total), float(c.term), c.times)));
   }
}

// The step count's division: a double division corrected to the exact
// quotient, also where the double rounds across a whole number.
TEST(RepeatedSum, QuotientIsExact)
{
   const S64 big = (S64(1) << 53) - 1;
   const S64 cases[][2] = {{0, 1},          {7, 7},          {6, 7},        {big, 1},       {big, 3},
                           {big - 1, big},  {big, big},      {big, 2},      {-big, 3},      {-7, 7},
                           {-6, 7},         {big - 2, 3},    {(S64(1) << 52) + 1, (S64(1) << 26) + 1}};
   for (const auto &c : cases)
      EXPECT_EQ(quotient(c[0], c[1]), c[0] / c[1]) << c[0] << " / " << c[1];
   std::mt19937_64 rng(99);
   for (int i = 0; i < 100000; i++)
   {
      const S64 a = S64(rng() % U64(big)) - (i % 2 ? 0 : S64(rng() % U64(big)));
      const S64 b = S64(1 + rng() % (i % 3 ? 1000 : U64(big)));
      ASSERT_EQ(quotient(a, b), a / b) << a << " / " << b;
   }
}
