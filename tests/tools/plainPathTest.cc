//-----------------------------------------------------------------------------
// The fast quantizer and mapping against the plain ones they replace: the
// same bits from quantizeVectors and quantizeVectorsPlain, and the same .bm8
// bytes from whole huebake runs with and without HUEBAKE_PLAIN.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "huebake/quantVector.h"
#include "toolRunner.h"

namespace
{

U32 hashOf(U32 x, U32 y, U32 seed)
{
   U32 h = x * 374761393u + y * 668265263u + seed * 2246822519u;
   h = (h ^ (h >> 13)) * 1274126177u;
   return h ^ (h >> 16);
}

// Photo-like (gradients and grain: most pixels distinct) or flat (a few
// solid colours in blocks: long runs, few distinct colours).
void paint(GBitmap &bmp, bool photo)
{
   const U32 size = bmp.getWidth(), channels = bmp.bytesPerPixel;
   for (U32 y = 0; y < size; y++)
      for (U32 x = 0; x < size; x++)
      {
         U8 *p = bmp.pixelAddress(x, y, 0);
         for (U32 c = 0; c < channels; c++)
         {
            if (photo)
               p[c] = U8((x * (c + 1) * 200 / size + y * 55 / size + (hashOf(x, y, c) & 31)) & 0xFF);
            else
               p[c] = U8((hashOf(x / 16, y / 16, 7) >> (c * 8)) % 4 * 85);
         }
      }
}

struct Quantized
{
   std::vector<float> elems;
   std::vector<float> weights;
};

Quantized quantize(bool plain, std::vector<float> elems, const std::vector<float> &weights, int dim, int maxOut)
{
   const int n = int(weights.size());
   std::vector<quantVector> in(n), out(maxOut);
   for (int i = 0; i < n; i++)
      in[i] = {dim, weights[i], &elems[size_t(i) * dim]};
   Quantized r;
   r.elems.assign(size_t(maxOut) * dim, -1.0f);
   for (int i = 0; i < maxOut; i++)
      out[i] = {dim, 0.0f, &r.elems[size_t(i) * dim]};
   int count = maxOut;
   if (plain)
      quantizeVectorsPlain(in.data(), n, out.data(), count);
   else
      quantizeVectors(in.data(), n, out.data(), count);
   r.elems.resize(size_t(count) * dim);
   for (int i = 0; i < count; i++)
      r.weights.push_back(out[i].weight);
   return r;
}

bool sameBits(const std::vector<float> &a, const std::vector<float> &b)
{
   return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

} // namespace

// Each shape takes a different road through the fast quantizer: coded
// components with one weight, more than 256 values, mixed weights, a
// dimension without a fixed loop, and nodes whose keys tie across distinct
// vectors (values on a lattice, few of them).
TEST(PlainPath, QuantizerGivesTheSameBits)
{
   struct Shape
   {
      const char *what;
      int         dim, count, maxOut, levels;   // levels: distinct values per component, 0 for any float
      bool        mixedWeights;
   } shapes[] = {
      {"coded, many values", 4, 30000, 256, 256, false},
      {"coded, few values, many ties", 3, 30000, 256, 3, false},
      {"coded, two values", 4, 5000, 64, 2, false},
      {"any float", 3, 20000, 256, 0, false},
      {"mixed weights", 4, 8000, 100, 16, true},
      {"dimension 5", 5, 6000, 40, 8, false},
      {"dimension 1", 1, 6000, 40, 0, false},
   };
   std::mt19937 rng(4242);
   for (const Shape &s : shapes)
   {
      SCOPED_TRACE(s.what);
      std::vector<float> elems(size_t(s.count) * s.dim), weights(s.count, 1.0f);
      for (float &e : elems)
         e = s.levels ? float(double(rng() % s.levels) * double(1.0f / 255.0f) * (255.0 / (s.levels > 1 ? s.levels - 1 : 1)))
                      : std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
      if (s.mixedWeights)
         for (float &w : weights)
            w = float(1 + rng() % 4);
      Quantized fast = quantize(false, elems, weights, s.dim, s.maxOut);
      Quantized plain = quantize(true, elems, weights, s.dim, s.maxOut);
      EXPECT_TRUE(sameBits(fast.elems, plain.elems));
      EXPECT_TRUE(sameBits(fast.weights, plain.weights));
   }
}

// The roads a bitmap's samples can take: run-coded (few distinct vectors,
// ties merged by position), entry by entry with the order-independence check,
// and entry by entry with every node summed in its own order (what the check
// falls back to). Flat data with many ties on the entry road selects by input
// position within one key.
TEST(PlainPath, EveryRoadGivesTheSameBits)
{
   struct Shape
   {
      const char *what;
      int         dim, count, maxOut, levels;
      bool        runs;        // equal samples side by side
      int         heavyAt = -1;   // an input of weight 2 there (inside a run)
   } shapes[] = {
      {"few vectors, lattice ties", 3, 20000, 256, 3, true},
      {"two levels, four components", 4, 9000, 64, 2, true},
      {"many vectors", 4, 20000, 256, 256, true},
      {"many vectors, three components", 3, 20000, 256, 256, false},
      {"one vector repeated", 3, 3000, 16, 1, true},
      {"thousands of vectors", 3, 100000, 256, 20, false},
      {"two components, runs", 2, 5001, 32, 4, true},
      {"one component, runs", 1, 3003, 16, 9, true},
      {"runs, one input of weight 2", 4, 9000, 64, 2, true, 6001},
   };
   std::mt19937 rng(777);
   for (const Shape &s : shapes)
   {
      std::vector<float> elems(size_t(s.count) * s.dim), weights(s.count, 1.0f);
      for (int i = 0; i < s.count; i++)
      {
         // Runs of equal samples, as columns of a flat image give.
         const bool repeat = s.runs && i > 0 && rng() % 4 != 0;
         for (int k = 0; k < s.dim; k++)
            elems[size_t(i) * s.dim + k] =
               repeat ? elems[size_t(i - 1) * s.dim + k]
                      : float(double(rng() % s.levels) * double(1.0f / 255.0f) *
                              (255.0 / (s.levels > 1 ? s.levels - 1 : 1)));
      }
      if (s.heavyAt >= 0)
      {
         for (int k = 0; k < s.dim; k++)
            elems[size_t(s.heavyAt) * s.dim + k] = elems[size_t(s.heavyAt - 1) * s.dim + k];
         weights[s.heavyAt] = 2.0f;
      }
      const Quantized plain = quantize(true, elems, weights, s.dim, s.maxOut);
      for (int road = 0; road < 4; road++)
      {
         SCOPED_TRACE(testing::Message() << s.what << ", ordered " << (road & 1) << ", no runs " << (road >> 1));
         setQuantizerTestOptions(road & 1, road >> 1);
         const Quantized fast = quantize(false, elems, weights, s.dim, s.maxOut);
         EXPECT_TRUE(sameBits(fast.elems, plain.elems));
         EXPECT_TRUE(sameBits(fast.weights, plain.weights));
      }
      setQuantizerTestOptions(false, false);
   }
}

namespace
{

struct CodeList
{
   const std::vector<U32> *codes;
};

void copyCodes(const void *source, U32 *codes)
{
   const std::vector<U32> &c = *static_cast<const CodeList *>(source)->codes;
   std::memcpy(codes, c.data(), c.size() * sizeof(U32));
}

} // namespace

// Samples given by their channel bytes take the run and grid roads without
// vectors: the plain quantizer's bits on the same samples as floats, for
// flat runs, ties on a lattice, many distinct vectors and a single colour,
// down every road the seams select.
TEST(PlainPath, ByteCodedSamplesGiveTheSameBits)
{
   struct Shape
   {
      const char *what;
      int         dim, count, maxOut, levels;
      bool        runs;
   } shapes[] = {
      {"flat runs, four components", 4, 30000, 256, 4, true},
      {"lattice ties, three components", 3, 20000, 256, 3, true},
      {"many vectors, four components", 4, 20000, 256, 256, false},
      {"many vectors, three components", 3, 50000, 256, 256, false},
      {"one colour", 3, 5000, 256, 1, true},
      {"two components, runs", 2, 7001, 32, 16, true},
      {"one component", 1, 3003, 16, 256, false},
   };
   const float scale = 1.0f / 255.0f;
   std::mt19937 rng(4242);
   for (const Shape &s : shapes)
   {
      std::vector<U32> codes(s.count);
      std::vector<float> elems(size_t(s.count) * s.dim);
      for (int i = 0; i < s.count; i++)
      {
         U32 code = 0;
         for (int k = 0; k < s.dim; k++)
            code |= U32(s.levels == 1 ? 200 : rng() % s.levels * (255 / (s.levels > 1 ? s.levels - 1 : 1))) << (8 * k);
         codes[i] = s.runs && i > 0 && rng() % 8 != 0 ? codes[i - 1] : code;
         for (int k = 0; k < s.dim; k++)
            elems[size_t(i) * s.dim + k] = float(double((codes[i] >> (8 * k)) & 0xFF) * double(scale));
      }
      const Quantized plain = quantize(true, elems, std::vector<float>(s.count, 1.0f), s.dim, s.maxOut);
      const CodeList source = {&codes};
      for (int road = 0; road < 4; road++)
      {
         SCOPED_TRACE(testing::Message() << s.what << ", ordered " << (road & 1) << ", no runs " << (road >> 1));
         setQuantizerTestOptions(road & 1, road >> 1);
         std::vector<float> out(size_t(s.maxOut) * s.dim, -1.0f);
         std::vector<quantVector> vout(s.maxOut);
         for (int i = 0; i < s.maxOut; i++)
            vout[i] = {s.dim, 0.0f, &out[size_t(i) * s.dim]};
         int count = s.maxOut;
         ASSERT_TRUE(quantizeSampleCodes(s.count, s.dim, scale, copyCodes, &source, vout.data(), count));
         out.resize(size_t(count) * s.dim);
         std::vector<float> weights;
         for (int i = 0; i < count; i++)
            weights.push_back(vout[i].weight);
         EXPECT_TRUE(sameBits(out, plain.elems));
         EXPECT_TRUE(sameBits(weights, plain.weights));
      }
      setQuantizerTestOptions(false, false);
   }
   // Inputs it does not take, left to quantizeVectors: no more than the
   // outputs, more than four components.
   std::vector<U32> few(100, 0x010203u);
   const CodeList source = {&few};
   std::vector<float> out(256 * 4);
   std::vector<quantVector> vout(256);
   for (int i = 0; i < 256; i++)
      vout[i] = {4, 0.0f, &out[size_t(i) * 4]};
   int count = 256;
   EXPECT_FALSE(quantizeSampleCodes(100, 4, scale, copyCodes, &source, vout.data(), count));
   count = 16;
   EXPECT_FALSE(quantizeSampleCodes(100, 5, scale, copyCodes, &source, vout.data(), count));
   EXPECT_EQ(count, 16);
}

// Whole conversions, run as a user runs them, on photo-like and flat
// textures in both formats: the same file either way.
TEST(PlainPath, WholeToolWritesTheSameBytes)
{
   tools::TempDir dir;
   for (bool photo : {true, false})
      for (GBitmap::BitmapFormat format : {GBitmap::RGB, GBitmap::RGBA})
         for (U32 size : {64u, 256u})
         {
            SCOPED_TRACE(testing::Message() << (photo ? "photo " : "flat ") << size
                                            << (format == GBitmap::RGBA ? " RGBA" : " RGB"));
            GBitmap bmp(size, size, false, format);
            paint(bmp, photo);
            const std::string png = dir.file("in.png"), fast = dir.file("fast.bm8"), plain = dir.file("plain.bm8");
            {
               FileStream out;
               ASSERT_TRUE(out.open(png.c_str(), FileStream::Write));
               ASSERT_TRUE(bmp.writePNG(out));
               out.close();
            }
            const std::string threaded = dir.file("threaded.bm8");
            unsetenv("HUEBAKE_PLAIN");
            tools::RunResult a = tools::run(HUEBAKE_EXE, {png, fast}, dir);
            // The mapping shared out among three workers.
            setenv("HUEBAKE_THREADS", "3", 1);
            tools::RunResult c = tools::run(HUEBAKE_EXE, {png, threaded}, dir);
            unsetenv("HUEBAKE_THREADS");
            setenv("HUEBAKE_PLAIN", "1", 1);
            tools::RunResult b = tools::run(HUEBAKE_EXE, {png, plain}, dir);
            unsetenv("HUEBAKE_PLAIN");
            ASSERT_EQ(a.status, 0) << a.out << a.err;
            ASSERT_EQ(b.status, 0) << b.out << b.err;
            ASSERT_EQ(c.status, 0) << c.out << c.err;
            const std::vector<U8> fastBytes = fixtures::readFile(fast), plainBytes = fixtures::readFile(plain);
            EXPECT_GT(fastBytes.size(), 1052u);
            EXPECT_TRUE(fastBytes == plainBytes) << "the fast path wrote different bytes";
            EXPECT_TRUE(fixtures::readFile(threaded) == plainBytes) << "the threaded mapping wrote different bytes";
         }
}
