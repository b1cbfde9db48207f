//-----------------------------------------------------------------------------
// PNG import: the glue between libpng and GBitmap. The decoder reads from any
// Stream, takes its memory from the frame allocator, and decodes straight
// into level 0 of the bitmap through a row table.
//-----------------------------------------------------------------------------
#include <csetjmp>
#include <png.h>

#include "dgl/gBitmap.h"
#include "core/stream.h"
#include "core/frameAllocator.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"

namespace
{

const U32 csm_maxRows = 1024;      // the row table's size is the height limit

Stream   *sg_pStream = nullptr;    // the stream being decoded, for the read callback
png_bytep sRowPointers[csm_maxRows];

void pngReadDataFn(png_structp png_ptr, png_bytep data, png_size_t length)
{
   // A short read would hand the decoder stale bytes (and an ancillary chunk
   // made of them could be skipped over and over); report it as the read
   // error it is.
   const bool positioned = sg_pStream->hasCapability(Stream::StreamPosition);
   const U32  before     = positioned ? sg_pStream->getPosition() : 0;
   bool ok = sg_pStream->read(U32(length), data);
   if (ok && positioned)
      ok = sg_pStream->getPosition() - before == U32(length);
   if (!ok)
      png_error(png_ptr, "Read Error");
}

// Blocks are 16-byte aligned (libpng and zlib keep pointers and wide values
// in them). A request past the end of the frame allocator gets null, which
// libpng reports as "Out of memory" instead of writing past the buffer.
png_voidp pngMallocFn(png_structp, png_alloc_size_t size)
{
   const png_alloc_size_t padded = size + 15;
   if (padded < size || padded > FrameAllocator::getHighWaterMark() - FrameAllocator::getWaterMark())
      return nullptr;
   U8 *p = static_cast<U8 *>(FrameAllocator::alloc(U32(padded)));
   if (!p)
      return nullptr;
   return p + ((16 - (reinterpret_cast<uintptr_t>(p) & 15)) & 15);
}

// Nothing to do: every block goes back at once when the water mark is restored.
void pngFreeFn(png_structp, png_voidp) {}

// Damaged data ends the process through the fatal report. Should the report
// return (no reporter exists, as in a library test or a fuzz run), control
// goes back to readPNG's recovery point rather than into the decoder.
void pngFatalErrorFn(png_structp png_ptr, png_const_charp pMessage)
{
   PlatformAssert::processAssert(PlatformAssert::Fatal_ISV, "bitmapPng.cc", __LINE__,
                                 avar("Error reading PNG file:\n %s", pMessage));
   png_longjmp(png_ptr, 1);
}

void pngWarningFn(png_structp, png_const_charp) {}

/// What a decode ends with, for the cleanup it needs.
struct DecodeState
{
   png_structp png_ptr  = nullptr;
   png_infop   info_ptr = nullptr;
   png_infop   end_info = nullptr;
   U32         waterMark = 0;

   void finish()
   {
      if (png_ptr)
         png_destroy_read_struct(&png_ptr, info_ptr ? &info_ptr : nullptr, end_info ? &end_info : nullptr);
      png_ptr = nullptr;
      info_ptr = end_info = nullptr;
      sg_pStream = nullptr;
      FrameAllocator::setWaterMark(waterMark);
   }
};

} // namespace

GBitmap::PngSizeCheck GBitmap::smPngSizeCheck = nullptr;

//-----------------------------------------------------------------------------
// readPNG
//-----------------------------------------------------------------------------
bool GBitmap::readPNG(Stream &io_rStream)
{
   png_byte header[8] = {0};
   io_rStream.read(sizeof(header), header);
   if (png_sig_cmp(header, 0, sizeof(header)) != 0)
      return false;

   // Kept static so nothing set after setjmp lives in a clobberable local.
   static DecodeState state;
   state = DecodeState();
   state.waterMark = FrameAllocator::getWaterMark();

   state.png_ptr = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, pngFatalErrorFn, pngWarningFn,
                                            nullptr, pngMallocFn, pngFreeFn);
   if (!state.png_ptr)
   {
      state.finish();
      return false;
   }
   state.info_ptr = png_create_info_struct(state.png_ptr);
   if (state.info_ptr)
      state.end_info = png_create_info_struct(state.png_ptr);
   if (!state.info_ptr || !state.end_info)
   {
      state.finish();
      return false;
   }

   if (setjmp(png_jmpbuf(state.png_ptr)))
   {
      state.finish();
      deleteImage();
      return false;
   }

   sg_pStream = &io_rStream;
   png_set_read_fn(state.png_ptr, nullptr, pngReadDataFn);
   png_set_sig_bytes(state.png_ptr, 8);
   png_read_info(state.png_ptr, state.info_ptr);

   deleteImage();

   png_uint_32 pngWidth = 0, pngHeight = 0;
   int bitDepth = 0, colorType = 0;
   png_get_IHDR(state.png_ptr, state.info_ptr, &pngWidth, &pngHeight, &bitDepth, &colorType, nullptr, nullptr,
                nullptr);

   if (bitDepth == 16)
      png_set_strip_16(state.png_ptr);

   bool transparent = false;
   if (png_get_valid(state.png_ptr, state.info_ptr, PNG_INFO_tRNS))
   {
      png_set_expand(state.png_ptr);
      transparent = true;
   }

   BitmapFormat format = RGB;
   switch (colorType)
   {
      case PNG_COLOR_TYPE_PALETTE:
         png_set_expand(state.png_ptr);
         format = transparent ? RGBA : RGB;
         break;
      case PNG_COLOR_TYPE_GRAY:
         png_set_expand(state.png_ptr);
         // With a transparency chunk the decoder delivers grey and alpha:
         // widen it to RGBA like grey with alpha, so the rows fit.
         if (transparent)
         {
            png_set_gray_to_rgb(state.png_ptr);
            format = RGBA;
         }
         else
            format = Alpha;
         break;
      case PNG_COLOR_TYPE_GRAY_ALPHA:
         png_set_expand(state.png_ptr);
         png_set_gray_to_rgb(state.png_ptr);
         format = RGBA;
         break;
      case PNG_COLOR_TYPE_RGB:
         png_set_expand(state.png_ptr);
         format = transparent ? RGBA : RGB;
         break;
      case PNG_COLOR_TYPE_RGB_ALPHA:
         png_set_expand(state.png_ptr);
         format = RGBA;
         break;
      default:
         break;
   }
   png_set_interlace_handling(state.png_ptr);
   png_read_update_info(state.png_ptr, state.info_ptr);
   const png_size_t rowBytes = png_get_rowbytes(state.png_ptr, state.info_ptr);

   // The height limit is checked before the pixel block is sized from it.
   if (pngHeight > csm_maxRows)
   {
      PlatformAssert::processAssert(PlatformAssert::Fatal_ISV, "bitmapPng.cc", __LINE__,
                                    "Error, cannot load pngs taller than 1024 pixels!");
      state.finish();
      return false;
   }
   if (rowBytes != png_size_t(pngWidth) * formatBytesPerPixel(format))
   {
      state.finish();
      return false;
   }

   if (smPngSizeCheck && !smPngSizeCheck(pngWidth, pngHeight, format))
   {
      state.finish();
      return false;
   }

   allocateBitmap(pngWidth, pngHeight, false, format);
   for (U32 i = 0; i < pngHeight; i++)
      sRowPointers[i] = pBits + png_size_t(i) * rowBytes;

   png_read_image(state.png_ptr, sRowPointers);
   png_read_end(state.png_ptr, nullptr);
   state.finish();
   return true;
}
