//-----------------------------------------------------------------------------
// BitStream: a stream that reads and writes at bit granularity over a
// caller-supplied buffer.
//
// Every network packet, event and ghost update is built and parsed with one.
// Bit position p is bit (p & 7) of byte (p >> 3): the least significant bit
// of a byte comes first, and a value's bits go out least significant first.
// An operation that would pass the end transfers nothing and sets the sticky
// error flag; callers test it after a whole packet.
//-----------------------------------------------------------------------------
#ifndef _EF_BITSTREAM_H_
#define _EF_BITSTREAM_H_

#include "platform/types.h"
#include "core/stream.h"

class BitStream : public Stream
{
 protected:
   U8   *dataPtr;          ///< the buffer (not owned)
   S32   bitNum;           ///< current bit position from the start of the buffer
   S32   bufSize;          ///< buffer size in bytes
   bool  error;            ///< a read or write would have passed its limit
   S32   maxReadBitNum;    ///< readable bits
   S32   maxWriteBitNum;   ///< writable bits
   char *stringBuffer;     ///< last string sent or received (256 characters), or null

 public:
   bool _read(const U32 size, void *d) override;         // whole bytes at the bit position
   bool _write(const U32 size, const void *d) override;  // whole bytes at the bit position

   BitStream(void *bufPtr, S32 bufSize, S32 maxWriteSize = -1);
   BitStream();

   void setBuffer(void *bufPtr, S32 bufSize, S32 maxSize = -1);  // attach a buffer; resets position and error
   U8  *getBuffer()         { return dataPtr; }
   U8  *getBytePtr()        { return dataPtr + getPosition(); }  // first byte not yet touched

   /// The previous-string buffer (256 characters, owned by the caller) that
   /// lets a string be sent as a suffix of the last one; null detaches it.
   /// Both ends of an exchange must attach theirs at the same point.
   void  setStringBuffer(char buffer[256]);
   char *getStringBuffer()  { return stringBuffer; }

   S32  getCurPos() const   { return bitNum; }                   // position in bits
   void setCurPos(const U32 in_position) { bitNum = S32(in_position); }
   U32  getReadByteSize();                                       // whole bytes left to read
   bool isValid() const     { return !error; }                   // no overrun so far
   bool getError() const    { return error; }
   void clearError()        { error = false; }

   void writeBits(S32 bitCount, const void *bitPtr);   // low bitCount bits of the source, first bit first
   void readBits(S32 bitCount, void *bitPtr);          // (bitCount + 7) / 8 bytes into the destination
   bool writeFlag(bool val);                           // one bit; returns val (false on overrun)
   bool readFlag();                                    // one bit (false on overrun)

   void writeInt(S32 value, S32 bitCount);             // unsigned field of 1-32 bits
   S32  readInt(S32 bitCount);                         // 0 on overrun
   void writeSignedInt(S32 value, S32 bitCount);       // sign flag, then the magnitude in bitCount - 1 bits
   S32  readSignedInt(S32 bitCount);

   bool hasCapability(const Capability) const override { return true; }
   U32  getPosition() const override;                  // bytes touched so far
   bool setPosition(const U32 in_newPosition) override; // to a byte position
   U32  getStreamSize() override { return 0; }

   void readString(char buf[256]) override;                              // coded string, maybe a suffix of the last
   void writeString(const char *stringBuf, S32 maxLen = 255) override;  // coded string, maybe a suffix of the last
};

/// A bit stream that owns its buffer and grows it on demand.
class ResizeBitStream : public BitStream
{
 protected:
   U32 mMinSpace;          ///< bytes of free space validate() guarantees

 public:
   ResizeBitStream(U32 minSpace = 1500, U32 initialSize = 0);
   ~ResizeBitStream() override;

   void validate();        // make sure mMinSpace bytes are free behind the position
};

/// The stream and buffer for outgoing datagrams; 1500 bytes is the largest
/// packet.
extern BitStream gPacketStream;
extern U8        gPacketBuffer[1500];

#endif // _EF_BITSTREAM_H_
