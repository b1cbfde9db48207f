//-----------------------------------------------------------------------------
// GBitmap: allocation of the mip chain, the box filters that build it,
// colour reads and palette expansion.
//-----------------------------------------------------------------------------
#include "dgl/gBitmap.h"
#include "dgl/gPalette.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"

namespace
{

const U32 sgBytesPerPixel[] = {
   1,   // Palettized
   1,   // Intensity
   3,   // RGB
   4,   // RGBA
   1,   // Alpha
   2,   // RGB565
   2,   // RGB5551
   1,   // Luminance
};

U16 readWord(const U8 *p)         { return U16(p[0] | (p[1] << 8)); }
void writeWord(U8 *p, U32 w)      { p[0] = U8(w); p[1] = U8(w >> 8); }

// Box filter over byte channels. The destination is max(sw/2,1) by
// max(sh/2,1); a single-row source pairs its row with itself, a single-column
// source averages vertical pairs only.
//
// Where a row has whole pixel pairs to spare, the channel sums of one output
// pixel are made side by side in 16-bit lanes of one 64-bit word (each is at
// most 1020), the same truncated means as channel by channel.
const U64 csm_evenBytes = 0x00FF00FF00FF00FFull;

inline U64 load64(const U8 *p)
{
   U64 v;
   __builtin_memcpy(&v, p, sizeof(v));
   return v;
}

// An RGBA pixel pair from each of two rows: its four channel means.
inline U32 meanRGBA(const U8 *row0, const U8 *row1)
{
   const U64 a = load64(row0), b = load64(row1);
   const U64 even = (a & csm_evenBytes) + (b & csm_evenBytes);               // c0, c2 of each pixel
   const U64 odd  = ((a >> 8) & csm_evenBytes) + ((b >> 8) & csm_evenBytes);  // c1, c3 of each pixel
   const U64 se = even + (even >> 32), so = odd + (odd >> 32);
   return U32(((se >> 2) & 0x00FF00FFu) | (((so >> 2) & 0x00FF00FFu) << 8));
}

// An RGB pixel pair (six bytes of eight read) from each of two rows.
inline void meanRGB(const U8 *row0, const U8 *row1, U8 *out)
{
   const U64 a = load64(row0), b = load64(row1);
   // even lanes: p0c0, p0c2, p1c1; odd lanes: p0c1, p1c0, p1c2.
   const U64 even = (a & csm_evenBytes) + (b & csm_evenBytes);
   const U64 odd  = ((a >> 8) & csm_evenBytes) + ((b >> 8) & csm_evenBytes);
   const U64 t = even + (odd >> 16);   // lane 0: channel 0, lane 1: channel 2
   out[0] = U8((t & 0xFFFF) >> 2);
   out[1] = U8(((odd & 0xFFFF) + ((even >> 32) & 0xFFFF)) >> 2);
   out[2] = U8(((t >> 16) & 0xFFFF) >> 2);
}

template <U32 BPP>
void extrudeBytes(const U8 *src, U8 *dst, U32 sh, U32 sw)
{
   const U32 dh = sh > 1 ? sh / 2 : 1;
   if (sw > 1)
   {
      const U32 dw = sw / 2;
      for (U32 y = 0; y < dh; y++)
      {
         const U8 *row0 = src + (2 * y) * sw * BPP;
         const U8 *row1 = sh == 1 ? row0 : src + (2 * y + 1) * sw * BPP;
         U32 x = 0;
         if (BPP == 4)
            for (; x < dw; x++, row0 += 8, row1 += 8, dst += 4)
            {
               const U32 means = meanRGBA(row0, row1);
               __builtin_memcpy(dst, &means, 4);
            }
         else if (BPP == 3)
            // Eight bytes read for six: the last pair of a row goes byte by byte.
            for (; x + 1 < dw; x++, row0 += 6, row1 += 6, dst += 3)
               meanRGB(row0, row1, dst);
         for (; x < dw; x++, row0 += 2 * BPP, row1 += 2 * BPP)
            for (U32 c = 0; c < BPP; c++)
            {
               U32 sum = row0[c] + row0[BPP + c] + row1[c] + row1[BPP + c];
               *dst++ = U8(sum / 4);
            }
      }
   }
   else
   {
      for (U32 y = 0; y < dh; y++)
      {
         const U8 *p0 = src + (2 * y) * BPP;
         const U8 *p1 = sh == 1 ? p0 : src + (2 * y + 1) * BPP;
         for (U32 c = 0; c < BPP; c++)
            *dst++ = U8((p0[c] + p1[c]) / 2);
      }
   }
}

void extrudeRGB(const void *srcMip, void *mip, U32 srcHeight, U32 srcWidth)
{
   extrudeBytes<3>(static_cast<const U8 *>(srcMip), static_cast<U8 *>(mip), srcHeight, srcWidth);
}

void extrudeRGBA(const void *srcMip, void *mip, U32 srcHeight, U32 srcWidth)
{
   extrudeBytes<4>(static_cast<const U8 *>(srcMip), static_cast<U8 *>(mip), srcHeight, srcWidth);
}

// The same box filter on the three 5-bit channels; every result's alpha bit is 0.
void extrude5551(const void *srcMip, void *mip, U32 sh, U32 sw)
{
   const U8 *src = static_cast<const U8 *>(srcMip);
   U8 *dst = static_cast<U8 *>(mip);
   const U32 shifts[3] = {11, 6, 1};
   const U32 dh = sh > 1 ? sh / 2 : 1;
   const U32 dw = sw > 1 ? sw / 2 : 1;
   for (U32 y = 0; y < dh; y++)
      for (U32 x = 0; x < dw; x++)
      {
         U32 r0 = 2 * y, r1 = sh == 1 ? 0 : 2 * y + 1;
         U32 word = 0;
         for (U32 c = 0; c < 3; c++)
         {
            U32 s = shifts[c], v;
            if (sw > 1)
               v = (((readWord(src + (r0 * sw + 2 * x) * 2) >> s) & 31) +
                    ((readWord(src + (r0 * sw + 2 * x + 1) * 2) >> s) & 31) +
                    ((readWord(src + (r1 * sw + 2 * x) * 2) >> s) & 31) +
                    ((readWord(src + (r1 * sw + 2 * x + 1) * 2) >> s) & 31)) / 4;
            else
               v = (((readWord(src + r0 * 2) >> s) & 31) + ((readWord(src + r1 * 2) >> s) & 31)) / 2;
            word |= v << s;
         }
         writeWord(dst, word);
         dst += 2;
      }
}

// Palette indices cannot be averaged: lower levels become index 0.
void extrudePaletted(const void *, void *mip, U32 sh, U32 sw)
{
   const U32 dh = sh > 1 ? sh / 2 : 1;
   const U32 dw = sw > 1 ? sw / 2 : 1;
   dMemset(mip, 0, dsize_t(dw) * dh);
}

} // namespace

