//-----------------------------------------------------------------------------
// MemStream: a stream over a fixed block of memory the caller owns, for
// records stored inside a larger loaded file. Reads and writes stop at the
// block's end: the part that fits is moved and the status becomes EOS.
//-----------------------------------------------------------------------------
#ifndef _EF_MEMSTREAM_H_
#define _EF_MEMSTREAM_H_

#include "core/stream.h"

class MemStream : public Stream
{
   U8  *mBuffer;      ///< not owned
   U32  mSize;
   U32  mPosition;
   bool mCanRead, mCanWrite;

 public:
   MemStream(U32 size, void *buffer, bool allowRead = true, bool allowWrite = true);

   bool _read(const U32 size, void *dst) override;          // false and EOS when it runs past the end
   bool _write(const U32 size, const void *src) override;   // the same
   bool hasCapability(const Capability cap) const override;
   U32  getPosition() const override { return mPosition; }
   bool setPosition(const U32 pos) override;                // false past the end
   U32  getStreamSize() override     { return mSize; }
};

#endif // _EF_MEMSTREAM_H_
