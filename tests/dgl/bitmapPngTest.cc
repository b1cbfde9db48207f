//-----------------------------------------------------------------------------
// PNG import: the result format of every kind of PNG, pixel values after the
// decoder's expansions, refusals, and the fatal reports for damaged files.
//-----------------------------------------------------------------------------
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <functional>

#include "core/frameAllocator.h"
#include "dgl/gBitmap.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"
#include "pngFixtures.h"

using fixtures::MemStream;
using fixtures::PngLayout;

namespace
{

// Each test gets its own 2 MiB frame allocator, so marks left by one test can't reach the next.
// The size matters to DamagedFiles, which needs a row too large to fit in it.
class PngImport : public testing::Test
{
 protected:
   void SetUp() override { FrameAllocator::init(0x200000); }
   void TearDown() override { FrameAllocator::destroy(); }
};

// Raw sample c of pixel (x, y), at the file's bit depth.
U32 rawSample(const PngLayout &s, U32 x, U32 y, U32 c)
{
   // Rows lie back to back at fixtures::rowBytes each, with interleaved channels; interlacing
   // plays no part in this layout.
   const U8 *row = s.rows.data() + y * fixtures::rowBytes(s);
   const U32 ch = fixtures::channelsOf(s.colorType);
   if (s.bitDepth == 16)
      return row[2 * (x * ch + c)] | row[2 * (x * ch + c) + 1] << 8;   // written little-endian
   if (s.bitDepth == 8)
      return row[x * ch + c];
   // Depths below 8 occur only with one channel, so c is not used here. The leftmost pixel sits in
   // the highest bits: at 2 bits, x = 5 gives bit 10, so byte 1 is shifted right by 8 - 2 - 2 = 4
   // and masked with 3.
   U32 bit = x * s.bitDepth;
   return (row[bit / 8] >> (8 - s.bitDepth - bit % 8)) & ((1u << s.bitDepth) - 1);
}

// The 8-bit value the decoder makes of a grey or colour sample.
U8 toEight(const PngLayout &s, U32 v)
{
   // The low byte is dropped, not rounded: 0x12FF becomes 0x12.
   if (s.bitDepth == 16)
      return U8(v >> 8);
   // Scales the full range of the depth to 0..255. The division is exact because 1, 3, 15 and 255
   // all divide 255: a 4-bit 5 becomes 85, a 2-bit 2 becomes 170, and 8-bit values stay as they
   // are.
   return U8(v * 255 / ((1u << s.bitDepth) - 1));
}

// What pixel (x, y) must look like after loading, by the format table.
std::vector<U8> expectedPixel(const PngLayout &s, U32 x, U32 y)
{
   const bool trns = s.trnsColor || !s.trnsAlpha.empty();
   switch (s.colorType)
   {
      case PNG_COLOR_TYPE_PALETTE:
      {
         U32 i = rawSample(s, x, y, 0);
         std::vector<U8> p = {s.palette[3 * i], s.palette[3 * i + 1], s.palette[3 * i + 2]};
         // The alpha table may be shorter than the palette; an index past its end is opaque. With
         // the three entries of withPaletteAlpha, index 2 gets 160 and index 3 gets 255.
         if (trns)
            p.push_back(i < s.trnsAlpha.size() ? s.trnsAlpha[i] : 255);
         return p;
      }
      case PNG_COLOR_TYPE_GRAY:
      {
         U32 g = rawSample(s, x, y, 0);
         U8 v = toEight(s, g);
         // The key is compared with the raw sample, before scaling, since it is stored at the
         // file's bit depth. A key also widens grey from one byte to four.
         if (trns)
            return {v, v, v, U8(g == s.trnsGrey ? 0 : 255)};
         return {v};
      }
      case PNG_COLOR_TYPE_GRAY_ALPHA:
      {
         U8 v = toEight(s, rawSample(s, x, y, 0));
         return {v, v, v, toEight(s, rawSample(s, x, y, 1))};
      }
      case PNG_COLOR_TYPE_RGB:
      {
         U32 r = rawSample(s, x, y, 0), g = rawSample(s, x, y, 1), b = rawSample(s, x, y, 2);
         std::vector<U8> p = {toEight(s, r), toEight(s, g), toEight(s, b)};
         // Only a pixel matching the key in all three channels is transparent; one differing
         // channel keeps it opaque.
         if (trns)
            p.push_back(r == s.trnsR && g == s.trnsG && b == s.trnsB ? 0 : 255);
         return p;
      }
      default:
         return {toEight(s, rawSample(s, x, y, 0)), toEight(s, rawSample(s, x, y, 1)),
                 toEight(s, rawSample(s, x, y, 2)), toEight(s, rawSample(s, x, y, 3))};
   }
}

// Takes the key from pixel (1, 0), so at least one pixel must come out transparent. The image has
// to be two or more pixels wide.
PngLayout withGreyKey(PngLayout s)
{
   s.trnsColor = true;
   s.trnsGrey = rawSample(s, 1, 0, 0);
   return s;
}

// The key is the colour of pixel (2, 1), which guarantees a match but needs an image of at least 3
// by 2.
PngLayout withColourKey(PngLayout s)
{
   s.trnsColor = true;
   s.trnsR = U16(rawSample(s, 2, 1, 0));
   s.trnsG = U16(rawSample(s, 2, 1, 1));
   s.trnsB = U16(rawSample(s, 2, 1, 2));
   return s;
}

PngLayout withPaletteAlpha(PngLayout s)
{
   s.trnsAlpha = {0, 80, 160};   // the other entries stay opaque
   return s;
}

// Changes only how the file is encoded. The expected pixels still come from the same rows, so an
// interlaced load must equal a plain one.
PngLayout interlaced(PngLayout s)
{
   s.interlace = true;
   return s;
}

} // namespace

