//-----------------------------------------------------------------------------
// The paletted texture file: exact bytes, sizes, write failures, and the
// reader's refusal of anything whose header and size disagree.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <functional>

#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "dgl/gPalette.h"
#include "platform/platform.h"
#include "pngFixtures.h"

using fixtures::MemStream;

namespace
{

// Appends x low byte first, so 5 becomes the bytes 5, 0, 0, 0. The files built by hand below rely
// on this being the byte order writeBmp8 produces.
void put32(std::vector<U8> &v, U32 x)
{
   for (int i = 0; i < 4; i++)
      v.push_back(U8(x >> (8 * i)));
}

// A paletted bitmap with a recognisable palette and pixels.
void makePaletted(GBitmap &b, U32 w, U32 h, bool chain, GPalette::PaletteType type = GPalette::RGBA)
{
   b.allocateBitmap(w, h, chain, GBitmap::Palettized);
   // The loop runs over byteSize, so lower levels get a pattern too. Stepping by 3 gives 256
   // different values before repeating, so data shifted by a few bytes does not compare equal.
   for (U32 i = 0; i < b.byteSize; i++)
      b.pBits[i] = U8(i * 3 + 1);
   GPalette *pal = new ("test", __LINE__) GPalette;
   pal->setPaletteType(type);
   // Each channel has its own formula, so channels swapped on one side only would show: entry 1 is
   // 1, 91, 254, 7.
   for (U32 i = 0; i < 256; i++)
      pal->getColor(i) = ColorI(U8(i), U8(i ^ 0x5A), U8(255 - i), U8(i * 7));
   b.setPalette(pal);
}

// ASSERT_TRUE cannot be used in a function that returns a value, so a failed write marks the test
// as failed and the bytes collected so far still come back.
std::vector<U8> written(GBitmap &b)
{
   MemStream out;
   EXPECT_TRUE(b.writeBmp8(out));
   return out.bytes;
}

} // namespace

TEST(Bm8File, GoldenBytesOfATwoLevelChain)
{
   // The chain is a 2x2 level of 4 bytes and a 1x1 level of 1 byte, which gives the size 5 and the
   // offsets 0 and 4 expected below.
   GBitmap b(2, 2, true, GBitmap::Palettized);
   const U8 pixels[5] = {1, 2, 3, 4, 9};
   std::copy(pixels, pixels + 5, b.pBits);
   GPalette *pal = new ("test", __LINE__) GPalette;
   pal->setPaletteType(GPalette::RGBA);
   // The first and last entries pin both ends of the table. The 254 between them are expected as
   // zeros, so the test also relies on a new GPalette starting with cleared entries.
   pal->getColor(0) = ColorI(10, 20, 30, 40);
   pal->getColor(255) = ColorI(1, 2, 3, 4);
   b.setPalette(pal);

   std::vector<U8> expect;
   for (U32 v : {5u, 2u, 2u, 1u, 2u, 0u, 4u, 1u, 1u})   // size, w, h, bpp, levels, offsets, version, type
      put32(expect, v);
   std::vector<U8> entries(1024, 0);
   entries[0] = 10, entries[1] = 20, entries[2] = 30, entries[3] = 40;
   entries[1020] = 1, entries[1021] = 2, entries[1022] = 3, entries[1023] = 4;
   expect.insert(expect.end(), entries.begin(), entries.end());
   expect.insert(expect.end(), pixels, pixels + 5);
   // Checks the hand-built side first: 20 header bytes, 8 for two offsets, 8 for palette version
   // and type, 1024 for the entries and 5 pixels.
   ASSERT_EQ(expect.size(), 1065u);
   EXPECT_EQ(written(b), expect);
}

TEST(Bm8File, SizesFollowTheChain)
{
   // A file is 1052 fixed bytes plus 4 per level plus the pixels: 1052 + 36 + 87381 = 88469 for
   // the first case. The 1024x1024 chain ends at 2x2, because its eleventh level would not fit the
   // ten offsets.
   struct Case
   {
      U32 w, h;
      bool chain;
      U32 levels, byteSize, fileSize;
   } cases[] = {
      {256, 256, true, 9, 87381, 88469},
      {100, 60, false, 1, 6000, 7056},
      {1024, 1024, true, 10, 1398100, 1052 + 40 + 1398100},
   };
   for (auto &c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
      GBitmap b;
      makePaletted(b, c.w, c.h, c.chain);
      std::vector<U8> bytes = written(b);
      EXPECT_EQ(bytes.size(), c.fileSize);

      MemStream in(bytes);
      GBitmap back;
      const char *why = "";
      ASSERT_TRUE(back.readBmp8(in, &why)) << why;
      EXPECT_EQ(back.getNumMipLevels(), c.levels);
      EXPECT_EQ(back.getByteSize(), c.byteSize);
      EXPECT_EQ(back.getWidth(), c.w);
      EXPECT_EQ(back.getHeight(), c.h);
      for (U32 i = 0; i < c.levels; i++)
         EXPECT_EQ(back.mipLevelOffsets[i], b.mipLevelOffsets[i]);
      EXPECT_EQ(std::memcmp(back.pBits, b.pBits, c.byteSize), 0);
      EXPECT_EQ(std::memcmp(back.getPalette()->getColors(), b.getPalette()->getColors(), 1024), 0);
      EXPECT_EQ(back.getPalette()->getPaletteType(), GPalette::RGBA);
   }
}

