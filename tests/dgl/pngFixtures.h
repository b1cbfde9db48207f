//-----------------------------------------------------------------------------
// Test fixtures: PNG files encoded with libpng's own writer, damaged copies of
// them, and an in-memory stream, so no binary fixture files are needed.
//-----------------------------------------------------------------------------
#ifndef _TESTS_PNGFIXTURES_H_
#define _TESTS_PNGFIXTURES_H_

#include <png.h>
#include <zlib.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/stream.h"

namespace fixtures
{

/// What to encode. rows holds the packed rows as libpng takes them.
struct PngLayout
{
   uint32_t             w = 1, h = 1;
   int                  colorType = PNG_COLOR_TYPE_RGB;
   int                  bitDepth = 8;
   bool                 interlace = false;
   std::vector<uint8_t> rows;
   std::vector<uint8_t> palette;   ///< rgb triples
   std::vector<uint8_t> trnsAlpha; ///< palette alphas
   bool                 trnsColor = false;
   uint16_t             trnsGrey = 0, trnsR = 0, trnsG = 0, trnsB = 0;
   int                  compressionLevel = -1;  ///< 0 stores the rows uncompressed
};

// Samples per pixel; a palette image has one, its index.
inline int channelsOf(int colorType)
{
   switch (colorType)
   {
      case PNG_COLOR_TYPE_GRAY:       return 1;
      case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
      case PNG_COLOR_TYPE_RGB:        return 3;
      case PNG_COLOR_TYPE_RGB_ALPHA:  return 4;
      default:                        return 1;   // palette
   }
}

// Rounds up to whole bytes: 5 pixels of 1-bit grey give (5 + 7) / 8 = 1, and 3 pixels of 16-bit
// RGB give (144 + 7) / 8 = 18. Widening the width first keeps the product from overflowing 32
// bits.
inline size_t rowBytes(const PngLayout &s)
{
   return (size_t(s.w) * channelsOf(s.colorType) * s.bitDepth + 7) / 8;
}

/// A layout whose samples are a pattern of x, y and channel.
inline PngLayout patterned(uint32_t w, uint32_t h, int colorType, int bitDepth)
{
   PngLayout s;
   s.w = w;
   s.h = h;
   s.colorType = colorType;
   s.bitDepth = bitDepth;
   s.rows.resize(rowBytes(s) * h);
   // The extra 11 per row shifts the pattern from row to row. With 3 bytes a row, byte 6 lies in
   // row 2 and gets 222 + 22 = 244; larger sums wrap at 256.
   for (size_t i = 0; i < s.rows.size(); i++)
      s.rows[i] = uint8_t(i * 37 + (i / rowBytes(s)) * 11);
   // The palette has an entry for every value the depth can hold, so no index in the pattern is
   // out of range. Entry 3 is (48, 207, 21).
   if (colorType == PNG_COLOR_TYPE_PALETTE)
      for (int i = 0; i < (1 << bitDepth); i++)
      {
         s.palette.push_back(uint8_t(i * 16));
         s.palette.push_back(uint8_t(255 - i * 16));
         s.palette.push_back(uint8_t(i * 7));
      }
   return s;
}

// Write callback for libpng; the io pointer is the vector that encode passed to png_set_write_fn.
inline void appendBytes(png_structp png, png_bytep data, png_size_t len)
{
   auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
   out->insert(out->end(), data, data + len);
}

// A vector has nothing to flush, but a null callback would let libpng fall back to its stdio
// flush, which takes the io pointer for a FILE.
inline void noFlush(png_structp) {}

inline std::vector<uint8_t> encode(const PngLayout &s)
{
   std::vector<uint8_t> out;
   png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
   png_infop info = png_create_info_struct(png);
   if (setjmp(png_jmpbuf(png)))
   {
      png_destroy_write_struct(&png, &info);
      return {};
   }
   // Wide or tall test images must not trip the writer's own limits.
   png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
   png_set_write_fn(png, &out, appendBytes, noFlush);
   if (s.compressionLevel >= 0)
      png_set_compression_level(png, s.compressionLevel);
   png_set_IHDR(png, info, s.w, s.h, s.bitDepth, s.colorType,
                s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                PNG_FILTER_TYPE_DEFAULT);
   if (!s.palette.empty())
      png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(s.palette.data()), int(s.palette.size() / 3));
   if (!s.trnsAlpha.empty())
      png_set_tRNS(png, info, s.trnsAlpha.data(), int(s.trnsAlpha.size()), nullptr);
   if (s.trnsColor)
   {
      png_color_16 c = {};
      c.gray = s.trnsGrey;
      c.red = s.trnsR;
      c.green = s.trnsG;
      c.blue = s.trnsB;
      png_set_tRNS(png, info, nullptr, 0, &c);
   }
   png_write_info(png, info);
   if (s.bitDepth == 16)
      png_set_swap(png);   // rows hold 16-bit samples little-endian, as the test writes them
   std::vector<png_bytep> rows(s.h);
   for (uint32_t y = 0; y < s.h; y++)
      rows[y] = const_cast<png_bytep>(s.rows.data() + y * rowBytes(s));
   png_write_image(png, rows.data());
   png_write_end(png, nullptr);
   png_destroy_write_struct(&png, &info);
   return out;
}

