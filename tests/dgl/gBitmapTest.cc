//-----------------------------------------------------------------------------
// GBitmap: chain geometry, the box filters, border clearing, colour reads and
// palette expansion, on small bitmaps filled in the test.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "dgl/gBitmap.h"
#include "dgl/gPalette.h"
#include "platform/platform.h"

namespace
{

U32 levelBytes(U32 w, U32 h, U32 bpp) { return w * h * bpp; }

// Copies a level out by value, so it can be compared as a whole. It relies on a level's rows lying
// one after another with no padding.
std::vector<U8> levelCopy(const GBitmap &b, U32 level)
{
   const U8 *p = b.pixelAddress(0, 0, level);
   return std::vector<U8>(p, p + b.levelSize(level));
}

} // namespace

TEST(GBitmap, EmptyBitmap)
{
   GBitmap b;
   EXPECT_EQ(b.internalFormat, GBitmap::RGB);
   EXPECT_EQ(b.pBits, nullptr);
   EXPECT_EQ(b.byteSize + b.width + b.height + b.bytesPerPixel + b.numMipLevels, 0u);
   // All ten entries hold 0xFFFFFFFF until a level is allocated, which keeps an unused entry
   // distinct from level 0's real offset of 0.
   for (U32 off : b.mipLevelOffsets)
      EXPECT_EQ(off, 0xFFFFFFFFu);
   EXPECT_EQ(b.pPalette, nullptr);
}

// Chain length, total size and every offset, including the chains that the
// ten-entry offset table cuts short.
TEST(GBitmap, ChainGeometry)
{
   // Each side halves until it reaches 1 and then stays there while the other goes on: 256x64
   // passes 8x2, 4x1 and 2x1 before 1x1. A 1x1 bitmap still gets a second 1x1 level, hence 8 bytes
   // in RGBA. The 2048x2 chain stops at 4x1, its tenth level.
   struct Case
   {
      U32 w, h;
      GBitmap::BitmapFormat format;
      bool extrude;
      U32 levels, byteSize;
   } cases[] = {
      {256, 256, GBitmap::RGB, true, 9, 262143},
      {256, 64, GBitmap::RGB, true, 9, 3 * (16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 2 + 1)},
      {256, 128, GBitmap::Palettized, true, 9, 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 2 + 1},
      {1, 1, GBitmap::RGBA, true, 2, 8},
      {100, 60, GBitmap::Palettized, false, 1, 6000},
      {1024, 1024, GBitmap::Palettized, true, 10, 1048576 + 262144 + 65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 + 4},
      {2048, 2, GBitmap::RGBA, true, 10, 4 * (4096 + 1024 + 512 + 256 + 128 + 64 + 32 + 16 + 8 + 4)},
   };
   for (auto &c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << c.format);
      GBitmap b(c.w, c.h, c.extrude, c.format);
      EXPECT_EQ(b.numMipLevels, c.levels);
      EXPECT_EQ(b.byteSize, c.byteSize);
      // Sums the level sizes separately from the offset table, so a gap or an overlap between
      // levels shows at the level where it starts.
      U32 offset = 0;
      for (U32 i = 0; i < b.numMipLevels; i++)
      {
         EXPECT_EQ(b.mipLevelOffsets[i], offset) << "level " << i;
         offset += levelBytes(b.levelWidth(i), b.levelHeight(i), b.bytesPerPixel);
      }
      EXPECT_EQ(offset, b.byteSize);
      // A new block is filled with 0xFF; the reallocation and Alpha filter tests rely on this too.
      for (U32 i = 0; i < b.byteSize; i++)
         ASSERT_EQ(b.pBits[i], 0xFF) << "fill at " << i;
   }
}

// With no bytes to hold, pBits stays null, so code that walks the pixels must go by byteSize.
TEST(GBitmap, ZeroSizeBitmapHasNoBlock)
{
   GBitmap b(0, 0, false, GBitmap::RGB);
   EXPECT_EQ(b.byteSize, 0u);
   EXPECT_EQ(b.pBits, nullptr);
}

