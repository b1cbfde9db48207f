//-----------------------------------------------------------------------------
// quantizeRGB / quantizeRGBA, as the stages a user would name: samples from
// every level, one palette from the vector quantizer (vectorQuantizer.cc),
// and every pixel mapped to its nearest palette entry (paletteMapping.cc).
// The samples reach the quantizer as their channel bytes (writeSampleCodes)
// where it takes them so (up to 2^21 of them, more than 256), else as float
// vectors (gatherSamples), as they always do on the plain path.
//-----------------------------------------------------------------------------
#include "huebake/bitmapQuantizer.h"
#include "huebake/quantVector.h"
#include <cstdlib>
#include <emmintrin.h>

#include "platform/platform.h"

// 0x3B808081, the single-precision 1/255.
const float gChannelScale = 1.0f / 255.0f;

namespace
{

const int csm_paletteSize = 256;

/// The working arrays of one call: sample vectors over one float buffer,
/// which starts on a cache line (its block has a line's room to spare).
struct VectorSet
{
   void        *block;
   float       *components;
   quantVector *vectors;
   int          count;

   VectorSet(int n, int dims, float weight)
   {
      count      = n;
      block      = dMalloc(sizeof(float) * dsize_t(n) * dims + 64);
      components = reinterpret_cast<float *>((reinterpret_cast<dsize_t>(block) + 63) & ~dsize_t(63));
      vectors    = static_cast<quantVector *>(dMalloc(sizeof(quantVector) * dsize_t(n)));
      // Both are written in whole right away.
      dPrefault(components, sizeof(float) * dsize_t(n) * dims);
      dPrefault(vectors, sizeof(quantVector) * dsize_t(n));
      static_assert(sizeof(quantVector) == 16 && sizeof(float *) == 8, "record layout");
      if (n > 0 && (reinterpret_cast<dsize_t>(vectors) & 15) == 0)
      {
         // One 16-byte store a record: numDim and weight in the low half,
         // the element pointer in the high half, stepped a sample at a time.
         quantVector first = {dims, weight, components};
         __m128i record, step = _mm_set_epi64x(S64(sizeof(float) * dims), 0);
         __builtin_memcpy(&record, &first, sizeof(record));
         for (int i = 0; i < n; i++)
         {
            _mm_store_si128(reinterpret_cast<__m128i *>(vectors + i), record);
            record = _mm_add_epi64(record, step);
         }
      }
      else
         for (int i = 0; i < n; i++)
         {
            vectors[i].numDim = dims;
            vectors[i].pElem  = components + dsize_t(i) * dims;
            vectors[i].weight = weight;
         }
   }
   ~VectorSet()
   {
      dFree(vectors);
      dFree(block);
   }
   VectorSet(const VectorSet &) = delete;
   VectorSet &operator=(const VectorSet &) = delete;
};

int countPixels(const GBitmap &in)
{
   U64 n = 0;
   for (U32 level = 0; level < in.numMipLevels; level++)
      n += U64(in.levelWidth(level)) * in.levelHeight(level);
   return int(n);
}

// Four channel bytes as four components: each byte times the single
// constant, one rounding (the exact product of a byte and a float fits in a
// double, so this is the same float as the product taken in double).
inline __m128 scaleChannels(U32 bytes)
{
   const __m128i zero = _mm_setzero_si128();
   __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(bytes)), zero);
   v = _mm_unpacklo_epi16(v, zero);
   return _mm_mul_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(gChannelScale));
}

// One column's samples of a tile of rows, streamed: 4 rows of RGBA or 16
// of RGB are whole cache lines (64 or 192 bytes) of the float buffer, so
// they go to memory without the lines being read first.
template <int C>
inline void streamTile(const U8 *p, dsize_t pitch, float *s)
{
   if (C == 4)
      for (int k = 0; k < 4; k++, p += pitch)
      {
         U32 bytes;
         __builtin_memcpy(&bytes, p, 4);
         _mm_stream_ps(s + 4 * k, scaleChannels(bytes));
      }
   else
   {
      // Sixteen samples of three components side by side, then twelve
      // whole vectors of four.
      alignas(16) float packed[16 * 3 + 4];
      for (int k = 0; k < 16; k++, p += pitch)
         _mm_storeu_ps(packed + 3 * k, scaleChannels(U32(p[0]) | U32(p[1]) << 8 | U32(p[2]) << 16));
      for (int v = 0; v < 12; v++)
         _mm_stream_ps(s + 4 * v, _mm_load_ps(packed + 4 * v));
   }
}

