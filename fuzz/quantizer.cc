//-----------------------------------------------------------------------------
// Fuzz target: the quantizer and the pixel mapping against their plain
// forms. The input is a small true-colour image (its size, up to 16 by 16,
// its format and its pixels); both quantizers must give the same bits and
// both mappings the same indices, or the target aborts.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dgl/gBitmap.h"
#include "dgl/gPalette.h"
#include "huebake/bitmapQuantizer.h"
#include "huebake/quantVector.h"

namespace
{

struct Run
{
   std::vector<float> elems;
   std::vector<float> weights;
   int                count = 0;
};

Run quantize(bool plain, const std::vector<float> &in, int n, int dim, int maxOut)
{
   std::vector<float> elems(in);
   std::vector<quantVector> vin(n), vout(maxOut);
   for (int i = 0; i < n; i++)
      vin[i] = {dim, 1.0f, &elems[size_t(i) * dim]};
   Run r;
   r.elems.assign(size_t(maxOut) * dim, 0.0f);
   for (int i = 0; i < maxOut; i++)
      vout[i] = {dim, 0.0f, &r.elems[size_t(i) * dim]};
   r.count = maxOut;
   if (plain)
      quantizeVectorsPlain(vin.data(), n, vout.data(), r.count);
   else
      quantizeVectors(vin.data(), n, vout.data(), r.count);
   r.elems.resize(size_t(r.count) * dim);
   for (int i = 0; i < r.count; i++)
      r.weights.push_back(vout[i].weight);
   return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size < 4)
      return 0;
   // Header: width and height (1..16 each), format and road options. Up to
   // 256 samples reach every road of the quantizer (the runs of repeated
   // colours, the grouped sums, the median selection) while a short run
   // still tries many inputs.
   const U32 w = 1 + data[0] % 16, h = 1 + data[1] % 16;
   const bool rgba = data[2] & 1;
   const int maxOut = 1 + data[3] % 256;
   setQuantizerTestOptions((data[2] & 2) != 0, (data[2] & 4) != 0);
   data += 4;
   size -= 4;
   if (size == 0)
      return 0;

   // Pixels: the input repeated to fill the image, so short inputs make
   // flat images and long ones varied images.
   GBitmap bmp(w, h, false, rgba ? GBitmap::RGBA : GBitmap::RGB);
   const U32 channels = bmp.bytesPerPixel;
   U8 *bits = bmp.getAddress(0, 0);
   for (U32 i = 0; i < w * h * channels; i++)
      bits[i] = data[i % size];

   // The quantizer on the samples, both ways.
   const int n = int(w * h);
   std::vector<float> samples(size_t(n) * channels);
   for (U32 x = 0, s = 0; x < w; x++)
      for (U32 y = 0; y < h; y++, s++)
         for (U32 c = 0; c < channels; c++)
            samples[size_t(s) * channels + c] = float(double(bits[(y * w + x) * channels + c]) * double(1.0f / 255.0f));
   const Run fast = quantize(false, samples, n, int(channels), maxOut);
   const Run plain = quantize(true, samples, n, int(channels), maxOut);
   if (fast.count != plain.count || fast.elems.size() != plain.elems.size() ||
       std::memcmp(fast.elems.data(), plain.elems.data(), fast.elems.size() * sizeof(float)) != 0 ||
       std::memcmp(fast.weights.data(), plain.weights.data(), fast.weights.size() * sizeof(float)) != 0)
      abort();

   // The mapping on a palette made from the input, both ways.
   GBitmap a(w, h, false, GBitmap::Palettized), b(w, h, false, GBitmap::Palettized);
   GPalette *pa = new GPalette, *pb = new GPalette;
   pa->setPaletteType(rgba ? GPalette::RGBA : GPalette::RGB);
   pb->setPaletteType(rgba ? GPalette::RGBA : GPalette::RGB);
   for (int i = 0; i < 256; i++)
   {
      const size_t at = size_t(i) * 4;
      const U8 r = data[at % size], g = data[(at + 1) % size], bl = data[(at + 2) % size], al = data[(at + 3) % size];
      pa->getColor(U32(i)).set(r, g, bl, rgba ? al : 255);
      pb->getColor(U32(i)).set(r, g, bl, rgba ? al : 255);
   }
   a.setPalette(pa);
   b.setPalette(pb);
   const int numColors = 1 + int(data[0]) % 256;
   mapPixelsToPalette(bmp, &a, numColors);
   mapPixelsToPalettePlain(bmp, &b, numColors);
   if (std::memcmp(a.getAddress(0, 0), b.getAddress(0, 0), size_t(w) * h) != 0)
      abort();
   setQuantizerTestOptions(false, false);
   return 0;
}
