//-----------------------------------------------------------------------------
// BitStream and ResizeBitStream.
//-----------------------------------------------------------------------------
#include "core/bitStream.h"
#include "core/huffmanProcessor.h"
#include "platform/platform.h"

U8        gPacketBuffer[1500];
BitStream gPacketStream;

//-----------------------------------------------------------------------------
// Construction and buffer
//-----------------------------------------------------------------------------

BitStream::BitStream()
   : dataPtr(nullptr), bitNum(0), bufSize(0), error(false),
     maxReadBitNum(0), maxWriteBitNum(0), stringBuffer(nullptr)
{
}

BitStream::BitStream(void *bufPtr, S32 size, S32 maxWriteSize)
   : stringBuffer(nullptr)
{
   setBuffer(bufPtr, size, maxWriteSize);
}

void BitStream::setBuffer(void *bufPtr, S32 size, S32 maxSize)
{
   if (size < 0)
      size = 0;
   if (maxSize < 0)
      maxSize = size;
   dataPtr        = static_cast<U8 *>(bufPtr);
   bitNum         = 0;
   bufSize        = size;
   error          = false;
   // Limits are kept in bits in a signed int; larger buffers than that
   // could describe are clamped rather than wrapped.
   maxReadBitNum  = size    > S32_MAX / 8 ? S32_MAX : size * 8;
   maxWriteBitNum = maxSize > S32_MAX / 8 ? S32_MAX : maxSize * 8;
   setStatus(Ok);
}

void BitStream::setStringBuffer(char buffer[256])
{
   // Both ends start from an empty previous string, so a buffer is cleared
   // when it is attached.
   stringBuffer = buffer;
   if (stringBuffer)
      dMemset(stringBuffer, 0, 256);
}

U32 BitStream::getPosition() const
{
   return U32((S64(bitNum) + 7) >> 3);
}

bool BitStream::setPosition(const U32 pos)
{
   bitNum = pos > U32(S32_MAX / 8) ? S32_MAX : S32(pos * 8);
   return true;
}

U32 BitStream::getReadByteSize()
{
   S32 left = maxReadBitNum / 8 - S32(getPosition());
   return left > 0 ? U32(left) : 0;
}

//-----------------------------------------------------------------------------
// Bits
//-----------------------------------------------------------------------------

void BitStream::writeBits(S32 bitCount, const void *bitPtr)
{
   if (bitCount == 0)
      return;
   if (bitCount < 0 || bitCount > maxWriteBitNum - bitNum)
   {
      error = true;
      return;
   }

   const U8 *src   = static_cast<const U8 *>(bitPtr);
   U8       *dst   = dataPtr + (bitNum >> 3);
   S32       shift = bitNum & 7;
   S32       last  = ((bitNum & 7) + bitCount - 1) >> 3;   // last touched byte, from dst
   S32       bytes = (bitCount + 7) >> 3;                  // source bytes

   // Keep the bits below the position; everything from there to the end of
   // the last touched byte is rewritten, which clears the bits above the
   // last one written.
   dst[0] &= U8((1u << shift) - 1);
   for (S32 i = 1; i <= last; i++)
      dst[i] = 0;

   for (S32 i = 0; i < bytes; i++)
   {
      U32 b = src[i];
      if (i == bytes - 1 && (bitCount & 7))
         b &= (1u << (bitCount & 7)) - 1;
      dst[i] |= U8(b << shift);
      if (shift && i + 1 <= last)
         dst[i + 1] |= U8(b >> (8 - shift));
   }

   bitNum += bitCount;
}

void BitStream::readBits(S32 bitCount, void *bitPtr)
{
   if (bitCount == 0)
      return;
   if (bitCount < 0 || bitCount > maxReadBitNum - bitNum)
   {
      error = true;
      return;
   }

   const U8 *src   = dataPtr + (bitNum >> 3);
   U8       *dst   = static_cast<U8 *>(bitPtr);
   S32       shift = bitNum & 7;
   S32       last  = ((bitNum & 7) + bitCount - 1) >> 3;
   S32       bytes = (bitCount + 7) >> 3;

   // Only bytes up to the last one holding a wanted bit are read, so a
   // count that ends inside the buffer's last byte stays inside the buffer.
   for (S32 i = 0; i < bytes; i++)
   {
      U32 b = U32(src[i]) >> shift;
      if (shift && i + 1 <= last)
         b |= U32(src[i + 1]) << (8 - shift);
      if (i == bytes - 1 && (bitCount & 7))
         b &= (1u << (bitCount & 7)) - 1;
      dst[i] = U8(b);
   }

   bitNum += bitCount;
}

bool BitStream::writeFlag(bool val)
{
   // Compared without adding: a position clamped to the largest int by
   // setPosition would overflow bitNum + 1.
   if (bitNum >= maxWriteBitNum)
   {
      error = true;
      return false;
   }
   U8 mask = U8(1u << (bitNum & 7));
   if (val)
      dataPtr[bitNum >> 3] |= mask;
   else
      dataPtr[bitNum >> 3] &= U8(~mask);
   bitNum++;
   return val;
}

