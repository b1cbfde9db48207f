//-----------------------------------------------------------------------------
// bm8topng: the preview sheet of a paletted texture, and refusals.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>

#include "core/frameAllocator.h"
#include "dgl/gBitmap.h"
#include "dgl/gPalette.h"
#include "platform/platform.h"
#include "toolRunner.h"

using fixtures::MemStream;
using tools::RunResult;
using tools::TempDir;

namespace
{

// Runs the bm8topng program as a separate process on files in a temporary directory and judges it
// by exit status, standard output and the image it writes. Input files come from in-memory bitmaps
// serialised by bm8Of. The sheet is read back and compared pixel by pixel with the source's
// palette colours. The refusal cases use a damaged copy, bad paths and a device that cannot be
// written.
const std::string gBm8topng = BM8TOPNG_EXE;

std::vector<U8> bm8Of(GBitmap &b)
{
   MemStream out;
   EXPECT_TRUE(b.writeBmp8(out));
   return out.bytes;
}

} // namespace

// An 8 by 4 chain (8x4, 4x2, 2x1, 1x1) becomes one 8+2+4+2+2+2+1 = 21 by 4
// sheet: level 0 on the left, two background pixels between levels.
TEST(Bm8topng, SheetShowsEveryLevel)
{
   for (GPalette::PaletteType type : {GPalette::RGB, GPalette::RGBA})
   {
      SCOPED_TRACE(type == GPalette::RGB ? "RGB palette" : "RGBA palette");
      GBitmap b(8, 4, true, GBitmap::Palettized);
      for (U32 level = 0; level < b.getNumMipLevels(); level++)
         for (U32 i = 0; i < b.getWidth(level) * b.getHeight(level); i++)
            b.pixelAddress(0, 0, level)[i] = U8(level * 40 + i);
      GPalette *pal = new ("test", __LINE__) GPalette;
      pal->setPaletteType(type);
      for (U32 i = 0; i < 256; i++)
         pal->getColor(i) = ColorI(U8(i), U8(255 - i), U8(i / 2), U8(100 + i / 4));
      b.setPalette(pal);

      TempDir dir;
      ASSERT_TRUE(fixtures::writeFile(dir.file("in.bm8"), bm8Of(b)));
      RunResult r = tools::run(gBm8topng, {dir.file("in.bm8"), dir.file("sheet.png")}, dir);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(r.out, "");

      // The frame allocator is set up in this process just around decoding the PNG and released
      // again, so the second palette type can initialise it afresh.
      FrameAllocator::init(0x200000);
      MemStream png(fixtures::readFile(dir.file("sheet.png")));
      GBitmap sheet;
      ASSERT_TRUE(sheet.readPNG(png));
      FrameAllocator::destroy();
      EXPECT_EQ(sheet.getFormat(), type == GPalette::RGB ? GBitmap::RGB : GBitmap::RGBA);
      ASSERT_EQ(sheet.getWidth(), 21u);
      ASSERT_EQ(sheet.getHeight(), 4u);

      // Each left edge is the previous one plus that level's width and the gap of two: 0, 0+8+2 =
      // 10, 10+4+2 = 16, 16+2+2 = 20.
      const U32 lefts[4] = {0, 10, 16, 20};
      for (U32 level = 0; level < 4; level++)
         for (U32 y = 0; y < b.getHeight(level); y++)
            for (U32 x = 0; x < b.getWidth(level); x++)
            {
               ColorI got, want = pal->getColor(*b.pixelAddress(x, y, level));
               // An RGB sheet stores no alpha, so its pixels read back as opaque whatever the
               // palette holds.
               if (type == GPalette::RGB)
                  want.alpha = 255;
               ASSERT_TRUE(sheet.getColor(lefts[level] + x, y, got));
               EXPECT_EQ(got, want) << "level " << level << " pixel " << x << "," << y;
            }
      ColorI gap;
      ASSERT_TRUE(sheet.getColor(8, 0, gap));
      // Background is black in both cases, but transparent in an RGBA sheet and opaque in an RGB
      // one.
      EXPECT_EQ(gap, ColorI(0, 0, 0, type == GPalette::RGB ? 255 : 0));
      ASSERT_TRUE(sheet.getColor(12, 3, gap));   // below the 4x2 level
      EXPECT_EQ(gap, ColorI(0, 0, 0, type == GPalette::RGB ? 255 : 0));
   }
}

TEST(Bm8topng, Refusals)
{
   TempDir dir;
   GBitmap b(4, 4, false, GBitmap::Palettized);
   b.setPalette(new ("test", __LINE__) GPalette);
   std::vector<U8> good = bm8Of(b);
   // One byte short is the smallest possible truncation, so the check must cover the file's full
   // length and not just its header.
   std::vector<U8> cut(good.begin(), good.end() - 1);
   ASSERT_TRUE(fixtures::writeFile(dir.file("good.bm8"), good));
   ASSERT_TRUE(fixtures::writeFile(dir.file("cut.bm8"), cut));

   struct Case
   {
      const char *what;
      std::string in, out;
      // Only the start is compared, because the message for an invalid file goes on with a reason
      // after the colon.
      std::string stdoutStarts;
   } cases[] = {
      {"missing input", dir.file("none.bm8"), dir.file("o.png"),
       "Error: unable to open file: " + dir.file("none.bm8") + " for reading\n"},
      {"file cut short", dir.file("cut.bm8"), dir.file("o.png"),
       "Error: " + dir.file("cut.bm8") + " is not a valid .bm8 file: "},
      {"missing output directory", dir.file("good.bm8"), dir.file("no/dir/o.png"),
       "Error: unable to open file: " + dir.file("no/dir/o.png") + " for writing\n"},
      {"full disk", dir.file("good.bm8"), "/dev/full", "Error: couldn't write /dev/full as a .PNG\n"},
   };
   for (auto &c : cases)
   {
      SCOPED_TRACE(c.what);
      RunResult r = tools::run(gBm8topng, {c.in, c.out}, dir);
      // An exit status keeps only eight bits, so a program returning -1 is seen as 255.
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.out.substr(0, c.stdoutStarts.size()), c.stdoutStarts);
      // Exactly one newline means one message for each refusal, with no follow-up errors.
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
   }

   // Running without arguments counts as asking for help: usage text and status 0, unlike the
   // refusals above.
   RunResult usage = tools::run(gBm8topng, {}, dir);
   EXPECT_EQ(usage.status, 0);
   EXPECT_NE(usage.out.find("Usage: bm8topng <input>.bm8 <output>.png"), std::string::npos);
}
