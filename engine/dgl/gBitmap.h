//-----------------------------------------------------------------------------
// GBitmap: an in-memory image, one block of pixel bytes holding a chain of up
// to ten mip levels in one pixel format, with an optional palette.
//
// Level i measures max(width >> i, 1) by max(height >> i, 1); rows run top to
// bottom, each level directly after the previous one, so the whole chain can
// be written in one piece.
//-----------------------------------------------------------------------------
#ifndef _EF_GBITMAP_H_
#define _EF_GBITMAP_H_

#include "platform/types.h"
#include "core/resManager.h"
#include "dgl/gColor.h"

class Stream;
class GPalette;

class GBitmap : public ResourceInstance
{
 public:
   enum BitmapFormat
   {
      Palettized = 0,   ///< 1 byte: palette index
      Intensity  = 1,   ///< 1 byte
      RGB        = 2,   ///< 3 bytes: red, green, blue
      RGBA       = 3,   ///< 4 bytes: red, green, blue, alpha
      Alpha      = 4,   ///< 1 byte
      RGB565     = 5,   ///< 2 bytes, not interpreted here
      RGB5551    = 6,   ///< 2 bytes little-endian: red 11-15, green 6-10, blue 1-5, alpha 0
      Luminance  = 7    ///< 1 byte
   };

   static const U32 c_maxMipLevels = 10;   ///< entries of the offset table

   BitmapFormat internalFormat;                   ///< pixel format of every level
   U8          *pBits;                            ///< all levels, owned
   U32          byteSize;                         ///< bytes of pBits
   U32          width;                            ///< level 0 width
   U32          height;                           ///< level 0 height
   U32          bytesPerPixel;                    ///< bytes per pixel of internalFormat
   U32          numMipLevels;                     ///< levels in the chain (1 = no mips)
   U32          mipLevelOffsets[c_maxMipLevels];  ///< byte offset of each level in pBits
   GPalette    *pPalette;                         ///< palette of a Palettized bitmap, owned, may be null

   GBitmap();                                                       // empty RGB bitmap
   GBitmap(U32 in_width, U32 in_height, bool in_extrudeMipLevels = false, BitmapFormat in_format = RGB);
   ~GBitmap();
   GBitmap(const GBitmap &) = delete;              // owns raw blocks
   GBitmap &operator=(const GBitmap &) = delete;

   void deleteImage();                                              // free pixels and palette
   void allocateBitmap(U32 in_width, U32 in_height, bool in_extrudeMipLevels = false,
                       BitmapFormat in_format = RGB);                // (re)allocate, keeping the old block's start
   void extrudeMipLevels(bool clearBorders = false);                // build levels 1.. from level 0
   bool getColor(U32 x, U32 y, ColorI &rColor) const;               // level 0 pixel; false when out of range or unsupported
   void convertToTrueColor();                                       // Palettized -> RGB or RGBA by palette type

   bool readPNG(Stream &io_rStream);                                // decode a PNG into level 0
   /// Asked by readPNG once a PNG's size and format are known, before its
   /// pixels are allocated (a caller sizing the work ahead); a false answer
   /// makes readPNG give up with false, nothing allocated. None by default.
   using PngSizeCheck = bool (*)(U32 width, U32 height, BitmapFormat format);
   static PngSizeCheck smPngSizeCheck;
   bool writePNG(Stream &io_rStream) const;                         // level 0 of an RGB, RGBA or Alpha bitmap as PNG
   bool writeBmp8(Stream &stream);                                  // write the paletted texture file
   bool readBmp8(Stream &stream, const char **o_pReason = nullptr);  // read one back; false (and why) on anything inconsistent

   static U32 formatBytesPerPixel(BitmapFormat format);             // from the format table; 1 for unknown values

   BitmapFormat getFormat() const       { return internalFormat; }
   U32          getNumMipLevels() const { return numMipLevels; }
   U32          getByteSize() const     { return byteSize; }
   U32          getWidth(U32 level = 0) const  { return levelWidth(level); }
   U32          getHeight(U32 level = 0) const { return levelHeight(level); }
   U32          levelWidth(U32 level) const    { U32 w = width >> level; return w ? w : 1; }
   U32          levelHeight(U32 level) const   { U32 h = height >> level; return h ? h : 1; }
   U32          levelSize(U32 level) const     { return levelWidth(level) * levelHeight(level) * bytesPerPixel; }
   const GPalette *getPalette() const    { return pPalette; }
   void         setPalette(GPalette *p); // takes ownership, releasing any earlier palette

   U8 *getAddress(U32 x, U32 y, U32 level = 0) { return pixelAddress(x, y, level); }
   U8 *pixelAddress(U32 x, U32 y, U32 level) const
   {
      return pBits + mipLevelOffsets[level] + (y * levelWidth(level) + x) * bytesPerPixel;
   }
};

/// Box filters behind extrudeMipLevels: (source level, destination level,
/// source height, source width). One pointer per format so a faster version
/// can be installed; this program always uses the portable ones.
typedef void (*BitmapExtrudeFn)(const void *srcMip, void *mip, U32 srcHeight, U32 srcWidth);
extern BitmapExtrudeFn bitmapExtrudeRGB;
extern BitmapExtrudeFn bitmapExtrudeRGBA;
extern BitmapExtrudeFn bitmapExtrude5551;
extern BitmapExtrudeFn bitmapExtrudePaletted;

/// Resource loader for ".png": a new bitmap, or null when the PNG cannot be read.
ResourceInstance *constructBitmapPNG(Stream &stream);

#endif // _EF_GBITMAP_H_