// Stage 1: one sample per pixel, levels in order, column by column. The
// pixels are read a band of columns at a time, row by row, so each row's
// piece of the band is one read from memory.
void gatherSamples(const GBitmap &in, int channels, VectorSet &samples)
{
   const U32 csm_band = 16;
   float *out = samples.components;
   for (U32 level = 0; level < in.numMipLevels; level++)
   {
      const U32 w = in.levelWidth(level), h = in.levelHeight(level);
      const dsize_t column = dsize_t(h) * channels, pitch = dsize_t(w) * channels;
      // Whole tiles when every column's samples start on a cache line.
      const U32 tile = channels == 4 ? 4 : 16;
      const bool tiled = h % tile == 0 && (reinterpret_cast<dsize_t>(out) & 63) == 0;
      for (U32 x0 = 0; x0 < w; x0 += csm_band)
      {
         const U32 x1 = x0 + csm_band < w ? x0 + csm_band : w;
         if (tiled)
         {
            for (U32 y = 0; y < h; y += tile)
            {
               const U8 *p = in.pixelAddress(x0, y, level);
               float *s = out + dsize_t(x0) * column + dsize_t(y) * channels;
               for (U32 x = x0; x < x1; x++, p += channels, s += column)
               {
                  if (channels == 4)
                     streamTile<4>(p, pitch, s);
                  else
                     streamTile<3>(p, pitch, s);
               }
            }
            continue;
         }
         for (U32 y = 0; y < h; y++)
         {
            const U8 *p = in.pixelAddress(x0, y, level);
            float *s = out + (dsize_t(x0) * h + y) * channels;
            if (channels == 4)
               for (U32 x = x0; x < x1; x++, p += 4, s += column)
               {
                  U32 bytes;
                  __builtin_memcpy(&bytes, p, 4);
                  _mm_storeu_ps(s, scaleChannels(bytes));
               }
            else if (y + 1 < h)
               // The fourth lane lands on the next row's sample of the
               // same column, which is written after this one.
               for (U32 x = x0; x < x1; x++, p += 3, s += column)
                  _mm_storeu_ps(s, scaleChannels(U32(p[0]) | U32(p[1]) << 8 | U32(p[2]) << 16));
            else
               for (U32 x = x0; x < x1; x++, p += 3, s += column)
               {
                  float v[4];
                  _mm_storeu_ps(v, scaleChannels(U32(p[0]) | U32(p[1]) << 8 | U32(p[2]) << 16));
                  s[0] = v[0], s[1] = v[1], s[2] = v[2];
               }
         }
      }
      out += dsize_t(w) * h * channels;
   }
   // The streamed stores are ordered before anything that follows.
   _mm_sfence();
}

// Stage 3: the palette from the representatives; unfilled entries are zero.
GPalette *buildPalette(const VectorSet &colors, int numColors, bool withAlpha)
{
   GPalette *palette = new ("bitmapQuantizer", __LINE__) GPalette;
   palette->setPaletteType(withAlpha ? GPalette::RGBA : GPalette::RGB);
   for (int i = 0; i < csm_paletteSize; i++)
      palette->getColor(i).set(0, 0, 0, 0);
   for (int i = 0; i < numColors; i++)
   {
      const float *v = colors.vectors[i].pElem;
      palette->getColor(i).set(componentToChannel(v[0]), componentToChannel(v[1]), componentToChannel(v[2]),
                               withAlpha ? componentToChannel(v[3]) : 255);
   }
   return palette;
}

} // namespace

// Read once: a whole conversion runs one way or the other.
bool usePlainPath()
{
   static const bool plain = getenv("HUEBAKE_PLAIN") != nullptr;
   return plain;
}

