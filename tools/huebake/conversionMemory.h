//-----------------------------------------------------------------------------
// The memory one conversion needs, worked out from the image's size and
// format before any of it is allocated, and whether this process can get it,
// so a conversion too large for the machine is refused at once instead of
// failing minutes later or being ended by the system.
//-----------------------------------------------------------------------------
#ifndef _HUEBAKE_CONVERSIONMEMORY_H_
#define _HUEBAKE_CONVERSIONMEMORY_H_

#include "dgl/gBitmap.h"

/// Peak bytes a conversion of a width x height image of the format takes,
/// its mip chain included when both sides are powers of two greater than
/// one. Formats the tool refuses count only their pixels.
U64 conversionBytes(U32 width, U32 height, GBitmap::BitmapFormat format);

/// Whether this process can still get bytes more memory: what its limits
/// leave, what the machine (or the process's memory group) has free, and a
/// reservation of that size taken and given back at once. o_available gets
/// the bytes that can be had, as far as they are known.
bool canObtainBytes(U64 bytes, U64 *o_available);

#endif // _HUEBAKE_CONVERSIONMEMORY_H_
