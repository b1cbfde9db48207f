//-----------------------------------------------------------------------------
// The shipped huebake, run as a user runs it: messages, exit statuses, the
// mip chains it builds, every image of the PNG suite, and bad input.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstring>

#include "core/fileStream.h"
#include "core/frameAllocator.h"
#include "dgl/gBitmap.h"
#include "dgl/gPalette.h"
#include "huebake/bitmapQuantizer.h"
#include "toolRunner.h"

using fixtures::MemStream;
using tools::RunResult;
using tools::TempDir;

namespace
{

// Runs the huebake executable in a separate process and judges it by its exit status, its text and
// the file it leaves. A written .bm8 is checked in two ways: readBack loads it and reports its
// shape, and expectedBm8 converts the same PNG in this process for a byte comparison. That ties
// expectedBm8 to the tool: a change to the tool's conversion steps has to be made there too.
const std::string gHuebake = HUEBAKE_EXE;
const std::string gSuite   = std::string(EF_TESTDATA_DIR) + "/pngsuite/";

RunResult huebake(const std::vector<std::string> &args, const TempDir &dir)
{
   return tools::run(gHuebake, args, dir);
}

// The .bm8 the tool must write for a PNG, made in this process through the
// same engine calls.
std::vector<U8> expectedBm8(const std::vector<U8> &png)
{
   // The decode runs between init and destroy. The bitmap is still used after destroy, so its
   // pixels must not live in this pool.
   FrameAllocator::init(0x200000);
   MemStream in(png);
   GBitmap bmp;
   // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and this
   // function has to return one.
   EXPECT_TRUE(bmp.readPNG(in));
   FrameAllocator::destroy();
   const U32 w = bmp.getWidth(), h = bmp.getHeight();
   // Only a power of two equals its own getNextPow2, and a side of 1 is turned away as well. So
   // 256x128 gets a chain, while 100x64 and 1x64 keep their single level, as MipChains expects of
   // the tool.
   if (getNextPow2(w) == w && getNextPow2(h) == h && w > 1 && h > 1)
      bmp.extrudeMipLevels(false);
   GBitmap out;
   if (bmp.getFormat() == GBitmap::RGB)
      quantizeRGB(bmp, &out);
   else
      quantizeRGBA(bmp, &out);
   MemStream bytes;
   EXPECT_TRUE(out.writeBmp8(bytes));
   return bytes.bytes;
}

// What readBack learned from a file. While ok is false the other fields are just their defaults,
// so callers assert ok before they compare anything.
struct Bm8Summary
{
   bool ok = false;
   U32  width = 0, height = 0, levels = 0, size = 0;
   GPalette::PaletteType type = GPalette::RGB;
};

Bm8Summary readBack(const std::string &path)
{
   Bm8Summary s;
   MemStream in(fixtures::readFile(path));
   GBitmap b;
   if (!b.readBmp8(in))
      return s;
   s.ok = true;
   s.width = b.getWidth();
   s.height = b.getHeight();
   s.levels = b.getNumMipLevels();
   s.size = U32(in.bytes.size());
   s.type = b.getPalette()->getPaletteType();
   return s;
}

const char *const csm_banner = "\nHuebake - SKYREACH 2 texture processor\n  Brought to you by: Jorun Pell\n"
                               "  Program version: 0.1r\n  Built: ";
const char *const csm_usage = "\n  Usage: huebake <input>.png <output>.bm8\n";

} // namespace

// Too few paths count as a request for help: exit status 0, unlike the 255 and 1 of the failures
// in BadInput.
TEST(Huebake, FewerThanTwoPathsPrintBannerAndUsage)
{
   TempDir dir;
   for (std::vector<std::string> args : {std::vector<std::string>{}, {dir.file("only.png")}})
   {
      RunResult r = huebake(args, dir);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out.find(csm_banner), 0u) << r.out;
      // Has to stop the test when the output is shorter than the usage text: the subtraction below
      // is unsigned and would wrap, and substr throws for a start past the end.
      ASSERT_GE(r.out.size(), std::strlen(csm_usage));
      EXPECT_EQ(r.out.substr(r.out.size() - std::strlen(csm_usage)), csm_usage);
      EXPECT_FALSE(tools::exists(dir.file("only.png")));
   }
}