namespace
{

/// The bitmap whose samples writeSampleCodes writes.
struct CodeSource
{
   const GBitmap *in;
   int            channels;
};

// Stage 1 by codes: each sample's channel bytes as one code (channel k in
// bits 8k to 8k + 7), samples numbered as gatherSamples numbers them. The
// pixels are read a band of columns at a time, row by row.
template <int C>
void writeCodesOf(const GBitmap &in, U32 *codes)
{
   const U32 csm_band = 16;
   for (U32 level = 0; level < in.numMipLevels; level++)
   {
      const U32 w = in.levelWidth(level), h = in.levelHeight(level);
      if (C == 4 && w % 4 == 0 && h % 4 == 0)
      {
         // Blocks of 4 by 4 pixels: four rows of four codes turned into
         // four columns of four, each stored whole.
         const dsize_t pitch = dsize_t(w) * 4;
         for (U32 x0 = 0; x0 < w; x0 += csm_band)
         {
            const U32 x1 = x0 + csm_band < w ? x0 + csm_band : w;
            for (U32 y = 0; y < h; y += 4)
            {
               const U8 *p = in.pixelAddress(x0, y, level);
               for (U32 x = x0; x < x1; x += 4, p += 16)
               {
                  const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                  const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + pitch));
                  const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 2 * pitch));
                  const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 3 * pitch));
                  const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpackhi_epi32(r0, r1);
                  const __m128i t2 = _mm_unpacklo_epi32(r2, r3), t3 = _mm_unpackhi_epi32(r2, r3);
                  U32 *c = codes + dsize_t(x) * h + y;
                  _mm_storeu_si128(reinterpret_cast<__m128i *>(c), _mm_unpacklo_epi64(t0, t2));
                  _mm_storeu_si128(reinterpret_cast<__m128i *>(c + h), _mm_unpackhi_epi64(t0, t2));
                  _mm_storeu_si128(reinterpret_cast<__m128i *>(c + 2 * dsize_t(h)), _mm_unpacklo_epi64(t1, t3));
                  _mm_storeu_si128(reinterpret_cast<__m128i *>(c + 3 * dsize_t(h)), _mm_unpackhi_epi64(t1, t3));
               }
            }
         }
         codes += dsize_t(w) * h;
         continue;
      }
      if (C == 3 && w % 4 == 0 && h % 4 == 0)
      {
         // The same blocks from three-byte pixels: each row's four pixels
         // are twelve bytes, read as three words and cut into four codes.
         const dsize_t pitch = dsize_t(w) * 3;
         for (U32 x0 = 0; x0 < w; x0 += csm_band)
         {
            const U32 x1 = x0 + csm_band < w ? x0 + csm_band : w;
            for (U32 y = 0; y < h; y += 4)
            {
               const U8 *p = in.pixelAddress(x0, y, level);
               for (U32 x = x0; x < x1; x += 4, p += 12)
               {
                  __m128i r[4];
                  for (int k = 0; k < 4; k++)
                  {
                     U32 word[3];
                     __builtin_memcpy(word, p + k * pitch, 12);
                     r[k] = _mm_set_epi32(int(word[2] >> 8), int((word[1] >> 16) | (word[2] & 0xFF) << 16),
                                          int((word[0] >> 24) | (word[1] & 0xFFFF) << 8), int(word[0] & 0xFFFFFF));
                  }
                  const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]), t1 = _mm_unpackhi_epi32(r[0], r[1]);
                  const __m128i t2 = _mm_unpacklo_epi32(r[2], r[3]), t3 = _mm_unpackhi_epi32(r[2], r[3]);
                  U32 *c = codes + dsize_t(x) * h + y;
                  _mm_storeu_si128(reinterpret_cast<__m128i *>(c), _mm_unpacklo_epi64(t0, t2));
                  _mm_storeu_si128(reinterpret_cast<__m128i *>(c + h), _mm_unpackhi_epi64(t0, t2));
                  _mm_storeu_si128(reinterpret_cast<__m128i *>(c + 2 * dsize_t(h)), _mm_unpacklo_epi64(t1, t3));
                  _mm_storeu_si128(reinterpret_cast<__m128i *>(c + 3 * dsize_t(h)), _mm_unpackhi_epi64(t1, t3));
               }
            }
         }
         codes += dsize_t(w) * h;
         continue;
      }
      for (U32 x0 = 0; x0 < w; x0 += csm_band)
      {
         const U32 x1 = x0 + csm_band < w ? x0 + csm_band : w;
         for (U32 y = 0; y < h; y++)
         {
            const U8 *p = in.pixelAddress(x0, y, level);
            U32 *c = codes + dsize_t(x0) * h + y;
            for (U32 x = x0; x < x1; x++, p += C, c += h)
            {
               U32 code;
               if (C == 4)
                  __builtin_memcpy(&code, p, 4);
               else
                  code = U32(p[0]) | U32(p[1]) << 8 | U32(p[2]) << 16;
               __builtin_memcpy(c, &code, sizeof(code));
            }
         }
      }
      codes += dsize_t(w) * h;
   }
}