TEST(GBitmap, ReallocationKeepsTheStartOfTheOldBlock)
{
   GBitmap b(2, 2, false, GBitmap::RGB);
   for (U32 i = 0; i < b.byteSize; i++)
      b.pBits[i] = U8(i);
   // The same image with a chain grows from 12 to 15 bytes. Level 0 sits at the start of the
   // block, so keeping the old bytes keeps the image.
   b.allocateBitmap(2, 2, true, GBitmap::RGB);
   ASSERT_EQ(b.byteSize, 15u);
   for (U32 i = 0; i < 12; i++)
      EXPECT_EQ(b.pBits[i], U8(i));
   for (U32 i = 12; i < 15; i++)
      EXPECT_EQ(b.pBits[i], 0xFF);

   // Shrinking keeps the first bytes too; a large block grown keeps all of
   // its old bytes and fills the rest.
   b.allocateBitmap(1, 1, false, GBitmap::RGB);
   ASSERT_EQ(b.byteSize, 3u);
   EXPECT_EQ(b.pBits[0], 0);
   EXPECT_EQ(b.pBits[2], 2);
   GBitmap big(1024, 1024, false, GBitmap::RGBA);
   for (U32 i = 0; i < big.byteSize; i++)
      big.pBits[i] = U8(i * 7);
   // Adding the levels enlarges the 4 MB block, and the filter needs level 0 intact afterwards as
   // its source.
   big.extrudeMipLevels(false);
   ASSERT_EQ(big.numMipLevels, 10u);
   // Gathers the result in one flag, so a fault does not print up to four million failures.
   bool kept = true;
   for (U32 i = 0; i < 1024 * 1024 * 4; i++)
      kept &= big.pBits[i] == U8(i * 7);
   EXPECT_TRUE(kept);
}

// Each case fills level 0 and lists the bytes of every lower level.
TEST(GBitmap, ExtrusionFilters)
{
   struct Case
   {
      const char                  *what;
      U32                          w, h;
      GBitmap::BitmapFormat        format;
      std::vector<U8>              level0;
      std::vector<std::vector<U8>> lower;
   };
   // Each level is made from the one above it, so truncation adds up. In the first case 10 and 11
   // give 10, then 10 and 100 give 55. In the second, 0 and 3 give 1, then 1 and 100 give 50. The
   // 5551 words are stored low byte first: 0xC5, 0x0F is 0x0FC5, with r 1, g 31, b 2 and alpha 1.
   std::vector<Case> cases = {
      {"4x1 RGBA: truncated means of horizontal pairs", 4, 1, GBitmap::RGBA,
       {10, 20, 30, 40, 11, 21, 31, 41, 100, 0, 255, 254, 101, 1, 255, 255},
       {{10, 20, 30, 40, 100, 0, 255, 254}, {55, 10, 142, 147}}},
      {"1x4 RGB: vertical pairs, then the two results", 1, 4, GBitmap::RGB,
       {0, 10, 200, 3, 11, 201, 100, 50, 0, 101, 51, 1},
       {{1, 10, 200, 100, 50, 0}, {50, 30, 100}}},
      {"2x2 RGBA: 255,255,255,254 truncates to 254", 2, 2, GBitmap::RGBA,
       {255, 0, 1, 9, 255, 0, 1, 9, 255, 0, 1, 9, 254, 3, 2, 9},
       {{254, 0, 1, 9}}},
      {"2x2 RGB5551: 5-bit channels averaged, alpha bit cleared", 2, 2, GBitmap::RGB5551,
       // words (r,g,b,a): (31,0,0,1) (31,0,0,1) (0,31,0,1) (1,31,2,1)
       {0x01, 0xF8, 0x01, 0xF8, 0xC1, 0x07, 0xC5, 0x0F},
       {{0xC0, 0x7B}}},   // r = 63/4 = 15, g = 62/4 = 15, b = 2/4 = 0, alpha 0
      {"Palettized: lower levels are index 0", 2, 2, GBitmap::Palettized, {7, 8, 9, 10}, {{0}}},
      {"Alpha: no filter, lower levels keep the fill", 2, 2, GBitmap::Alpha, {1, 2, 3, 4}, {{0xFF}}},
   };
   for (auto &c : cases)
   {
      SCOPED_TRACE(c.what);
      GBitmap b(c.w, c.h, false, c.format);
      // Stops a case with the wrong number of bytes before the copy could run past the block.
      ASSERT_EQ(b.byteSize, c.level0.size());
      std::copy(c.level0.begin(), c.level0.end(), b.pBits);
      b.extrudeMipLevels(false);
      ASSERT_EQ(b.numMipLevels, c.lower.size() + 1);
      // Building the lower levels must not change their source.
      EXPECT_EQ(levelCopy(b, 0), c.level0);
      for (size_t i = 0; i < c.lower.size(); i++)
         EXPECT_EQ(levelCopy(b, U32(i + 1)), c.lower[i]) << "level " << i + 1;
   }
}