// Which images get a chain, and how long it is.
TEST(Huebake, MipChains)
{
   // The larger side sets levels, halved until it reaches 1: 256 gives 256, 128, 64, 32, 16, 8, 4,
   // 2, 1, which is nine, for 256x128 and 256x256 alike. A side of 1, or one that is no power of
   // two, leaves a single level.
   struct Case
   {
      U32 w, h, levels;
   } cases[] = {
      {256, 128, 9}, {256, 256, 9}, {2, 2, 2}, {100, 64, 1}, {1, 64, 1}, {64, 1, 1},
      {1024, 2, 10}, {4, 1024, 10},   // eleven levels would reach 1 by 1; the chain stops at ten
   };
   TempDir dir;
   for (auto &c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
      const std::string in = dir.file("in.png"), out = dir.file("out.bm8");
      std::vector<U8> png = fixtures::encode(fixtures::patterned(c.w, c.h, PNG_COLOR_TYPE_RGB, 8));
      ASSERT_TRUE(fixtures::writeFile(in, png));
      RunResult r = huebake({in, out}, dir);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(r.out, "");
      Bm8Summary s = readBack(out);
      ASSERT_TRUE(s.ok);
      EXPECT_EQ(s.levels, c.levels);
      EXPECT_EQ(s.width, c.w);
      EXPECT_EQ(s.height, c.h);
      if (c.w == 256 && c.h == 256)
      {
         // 1052 + 36 + 87381: a fixed part, four bytes for each of nine levels, and the pixels at
         // one byte each, 65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 1.
         EXPECT_EQ(s.size, 88469u);
      }
   }
}