void writeSampleCodes(const void *source, U32 *codes)
{
   const CodeSource &s = *static_cast<const CodeSource *>(source);
   if (s.channels == 4)
      writeCodesOf<4>(*s.in, codes);
   else
      writeCodesOf<3>(*s.in, codes);
}

void quantizeBitmap(const GBitmap &in, GBitmap *out, int channels)
{
   const bool plain = usePlainPath();
   const int numPixels = countPixels(in);

   // Stage 2: the splitting; straight from the pixels' bytes where the
   // quantizer takes them so, else from the samples as vectors.
   VectorSet colors(csm_paletteSize, channels, 0.0f);
   int numColors = csm_paletteSize;
   const CodeSource source = {&in, channels};
   if (plain || !quantizeSampleCodes(numPixels, channels, gChannelScale, writeSampleCodes, &source, colors.vectors,
                                     numColors))
   {
      VectorSet *samples = new ("bitmapQuantizer", __LINE__) VectorSet(numPixels, channels, 1.0f);
      gatherSamples(in, channels, *samples);
      numColors = csm_paletteSize;
      if (plain)
         quantizeVectorsPlain(samples->vectors, numPixels, colors.vectors, numColors);
      else
         quantizeVectors(samples->vectors, numPixels, colors.vectors, numColors);
      // The samples are done with; freeing them now keeps them and the
      // output from being resident together.
      delete samples;
   }

   GPalette *palette = buildPalette(colors, numColors, channels == 4);
   out->allocateBitmap(in.levelWidth(0), in.levelHeight(0), in.numMipLevels != 1, GBitmap::Palettized);
   out->setPalette(palette);
   if (plain)
      mapPixelsToPalettePlain(in, out, numColors);
   else
      mapPixelsToPalette(in, out, numColors);
}

} // namespace

U8 componentToChannel(float component)
{
   double v = 255.0 * double(component) + 0.5;
   // Centres of 0..1 samples stay in range; the guards only keep a
   // malformed value from an undefined conversion.
   if (!(v >= 0.0))
      return 0;
   if (v >= 255.0)
      return 255;
   return U8(int(v));
}

float calcDistRGB(GPalette *palette, const unsigned char *pixel, const unsigned int index)
{
   const ColorI &c = palette->getColor(index);
   int dr = int(c.red) - pixel[0], dg = int(c.green) - pixel[1], db = int(c.blue) - pixel[2];
   return float(dr * dr + dg * dg + db * db);
}

float calcDistRGBA(GPalette *palette, const unsigned char *pixel, const unsigned int index)
{
   const ColorI &c = palette->getColor(index);
   int dr = int(c.red) - pixel[0], dg = int(c.green) - pixel[1], db = int(c.blue) - pixel[2];
   int da = int(c.alpha) - pixel[3];
   return float(dr * dr + dg * dg + db * db + da * da);
}

void quantizeRGB(const GBitmap &in, GBitmap *out)
{
   quantizeBitmap(in, out, 3);
}

void quantizeRGBA(const GBitmap &in, GBitmap *out)
{
   quantizeBitmap(in, out, 4);
}