BitmapExtrudeFn bitmapExtrudeRGB      = extrudeRGB;
BitmapExtrudeFn bitmapExtrudeRGBA     = extrudeRGBA;
BitmapExtrudeFn bitmapExtrude5551     = extrude5551;
BitmapExtrudeFn bitmapExtrudePaletted = extrudePaletted;

//-----------------------------------------------------------------------------
// Construction
//-----------------------------------------------------------------------------
GBitmap::GBitmap()
   : internalFormat(RGB), pBits(nullptr), byteSize(0), width(0), height(0), bytesPerPixel(0),
     numMipLevels(0), pPalette(nullptr)
{
   for (U32 i = 0; i < c_maxMipLevels; i++)
      mipLevelOffsets[i] = 0xFFFFFFFF;
}

GBitmap::GBitmap(U32 in_width, U32 in_height, bool in_extrudeMipLevels, BitmapFormat in_format) : GBitmap()
{
   allocateBitmap(in_width, in_height, in_extrudeMipLevels, in_format);
}

GBitmap::~GBitmap()
{
   deleteImage();
}

U32 GBitmap::formatBytesPerPixel(BitmapFormat format)
{
   U32 f = U32(format);
   return f < dArraySize(sgBytesPerPixel) ? sgBytesPerPixel[f] : 1;
}