// Every image of the suite: colour type and bit depth in, loaded format and
// outcome out. Converted images must match an in-process conversion byte for
// byte; refused ones leave no output.
TEST(Huebake, PngSuite)
{
   enum Outcome { Converted, Refused };
   // The fields colorType, bitDepth and tRNS restate the file and are checked against it before
   // the tool runs; format only picks the palette type expected of a converted file. Refused goes
   // with Alpha, which is colour type 0 without tRNS. With tRNS the same colour type loads as RGBA
   // and is converted.
   struct Row
   {
      const char           *file;
      int                   colorType, bitDepth;
      bool                  tRNS;
      GBitmap::BitmapFormat format;
      Outcome               outcome;
   } rows[] = {
      {"basn0g01.png",   0,  1, false, GBitmap::Alpha, Refused},
      {"basn0g02.png",   0,  2, false, GBitmap::Alpha, Refused},
      {"basn0g04.png",   0,  4, false, GBitmap::Alpha, Refused},
      {"basn0g08.png",   0,  8, false, GBitmap::Alpha, Refused},
      {"basn0g16.png",   0, 16, false, GBitmap::Alpha, Refused},
      {"basn2c08.png",   2,  8, false, GBitmap::RGB  , Converted},
      {"basn2c16.png",   2, 16, false, GBitmap::RGB  , Converted},
      {"basn3p01.png",   3,  1, false, GBitmap::RGB  , Converted},
      {"basn3p02.png",   3,  2, false, GBitmap::RGB  , Converted},
      {"basn3p04.png",   3,  4, false, GBitmap::RGB  , Converted},
      {"basn3p08.png",   3,  8, false, GBitmap::RGB  , Converted},
      {"basn4a08.png",   4,  8, false, GBitmap::RGBA , Converted},
      {"basn4a16.png",   4, 16, false, GBitmap::RGBA , Converted},
      {"basn6a08.png",   6,  8, false, GBitmap::RGBA , Converted},
      {"basn6a16.png",   6, 16, false, GBitmap::RGBA , Converted},
      {"ftbbn0g01.png",  0,  1, true , GBitmap::RGBA , Converted},
      {"ftbbn0g02.png",  0,  2, true , GBitmap::RGBA , Converted},
      {"ftbbn0g04.png",  0,  4, true , GBitmap::RGBA , Converted},
      {"ftbbn2c16.png",  2, 16, true , GBitmap::RGBA , Converted},
      {"ftbbn3p08.png",  3,  8, true , GBitmap::RGBA , Converted},
      {"ftbgn2c16.png",  2, 16, true , GBitmap::RGBA , Converted},
      {"ftbgn3p08.png",  3,  8, true , GBitmap::RGBA , Converted},
      {"ftbrn2c08.png",  2,  8, true , GBitmap::RGBA , Converted},
      {"ftbwn0g16.png",  0, 16, true , GBitmap::RGBA , Converted},
      {"ftbwn3p08.png",  3,  8, true , GBitmap::RGBA , Converted},
      {"ftbyn3p08.png",  3,  8, true , GBitmap::RGBA , Converted},
      {"ftp0n0g08.png",  0,  8, false, GBitmap::Alpha, Refused},
      {"ftp0n2c08.png",  2,  8, false, GBitmap::RGB  , Converted},
      {"ftp0n3p08.png",  3,  8, false, GBitmap::RGB  , Converted},
      {"ftp1n3p08.png",  3,  8, true , GBitmap::RGBA , Converted},
      {"ibasn0g08.png",  0,  8, false, GBitmap::Alpha, Refused},
      {"ibasn0g16.png",  0, 16, false, GBitmap::Alpha, Refused},
      {"ibasn2c08.png",  2,  8, false, GBitmap::RGB  , Converted},
      {"ibasn2c16.png",  2, 16, false, GBitmap::RGB  , Converted},
      {"ibasn3p08.png",  3,  8, false, GBitmap::RGB  , Converted},
      {"ibasn4a08.png",  4,  8, false, GBitmap::RGBA , Converted},
      {"ibasn4a16.png",  4, 16, false, GBitmap::RGBA , Converted},
      {"ibasn6a08.png",  6,  8, false, GBitmap::RGBA , Converted},
      {"ibasn6a16.png",  6, 16, false, GBitmap::RGBA , Converted},
      {"iftbbn2c16.png", 2, 16, true , GBitmap::RGBA , Converted},
      {"iftbbn3p08.png", 3,  8, true , GBitmap::RGBA , Converted},
      {"iftbgn2c16.png", 2, 16, true , GBitmap::RGBA , Converted},
      {"iftbgn3p08.png", 3,  8, true , GBitmap::RGBA , Converted},
      {"iftbrn2c08.png", 2,  8, true , GBitmap::RGBA , Converted},
      {"iftbwn0g16.png", 0, 16, true , GBitmap::RGBA , Converted},
      {"iftbwn3p08.png", 3,  8, true , GBitmap::RGBA , Converted},
      {"iftbyn3p08.png", 3,  8, true , GBitmap::RGBA , Converted},
      {"iftp0n0g08.png", 0,  8, false, GBitmap::Alpha, Refused},
      {"iftp0n2c08.png", 2,  8, false, GBitmap::RGB  , Converted},
      {"iftp0n3p08.png", 3,  8, false, GBitmap::RGB  , Converted},
      {"iftp1n3p08.png", 3,  8, true , GBitmap::RGBA , Converted},
   };
   if (!tools::exists(gSuite))
      GTEST_SKIP() << "the PNG suite is not at " << gSuite;
   TempDir dir;
   for (const Row &row : rows)
   {
      SCOPED_TRACE(row.file);
      const std::string in = gSuite + row.file, out = dir.file("out.bm8");
      std::vector<U8> png = fixtures::readFile(in);
      // A PNG opens with an 8-byte signature and the IHDR chunk of 25 bytes (length 4, type 4,
      // data 13, CRC 4), 33 in all. More than that must be present before the fixed offsets below
      // are read.
      ASSERT_GT(png.size(), 33u);
      // IHDR data starts at 8 + 8 = 16, after the signature, length and type. Width and height
      // fill its first eight bytes, so bit depth sits at byte 24 and colour type at byte 25.
      ASSERT_EQ(png[8 + 8 + 9], row.colorType) << "table row disagrees with the file";
      ASSERT_EQ(png[8 + 8 + 8], row.bitDepth) << "table row disagrees with the file";
      ASSERT_EQ(fixtures::findChunk(png, "tRNS") != 0, row.tRNS) << "table row disagrees with the file";

      // The rows share one output path, so the previous row's file has to go first. Otherwise a
      // refused row would find it and fail the check that no output exists.
      unlink(out.c_str());
      RunResult r = huebake({in, out}, dir);
      if (row.outcome == Refused)
      {
         EXPECT_EQ(r.status, 255);
         EXPECT_EQ(r.out, "Error: " + in + " is not a 24 or 32-bit .PNG\n");
         EXPECT_FALSE(tools::exists(out));
         continue;
      }
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(r.out, "");
      Bm8Summary s = readBack(out);
      ASSERT_TRUE(s.ok);
      EXPECT_EQ(s.type, row.format == GBitmap::RGBA ? GPalette::RGBA : GPalette::RGB);
      EXPECT_EQ(s.levels, 6u);
      // The same sum as in MipChains, for sides 32 down to 1: 1052 fixed, 6 * 4 = 24, and 1024 +
      // 256 + 64 + 16 + 4 + 1 = 1365 pixels. RGB and RGBA palettes give the same size.
      EXPECT_EQ(s.size, 1052u + 24 + 1365);
      EXPECT_TRUE(fixtures::readFile(out) == expectedBm8(png)) << "tool output differs from the library's";
   }
}

