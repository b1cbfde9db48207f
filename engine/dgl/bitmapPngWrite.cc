//-----------------------------------------------------------------------------
// PNG export of level 0, for the tools that show or generate images. The
// encoder's memory comes from the engine heap and its output goes to a Stream.
//-----------------------------------------------------------------------------
#include <csetjmp>
#include <png.h>

#include "dgl/gBitmap.h"
#include "core/stream.h"
#include "platform/platform.h"

namespace
{

// png_error does not return. It reaches pngWriteErrorFn, which jumps back to the setjmp in
// writePNG, so a failed write abandons the encode at once.
void pngWriteDataFn(png_structp png_ptr, png_bytep data, png_size_t length)
{
   Stream *stream = static_cast<Stream *>(png_get_io_ptr(png_ptr));
   if (!stream->write(U32(length), data))
      png_error(png_ptr, "Write Error");
}

// Does nothing but must be supplied: given a null flush callback, libpng may install its own,
// which treats the io pointer as a C FILE.
void pngFlushFn(png_structp) {}

png_voidp pngWriteMallocFn(png_structp, png_alloc_size_t size)
{
   return dMalloc_r(size, "bitmapPngWrite", __LINE__);
}

void pngWriteFreeFn(png_structp, png_voidp ptr)
{
   dFree(ptr);
}

void pngWriteErrorFn(png_structp png_ptr, png_const_charp)
{
   png_longjmp(png_ptr, 1);
}

void pngWriteWarningFn(png_structp, png_const_charp) {}

} // namespace

bool GBitmap::writePNG(Stream &io_rStream) const
{
   // Static so that nothing set before setjmp lives in a clobberable local.
   static int colorType;
   // All three one-byte formats are written as plain grey. readPNG turns plain grey into Alpha, so
   // an Intensity or Luminance bitmap changes format on a round trip.
   switch (internalFormat)
   {
      case RGB:   colorType = PNG_COLOR_TYPE_RGB; break;
      case RGBA:  colorType = PNG_COLOR_TYPE_RGB_ALPHA; break;
      case Alpha:
      case Intensity:
      case Luminance: colorType = PNG_COLOR_TYPE_GRAY; break;
      default:    return false;
   }
   // Checked before any libpng structure exists, so this exit has nothing to release.
   if (!pBits || width == 0 || height == 0)
      return false;

   static png_structp png_ptr;
   static png_infop   info_ptr;
   png_ptr = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, pngWriteErrorFn, pngWriteWarningFn,
                                       nullptr, pngWriteMallocFn, pngWriteFreeFn);
   if (!png_ptr)
      return false;
   info_ptr = png_create_info_struct(png_ptr);
   if (!info_ptr)
   {
      png_destroy_write_struct(&png_ptr, nullptr);
      return false;
   }
   // setjmp first returns 0; a later libpng error returns here with 1, and both structures are
   // freed before reporting failure.
   if (setjmp(png_jmpbuf(png_ptr)))
   {
      png_destroy_write_struct(&png_ptr, &info_ptr);
      return false;
   }

   png_set_write_fn(png_ptr, &io_rStream, pngWriteDataFn, pngFlushFn);
   png_set_IHDR(png_ptr, info_ptr, width, height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                PNG_FILTER_TYPE_DEFAULT);
   png_write_info(png_ptr, info_ptr);
   // Rows are packed without padding: an RGB image 5 pixels wide has 15-byte rows, and row 2
   // starts at byte 30.
   const png_size_t rowBytes = png_size_t(width) * bytesPerPixel;
   for (U32 y = 0; y < height; y++)
      png_write_row(png_ptr, pBits + y * rowBytes);
   png_write_end(png_ptr, nullptr);
   png_destroy_write_struct(&png_ptr, &info_ptr);
   // Reaching the end of the encode is not enough; the stream must also still report Ok.
   return io_rStream.getStatus() == Stream::Ok;
}
