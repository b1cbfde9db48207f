//-----------------------------------------------------------------------------
// quantizeRGB / quantizeRGBA: sample order, palette conversion, the mapping's
// tie rule, chains, and agreement with the literal transcription on random
// images.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "huebake/bitmapQuantizer.h"
#include "referenceQuantizer.h"

namespace
{

// Runs small images through quantizeRGB and quantizeRGBA and checks the palette and the index
// bytes of the output bitmap. The path taken depends on the number of pixels over the whole mip
// chain: up to 256 they become the palette directly, above that the colours are grouped into
// nodes. The tests therefore choose sizes on either side of that limit. Most expect values worked
// out by hand, while the last compares whole results with the reference implementation. The helper
// entry reads one colour of an output's palette.
const ColorI &entry(const GBitmap &b, U32 i) { return b.getPalette()->getColor(i); }

} // namespace

TEST(BitmapQuantizer, ScaleAndConversionKeepEveryChannelValue)
{
   // Compares the bit pattern, since a decimal literal could hide a difference in the last bit of
   // the float.
   U32 bits;
   std::memcpy(&bits, &gChannelScale, 4);
   EXPECT_EQ(bits, 0x3B808081u);
   for (int b = 0; b < 256; b++)
      EXPECT_EQ(componentToChannel(float(double(b) * double(gChannelScale))), b);
   EXPECT_EQ(componentToChannel(0.5f), 128);   // 128.0 truncated
   EXPECT_EQ(componentToChannel(0.499f), 127);
}

TEST(BitmapQuantizer, DistancesAreExactSquaredDifferences)
{
   GPalette pal;
   pal.getColor(3) = ColorI(10, 20, 30, 40);
   const U8 pixel[4] = {13, 16, 30, 0};
   // (13-10)² + (16-20)² + 0 = 9 + 16 = 25. The RGB form ignores the fourth byte; the RGBA form
   // adds (0-40)² = 1600.
   EXPECT_EQ(calcDistRGB(&pal, pixel, 3), 25.0f);
   EXPECT_EQ(calcDistRGBA(&pal, pixel, 3), 25.0f + 1600.0f);
   const U8 far[4] = {255, 255, 255, 255};
   pal.getColor(0) = ColorI(0, 0, 0, 0);
   // The largest possible distance, 4 × 255² = 260100, is still a whole number that a float holds
   // exactly, so equality is a fair test.
   EXPECT_EQ(calcDistRGBA(&pal, far, 0), 4.0f * 65025.0f);
}

// At most 256 pixels: the palette is the pixels in column order, and each
// pixel takes the first entry holding its colour.
TEST(BitmapQuantizer, SmallImageIsItsOwnPalette)
{
   GBitmap in(10, 10, false, GBitmap::RGB);
   for (U32 y = 0; y < 10; y++)
      for (U32 x = 0; x < 10; x++)
      {
         U8 *p = in.pixelAddress(x, y, 0);
         // Columns 5..9 repeat columns 0..4.
         p[0] = U8(x % 5 * 40);
         p[1] = U8(y * 20);
         p[2] = U8(7);
      }
   GBitmap out;
   quantizeRGB(in, &out);
   ASSERT_EQ(out.getFormat(), GBitmap::Palettized);
   ASSERT_EQ(out.getNumMipLevels(), 1u);
   ASSERT_NE(out.getPalette(), nullptr);
   EXPECT_EQ(out.getPalette()->getPaletteType(), GPalette::RGB);
   for (U32 x = 0; x < 10; x++)
      for (U32 y = 0; y < 10; y++)
      {
         // Entries run down the columns, so pixel (x, y) supplies entry x * 10 + y, and RGB input
         // gets alpha 255.
         EXPECT_EQ(entry(out, x * 10 + y), ColorI(U8(x % 5 * 40), U8(y * 20), 7, 255));
         // Pixel (7, 3) has the colour of (2, 3), held by entries 23 and 73; the lower one, 23,
         // must be chosen.
         EXPECT_EQ(*out.pixelAddress(x, y, 0), U8((x % 5) * 10 + y));
      }
   // Entries past the 100 pixels are zero in alpha too, unlike the filled ones.
   for (U32 i = 100; i < 256; i++)
      EXPECT_EQ(entry(out, i), ColorI(0, 0, 0, 0));
}

