//-----------------------------------------------------------------------------
// texgen <output>.png [size] [ember|photo|flat] [rgba|rgb]
//
// Generates the project's textures from integer hashing alone, so the output
// is the same on every machine and every run:
//   ember  glowing embers on dark stone (the sample tile; 256, RGBA by default)
//   photo  photograph-like: soft shapes, lighting and fine grain, so almost
//          every pixel has a colour of its own
//   flat   flat-coloured cells and stripes with hard edges: few distinct
//          colours, long runs of equal pixels
// The size is one side of the square image, a power of two from 2 to 1024.
//-----------------------------------------------------------------------------
#include <cmath>

#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "platform/platform.h"

namespace
{

const U32 csm_defaultSize = 256;
const U32 csm_maxSize     = 1024;   // the PNG reader's row limit

U32 hash(U32 x, U32 y, U32 seed)
{
   U32 h = x * 374761393u + y * 668265263u + seed * 2246822519u;
   h = (h ^ (h >> 13)) * 1274126177u;
   return h ^ (h >> 16);
}

// Smooth value noise in 0..1 with the given lattice spacing, tiling at size.
double noise(double x, double y, U32 cell, U32 seed, U32 size)
{
   if (cell == 0)
      cell = 1;
   const U32 period = size / cell ? size / cell : 1;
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

// Channel values of one pixel, 0..1; alpha is dropped for RGB output.
struct Texel
{
   double r, g, b, a;
};

// Lattice spacings are given for a 256 tile and scale with the size, so every
// size shows the same picture.
U32 scaled(U32 cellAt256, U32 size)
{
   U32 c = cellAt256 * size / 256;
   return c ? c : 1;
}

Texel ember(U32 x, U32 y, U32 size)
{
   double stone = 0.5 * noise(x, y, scaled(64, size), 1, size) + 0.3 * noise(x, y, scaled(16, size), 2, size) +
                  0.2 * noise(x, y, scaled(4, size), 3, size);
   // Cracks where a coarse noise crosses its middle glow with ember light.
   double crack = std::fabs(noise(x, y, scaled(32, size), 4, size) - 0.5) * 2.0;
   double glow  = std::pow(1.0 - (crack < 1 ? crack : 1), 8.0);
   double heat  = glow * (0.6 + 0.4 * noise(x, y, scaled(8, size), 5, size));
   // Opaque stone, translucent soot patches: the alpha channel matters.
   return {0.18 * stone + heat * 1.0, 0.16 * stone + heat * heat * 0.75, 0.15 * stone + heat * heat * heat * 0.3,
           0.7 + 0.3 * noise(x, y, scaled(128, size), 6, size) + heat};
}

Texel photo(U32 x, U32 y, U32 size)
{
   const double u = double(x) / size, v = double(y) / size;
   // Sky-to-ground gradient, broad soft shapes, a light falling off from one
   // corner, then sensor grain on every channel.
   double shape = 0.55 * noise(x, y, scaled(96, size), 11, size) + 0.3 * noise(x, y, scaled(24, size), 12, size) +
                  0.15 * noise(x, y, scaled(6, size), 13, size);
   double light = 1.0 - 0.6 * std::sqrt((u * u + v * v) / 2.0);
   double r = (0.25 + 0.6 * shape * (1.0 - v) + 0.2 * v) * light;
   double g = (0.30 + 0.5 * noise(x, y, scaled(48, size), 14, size) * (0.5 + 0.5 * v)) * light;
   double b = (0.65 - 0.45 * v + 0.25 * shape) * light;
   auto grain = [&](U32 seed) { return (double(hash(x, y, seed) & 0xFF) - 127.5) / 255.0 * 0.06; };
   return {r + grain(21), g + grain(22), b + grain(23), 0.55 + 0.45 * noise(x, y, scaled(64, size), 15, size)};
}

Texel flat(U32 x, U32 y, U32 size)
{
   // Twelve solid colours: cells of a coarse grid, warped by noise so the
   // edges are irregular, with a band of stripes across them.
   static const U8 csm_colours[12][4] = {
      {200, 40, 40, 255},  {40, 120, 200, 255}, {240, 220, 60, 255}, {30, 160, 70, 255},
      {250, 250, 250, 255}, {20, 20, 30, 255},  {150, 90, 40, 128},  {120, 60, 180, 255},
      {255, 140, 0, 255},  {90, 200, 200, 64},  {128, 128, 128, 255}, {60, 30, 20, 0},
   };
   const U32 cell = scaled(48, size);
   const double wx = x + 0.3 * cell * (noise(x, y, scaled(32, size), 31, size) - 0.5);
   const double wy = y + 0.3 * cell * (noise(x, y, scaled(32, size), 32, size) - 0.5);
   U32 cx = U32(wx < 0 ? 0 : wx) / cell, cy = U32(wy < 0 ? 0 : wy) / cell;
   U32 pick = hash(cx, cy, 33) % 12;
   if ((y * 256 / size) / 8 % 6 == 2 && (x * 256 / size) / 4 % 2 == 0)
      pick = (pick + 5) % 12;   // the striped band
   const U8 *c = csm_colours[pick];
   return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0};
}

typedef Texel (*Painter)(U32 x, U32 y, U32 size);

void paint(GBitmap &bmp, Painter painter)
{
   const U32 size = bmp.getWidth();
   const bool alpha = bmp.getFormat() == GBitmap::RGBA;
   for (U32 y = 0; y < size; y++)
      for (U32 x = 0; x < size; x++)
      {
         Texel t = painter(x, y, size);
         U8 *p = bmp.pixelAddress(x, y, 0);
         p[0] = toByte(t.r);
         p[1] = toByte(t.g);
         p[2] = toByte(t.b);
         if (alpha)
            p[3] = toByte(t.a);
      }
}

int usage()
{
   dPrintf("\n  Usage: texgen <output>.png [size] [ember|photo|flat] [rgba|rgb]\n"
           "  Writes a generated square texture (default: the 256 by 256 RGBA ember tile).\n");
   return 0;
}

} // namespace

int main(int argc, const char **argv)
{
   if (argc < 2)
      return usage();

   U32 size = csm_defaultSize;
   Painter painter = ember;
   bool alpha = true;
   if (argc > 2)
   {
      size = U32(dAtoi(argv[2]));
      if (size < 2 || size > csm_maxSize || (size & (size - 1)) != 0)
      {
         dPrintf("Error: the size must be a power of two from 2 to %u, not %s\n", csm_maxSize, argv[2]);
         return -1;
      }
   }
   if (argc > 3)
   {
      if (dStrcmp(argv[3], "ember") == 0)
         painter = ember;
      else if (dStrcmp(argv[3], "photo") == 0)
         painter = photo;
      else if (dStrcmp(argv[3], "flat") == 0)
         painter = flat;
      else
      {
         dPrintf("Error: unknown style %s (ember, photo or flat)\n", argv[3]);
         return -1;
      }
   }
   if (argc > 4)
   {
      if (dStrcmp(argv[4], "rgb") == 0)
         alpha = false;
      else if (dStrcmp(argv[4], "rgba") != 0)
      {
         dPrintf("Error: unknown channel set %s (rgba or rgb)\n", argv[4]);
         return -1;
      }
   }

   GBitmap bmp(size, size, false, alpha ? GBitmap::RGBA : GBitmap::RGB);
   paint(bmp, painter);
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