/// Offset of the first chunk of the given type, or 0.
inline size_t findChunk(const std::vector<uint8_t> &png, const char *type)
{
   // Skips the 8-byte signature. Since that occupies offset 0, a result of 0 can only mean that
   // the chunk was not found.
   size_t pos = 8;
   while (pos + 8 <= png.size())
   {
      uint32_t len = uint32_t(png[pos]) << 24 | png[pos + 1] << 16 | png[pos + 2] << 8 | png[pos + 3];
      if (std::memcmp(&png[pos + 4], type, 4) == 0)
         return pos;
      // A chunk is its data plus 12 bytes of length, type and CRC: IHDR at 8 has 13 data bytes, so
      // the next chunk starts at 33.
      pos += 12 + size_t(len);
   }
   return 0;
}

/// Rewrites IHDR's width and height and its CRC, so only the claim changes.
inline std::vector<uint8_t> withDimensions(std::vector<uint8_t> png, uint32_t w, uint32_t h)
{
   size_t ihdr = findChunk(png, "IHDR");
   uint8_t *p = &png[ihdr + 8];
   for (int i = 0; i < 4; i++)
   {
      p[i] = uint8_t(w >> (24 - 8 * i));
      p[4 + i] = uint8_t(h >> (24 - 8 * i));
   }
   // The CRC covers the type and the 13 data bytes but not the length. Left as it was, it would
   // make a reader reject the header before looking at the dimensions.
   uint32_t crc = uint32_t(crc32(0, &png[ihdr + 4], 4 + 13));
   for (int i = 0; i < 4; i++)
      png[ihdr + 8 + 13 + i] = uint8_t(crc >> (24 - 8 * i));
   return png;
}

/// Stores the CRC of the chunk at the given offset again, after its data changed.
inline void recomputeCrc(std::vector<uint8_t> &png, size_t chunk)
{
   const uint32_t len = uint32_t(png[chunk]) << 24 | png[chunk + 1] << 16 | png[chunk + 2] << 8 | png[chunk + 3];
   const uint32_t crc = uint32_t(crc32(0, &png[chunk + 4], 4 + len));
   for (int i = 0; i < 4; i++)
      png[chunk + 8 + len + i] = uint8_t(crc >> (24 - 8 * i));
}

/// A PNG of stored (uncompressed) rows with one pixel byte changed and the
/// chunk's CRC made to fit: the stream still inflates, and only its own
/// Adler-32 shows the damage.
inline std::vector<uint8_t> withDamageOnlyAdlerSees(uint32_t w, uint32_t h)
{
   PngLayout s = patterned(w, h, PNG_COLOR_TYPE_RGB, 8);
   s.compressionLevel = 0;
   std::vector<uint8_t> png = encode(s);
   const size_t idat = findChunk(png, "IDAT");
   // zlib header (2), stored block header (5), the first row's filter byte, then pixels.
   png[idat + 8 + 2 + 5 + 1 + 4] ^= 0x01;
   recomputeCrc(png, idat);
   return png;
}

inline bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
   FILE *f = std::fopen(path.c_str(), "wb");
   if (!f)
      return false;
   bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
   // The file is closed even after a short write, and closing counts towards the result because
   // buffered bytes may only reach the disk then.
   return std::fclose(f) == 0 && ok;
}

inline std::vector<uint8_t> readFile(const std::string &path)
{
   std::vector<uint8_t> out;
   FILE *f = std::fopen(path.c_str(), "rb");
   if (!f)
      return out;
   uint8_t buf[65536];
   size_t n;
   while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
      out.insert(out.end(), buf, buf + n);
   std::fclose(f);
   return out;
}

/// A read-write stream over a byte vector (short reads copy what exists, as
/// a file stream does).
class MemStream : public Stream
{
 public:
   std::vector<uint8_t> bytes;
   uint32_t             pos = 0;
   bool                 readable = true, writable = true;

   MemStream() { setStatus(Ok); }
   explicit MemStream(std::vector<uint8_t> b) : bytes(std::move(b)) { setStatus(Ok); }

   // Reading at the end sets EOS but still returns true and leaves dst untouched; the next read
   // returns false. With 10 bytes and pos at 8, a read of 4 copies 2 and the status stays Ok.
   bool _read(const U32 size, void *dst) override
   {
      if (!readable)
      {
         setStatus(IllegalCall);
         return false;
      }
      if (getStatus() != Ok)
         return false;
      if (size == 0)
         return true;
      if (pos >= bytes.size())
      {
         setStatus(EOS);
         return true;
      }
      uint32_t n = uint32_t(std::min<size_t>(size, bytes.size() - pos));
      std::memcpy(dst, bytes.data() + pos, n);
      pos += n;
      return true;
   }
   // Overwrites from pos and grows the vector as needed: 4 bytes at position 3 of a 5-byte stream
   // make it 7 long. A gap left by seeking past the end is filled with zeros.
   bool _write(const U32 size, const void *src) override
   {
      if (!writable)
      {
         setStatus(IllegalCall);
         return false;
      }
      if (bytes.size() < size_t(pos) + size)
         bytes.resize(size_t(pos) + size);
      std::memcpy(bytes.data() + pos, src, size);
      pos += size;
      return true;
   }
   bool hasCapability(const Capability c) const override
   {
      return (c & StreamPosition) || ((c & StreamRead) && readable) || ((c & StreamWrite) && writable);
   }
   U32  getPosition() const override { return pos; }
   bool setPosition(const U32 p) override
   {
      pos = p;
      // Seeking also resets the status, so a stream that hit its end can be read again after going
      // back.
      setStatus(p >= bytes.size() ? EOS : Ok);
      return true;
   }
   U32 getStreamSize() override { return U32(bytes.size()); }
};

} // namespace fixtures

#endif
