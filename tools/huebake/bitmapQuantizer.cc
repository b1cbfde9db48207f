//-----------------------------------------------------------------------------
// quantizeRGB / quantizeRGBA: samples from every level, one palette from the
// vector quantizer, and an exhaustive nearest-colour mapping.
//-----------------------------------------------------------------------------
#include "huebake/bitmapQuantizer.h"
#include "huebake/quantVector.h"
#include <cstdlib>

#include "platform/platform.h"

// 0x3B808081, the single-precision 1/255.
const float gChannelScale = 1.0f / 255.0f;

namespace
{

const int csm_paletteSize = 256;

typedef float (*DistanceFn)(GPalette *, const unsigned char *, const unsigned int);

/// The working arrays of one call: sample vectors over one float buffer.
struct VectorSet
{
   float       *components;
   quantVector *vectors;
   int          count;

   VectorSet(int n, int dims, float weight)
   {
      count      = n;
      components = static_cast<float *>(dMalloc(sizeof(float) * dsize_t(n) * dims));
      vectors    = static_cast<quantVector *>(dMalloc(sizeof(quantVector) * dsize_t(n)));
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
      dFree(components);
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
      for (U32 x0 = 0; x0 < w; x0 += csm_band)
      {
         const U32 x1 = x0 + csm_band < w ? x0 + csm_band : w;
         for (U32 y = 0; y < h; y++)
         {
            const U8 *p = in.pixelAddress(x0, y, level);
            for (U32 x = x0; x < x1; x++, p += channels)
            {
               float *s = out + (dsize_t(x) * h + y) * channels;
               for (int c = 0; c < channels; c++)
                  s[c] = float(double(p[c]) * double(gChannelScale));
            }
         }
      }
      out += dsize_t(w) * h * channels;
   }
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

// Stage 4, plainly: every pixel of every level against every palette entry;
// the lowest index wins a tie.
void mapPixelsPlain(const GBitmap &in, GBitmap *out, int numColors, DistanceFn distance)
{
   GPalette *palette = out->pPalette;
   for (U32 level = 0; level < in.numMipLevels; level++)
      for (U32 x = 0; x < in.levelWidth(level); x++)
         for (U32 y = 0; y < in.levelHeight(level); y++)
         {
            const U8 *pixel = in.pixelAddress(x, y, level);
            U32   bestIndex = 0;
            float best      = distance(palette, pixel, 0);
            for (int i = 1; i < numColors; i++)
            {
               float d = distance(palette, pixel, U32(i));
               if (d < best)
               {
                  best      = d;
                  bestIndex = U32(i);
               }
            }
            *out->pixelAddress(x, y, level) = U8(bestIndex);
         }
}

/// The palette's entries ordered along one channel, for a nearest-colour
/// search that stops as soon as that channel alone is farther than the best
/// entry found. Distances are exact integers, so comparing them as integers
/// decides exactly as comparing the floats of calcDistRGB/calcDistRGBA does.
struct NearestSearch
{
   int channels;
   int numColors;
   int axis;                         ///< the channel the entries are ordered by
   int colour[csm_paletteSize][4];   ///< entry channels, by palette index
   int axisValue[csm_paletteSize];   ///< axis channel of the ordered entries
   U8  axisIndex[csm_paletteSize];   ///< their palette indices

   NearestSearch(const GPalette &palette, int in_numColors, int in_channels)
   {
      channels  = in_channels;
      numColors = in_numColors;
      int lo[4] = {255, 255, 255, 255}, hi[4] = {0, 0, 0, 0};
      for (int i = 0; i < numColors; i++)
      {
         const ColorI &c = palette.getColor(U32(i));
         const int v[4] = {c.red, c.green, c.blue, c.alpha};
         for (int k = 0; k < 4; k++)
         {
            colour[i][k] = v[k];
            lo[k] = v[k] < lo[k] ? v[k] : lo[k];
            hi[k] = v[k] > hi[k] ? v[k] : hi[k];
         }
      }
      // The channel with the widest spread prunes the most.
      axis = 0;
      for (int k = 1; k < channels; k++)
         if (hi[k] - lo[k] > hi[axis] - lo[axis])
            axis = k;
      // Counting sort by the axis channel.
      int count[257] = {0};
      for (int i = 0; i < numColors; i++)
         count[colour[i][axis] + 1]++;
      for (int b = 0; b < 256; b++)
         count[b + 1] += count[b];
      for (int i = 0; i < numColors; i++)
      {
         const int at = count[colour[i][axis]]++;
         axisValue[at] = colour[i][axis];
         axisIndex[at] = U8(i);
      }
   }