void GBitmap::deleteImage()
{
   dFree(pBits);
   pBits = nullptr;
   delete pPalette;
   pPalette = nullptr;
   byteSize = width = height = numMipLevels = 0;
}

void GBitmap::setPalette(GPalette *p)
{
   if (p != pPalette)
      delete pPalette;
   pPalette = p;
}

//-----------------------------------------------------------------------------
// allocateBitmap: the chain stops at a 1 by 1 level or at the tenth level,
// whichever comes first, so the offset table never overflows.
//-----------------------------------------------------------------------------
void GBitmap::allocateBitmap(U32 in_width, U32 in_height, bool in_extrudeMipLevels, BitmapFormat in_format)
{
   U8 *oldBits = pBits;
   U32 oldSize = byteSize;

   internalFormat = in_format;
   width          = in_width;
   height         = in_height;
   bytesPerPixel  = formatBytesPerPixel(in_format);

   numMipLevels       = 1;
   mipLevelOffsets[0] = 0;
   U64 size = U64(in_width) * in_height * bytesPerPixel;
   if (in_extrudeMipLevels)
   {
      U32 w = in_width, h = in_height;
      do
      {
         mipLevelOffsets[numMipLevels] = U32(mipLevelOffsets[numMipLevels - 1] +
                                             U64(levelWidth(numMipLevels - 1)) * levelHeight(numMipLevels - 1) *
                                                bytesPerPixel);
         w = w > 1 ? w >> 1 : 1;
         h = h > 1 ? h >> 1 : 1;
         numMipLevels++;
         size += U64(w) * h * bytesPerPixel;
      } while ((w != 1 || h != 1) && numMipLevels < c_maxMipLevels);
   }
   if (size > U64(U32_MAX))
   {
      // No caller reaches this (the PNG reader bounds rows and the frame
      // allocator bounds row size); a wrapped size would be written past, so
      // the process ends even without a reporter.
      PlatformAssert::processAssert(PlatformAssert::Fatal_ISV, "gBitmap.cc", __LINE__,
                                    avar("GBitmap: a %u by %u bitmap is too large", in_width, in_height));
      Platform::forceShutdown(1);
   }

   byteSize = U32(size);
   if (oldBits && byteSize)
   {
      // The old block resized: its first bytes stay, as a copy would keep
      // them, and the heap may grow it where it lies instead of filling and
      // copying a new one (the common case: a level 0 growing its chain).
      pBits = static_cast<U8 *>(dRealloc(oldBits, byteSize));
      if (byteSize > oldSize)
         dMemset(pBits + oldSize, 0xFF, byteSize - oldSize);
      return;
   }
   pBits = static_cast<U8 *>(dMalloc_r(byteSize, "gBitmap", __LINE__));
   if (pBits)
   {
      dPrefault(pBits, byteSize);
      dMemset(pBits, 0xFF, byteSize);
   }
   dFree(oldBits);
}

//-----------------------------------------------------------------------------
// extrudeMipLevels
//-----------------------------------------------------------------------------
void GBitmap::extrudeMipLevels(bool clearBorders)
{
   if (numMipLevels == 1)
      allocateBitmap(levelWidth(0), levelHeight(0), true, internalFormat);

   for (U32 i = 1; i < numMipLevels; i++)
   {
      const U8 *src = pBits + mipLevelOffsets[i - 1];
      U8 *dst = pBits + mipLevelOffsets[i];
      const U32 sh = levelHeight(i - 1), sw = levelWidth(i - 1);
      switch (internalFormat)
      {
         case RGB:        bitmapExtrudeRGB(src, dst, sh, sw); break;
         case RGBA:       bitmapExtrudeRGBA(src, dst, sh, sw); break;
         case RGB5551:    bitmapExtrude5551(src, dst, sh, sw); break;
         case Palettized: bitmapExtrudePaletted(src, dst, sh, sw); break;
         default:         break;   // no filter: lower levels keep the allocation fill
      }
   }

   if (clearBorders)
   {
      for (U32 i = 1; i < numMipLevels; i++)
      {
         const U32 w = levelWidth(i), h = levelHeight(i);
         U8 *level = pBits + mipLevelOffsets[i];
         const U32 rowBytes = w * bytesPerPixel;
         if (w < 3 || h < 3)
         {
            dMemset(level, 0, dsize_t(rowBytes) * h);
            continue;
         }
         dMemset(level, 0, rowBytes);
         dMemset(level + (h - 1) * rowBytes, 0, rowBytes);
         for (U32 y = 1; y < h - 1; y++)
         {
            dMemset(level + y * rowBytes, 0, bytesPerPixel);
            dMemset(level + y * rowBytes + (w - 1) * bytesPerPixel, 0, bytesPerPixel);
         }
      }
   }
}