TEST(BitmapQuantizer, SolidColour)
{
   struct Case
   {
      U32  w, h;
      bool chain;
      U32  filled;   // entries holding the colour
   } cases[] = {
      {16, 16, false, 256},   // 256 pixels: each is its own entry
      {8, 8, true, 85},       // 64 + 16 + 4 + 1 pixels
      {16, 16, true, 1},      // 341 pixels: one node, no spread
      {40, 10, false, 1},
   };
   for (auto &c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.chain ? " chained" : ""));
      GBitmap in(c.w, c.h, false, GBitmap::RGB);
      // Only level 0 exists yet. Further levels are made from it afterwards, and averaging a
      // single colour leaves it unchanged.
      for (U32 i = 0; i < in.byteSize; i += 3)
         in.pBits[i] = 200, in.pBits[i + 1] = 100, in.pBits[i + 2] = 50;
      if (c.chain)
         in.extrudeMipLevels(false);
      GBitmap out;
      quantizeRGB(in, &out);
      ASSERT_EQ(out.getNumMipLevels(), in.getNumMipLevels());
      for (U32 i = 0; i < 256; i++)
         EXPECT_EQ(entry(out, i), i < c.filled ? ColorI(200, 100, 50, 255) : ColorI(0, 0, 0, 0)) << i;
      // Even where up to 256 entries hold the same colour, the tie goes to the first, so each
      // index is 0.
      for (U32 i = 0; i < out.byteSize; i++)
         ASSERT_EQ(out.pBits[i], 0);
   }
}

// Alpha is a fourth dimension, not a weight: transparent and opaque black are
// two colours of equal weight.
TEST(BitmapQuantizer, AlphaSeparatesColoursWithoutWeighting)
{
   // 300 pixels exceed the 256 limit, so the two colours must be separated by grouping and not
   // simply copied into the palette.
   GBitmap in(20, 15, false, GBitmap::RGBA);   // 300 pixels
   for (U32 y = 0; y < 15; y++)
      for (U32 x = 0; x < 20; x++)
      {
         U8 *p = in.pixelAddress(x, y, 0);
         p[0] = p[1] = p[2] = 0;
         p[3] = x < 10 ? 0 : 255;
      }
   GBitmap out;
   quantizeRGBA(in, &out);
   EXPECT_EQ(out.getPalette()->getPaletteType(), GPalette::RGBA);
   // The order of the two entries is left open; only their being different and exact is required.
   // They must lie in entries 0 and 1, as the loop below expects zeros from 2 on.
   const U8 transparent = *out.pixelAddress(0, 0, 0), opaque = *out.pixelAddress(19, 0, 0);
   EXPECT_NE(transparent, opaque);
   EXPECT_EQ(entry(out, transparent), ColorI(0, 0, 0, 0));
   EXPECT_EQ(entry(out, opaque), ColorI(0, 0, 0, 255));
   for (U32 i = 2; i < 256; i++)
      EXPECT_EQ(entry(out, i), ColorI(0, 0, 0, 0));
}

TEST(BitmapQuantizer, ChainKeepsItsLevels)
{
   GBitmap in(256, 256, false, GBitmap::RGB);
   for (U32 i = 0; i < in.byteSize; i++)
      in.pBits[i] = U8(i * 7 / 3);
   in.extrudeMipLevels(false);
   GBitmap out;
   quantizeRGB(in, &out);
   // Halving 256 down to 1 gives nine levels. At one index byte a pixel they add up to 65536 +
   // 16384 + ... + 4 + 1 = 87381 bytes.
   EXPECT_EQ(out.getNumMipLevels(), 9u);
   EXPECT_EQ(out.getByteSize(), 87381u);
   EXPECT_EQ(out.getWidth(8), 1u);
}