// The box filter on random pixels of many shapes, extreme values among
// them, against the mean written out channel by channel from the previous
// level: widths odd and even, one row, one column.
TEST(GBitmap, ExtrusionMatchesTheChannelMeans)
{
   // A fixed seed gives the same pixels on every run, so a failure can be repeated.
   std::mt19937 rng(4242);
   const U32 shapes[][2] = {{2, 2}, {3, 2}, {4, 4}, {5, 3}, {6, 1}, {1, 6}, {7, 7}, {16, 8}, {33, 5}, {64, 2}, {100, 60}};
   for (GBitmap::BitmapFormat format : {GBitmap::RGB, GBitmap::RGBA})
      for (const auto &shape : shapes)
      {
         SCOPED_TRACE(testing::Message() << shape[0] << "x" << shape[1] << (format == GBitmap::RGBA ? " RGBA" : " RGB"));
         GBitmap b(shape[0], shape[1], false, format);
         // About a quarter of the bytes are 254 or 255, where the sum of four channels is largest
         // and a carry into a neighbouring channel would show.
         for (U32 i = 0; i < b.byteSize; i++)
            b.pBits[i] = rng() % 4 == 0 ? U8(255 - rng() % 2) : U8(rng());
         b.extrudeMipLevels(false);
         const U32 bpp = b.bytesPerPixel;
         for (U32 level = 1; level < b.numMipLevels; level++)
         {
            // The source is the level as stored, not the expected values, so a fault is reported
            // at the level that made it.
            const U32 sw = b.levelWidth(level - 1), sh = b.levelHeight(level - 1);
            for (U32 y = 0; y < b.levelHeight(level); y++)
               for (U32 x = 0; x < b.levelWidth(level); x++)
                  for (U32 c = 0; c < bpp; c++)
                  {
                     // For odd sizes the last column or row has no part in the mean: a 5-wide
                     // level gives x = 0 and 1, which read columns 0 to 3.
                     const U32 x0 = sw > 1 ? 2 * x : 0, x1 = sw > 1 ? 2 * x + 1 : 0;
                     // With a single row both y values are 0, so each pixel counts twice: (a + b +
                     // a + b) / 4 equals (a + b) / 2.
                     const U32 y0 = sh > 1 ? 2 * y : 0, y1 = sh > 1 ? 2 * y + 1 : 0;
                     U32 want;
                     // A one-column level averages two vertical neighbours. None of the shapes is
                     // 1x1, so such a source level has more than one row here.
                     if (sw > 1)
                        want = (b.pixelAddress(x0, y0, level - 1)[c] + b.pixelAddress(x1, y0, level - 1)[c] +
                                b.pixelAddress(x0, y1, level - 1)[c] + b.pixelAddress(x1, y1, level - 1)[c]) / 4;
                     else
                        want = (b.pixelAddress(0, y0, level - 1)[c] + b.pixelAddress(0, y1, level - 1)[c]) / 2;
                     ASSERT_EQ(b.pixelAddress(x, y, level)[c], want)
                        << "level " << level << " pixel " << x << "," << y << " channel " << c;
                  }
         }
      }
}

TEST(GBitmap, ClearBordersFramesLevelsFromOne)
{
   GBitmap b(8, 8, false, GBitmap::RGBA);
   for (U32 i = 0; i < b.byteSize; i++)
      b.pBits[i] = 200;
   // True asks for the border clearing. Level 0 is left whole, as the next check shows.
   b.extrudeMipLevels(true);
   ASSERT_EQ(b.numMipLevels, 4u);
   for (U8 v : levelCopy(b, 0))
      ASSERT_EQ(v, 200);
   for (U32 y = 0; y < 4; y++)
      for (U32 x = 0; x < 4; x++)
      {
         // Level 1 is 4x4: its 12 outer pixels are cleared and the inner 2x2 keeps 200, the mean
         // of equal values.
         bool edge = x == 0 || y == 0 || x == 3 || y == 3;
         EXPECT_EQ(b.pixelAddress(x, y, 1)[2], edge ? 0 : 200) << x << "," << y;
      }
   // In the 2x2 and 1x1 levels every pixel lies on the border, so nothing remains.
   for (U32 level : {2u, 3u})
      for (U8 v : levelCopy(b, level))
         EXPECT_EQ(v, 0);
}

