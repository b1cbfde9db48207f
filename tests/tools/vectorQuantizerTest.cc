//-----------------------------------------------------------------------------
// The principal-axis quantizer: its documented splitting decisions on small
// hand-made sets, and bit-for-bit agreement with the literal transcription on
// random sets.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "huebake/quantVector.h"
#include "referenceQuantizer.h"

namespace
{

/// Owns the element storage behind an array of quantVector.
struct VectorArray
{
   std::vector<float>       elems;
   std::vector<quantVector> vecs;

   VectorArray(int n, int dim) : elems(size_t(n) * dim), vecs(n)
   {
      for (int i = 0; i < n; i++)
         vecs[i] = {dim, 0.0f, &elems[size_t(i) * dim]};
   }
   explicit VectorArray(const std::vector<reference::Vec> &in)
      : VectorArray(int(in.size()), in.empty() ? 1 : int(in[0].c.size()))
   {
      for (size_t i = 0; i < in.size(); i++)
      {
         for (size_t k = 0; k < in[i].c.size(); k++)
            vecs[i].pElem[k] = in[i].c[k];
         vecs[i].weight = in[i].w;
      }
   }
};

std::vector<reference::Vec> run(const std::vector<reference::Vec> &in, int maxOut)
{
   VectorArray input(in);
   int dim = in.empty() ? 1 : int(in[0].c.size());
   VectorArray output(maxOut, dim);
   int count = maxOut;
   EXPECT_EQ(quantizeVectors(input.vecs.data(), int(in.size()), output.vecs.data(), count), 0);
   std::vector<reference::Vec> out;
   for (int i = 0; i < count; i++)
      out.push_back({std::vector<float>(output.vecs[i].pElem, output.vecs[i].pElem + dim), output.vecs[i].weight});
   // The inputs are never modified.
   for (size_t i = 0; i < in.size(); i++)
      EXPECT_EQ(std::memcmp(input.vecs[i].pElem, in[i].c.data(), in[i].c.size() * sizeof(float)), 0);
   return out;
}

std::vector<reference::Vec> oneD(std::initializer_list<std::pair<float, float>> valueWeight)
{
   std::vector<reference::Vec> v;
   for (auto &p : valueWeight)
      v.push_back({{p.first}, p.second});
   return v;
}

void expectSame(const std::vector<reference::Vec> &got, const std::vector<reference::Vec> &want)
{
   ASSERT_EQ(got.size(), want.size());
   for (size_t i = 0; i < got.size(); i++)
   {
      ASSERT_EQ(got[i].c.size(), want[i].c.size());
      for (size_t k = 0; k < got[i].c.size(); k++)
         EXPECT_EQ(got[i].c[k], want[i].c[k]) << "vector " << i << " component " << k;
      EXPECT_EQ(got[i].w, want[i].w) << "vector " << i;
   }
}

bool bitIdentical(const std::vector<reference::Vec> &a, const std::vector<reference::Vec> &b)
{
   if (a.size() != b.size())
      return false;
   for (size_t i = 0; i < a.size(); i++)
      if (a[i].c.size() != b[i].c.size() ||
          std::memcmp(a[i].c.data(), b[i].c.data(), a[i].c.size() * sizeof(float)) != 0 ||
          std::memcmp(&a[i].w, &b[i].w, sizeof(float)) != 0)
         return false;
   return true;
}

} // namespace

// Each case: the inputs, the requested count and the expected nodes, in node
// order (node 0 keeps the first half of every split of the root's line).
TEST(VectorQuantizer, SplittingDecisions)
{
   struct Case
   {
      const char                 *what;
      std::vector<reference::Vec> in;
      int                         maxOut;
      std::vector<reference::Vec> expect;
   };
   std::vector<Case> cases = {
      {"first vector carries more than half the weight: split after it",
       oneD({{0.0f, 5.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}}), 2,
       oneD({{0.0f, 5.0f}, {0.75f, 2.0f}})},
      {"half reached only at the last vector: split one earlier",
       oneD({{0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 5.0f}}), 2,
       oneD({{0.25f, 2.0f}, {1.0f, 5.0f}})},
      {"equal criteria: the lower node index is split, its halves keep index 0 and take the next",
       oneD({{1.0f, 1.0f}, {0.0f, 1.0f}, {0.75f, 1.0f}, {0.25f, 1.0f}}), 3,
       oneD({{0.0f, 1.0f}, {0.875f, 2.0f}, {0.25f, 1.0f}})},
      {"weighted centre of the remaining node",
       oneD({{0.0f, 1.0f}, {1.0f, 3.0f}, {0.0f, 2.0f}}), 1,
       oneD({{0.5f, 6.0f}})},
   };
   for (auto &c : cases)
   {
      SCOPED_TRACE(c.what);
      expectSame(run(c.in, c.maxOut), c.expect);
   }
}

