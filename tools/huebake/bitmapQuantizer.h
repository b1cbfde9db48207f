//-----------------------------------------------------------------------------
// Palette quantization of true-colour bitmaps.
//
// Every pixel of every mip level is one sample of weight 1; one shared
// 256-entry palette is built from all samples together, then each pixel is
// replaced by the index of its nearest palette colour. The stages are kept
// apart: samples, splitting, palette, mapping.
//-----------------------------------------------------------------------------
#ifndef _HUEBAKE_BITMAPQUANTIZER_H_
#define _HUEBAKE_BITMAPQUANTIZER_H_

#include "dgl/gBitmap.h"
#include "dgl/gPalette.h"
#include "huebake/workerThreads.h"

/// Scale of a channel byte to a sample component: the float nearest 1/255.
extern const float gChannelScale;

void  quantizeRGB(const GBitmap &in, GBitmap *out);    // RGB in -> Palettized out with an RGB palette
void  quantizeRGBA(const GBitmap &in, GBitmap *out);   // RGBA in -> Palettized out with an RGBA palette

float calcDistRGB(GPalette *palette, const unsigned char *pixel, const unsigned int index);   // squared distance, 3 channels
float calcDistRGBA(GPalette *palette, const unsigned char *pixel, const unsigned int index);  // squared distance, 4 channels

U8    componentToChannel(float component);   // (int)(255.0 x component + 0.5), as one byte

/// The mapping stage alone: every pixel of every level of in (RGB or RGBA) to
/// its nearest entry among the first numColors of out's palette, the lowest
/// index on ties; out is Palettized with in's size and chain.
void  mapPixelsToPalette(const GBitmap &in, GBitmap *out, int numColors);
void  mapPixelsToPalettePlain(const GBitmap &in, GBitmap *out, int numColors);   // the same, every entry tried


/// True when HUEBAKE_PLAIN is set: quantizeRGB and quantizeRGBA then use the
/// plain quantizer and mapping, the reference the fast ones must match.
bool  usePlainPath();

#endif // _HUEBAKE_BITMAPQUANTIZER_H_