   int distance(const U8 *pixel, int index) const
   {
      int sum = 0;
      for (int k = 0; k < channels; k++)
      {
         const int diff = colour[index][k] - pixel[k];
         sum += diff * diff;
      }
      return sum;
   }

   // Nearest entry, lowest index among equals. guess is any entry; entries
   // whose axis distance alone exceeds the best distance cannot be nearer or
   // equal, and the ordered walk outwards meets them only at its ends.
   int nearest(const U8 *pixel, int guess) const
   {
      int bestIndex = guess, best = distance(pixel, guess);
      const int p = pixel[axis];
      // First ordered entry whose axis value is not below the pixel's.
      int loPos = 0, hiPos = numColors;
      while (loPos < hiPos)
      {
         const int mid = (loPos + hiPos) / 2;
         if (axisValue[mid] < p)
            loPos = mid + 1;
         else
            hiPos = mid;
      }
      for (int at = loPos; at < numColors; at++)
      {
         const int gap = axisValue[at] - p;
         if (gap * gap > best)
            break;
         const int index = axisIndex[at], d = distance(pixel, index);
         if (d < best || (d == best && index < bestIndex))
            best = d, bestIndex = index;
      }
      for (int at = loPos - 1; at >= 0; at--)
      {
         const int gap = p - axisValue[at];
         if (gap * gap > best)
            break;
         const int index = axisIndex[at], d = distance(pixel, index);
         if (d < best || (d == best && index < bestIndex))
            best = d, bestIndex = index;
      }
      return bestIndex;
   }
};

} // namespace

// Stage 4: every pixel of every level to the nearest palette entry, the
// lowest index winning a tie, as the plain mapping decides. Neighbouring
// pixels are often equal (the same answer) or alike (a good first guess).
void mapPixelsToPalette(const GBitmap &in, GBitmap *out, int numColors)
{
   const int channels = int(in.bytesPerPixel);
   NearestSearch search(*out->pPalette, numColors, channels);
   for (U32 level = 0; level < in.numMipLevels; level++)
   {
      const U32 w = in.levelWidth(level), h = in.levelHeight(level);
      const U8 *src = in.pixelAddress(0, 0, level);
      U8 *dst = out->pixelAddress(0, 0, level);
      for (U32 y = 0; y < h; y++)
      {
         const U8 *row = src + dsize_t(y) * w * channels;
         U8 *outRow = dst + dsize_t(y) * w;
         const U8 *last = nullptr;
         int answer = 0;
         for (U32 x = 0; x < w; x++)
         {
            const U8 *pixel = row + dsize_t(x) * channels;
            if (!last || pixel[0] != last[0] || pixel[1] != last[1] || pixel[2] != last[2] ||
                (channels == 4 && pixel[3] != last[3]))
            {
               answer = search.nearest(pixel, answer);
               last = pixel;
            }
            outRow[x] = U8(answer);
         }
      }
   }
}

void mapPixelsToPalettePlain(const GBitmap &in, GBitmap *out, int numColors)
{
   mapPixelsPlain(in, out, numColors, in.bytesPerPixel == 4 ? calcDistRGBA : calcDistRGB);
}

// Read once: a whole conversion runs one way or the other.
bool usePlainPath()
{
   static const bool plain = getenv("HUEBAKE_PLAIN") != nullptr;
   return plain;
}

namespace
{

void quantizeBitmap(const GBitmap &in, GBitmap *out, int channels, DistanceFn distance)
{
   const bool plain = usePlainPath();
   const int numPixels = countPixels(in);
   VectorSet *samples = new ("bitmapQuantizer", __LINE__) VectorSet(numPixels, channels, 1.0f);
   gatherSamples(in, channels, *samples);

   // Stage 2: the splitting.
   VectorSet colors(csm_paletteSize, channels, 0.0f);
   int numColors = csm_paletteSize;
   if (plain)
      quantizeVectorsPlain(samples->vectors, numPixels, colors.vectors, numColors);
   else
      quantizeVectors(samples->vectors, numPixels, colors.vectors, numColors);
   // The samples are done with; freeing them now keeps them and the output
   // from being resident together.
   delete samples;

   GPalette *palette = buildPalette(colors, numColors, channels == 4);
   out->allocateBitmap(in.levelWidth(0), in.levelHeight(0), in.numMipLevels != 1, GBitmap::Palettized);
   out->setPalette(palette);
   if (plain)
      mapPixelsPlain(in, out, numColors, distance);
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
   quantizeBitmap(in, out, 3, calcDistRGB);
}

void quantizeRGBA(const GBitmap &in, GBitmap *out)
{
   quantizeBitmap(in, out, 4, calcDistRGBA);
}
