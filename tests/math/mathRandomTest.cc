//-----------------------------------------------------------------------------
// MRandomLCG: sequences reproducible from a seed.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <vector>
#include "math/mRandom.h"

namespace
{
std::vector<S32> draw(MRandomLCG &g, int n)
{
   std::vector<S32> v;
   for (int i = 0; i < n; i++)
      v.push_back(g.randI());
   return v;
}
} // namespace

TEST(Random, KnownSequencesFromSeeds)
{
   struct { S32 seed; std::vector<S32> want; } cases[] = {
      { 1, { 16807, 282475249, 1622650073, 984943658 } },
      { 0, { 0, 0, 0 } },
      { S32(0xDEADBEEFu), { 1624390889, 178067112, 1329231113, 114936450 } },
      // Negative seeds take the branch that keeps the product to 32 bits.
      { -1, { -16807, -282475249, -1622647863, 1199696159 } },
   };
   for (const auto &c : cases)
   {
      MRandomLCG g(c.seed);
      EXPECT_EQ(draw(g, int(c.want.size())), c.want) << "seed " << c.seed;
   }
   MRandomLCG zero(0);
   EXPECT_EQ(zero.randF(), 0.0f);
}

// For seeds in 1 .. 2^31-2 the sequence is x' = 16807 x mod (2^31 - 1),
// computed here directly in 64 bits; reseeding restarts it.
TEST(Random, MatchesTheModularProductAndRestartsOnReseed)
{
   for (S32 seed : { 1, 127773, 127774, 2147483646, 987654321 })
   {
      MRandomLCG g(seed);
      S64 x = seed;
      for (int i = 0; i < 5000; i++)
      {
         x = x * 16807 % 2147483647;
         S32 got = g.randI();
         ASSERT_EQ(got, x) << "seed " << seed << " step " << i;
         ASSERT_GE(got, 1);
      }
      g.setSeed(seed);
      MRandomLCG fresh(seed);
      EXPECT_EQ(draw(g, 10), draw(fresh, 10));
   }
}

TEST(Random, RandFIsTheUnsignedValueTimesTwoToTheMinus31)
{
   MRandomLCG g(42), h(42);
   for (int i = 0; i < 1000; i++)
   {
      F32 f = g.randF();
      EXPECT_EQ(f, F32(double(U32(h.randI())) / 2147483648.0));
      EXPECT_GT(f, 0.0f);
      EXPECT_LE(f, 1.0f);
   }
   // Read unsigned, a negative state lands above 1.
   MRandomLCG n(-1);
   EXPECT_GT(n.randF(), 1.0f);
}

// Default construction draws seeds 0 .. 32767 from the class-wide source in
// construction order.
TEST(Random, DefaultSeedsFollowTheSourceChain)
{
   U32 saved = MRandomLCG::msSeed;
   MRandomLCG::msSeed = 1376312589;
   MRandomLCG a, b, c;
   EXPECT_EQ(a.getSeed(), 29377);
   EXPECT_EQ(b.getSeed(), 15336);
   EXPECT_EQ(c.getSeed(), 2525);
   EXPECT_EQ(gRandGenSeed, 1376312589u);
   MRandomLCG::msSeed = saved;
}

// The engine's two default generators are made before main; a generator made
// on first use afterwards takes the third seed of the chain.
TEST(Random, GeneratorsMadeOnFirstUseFollowTheEnginesTwo)
{
   U32 saved = MRandomLCG::msSeed;
   EXPECT_EQ(saved, 15336u);
   MRandomLCG firstUse;
   EXPECT_EQ(firstUse.getSeed(), 2525);
   MRandomLCG::msSeed = saved;
}