// Bad input: one line and the documented status, nothing left behind.
TEST(Huebake, BadInput)
{
   TempDir dir;
   const std::vector<U8> good = fixtures::encode(fixtures::patterned(64, 64, PNG_COLOR_TYPE_RGB, 8));
   const size_t idat = fixtures::findChunk(good, "IDAT");
   std::vector<U8> damaged = good;
   // Changes one byte inside IDAT and leaves the chunk's stored CRC as it was, so the two no
   // longer agree.
   damaged[idat + 8 + 4] ^= 0x5A;
   const std::string goodPng = dir.file("good.png");
   ASSERT_TRUE(fixtures::writeFile(goodPng, good));
   ASSERT_TRUE(fixtures::writeFile(dir.file("truncated.png"), std::vector<U8>(good.begin(), good.begin() + idat + 30)));
   ASSERT_TRUE(fixtures::writeFile(dir.file("damaged.png"), damaged));
   ASSERT_TRUE(fixtures::writeFile(dir.file("adler.png"), fixtures::withDamageOnlyAdlerSees(64, 64)));
   ASSERT_TRUE(fixtures::writeFile(dir.file("huge.png"), fixtures::withDimensions(good, 0x7FFFFFFF, 0x7FFFFFFF)));
   // One row takes 300000 * 8 = 2400000 bytes at four 16-bit channels, more than the 0x200000
   // (2097152) that expectedBm8 hands to the allocator.
   ASSERT_TRUE(fixtures::writeFile(dir.file("wide.png"),
                                   fixtures::encode(fixtures::patterned(300000, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16))));
   // One row over the limit of 1024. The 4x1024 image in MipChains converts, so both sides of the
   // limit are covered.
   ASSERT_TRUE(fixtures::writeFile(dir.file("tall.png"),
                                   fixtures::encode(fixtures::patterned(1, 1025, PNG_COLOR_TYPE_RGB, 8))));
   ASSERT_TRUE(fixtures::writeFile(dir.file("grey.png"),
                                   fixtures::encode(fixtures::patterned(8, 8, PNG_COLOR_TYPE_GRAY, 8))));
   ASSERT_TRUE(fixtures::writeFile(dir.file("text.png"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', '\n'}));
   mkdir(dir.file("folder.png").c_str(), 0755);

   // Two kinds of failure: status 255 with an exact message on standard output, and status 1 with
   // a fatal report. A null fatalSays marks the first kind; for the second, stdoutIs stays empty
   // and is not compared.
   struct Case
   {
      const char *what;
      std::string in, out;
      int         status;
      std::string stdoutIs;       // exact, for the driver's own messages
      const char *fatalSays;      // for the fatal report, on either stream
   } cases[] = {
      {"missing input", dir.file("none.png"), dir.file("o.bm8"), 255,
       "Error: unable to open file: " + dir.file("none.png") + " for reading\n", nullptr},
      {"directory as input", dir.file("folder.png"), dir.file("o.bm8"), 255,
       "Error: unable to open file: " + dir.file("folder.png") + " for reading\n", nullptr},
      {"not a PNG", dir.file("text.png"), dir.file("o.bm8"), 255,
       "Error: unable to read " + dir.file("text.png") + " as a .PNG\n", nullptr},
      {"grey without alpha", dir.file("grey.png"), dir.file("o.bm8"), 255,
       "Error: " + dir.file("grey.png") + " is not a 24 or 32-bit .PNG\n", nullptr},
      {"missing output directory", goodPng, dir.file("no/such/dir/o.bm8"), 255,
       "Error: unable to open file: " + dir.file("no/such/dir/o.bm8") + " for writing\n", nullptr},
      {"output is a directory", goodPng, dir.file("folder.png"), 255,
       "Error: unable to open file: " + dir.file("folder.png") + " for writing\n", nullptr},
      {"full disk", goodPng, "/dev/full", 255, "Error: couldn't write bitmap as a paletted texture\n", nullptr},
      {"truncated", dir.file("truncated.png"), dir.file("o.bm8"), 1, "", "Error reading PNG file"},
      {"damaged chunk", dir.file("damaged.png"), dir.file("o.bm8"), 1, "", "Error reading PNG file"},
      {"damage only the Adler-32 shows", dir.file("adler.png"), dir.file("o.bm8"), 1, "", "Error reading PNG file"},
      {"claims huge dimensions", dir.file("huge.png"), dir.file("o.bm8"), 1, "", "Error reading PNG file"},
      {"rows too wide for the decoder's memory", dir.file("wide.png"), dir.file("o.bm8"), 1, "", "Out of memory"},
      {"1025 rows", dir.file("tall.png"), dir.file("o.bm8"), 1, "",
       "Error, cannot load pngs taller than 1024 pixels!"},
   };
   for (auto &c : cases)
   {
      SCOPED_TRACE(c.what);
      RunResult r = huebake({c.in, c.out}, dir);
      EXPECT_EQ(r.status, c.status) << r.out << r.err;
      if (c.fatalSays)
      {
         // Only a fragment is looked for, in both streams joined, so the rest of the report may
         // change freely.
         EXPECT_NE((r.out + r.err).find(c.fatalSays), std::string::npos) << r.out << r.err;
      }
      else
      {
         EXPECT_EQ(r.out, c.stdoutIs);
      }
      // These two outputs exist before the run, so finding them proves nothing. The shared o.bm8
      // is not deleted between rows: a file left by one row would fail the later ones too.
      if (c.out != "/dev/full" && c.out != dir.file("folder.png"))
      {
         EXPECT_FALSE(tools::exists(c.out));
      }
   }
}