TEST_F(PngImport, FormatTable)
{
   struct Case
   {
      const char           *what;
      PngLayout               layout;
      GBitmap::BitmapFormat format;
   };
   // Several low-depth widths leave a row's last byte partly filled: 13 pixels at 1 bit take two
   // bytes with 3 bits spare. The 1024-row case is the tallest image accepted; DamagedFiles has
   // 1025 refused.
   const Case cases[] = {
      {"palette 4-bit", fixtures::patterned(7, 5, PNG_COLOR_TYPE_PALETTE, 4), GBitmap::RGB},
      {"palette 4-bit with tRNS", withPaletteAlpha(fixtures::patterned(7, 5, PNG_COLOR_TYPE_PALETTE, 4)), GBitmap::RGBA},
      {"palette 8-bit", fixtures::patterned(9, 4, PNG_COLOR_TYPE_PALETTE, 8), GBitmap::RGB},
      {"palette 1-bit", fixtures::patterned(13, 3, PNG_COLOR_TYPE_PALETTE, 1), GBitmap::RGB},
      {"grey 8-bit", fixtures::patterned(6, 6, PNG_COLOR_TYPE_GRAY, 8), GBitmap::Alpha},
      {"grey 2-bit", fixtures::patterned(11, 3, PNG_COLOR_TYPE_GRAY, 2), GBitmap::Alpha},
      {"grey 16-bit", fixtures::patterned(5, 5, PNG_COLOR_TYPE_GRAY, 16), GBitmap::Alpha},
      {"grey 8-bit with tRNS", withGreyKey(fixtures::patterned(6, 6, PNG_COLOR_TYPE_GRAY, 8)), GBitmap::RGBA},
      {"grey 4-bit with tRNS", withGreyKey(fixtures::patterned(9, 4, PNG_COLOR_TYPE_GRAY, 4)), GBitmap::RGBA},
      {"grey with alpha 8-bit", fixtures::patterned(5, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 8), GBitmap::RGBA},
      {"grey with alpha 16-bit", fixtures::patterned(5, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 16), GBitmap::RGBA},
      {"RGB 8-bit", fixtures::patterned(8, 3, PNG_COLOR_TYPE_RGB, 8), GBitmap::RGB},
      {"RGB 16-bit keeps the high bytes", fixtures::patterned(4, 4, PNG_COLOR_TYPE_RGB, 16), GBitmap::RGB},
      {"RGB 8-bit with tRNS", withColourKey(fixtures::patterned(5, 3, PNG_COLOR_TYPE_RGB, 8)), GBitmap::RGBA},
      {"RGBA 8-bit", fixtures::patterned(3, 7, PNG_COLOR_TYPE_RGB_ALPHA, 8), GBitmap::RGBA},
      {"RGBA 16-bit", fixtures::patterned(3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 16), GBitmap::RGBA},
      {"interlaced RGB", interlaced(fixtures::patterned(19, 13, PNG_COLOR_TYPE_RGB, 8)), GBitmap::RGB},
      {"interlaced palette with tRNS", interlaced(withPaletteAlpha(fixtures::patterned(10, 9, PNG_COLOR_TYPE_PALETTE, 2))),
       GBitmap::RGBA},
      {"1024 rows", fixtures::patterned(2, 1024, PNG_COLOR_TYPE_RGB, 8), GBitmap::RGB},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      MemStream in(fixtures::encode(c.layout));
      ASSERT_FALSE(in.bytes.empty());
      const U32 mark = FrameAllocator::getWaterMark();
      GBitmap bmp;
      ASSERT_TRUE(bmp.readPNG(in));
      // Whatever the reader takes from the frame allocator must be given back on success too.
      EXPECT_EQ(FrameAllocator::getWaterMark(), mark);
      EXPECT_EQ(bmp.getFormat(), c.format);
      EXPECT_EQ(bmp.getNumMipLevels(), 1u);
      // The size is asserted, not just expected, because the loops below address pixels by the
      // layout's dimensions.
      ASSERT_EQ(bmp.getWidth(), c.layout.w);
      ASSERT_EQ(bmp.getHeight(), c.layout.h);
      for (U32 y = 0; y < c.layout.h; y++)
         for (U32 x = 0; x < c.layout.w; x++)
         {
            std::vector<U8> want = expectedPixel(c.layout, x, y);
            // Must hold before the next comparison, which reads want.size() bytes from the bitmap.
            ASSERT_EQ(want.size(), bmp.bytesPerPixel);
            const U8 *p = bmp.pixelAddress(x, y, 0);
            ASSERT_EQ(std::vector<U8>(p, p + want.size()), want) << "pixel " << x << "," << y;
         }
   }
}

