//-----------------------------------------------------------------------------
// CRC-32 checksums.
//-----------------------------------------------------------------------------
#include "core/crc.h"
#include "core/stream.h"
#include "platform/platform.h"

static bool crcTableValid = false;
static U32  crcTable[256];

static void calculateCRCTable()
{
   for (U32 i = 0; i < 256; i++)
   {
      U32 c = i;
      // Eight rounds shift the byte out, XORing in the polynomial whenever a 1 drops off: 128 is
      // down to 1 after seven, so crcTable[128] is 0xEDB88320.
      for (S32 k = 0; k < 8; k++)
         c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      crcTable[i] = c;
   }
   crcTableValid = true;
}

U32 calculateCRC(const void *buffer, S32 len, U32 crcVal)
{
   if (!crcTableValid)
      calculateCRCTable();
   const U8 *p = static_cast<const U8 *>(buffer);
   // One lookup stands for eight bit steps; the signed index makes a negative len skip the loop.
   for (S32 i = 0; i < len; i++)
      crcVal = crcTable[(crcVal ^ p[i]) & 0xFF] ^ (crcVal >> 8);
   return crcVal;
}

// Pieces are cleared before each read, so a stream that ends early folds in
// zeros rather than stale bytes.
U32 calculateCRCStream(Stream *stream, U32 crcVal)
{
   if (!stream)
      return crcVal;
   stream->setPosition(0);
   // A stream reporting size 0, as BitStream does, leaves crcVal unchanged.
   U32 remaining = stream->getStreamSize();
   U8 piece[4096];
   while (remaining)
   {
      // crcVal carries over between pieces, so 10000 bytes folded as 4096, 4096 and 1808 match a
      // single pass.
      const U32 count = getMin<U32>(remaining, sizeof(piece));
      dMemset(piece, 0, count);
      stream->read(count, piece);
      crcVal = calculateCRC(piece, S32(count), crcVal);
      remaining -= count;
   }
   stream->setPosition(0);
   return crcVal;
}
