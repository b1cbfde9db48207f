//-----------------------------------------------------------------------------
// texgen <output>.png
//
// Generates the project's sample texture: a 256 by 256 RGBA tile of glowing
// embers on dark stone. Everything comes from integer hashing, so the output
// is the same on every machine and every run.
//-----------------------------------------------------------------------------
#include <cmath>

#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "platform/platform.h"

namespace
{

const U32 csm_size = 256;

U32 hash(U32 x, U32 y, U32 seed)
{
   U32 h = x * 374761393u + y * 668265263u + seed * 2246822519u;
   h = (h ^ (h >> 13)) * 1274126177u;
   return h ^ (h >> 16);
}

// Smooth value noise in 0..1 with the given lattice spacing, tiling at 256.
double noise(double x, double y, U32 cell, U32 seed)
{
   const U32 period = csm_size / cell;
   double fx = x / cell, fy = y / cell;
   U32 ix = U32(fx), iy = U32(fy);
   double tx = fx - ix, ty = fy - iy;
   tx = tx * tx * (3 - 2 * tx);
   ty = ty * ty * (3 - 2 * ty);
   auto corner = [&](U32 cx, U32 cy) { return (hash(cx % period, cy % period, seed) & 0xFFFF) / 65535.0; };
   double a = corner(ix, iy), b = corner(ix + 1, iy), c = corner(ix, iy + 1), d = corner(ix + 1, iy + 1);
   return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
}

U8 toByte(double v)
{
   v = v < 0 ? 0 : (v > 1 ? 1 : v);
   return U8(v * 255.0 + 0.5);
}

void paint(GBitmap &bmp)
{
   for (U32 y = 0; y < csm_size; y++)
      for (U32 x = 0; x < csm_size; x++)
      {
         double stone = 0.5 * noise(x, y, 64, 1) + 0.3 * noise(x, y, 16, 2) + 0.2 * noise(x, y, 4, 3);
         // Cracks where a coarse noise crosses its middle glow with ember light.
         double crack = std::fabs(noise(x, y, 32, 4) - 0.5) * 2.0;
         double glow  = std::pow(1.0 - (crack < 1 ? crack : 1), 8.0);
         double heat  = glow * (0.6 + 0.4 * noise(x, y, 8, 5));

         double r = 0.18 * stone + heat * 1.0;
         double g = 0.16 * stone + heat * heat * 0.75;
         double b = 0.15 * stone + heat * heat * heat * 0.3;
         // Opaque stone, translucent soot patches: the alpha channel matters.
         double a = 0.7 + 0.3 * noise(x, y, 128, 6) + heat;

         U8 *p = bmp.pixelAddress(x, y, 0);
         p[0] = toByte(r);
         p[1] = toByte(g);
         p[2] = toByte(b);
         p[3] = toByte(a);
      }
}

} // namespace

int main(int argc, const char **argv)
{
   if (argc < 2)
   {
      dPrintf("\n  Usage: texgen <output>.png\n  Writes the 256 by 256 RGBA sample texture.\n");
      return 0;
   }
   GBitmap bmp(csm_size, csm_size, false, GBitmap::RGBA);
   paint(bmp);
   FileStream out;
   if (!out.open(argv[1], FileStream::Write))
   {
      dPrintf("Error: unable to open file: %s for writing\n", argv[1]);
      return -1;
   }
   if (!bmp.writePNG(out) || !out.flush())
   {
      dPrintf("Error: couldn't write %s as a .PNG\n", argv[1]);
      return -1;
   }
   out.close();
   return 0;
}