// Input refused at the signature leaves the existing image intact, unlike the files in
// DamagedFiles, whose failure comes later and costs the bitmap its storage. The second input
// starts correctly but is shorter than the 8-byte signature.
TEST_F(PngImport, NotAPngLeavesTheBitmapAlone)
{
   const std::vector<std::vector<U8>> inputs = {
      {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'},
      {0x89, 'P', 'N'},
      {},
   };
   for (auto &bytes : inputs)
   {
      GBitmap bmp(3, 2, false, GBitmap::RGBA);
      U8 *bits = bmp.pBits;
      MemStream in(bytes);
      // The refusal must also be silent, so standard output is captured around the call.
      testing::internal::CaptureStdout();
      EXPECT_FALSE(bmp.readPNG(in));
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      EXPECT_EQ(bmp.pBits, bits);
      // 3 * 2 pixels of 4 bytes each.
      EXPECT_EQ(bmp.byteSize, 24u);
      EXPECT_EQ(FrameAllocator::getWaterMark(), 0u);
   }
}

// Damaged files. With the assertion reporter up (as in the tool) each ends
// the process with status 1 and the fatal text; without one, the reader
// recovers and refuses the file, leaving no decoder memory behind.
TEST_F(PngImport, DamagedFiles)
{
   const std::vector<U8> good = fixtures::encode(fixtures::patterned(64, 64, PNG_COLOR_TYPE_RGB, 8));
   // The offset is that of the chunk's length field: four length bytes, four type bytes, then the
   // data at idat + 8. Zero means the chunk was not found.
   const size_t idat = fixtures::findChunk(good, "IDAT");
   ASSERT_NE(idat, 0u);

   std::vector<U8> truncated(good.begin(), good.begin() + idat + 40);
   std::vector<U8> badData = good;
   // The sixth data byte lies past the two-byte zlib header, so the compressed data itself is hit.
   badData[idat + 8 + 5] ^= 0x55;
   std::vector<U8> badCrc = good;
   const U32 idatLength = U32(good[idat]) << 24 | good[idat + 1] << 16 | good[idat + 2] << 8 | good[idat + 3];
   // The checksum follows the data, so this flips a bit in its first byte and leaves the data
   // whole.
   badCrc[idat + 8 + idatLength] ^= 0x01;
   PngLayout tall = fixtures::patterned(1, 1025, PNG_COLOR_TYPE_RGB, 8);
   // One row takes 300000 * 4 channels * 2 bytes = 2,400,000 bytes, against the allocator's
   // 2,097,152.
   PngLayout wide = fixtures::patterned(300000, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16);   // rows larger than the allocator
   std::vector<U8> claimsHuge = fixtures::withDimensions(good, 0x7FFFFFFF, 0x7FFFFFFF);
   std::vector<U8> zeroWidth = fixtures::withDimensions(good, 0, 64);
   // These 8 bytes are the whole signature, so the file passes as a PNG and fails on its first
   // chunk.
   std::vector<U8> headerOnly(good.begin(), good.begin() + 8);

   struct Case
   {
      const char     *what;
      std::vector<U8> bytes;
      const char     *fatal;
      const char     *decoderSays;
   } cases[] = {
      {"truncated in IDAT", truncated, "Error reading PNG file", "Read Error"},
      {"signature only", headerOnly, "Error reading PNG file", "Read Error"},
      {"damaged IDAT data", badData, "Error reading PNG file", "IDAT"},
      {"damaged IDAT checksum", badCrc, "Error reading PNG file", "CRC"},
      {"damage only the stream's Adler-32 shows", fixtures::withDamageOnlyAdlerSees(64, 64),
       "Error reading PNG file", "data check"},
      {"1025 rows", fixtures::encode(tall), "Error, cannot load pngs taller than 1024 pixels!", ""},
      {"rows past the frame allocator", fixtures::encode(wide), "Error reading PNG file", "Out of memory"},
      {"claims 2^31-1 by 2^31-1", claimsHuge, "Error reading PNG file", "IHDR"},
      {"zero width", zeroWidth, "Error reading PNG file", "IHDR"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      ASSERT_GT(c.bytes.size(), 0u);
      {
         // This half runs in the test's own process, before any reporter exists. The bitmap starts
         // with 2 by 2 pixels, so the null pBits shows that the failed load released them.
         MemStream in(c.bytes);
         GBitmap bmp(2, 2, false, GBitmap::RGB);
         EXPECT_FALSE(bmp.readPNG(in));
         EXPECT_EQ(bmp.pBits, nullptr);
         EXPECT_EQ(FrameAllocator::getWaterMark(), 0u);
      }
      // The block runs in a child process, so the reporter created there doesn't affect later
      // cases. forceShutdown is reached only if readPNG returns, and passes 0 so that this can't
      // be taken for the expected status 1. Both texts must appear in the child's standard error.
      EXPECT_EXIT(
         {
            PlatformAssert::create();
            MemStream in(c.bytes);
            GBitmap bmp;
            bmp.readPNG(in);
            Platform::forceShutdown(0);
         },
         testing::ExitedWithCode(1),
         testing::AllOf(testing::HasSubstr(c.fatal), testing::HasSubstr(c.decoderSays)));
   }
}

TEST_F(PngImport, ResourceLoaderMakesABitmapOrNothing)
{
   MemStream good(fixtures::encode(fixtures::patterned(3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8)));
   ResourceInstance *res = constructBitmapPNG(good);
   GBitmap *bmp = dynamic_cast<GBitmap *>(res);
   ASSERT_NE(bmp, nullptr);
   EXPECT_EQ(bmp->getFormat(), GBitmap::RGBA);
   EXPECT_EQ(bmp->getWidth(), 3u);
   // The caller owns the returned instance and deletes it through the base class.
   delete res;

   // Eight bytes, as long as a PNG signature, so it is the content that is refused. The loader
   // then returns null, not an empty bitmap.
   MemStream bad(std::vector<U8>{'G', 'I', 'F', '8', '9', 'a', 0, 0});
   EXPECT_EQ(constructBitmapPNG(bad), nullptr);
}