// The production path against the literal transcription: random images with
// and without chains, in RGB and RGBA, with many or few distinct colours.
TEST(BitmapQuantizer, MatchesLiteralTranscription)
{
   struct Shape
   {
      U32  w, h;
      bool chain, alpha;
      int  distinct;   // channel values per channel
   } shapes[] = {
      {2, 2, true, false, 256},  {16, 16, false, true, 256}, {17, 16, false, false, 256},
      {32, 32, true, false, 256}, {32, 32, true, true, 256},  {64, 16, true, true, 3},
      {100, 37, false, false, 5}, {128, 128, true, false, 256}, {128, 64, true, true, 256},
      {1, 64, false, true, 256},  {128, 64, true, false, 256}, {48, 20, false, false, 256},
   };
   std::mt19937 rng(1218);
   for (auto &s : shapes)
   {
      SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << (s.chain ? " chained" : "") << (s.alpha ? " RGBA" : " RGB"));
      const int channels = s.alpha ? 4 : 3;
      GBitmap in(s.w, s.h, false, s.alpha ? GBitmap::RGBA : GBitmap::RGB);
      // Smooth gradients plus noise, like a texture, or a handful of values.
      for (U32 y = 0; y < s.h; y++)
         for (U32 x = 0; x < s.w; x++)
            for (int c = 0; c < channels; c++)
            {
               int v = s.distinct < 256 ? int(rng() % s.distinct) * 255 / (s.distinct - 1)
                                        : int((x * (c + 1) * 255 / s.w + y * 255 / s.h + rng() % 24) % 256);
               in.pixelAddress(x, y, 0)[c] = U8(v);
            }
      if (s.chain)
         in.extrudeMipLevels(false);

      std::vector<reference::Level> levels;
      for (U32 l = 0; l < in.getNumMipLevels(); l++)
      {
         const U8 *p = in.pixelAddress(0, 0, l);
         levels.push_back({in.getWidth(l), in.getHeight(l), std::vector<U8>(p, p + in.levelSize(l))});
      }
      reference::Result want = reference::quantizeImage(levels, channels);

      GBitmap out;
      if (s.alpha)
         quantizeRGBA(in, &out);
      else
         quantizeRGB(in, &out);
      ASSERT_EQ(out.getNumMipLevels(), in.getNumMipLevels());
      EXPECT_EQ(std::memcmp(out.getPalette()->getColors(), want.palette, 1024), 0) << "palettes differ";
      for (U32 l = 0; l < out.getNumMipLevels(); l++)
         EXPECT_EQ(std::memcmp(out.pixelAddress(0, 0, l), want.indices[l].data(), want.indices[l].size()), 0)
            << "indices differ at level " << l;
   }
}

// The mapping shared among workers is whole when it returns, however the
// workers were run: every pixel of a bitmap large enough to be shared out
// gets the entry the plain rule picks (nearest, lowest index on a tie), on
// every one of several runs into outputs that start out filled with an
// index no pixel may get.
TEST(BitmapQuantizer, SharedMappingIsCompleteOnReturn)
{
#ifdef _WIN32
   if (!getenv("HUEBAKE_THREADS"))
      _putenv_s("HUEBAKE_THREADS", "8");
#else
   setenv("HUEBAKE_THREADS", "8", 0);
#endif
   const U32 size = 1024;
   const int numColors = 200, distinct = 251;
   std::mt19937 rng(77);
   U8 colours[distinct][4];
   for (auto &c : colours)
      for (U8 &v : c)
         v = U8(rng());
   GBitmap in(size, size, false, GBitmap::RGBA);
   for (U32 i = 0; i < size * size; i++)
      std::memcpy(in.pBits + 4 * i, colours[(i / 37 + i % 11) % distinct], 4);
   GPalette palette;
   for (int i = 0; i < 256; i++)
   {
      ColorI &c = palette.getColor(U32(i));
      c.red = U8(rng()), c.green = U8(rng()), c.blue = U8(rng()), c.alpha = U8(rng());
   }
   // Entry 3 again at 150: a tie the lower index must win.
   palette.getColor(150) = palette.getColor(3);
   U8 want[distinct];
   for (int k = 0; k < distinct; k++)
   {
      int best = 0;
      for (int i = 1; i < numColors; i++)
         if (calcDistRGBA(&palette, colours[k], U32(i)) < calcDistRGBA(&palette, colours[k], U32(best)))
            best = i;
      want[k] = U8(best);
   }
   for (int run = 0; run < 24; run++)
   {
      SCOPED_TRACE(testing::Message() << "run " << run);
      GBitmap out(size, size, false, GBitmap::Palettized);
      GPalette *copy = new GPalette;
      std::memcpy(copy->getColors(), palette.getColors(), 256 * sizeof(ColorI));
      out.setPalette(copy);
      std::memset(out.pBits, 0xFF, out.byteSize);
      mapPixelsToPalette(in, &out, numColors);
      // Looked at at once: a worker still busy with a piece would show here.
      ASSERT_EQ(std::memchr(out.pBits, 0xFF, out.byteSize), nullptr) << "pixels left unmapped on return";
      U32 wrong = 0;
      for (U32 i = 0; i < size * size; i++)
         wrong += out.pBits[i] != want[(i / 37 + i % 11) % distinct];
      ASSERT_EQ(wrong, 0u) << "pixels mapped wrongly";
   }
}
