//-----------------------------------------------------------------------------
// ColorI: one 8-bit-per-channel colour, as palettes and bitmaps store it;
// ColorF: the same with float channels.
//-----------------------------------------------------------------------------
#ifndef _EF_GCOLOR_H_
#define _EF_GCOLOR_H_

#include "platform/types.h"

class ColorI
{
 public:
   U8 red;     ///< channel order is also the byte order in files
   U8 green;
   U8 blue;
   U8 alpha;

   ColorI() {}                                                   // channels left unset
   ColorI(U8 r, U8 g, U8 b, U8 a = 255) : red(r), green(g), blue(b), alpha(a) {}
   void set(U8 r, U8 g, U8 b, U8 a = 255) { red = r; green = g; blue = b; alpha = a; }
   bool operator==(const ColorI &c) const
   {
      return red == c.red && green == c.green && blue == c.blue && alpha == c.alpha;
   }
   bool operator!=(const ColorI &c) const { return !(*this == c); }
};

/// A colour of four float channels, 0..1 for displayable values.
class ColorF
{
 public:
   F32 red;
   F32 green;
   F32 blue;
   F32 alpha;

   ColorF() {}                                                   // channels left unset
   ColorF(F32 r, F32 g, F32 b, F32 a = 1.0f) : red(r), green(g), blue(b), alpha(a) {}
   void set(F32 r, F32 g, F32 b, F32 a = 1.0f) { red = r; green = g; blue = b; alpha = a; }
   bool operator==(const ColorF &c) const
   {
      return red == c.red && green == c.green && blue == c.blue && alpha == c.alpha;
   }
   bool operator!=(const ColorF &c) const { return !(*this == c); }
};

static_assert(sizeof(ColorI) == 4, "ColorI is four bytes, as palettes lie in files");

#endif // _EF_GCOLOR_H_