bool BitStream::readFlag()
{
   if (bitNum >= maxReadBitNum)
   {
      error = true;
      return false;
   }
   bool ret = (dataPtr[bitNum >> 3] & (1u << (bitNum & 7))) != 0;
   bitNum++;
   return ret;
}

bool BitStream::_read(const U32 size, void *dst)
{
   if (size > U32(S32_MAX / 8))
      error = true;
   else
      readBits(S32(size * 8), dst);
   return true;
}

bool BitStream::_write(const U32 size, const void *src)
{
   if (size > U32(S32_MAX / 8))
      error = true;
   else
      writeBits(S32(size * 8), src);
   return true;
}

//-----------------------------------------------------------------------------
// Integers. Values travel as little-endian bytes whatever the host order.
//-----------------------------------------------------------------------------

void BitStream::writeInt(S32 value, S32 bitCount)
{
   U32 v = U32(value);
   U8 bytes[4] = { U8(v), U8(v >> 8), U8(v >> 16), U8(v >> 24) };
   writeBits(bitCount > 32 ? 32 : bitCount, bytes);
}

S32 BitStream::readInt(S32 bitCount)
{
   if (bitCount > 32)
      bitCount = 32;
   U8 bytes[4] = { 0, 0, 0, 0 };
   readBits(bitCount, bytes);
   U32 v = U32(bytes[0]) | (U32(bytes[1]) << 8) | (U32(bytes[2]) << 16) | (U32(bytes[3]) << 24);
   if (bitCount > 0 && bitCount < 32)
      v &= (1u << bitCount) - 1;
   return S32(v);
}

void BitStream::writeSignedInt(S32 value, S32 bitCount)
{
   // The magnitude of the most negative int does not fit an int; it is
   // formed in unsigned arithmetic and cut to the field like any other.
   if (writeFlag(value < 0))
      writeInt(S32(0u - U32(value)), bitCount - 1);
   else
      writeInt(value, bitCount - 1);
}

S32 BitStream::readSignedInt(S32 bitCount)
{
   if (readFlag())
      return S32(0u - U32(readInt(bitCount - 1)));
   return readInt(bitCount - 1);
}

//-----------------------------------------------------------------------------
// Strings
//
// With a previous-string buffer a string that shares more than two leading
// characters with the last one is sent as the shared length plus the rest.
//-----------------------------------------------------------------------------

void BitStream::writeString(const char *string, S32 maxLen)
{
   if (!string)
      string = "";
   if (maxLen > 255)
      maxLen = 255;
   if (maxLen < 0)
      maxLen = 0;

   if (!stringBuffer)
   {
      HuffmanProcessor::g_huffProcessor.writeHuffBuffer(this, string, maxLen);
      return;
   }

   S32 j;
   for (j = 0; j < maxLen && stringBuffer[j] == string[j] && string[j]; j++)
      ;
   dStrncpy(stringBuffer, string, maxLen);
   stringBuffer[maxLen] = '\0';

   if (writeFlag(j > 2))
   {
      writeInt(j, 8);
      HuffmanProcessor::g_huffProcessor.writeHuffBuffer(this, string + j, maxLen - j);
   }
   else
      HuffmanProcessor::g_huffProcessor.writeHuffBuffer(this, string, maxLen);
}

void BitStream::readString(char buf[256])
{
   if (!stringBuffer)
   {
      HuffmanProcessor::g_huffProcessor.readHuffBuffer(this, buf);
      return;
   }

   if (readFlag())
   {
      // Both the shared length and the rest come from the peer, and together
      // they may describe more than the 255 characters a buffer holds. The
      // rest is decoded whole, so the stream stays in step, and only what
      // fits is kept; a sender that follows the format never passes 255.
      S32  offset = readInt(8);
      char rest[256];
      HuffmanProcessor::g_huffProcessor.readHuffBuffer(this, rest);
      S32 restLen = S32(dStrlen(rest));
      if (offset + restLen > 255)
      {
         error = true;
         if (offset > 255)
            offset = 255;
         restLen = 255 - offset;
      }
      dMemcpy(stringBuffer + offset, rest, restLen);
      stringBuffer[offset + restLen] = '\0';
      stringBuffer[255] = '\0';
      dStrcpy(buf, stringBuffer);
   }
   else
   {
      HuffmanProcessor::g_huffProcessor.readHuffBuffer(this, buf);
      dStrcpy(stringBuffer, buf);
   }
}

//-----------------------------------------------------------------------------
// ResizeBitStream
//-----------------------------------------------------------------------------

ResizeBitStream::ResizeBitStream(U32 minSpace, U32 initialSize)
   : BitStream(), mMinSpace(minSpace)
{
   void *buf = initialSize ? dMalloc(initialSize) : nullptr;
   setBuffer(buf, S32(initialSize));
}

ResizeBitStream::~ResizeBitStream()
{
   dFree(dataPtr);
}

void ResizeBitStream::validate()
{
   if (getPosition() + mMinSpace > U32(bufSize))
   {
      bufSize = S32(getPosition() + 2 * mMinSpace);
      dataPtr = static_cast<U8 *>(dRealloc(dataPtr, bufSize));
      maxReadBitNum = maxWriteBitNum = bufSize * 8;
   }
}