//-----------------------------------------------------------------------------
// getColor
//-----------------------------------------------------------------------------
bool GBitmap::getColor(U32 x, U32 y, ColorI &rColor) const
{
   if (x >= width || y >= height || !pBits)
      return false;
   if (internalFormat == Palettized && !pPalette)
      return false;

   const U8 *p = pixelAddress(x, y, 0);
   switch (internalFormat)
   {
      case Palettized:
         rColor = pPalette->getColor(*p);
         return true;
      case Intensity:
      case Alpha:
      case Luminance:
         rColor.set(*p, *p, *p, *p);
         return true;
      case RGB:
         rColor.set(p[0], p[1], p[2], 255);
         return true;
      case RGBA:
         rColor.set(p[0], p[1], p[2], p[3]);
         return true;
      case RGB5551:
      {
         // Raw 5-bit values, not scaled to 0..255.
         U16 w = readWord(p);
         rColor.set(U8((w >> 11) & 31), U8((w >> 6) & 31), U8((w >> 1) & 31), (w & 1) ? 255 : 0);
         return true;
      }
      default:
         return false;
   }
}

//-----------------------------------------------------------------------------
// convertToTrueColor: a bitmap that is not paletted, or has no palette, is
// left as it is.
//-----------------------------------------------------------------------------
void GBitmap::convertToTrueColor()
{
   if (internalFormat != Palettized || !pPalette || !pBits)
      return;

   const bool alpha = pPalette->getPaletteType() == GPalette::RGBA;
   GBitmap converted(width, height, numMipLevels != 1, alpha ? RGBA : RGB);
   const U32 channels = converted.bytesPerPixel;
   const U32 levels = numMipLevels < converted.numMipLevels ? numMipLevels : converted.numMipLevels;
   for (U32 level = 0; level < levels; level++)
   {
      const U8 *src = pBits + mipLevelOffsets[level];
      U8 *dst = converted.pBits + converted.mipLevelOffsets[level];
      const U32 count = levelWidth(level) * levelHeight(level);
      for (U32 i = 0; i < count; i++)
      {
         const ColorI &c = pPalette->getColor(src[i]);
         dst[0] = c.red;
         dst[1] = c.green;
         dst[2] = c.blue;
         if (alpha)
            dst[3] = c.alpha;
         dst += channels;
      }
   }

   deleteImage();
   internalFormat = converted.internalFormat;
   bytesPerPixel  = converted.bytesPerPixel;
   pBits          = converted.pBits;
   byteSize       = converted.byteSize;
   width          = converted.width;
   height         = converted.height;
   numMipLevels   = converted.numMipLevels;
   for (U32 i = 0; i < c_maxMipLevels; i++)
      mipLevelOffsets[i] = converted.mipLevelOffsets[i];
   converted.pBits = nullptr;
}

//-----------------------------------------------------------------------------
// constructBitmapPNG
//-----------------------------------------------------------------------------
ResourceInstance *constructBitmapPNG(Stream &stream)
{
   GBitmap *bmp = new ("gBitmap", __LINE__) GBitmap;
   if (bmp->readPNG(stream))
      return bmp;
   delete bmp;
   return nullptr;
}
