//-----------------------------------------------------------------------------
// bm8topng <input>.bm8 <output>.png
//
// Shows what a conversion did: every mip level of a paletted texture file,
// expanded through its palette and laid out left to right on one sheet, top
// aligned, two pixels apart, on a black (or, for RGBA palettes, transparent)
// background. With --level0 the sheet is level 0 alone, the same size as the
// image that was converted, so it can be compared with the original.
//-----------------------------------------------------------------------------
#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "dgl/gPalette.h"
#include "platform/platform.h"

namespace
{

const U32 csm_gap = 2;   // pixels between neighbouring levels

// Lays the first numLevels levels of a true-colour chain out on one
// level-0-high sheet.
void buildSheet(const GBitmap &chain, U32 numLevels, GBitmap &sheet)
{
   U32 sheetWidth = 0;
   for (U32 level = 0; level < numLevels; level++)
      sheetWidth += chain.levelWidth(level) + (level ? csm_gap : 0);
   sheet.allocateBitmap(sheetWidth, chain.levelHeight(0), false, chain.internalFormat);
   dMemset(sheet.pBits, 0, sheet.byteSize);

   const U32 bpp = chain.bytesPerPixel;
   U32 left = 0;
   for (U32 level = 0; level < numLevels; level++)
   {
      const U32 w = chain.levelWidth(level), h = chain.levelHeight(level);
      for (U32 y = 0; y < h; y++)
         dMemcpy(sheet.pixelAddress(left, y, 0), chain.pixelAddress(0, y, level), dsize_t(w) * bpp);
      left += w + csm_gap;
   }
}

int convert(const char *inPath, const char *outPath, bool levelZeroOnly)
{
   GBitmap bmp;
   FileStream in;
   if (!in.open(inPath, FileStream::Read))
   {
      dPrintf("Error: unable to open file: %s for reading\n", inPath);
      return -1;
   }
   const char *why = "unknown";
   if (!bmp.readBmp8(in, &why))
   {
      dPrintf("Error: %s is not a valid .bm8 file: %s\n", inPath, why);
      return -1;
   }
   in.close();

   bmp.convertToTrueColor();
   GBitmap sheet;
   buildSheet(bmp, levelZeroOnly ? 1 : bmp.numMipLevels, sheet);

   FileStream out;
   if (!out.open(outPath, FileStream::Write))
   {
      dPrintf("Error: unable to open file: %s for writing\n", outPath);
      return -1;
   }
   if (!sheet.writePNG(out) || !out.flush())
   {
      dPrintf("Error: couldn't write %s as a .PNG\n", outPath);
      return -1;
   }
   out.close();
   return 0;
}

} // namespace

int main(int argc, const char **argv)
{
   if (argc < 3)
   {
      dPrintf("\n  Usage: bm8topng <input>.bm8 <output>.png [--level0]\n"
              "  Writes every mip level of the paletted texture side by side as one PNG\n"
              "  (with --level0, level 0 alone).\n");
      return 0;
   }
   const bool levelZeroOnly = argc > 3 && dStrcmp(argv[3], "--level0") == 0;
   if (argc > 3 && !levelZeroOnly)
   {
      dPrintf("Error: unknown option %s\n", argv[3]);
      return -1;
   }
   return convert(argv[1], argv[2], levelZeroOnly);
}
