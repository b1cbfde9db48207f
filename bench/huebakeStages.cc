//-----------------------------------------------------------------------------
// The stages of one huebake conversion, each on its own, on photo-like and
// flat textures of 512 and 1024 squared in RGBA: PNG decode, mip extrusion,
// the vector quantizer, the pixel mapping, the whole bitmap quantization
// (samples, quantizer and mapping) and the .bm8 write. With
// HUEBAKE_PLAIN set, the quantizer and mapping cases run the plain versions.
//-----------------------------------------------------------------------------
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "core/fileStream.h"
#include "core/frameAllocator.h"
#include "dgl/gBitmap.h"
#include "dgl/gPalette.h"
#include "huebake/bitmapQuantizer.h"
#include "huebake/quantVector.h"

namespace
{

U32 hashOf(U32 x, U32 y, U32 seed)
{
   U32 h = x * 374761393u + y * 668265263u + seed * 2246822519u;
   h = (h ^ (h >> 13)) * 1274126177u;
   return h ^ (h >> 16);
}

// Photo-like: gradients with grain, most pixels distinct. Flat: a dozen solid
// colours in blocks.
void paint(GBitmap &bmp, bool photo)
{
   const U32 size = bmp.getWidth();
   for (U32 y = 0; y < size; y++)
      for (U32 x = 0; x < size; x++)
      {
         U8 *p = bmp.pixelAddress(x, y, 0);
         for (U32 c = 0; c < 4; c++)
            p[c] = photo ? U8((x * (c + 1) * 200 / size + y * 55 / size + (hashOf(x, y, c) & 31)) & 0xFF)
                         : U8((hashOf(x * 16 / size, y * 16 / size, 7) >> (c * 8)) % 3 * 127);
      }
}

std::string scratchPath(const char *name)
{
   return std::string("/tmp/efhuebakebench.") + std::to_string(getpid()) + "." + name;
}

/// One texture with its chain, its samples, its palette and its mapping,
/// made once per benchmark.
struct Texture
{
   GBitmap chain;
   GBitmap mapped;
   int     numColors = 0;

   Texture(U32 size, bool photo) : chain(size, size, false, GBitmap::RGBA)
   {
      paint(chain, photo);
      chain.extrudeMipLevels(false);
      quantizeRGBA(chain, &mapped);
      numColors = 256;   // every entry searched, as for any texture of 256 colours or more
   }
};

void setLabel(benchmark::State &state)
{
   state.SetLabel(std::string(state.range(1) ? "photo" : "flat") + " RGBA");
}

void BM_PngDecode(benchmark::State &state)
{
   const U32 size = U32(state.range(0));
   GBitmap bmp(size, size, false, GBitmap::RGBA);
   paint(bmp, state.range(1) != 0);
   const std::string path = scratchPath("decode.png");
   {
      FileStream out;
      out.open(path.c_str(), FileStream::Write);
      bmp.writePNG(out);
      out.close();
   }
   FrameAllocator::init(0x200000);
   for (auto _ : state)
   {
      FileStream in;
      in.open(path.c_str(), FileStream::Read);
      GBitmap loaded;
      benchmark::DoNotOptimize(loaded.readPNG(in));
   }
   FrameAllocator::destroy();
   unlink(path.c_str());
   setLabel(state);
}

void BM_MipExtrusion(benchmark::State &state)
{
   const U32 size = U32(state.range(0));
   GBitmap level0(size, size, false, GBitmap::RGBA);
   paint(level0, state.range(1) != 0);
   for (auto _ : state)
   {
      GBitmap bmp(size, size, false, GBitmap::RGBA);
      dMemcpy(bmp.pBits, level0.pBits, level0.byteSize);
      bmp.extrudeMipLevels(false);
      benchmark::DoNotOptimize(bmp.pBits);
   }
   setLabel(state);
}

void BM_Quantizer(benchmark::State &state)
{
   const U32 size = U32(state.range(0));
   GBitmap chain(size, size, false, GBitmap::RGBA);
   paint(chain, state.range(1) != 0);
   chain.extrudeMipLevels(false);
   // The samples as the bitmap quantizer lays them out: levels in order,
   // column by column, each channel scaled by the float nearest 1/255.
   U32 n = 0;
   for (U32 l = 0; l < chain.numMipLevels; l++)
      n += chain.levelWidth(l) * chain.levelHeight(l);
   float *elems = static_cast<float *>(dMalloc(sizeof(float) * 4 * n));
   quantVector *in = static_cast<quantVector *>(dMalloc(sizeof(quantVector) * n));
   U32 i = 0;
   for (U32 l = 0; l < chain.numMipLevels; l++)
      for (U32 x = 0; x < chain.levelWidth(l); x++)
         for (U32 y = 0; y < chain.levelHeight(l); y++, i++)
         {
            const U8 *p = chain.pixelAddress(x, y, l);
            in[i] = {4, 1.0f, elems + 4 * i};
            for (int c = 0; c < 4; c++)
               elems[4 * i + c] = float(double(p[c]) * double(gChannelScale));
         }
   float outElems[256 * 4];
   quantVector out[256];
   for (int k = 0; k < 256; k++)
      out[k] = {4, 0.0f, outElems + 4 * k};
   for (auto _ : state)
   {
      int count = 256;
      if (usePlainPath())
         quantizeVectorsPlain(in, int(n), out, count);
      else
         quantizeVectors(in, int(n), out, count);
      benchmark::DoNotOptimize(count);
   }
   dFree(in);
   dFree(elems);
   setLabel(state);
}

void BM_PixelMapping(benchmark::State &state)
{
   Texture t(U32(state.range(0)), state.range(1) != 0);
   for (auto _ : state)
   {
      if (usePlainPath())
         mapPixelsToPalettePlain(t.chain, &t.mapped, t.numColors);
      else
         mapPixelsToPalette(t.chain, &t.mapped, t.numColors);
      benchmark::DoNotOptimize(t.mapped.pBits);
   }
   setLabel(state);
}

// The whole of quantizeRGBA: the samples gathered, the quantizer, the
// mapping; the working arrays come back from the heap on every round.
void BM_QuantizeBitmap(benchmark::State &state)
{
   Texture t(U32(state.range(0)), state.range(1) != 0);
   for (auto _ : state)
   {
      GBitmap out;
      quantizeRGBA(t.chain, &out);
      benchmark::DoNotOptimize(out.pBits);
   }
   setLabel(state);
}

void BM_Bm8Write(benchmark::State &state)
{
   Texture t(U32(state.range(0)), state.range(1) != 0);
   const std::string path = scratchPath("write.bm8");
   for (auto _ : state)
   {
      FileStream out;
      out.open(path.c_str(), FileStream::Write);
      benchmark::DoNotOptimize(t.mapped.writeBmp8(out));
      out.close();
   }
   unlink(path.c_str());
   setLabel(state);
}

void textureArgs(benchmark::internal::Benchmark *b)
{
   for (int size : {512, 1024})
      for (int photo : {1, 0})
         b->Args({size, photo});
   b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_PngDecode)->Apply(textureArgs);
BENCHMARK(BM_MipExtrusion)->Apply(textureArgs);
BENCHMARK(BM_Quantizer)->Apply(textureArgs);
BENCHMARK(BM_PixelMapping)->Apply(textureArgs);
BENCHMARK(BM_QuantizeBitmap)->Apply(textureArgs);
BENCHMARK(BM_Bm8Write)->Apply(textureArgs);
BENCHMARK_MAIN();
