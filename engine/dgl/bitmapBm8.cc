//-----------------------------------------------------------------------------
// The paletted texture file (.bm8): a header describing the bitmap and its
// mip chain, the palette block, then the palette indices of every level.
// All numbers are unsigned 32-bit little-endian; the file size is
// 1052 + 4n + byteSize for n levels.
//-----------------------------------------------------------------------------
#include "dgl/gBitmap.h"
#include "dgl/gPalette.h"
#include "core/stream.h"
#include "platform/platform.h"

namespace
{

const U32 csm_headerWords = 5;                         // byteSize, width, height, bytesPerPixel, levels
const U32 csm_paletteBlock = 4 + 4 + 256 * 4;          // version, type, entries

bool fail(const char **o_pReason, const char *reason)
{
   if (o_pReason)
      *o_pReason = reason;
   return false;
}

} // namespace

//-----------------------------------------------------------------------------
// writeBmp8: fields as they stand, then the palette, then the pixels.
//-----------------------------------------------------------------------------
bool GBitmap::writeBmp8(Stream &stream)
{
   if (!pPalette)
      return false;

   stream.write(byteSize);
   stream.write(width);
   stream.write(height);
   stream.write(bytesPerPixel);
   stream.write(numMipLevels);
   for (U32 i = 0; i < numMipLevels && i < c_maxMipLevels; i++)
      stream.write(mipLevelOffsets[i]);

   const bool paletteOk = pPalette->write(stream);
   stream.write(byteSize, pBits);
   return paletteOk && stream.getStatus() == Stream::Ok;
}

//-----------------------------------------------------------------------------
// readBmp8: every header field is checked against the geometry it implies
// and against the stream's size before anything is allocated, so a damaged
// or hostile file is refused instead of being trusted.
//-----------------------------------------------------------------------------
bool GBitmap::readBmp8(Stream &stream, const char **o_pReason)
{
   const U64 streamSize = stream.getStreamSize();
   if (streamSize < (csm_headerWords + 1) * 4 + csm_paletteBlock)
      return fail(o_pReason, "file too short for a header");

   U32 head[csm_headerWords] = {0};
   for (U32 i = 0; i < csm_headerWords; i++)
      stream.read(&head[i]);
   if (stream.getStatus() != Stream::Ok)
      return fail(o_pReason, "header could not be read");
   const U32 fileByteSize = head[0], fileWidth = head[1], fileHeight = head[2];
   const U32 fileBpp = head[3], levels = head[4];

   if (fileBpp != 1)
      return fail(o_pReason, "bytes per pixel is not 1");
   if (fileWidth == 0 || fileHeight == 0)
      return fail(o_pReason, "zero width or height");
   if (levels == 0 || levels > c_maxMipLevels)
      return fail(o_pReason, "mip level count out of range");
   if (streamSize != 1052 + 4 * U64(levels) + fileByteSize)
      return fail(o_pReason, "header does not match the file size");

   // Offsets and sizes the geometry gives; a chain ends at its first 1 by 1
   // level past level 0, as allocateBitmap builds it.
   U64 expected = 0;
   for (U32 i = 0; i < levels; i++)
   {
      U32 offset = 0;
      stream.read(&offset);
      if (stream.getStatus() != Stream::Ok)
         return fail(o_pReason, "mip offsets could not be read");
      if (i > 1 && (fileWidth >> (i - 1)) <= 1 && (fileHeight >> (i - 1)) <= 1)
         return fail(o_pReason, "more mip levels than the size allows");
      if (offset != expected)
         return fail(o_pReason, "mip offsets do not match the size");
      U64 w = fileWidth >> i, h = fileHeight >> i;
      expected += (w ? w : 1) * (h ? h : 1);
   }
   if (expected != fileByteSize)
      return fail(o_pReason, "pixel byte count does not match the size");

   GPalette *palette = new ("bitmapBm8", __LINE__) GPalette;
   if (!palette->read(stream))
   {
      delete palette;
      return fail(o_pReason, "palette block is damaged");
   }

   allocateBitmap(fileWidth, fileHeight, levels > 1, Palettized);
   numMipLevels = levels;
   byteSize     = fileByteSize;
   setPalette(palette);
   if (!stream.read(byteSize, pBits) || stream.getStatus() != Stream::Ok)
   {
      deleteImage();
      return fail(o_pReason, "pixel data could not be read");
   }
   return true;
}