TEST(Bm8File, WriteFailuresAreReported)
{
   GBitmap b;
   makePaletted(b, 4, 4, false);

   MemStream readOnly;
   readOnly.writable = false;
   EXPECT_FALSE(b.writeBmp8(readOnly));

   // A full device takes the buffered bytes and refuses them at the flush.
   FileStream full;
   ASSERT_TRUE(full.open("/dev/full", FileStream::Write));
   // The flush runs only if the write claimed success, so the failure may surface at either step.
   const bool wrote = b.writeBmp8(full);
   EXPECT_FALSE(wrote && full.flush());

   GBitmap noPalette(2, 2, false, GBitmap::Palettized);
   MemStream out;
   EXPECT_FALSE(noPalette.writeBmp8(out));
}

// Every field of a valid file damaged in turn, and the file cut or extended.
TEST(Bm8File, ReaderRefusesInconsistentFiles)
{
   GBitmap b;
   makePaletted(b, 8, 4, true);   // levels 8x4, 4x2, 2x1, 1x1: 32 + 8 + 2 + 1 bytes
   const std::vector<U8> good = written(b);
   ASSERT_EQ(good.size(), 1052u + 16 + 43);

   // Returns a copy of the good file with one 32-bit field overwritten, low byte first, so each
   // case carries a single fault.
   auto with = [&](size_t offset, U32 value) {
      std::vector<U8> v = good;
      for (int i = 0; i < 4; i++)
         v[offset + i] = U8(value >> (8 * i));
      return v;
   };
   // The palette block follows the 20-byte header and four 4-byte offsets: its version is at 36
   // and its type at 40.
   const size_t pal = 20 + 16;
   // The pixels take 43 bytes, so 44 is one too many. 0xFFFFFFF0 added in 32 bits to the 1068
   // bytes before the pixels wraps to 1052. The offsets are 0, 32, 40 and 42, and byte 28 holds
   // the 40.
   struct Case
   {
      const char     *what;
      std::vector<U8> bytes;
   } cases[] = {
      {"empty", {}},
      {"header only", std::vector<U8>(good.begin(), good.begin() + 20)},
      {"one byte short", std::vector<U8>(good.begin(), good.end() - 1)},
      {"one byte long", [&] { auto v = good; v.push_back(0); return v; }()},
      {"byte size too large", with(0, 44)},
      {"byte size matching a longer file", with(0, 0xFFFFFFF0)},
      {"zero width", with(4, 0)},
      {"width claims more pixels", with(4, 16)},
      {"zero height", with(8, 0)},
      {"two bytes per pixel", with(12, 2)},
      {"no levels", with(16, 0)},
      {"more than ten levels", with(16, 11)},
      {"first offset not zero", with(20, 1)},
      {"offset out of step", with(28, 41)},
      {"palette version 2", with(pal, 2)},
      {"palette type 2", with(pal + 4, 2)},
   };
   for (auto &c : cases)
   {
      SCOPED_TRACE(c.what);
      MemStream in(c.bytes);
      GBitmap back;
      // Starts null so that the check below proves the reader gave a reason.
      const char *why = nullptr;
      EXPECT_FALSE(back.readBmp8(in, &why));
      EXPECT_NE(why, nullptr);
      EXPECT_EQ(back.pBits, nullptr);
   }

   // A chain may stop early, but never continues past its 1 by 1 level.
   GBitmap one(1, 1, true, GBitmap::Palettized);   // two 1 by 1 levels, as allocated
   one.setPalette(new ("test", __LINE__) GPalette);
   MemStream ok(written(one));
   GBitmap back;
   EXPECT_TRUE(back.readBmp8(ok));
   EXPECT_EQ(back.getNumMipLevels(), 2u);

   // Three 1x1 levels with size, offsets and palette all in agreement, so only the level count is
   // left to refuse. The fields are size, width, height, bytes per pixel, levels, then the offsets
   // 0, 1, 2.
   std::vector<U8> three;
   for (U32 v : {3u, 1u, 1u, 1u, 3u, 0u, 1u, 2u})
      put32(three, v);
   // Lets the palette write its own block, so a palette fault cannot be the cause of the refusal.
   GPalette blank;
   MemStream tail;
   blank.write(tail);
   three.insert(three.end(), tail.bytes.begin(), tail.bytes.end());
   three.insert(three.end(), {0, 0, 0});
   MemStream bad(three);
   EXPECT_FALSE(back.readBmp8(bad));
}