TEST(VectorQuantizer, FewerInputsThanOutputsAreCopiedInOrder)
{
   std::mt19937 rng(7);
   std::uniform_real_distribution<float> u(0.0f, 1.0f);
   std::vector<reference::Vec> in;
   for (int i = 0; i < 200; i++)
      in.push_back({{u(rng), u(rng), u(rng)}, float(i % 3)});
   in[5] = in[6];   // duplicates are not merged
   expectSame(run(in, 256), in);
}

TEST(VectorQuantizer, IdenticalVectorsGiveOneRepresentative)
{
   std::vector<reference::Vec> in(1000, reference::Vec{{0.25f, 0.5f, 0.75f, 1.0f}, 1.0f});
   expectSame(run(in, 256), {{{0.25f, 0.5f, 0.75f, 1.0f}, 1000.0f}});
}

// A two-vector node is cut in its current order, without an axis of its own:
// here the parent's axis (along y) put P before Q, while Q's own axis would
// put Q first.
TEST(VectorQuantizer, TwoVectorNodeKeepsItsOrder)
{
   std::vector<reference::Vec> in = {
      {{0.625f, 0.0f}, 1.0f},    // P
      {{0.5f, 0.125f}, 1.0f},    // Q
      {{0.5f, 1.0f}, 1.0f},      // R
      {{0.5625f, 1.0f}, 1.0f},   // S
   };
   auto out = run(in, 3);
   ASSERT_EQ(out.size(), 3u);
   EXPECT_EQ(out[0].c, in[0].c);
   EXPECT_EQ(out[2].c, in[1].c);
   EXPECT_EQ(out[1].w, 2.0f);
}

// Vectors that differ only along a direction orthogonal to the start vector
// (100, 99, 98) make the first power-iteration product zero; the iteration
// restarts from a unit vector and still finds the axis.
TEST(VectorQuantizer, NullSpaceStartVectorStillSplits)
{
   // d = (99, -100, 0) / |d| is orthogonal to (100, 99, 98).
   // Dyadic steps keep every value and the covariance exact.
   const float base[3] = {0.25f, 0.5f, 0.5f};
   std::vector<reference::Vec> in;
   for (int i = 0; i < 4; i++)
   {
      float t = float(i) / 4096.0f;
      in.push_back({{base[0] + 99.0f * t, base[1] - 100.0f * t, base[2]}, 1.0f});
   }
   auto out = run(in, 2);
   ASSERT_EQ(out.size(), 2u);
   for (auto &v : out)
      for (float c : v.c)
         EXPECT_FALSE(std::isnan(c));
   EXPECT_TRUE(bitIdentical(out, reference::quantize(in, 2)));
}

// The production quantizer against the literal transcription: random sets in
// three and four dimensions, with heavy duplication, tiny and large, equal
// and varied weights. Every output bit must agree.
TEST(VectorQuantizer, MatchesLiteralTranscription)
{
   struct Shape
   {
      int  dim, count, maxOut, distinctValues;
      bool byteSamples, varyWeights;
   };
   const Shape shapes[] = {
      {3, 1, 256, 256, true, false},    {3, 2, 1, 256, true, false},   {3, 3, 2, 256, true, false},
      {4, 7, 3, 2, true, false},        {3, 257, 256, 256, true, false}, {4, 300, 256, 3, true, false},
      {3, 2000, 256, 256, true, false}, {4, 2000, 256, 256, true, false}, {3, 5000, 256, 4, true, false},
      {4, 5000, 64, 8, true, false},    {3, 1500, 200, 0, false, true},  {4, 1500, 17, 0, false, true},
      {3, 40000, 256, 256, true, false},
   };
   std::mt19937 rng(20261218);
   for (const Shape &s : shapes)
      for (int round = 0; round < 3; round++)
      {
         std::vector<reference::Vec> in;
         for (int i = 0; i < s.count; i++)
         {
            reference::Vec v;
            for (int k = 0; k < s.dim; k++)
            {
               if (s.byteSamples)
               {
                  int b = int(rng() % 256);
                  if (s.distinctValues < 256)
                     b = int(rng() % s.distinctValues) * (255 / (s.distinctValues > 1 ? s.distinctValues - 1 : 1));
                  v.c.push_back(float(double(b) * double(1.0f / 255.0f)));
               }
               else
                  v.c.push_back(std::uniform_real_distribution<float>(0.0f, 1.0f)(rng));
            }
            v.w = s.varyWeights ? float(1 + rng() % 8) * 0.25f : 1.0f;
            in.push_back(v);
         }
         SCOPED_TRACE(testing::Message() << "dim " << s.dim << " count " << s.count << " maxOut " << s.maxOut
                                         << " round " << round);
         auto got = run(in, s.maxOut);
         auto want = reference::quantize(in, s.maxOut);
         EXPECT_TRUE(bitIdentical(got, want));
         EXPECT_LE(int(got.size()), s.maxOut);
      }
}
