//-----------------------------------------------------------------------------
// quantizeRGB / quantizeRGBA: samples from every level, one palette from the
// vector quantizer, and an exhaustive nearest-colour mapping.
//-----------------------------------------------------------------------------
#include "huebake/bitmapQuantizer.h"
#include "huebake/quantVector.h"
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

// Stage 1: one sample per pixel, levels in order, column by column.
void gatherSamples(const GBitmap &in, int channels, VectorSet &samples)
{
   float *out = samples.components;
   for (U32 level = 0; level < in.numMipLevels; level++)
      for (U32 x = 0; x < in.levelWidth(level); x++)
         for (U32 y = 0; y < in.levelHeight(level); y++)
         {
            const U8 *p = in.pixelAddress(x, y, level);
            for (int c = 0; c < channels; c++)
               *out++ = float(double(p[c]) * double(gChannelScale));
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

// Stage 4: every pixel of every level to the nearest palette entry; the
// lowest index wins a tie.
void mapPixels(const GBitmap &in, GBitmap *out, int numColors, DistanceFn distance)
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

void quantizeBitmap(const GBitmap &in, GBitmap *out, int channels, DistanceFn distance)
{
   const int numPixels = countPixels(in);
   VectorSet samples(numPixels, channels, 1.0f);
   gatherSamples(in, channels, samples);

   // Stage 2: the splitting.
   VectorSet colors(csm_paletteSize, channels, 0.0f);
   int numColors = csm_paletteSize;
   quantizeVectors(samples.vectors, numPixels, colors.vectors, numColors);

   GPalette *palette = buildPalette(colors, numColors, channels == 4);
   out->allocateBitmap(in.levelWidth(0), in.levelHeight(0), in.numMipLevels != 1, GBitmap::Palettized);
   out->setPalette(palette);
   mapPixels(in, out, numColors, distance);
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