// Formats without alpha give 255, and one-channel formats repeat their byte in all four channels.
// The 5551 alpha bit becomes 0 or 255 while its colours stay in 0..31, so callers cannot treat
// them as 8-bit values.
TEST(GBitmap, GetColorByFormat)
{
   struct Case
   {
      GBitmap::BitmapFormat format;
      std::vector<U8>       pixel;
      bool                  ok;
      ColorI                expect;
   } cases[] = {
      {GBitmap::RGB, {1, 2, 3}, true, ColorI(1, 2, 3, 255)},
      {GBitmap::RGBA, {1, 2, 3, 4}, true, ColorI(1, 2, 3, 4)},
      {GBitmap::Intensity, {9}, true, ColorI(9, 9, 9, 9)},
      {GBitmap::Alpha, {8}, true, ColorI(8, 8, 8, 8)},
      {GBitmap::Luminance, {7}, true, ColorI(7, 7, 7, 7)},
      {GBitmap::RGB5551, {0xC5, 0x0F}, true, ColorI(1, 31, 2, 255)},   // raw 5-bit values
      {GBitmap::RGB5551, {0xC4, 0x0F}, true, ColorI(1, 31, 2, 0)},
      {GBitmap::RGB565, {0x12, 0x34}, false, ColorI(50, 50, 50, 50)},
      {GBitmap::Palettized, {3}, false, ColorI(50, 50, 50, 50)},        // no palette
   };
   for (auto &c : cases)
   {
      SCOPED_TRACE(testing::Message() << "format " << c.format);
      GBitmap b(2, 1, false, c.format);
      std::copy(c.pixel.begin(), c.pixel.end(), b.pBits);
      // The 50s mark an unwritten colour: when getColor returns false, the caller's value must be
      // unchanged.
      ColorI got(50, 50, 50, 50);
      EXPECT_EQ(b.getColor(0, 0, got), c.ok);
      EXPECT_EQ(got, c.expect);
      ColorI untouched(50, 50, 50, 50);
      // The bitmap is 2x1, so x = 2 and y = 1 are the first positions outside it. They are refused
      // whatever the format.
      EXPECT_FALSE(b.getColor(2, 0, untouched));   // x = width
      EXPECT_FALSE(b.getColor(0, 1, untouched));
      EXPECT_EQ(untouched, ColorI(50, 50, 50, 50));
   }

   // With a palette attached, the pixel byte 5 selects entry 5. No palette type is set here, and
   // the entry's alpha of 40 still comes back.
   GBitmap p(1, 1, false, GBitmap::Palettized);
   p.pBits[0] = 5;
   GPalette *pal = new ("test", __LINE__) GPalette;
   pal->getColor(5) = ColorI(10, 20, 30, 40);
   p.setPalette(pal);
   ColorI got;
   EXPECT_TRUE(p.getColor(0, 0, got));
   EXPECT_EQ(got, ColorI(10, 20, 30, 40));
}

TEST(GBitmap, ConvertToTrueColorExpandsEveryLevel)
{
   for (GPalette::PaletteType type : {GPalette::RGB, GPalette::RGBA})
   {
      SCOPED_TRACE(type == GPalette::RGB ? "RGB palette" : "RGBA palette");
      GBitmap b(4, 2, true, GBitmap::Palettized);
      // Numbers the 11 bytes of the 4x2, 2x1 and 1x1 levels in order, so each pixel's index also
      // tells its place in the chain.
      for (U32 i = 0; i < b.byteSize; i++)
         b.pBits[i] = U8(i);
      GPalette *pal = new ("test", __LINE__) GPalette;
      pal->setPaletteType(type);
      for (U32 i = 0; i < 256; i++)
         pal->getColor(i) = ColorI(U8(i), U8(i + 1), U8(i + 2), U8(255 - i));
      b.setPalette(pal);

      b.convertToTrueColor();
      // The palette type picks the result format: 3 bytes per pixel for RGB, where the entry's
      // alpha is dropped, and 4 for RGBA.
      const U32 channels = type == GPalette::RGB ? 3 : 4;
      EXPECT_EQ(b.internalFormat, type == GPalette::RGB ? GBitmap::RGB : GBitmap::RGBA);
      // The bitmap holds no palette afterwards, so pal must not be used past the conversion.
      EXPECT_EQ(b.pPalette, nullptr);
      ASSERT_EQ(b.numMipLevels, 3u);
      EXPECT_EQ(b.byteSize, (8u + 2 + 1) * channels);
      // Runs on across levels without a reset, following the fill above. The first pixel of level
      // 1 is index 8, so it must hold 8 in red, 10 in blue and, with an RGBA palette, 247 in
      // alpha.
      U32 index = 0;
      for (U32 level = 0; level < 3; level++)
         for (U32 y = 0; y < b.levelHeight(level); y++)
            for (U32 x = 0; x < b.levelWidth(level); x++, index++)
            {
               const U8 *p = b.pixelAddress(x, y, level);
               EXPECT_EQ(p[0], U8(index));
               EXPECT_EQ(p[2], U8(index + 2));
               if (channels == 4)
               {
                  EXPECT_EQ(p[3], U8(255 - index));
               }
            }
   }

   GBitmap rgb(2, 2, false, GBitmap::RGB);
   rgb.convertToTrueColor();   // not paletted: unchanged
   EXPECT_EQ(rgb.internalFormat, GBitmap::RGB);
   EXPECT_EQ(rgb.byteSize, 12u);
}
