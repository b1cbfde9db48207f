//-----------------------------------------------------------------------------
// A read-only stream over the fuzzer's input bytes. Short reads copy what
// exists and report success, as a file stream at its end does.
//-----------------------------------------------------------------------------
#ifndef _FUZZ_FUZZMEMSTREAM_H_
#define _FUZZ_FUZZMEMSTREAM_H_

#include <cstdint>
#include <cstring>

#include "core/stream.h"

// Reads copy from a borrowed array, which must outlive the stream, and advance a position that
// never passes the size. The status gates every read, and setPosition sets it afresh.
class FuzzMemStream : public Stream
{
   const uint8_t *mData;
   uint32_t       mSize, mPos = 0;

 public:
   FuzzMemStream(const uint8_t *data, size_t size) : mData(data), mSize(uint32_t(size)) { setStatus(Ok); }

   bool _read(const U32 size, void *dst) override
   {
      if (getStatus() != Ok)
         return false;
      if (size == 0)
         return true;
      if (mPos >= mSize)
      {
         // A read ending exactly at the end leaves Ok; the next nonempty one lands here, leaves
         // dst untouched, and later reads fail.
         setStatus(EOS);
         return true;
      }
      // With 10 bytes and mPos 8, a request for 4 copies 2.
      uint32_t n = size < mSize - mPos ? size : mSize - mPos;
      std::memcpy(dst, mData + mPos, n);
      mPos += n;
      return true;
   }
   bool _write(const U32, const void *) override
   {
      setStatus(IllegalCall);
      return false;
   }
   bool hasCapability(const Capability c) const override { return c != StreamWrite; }
   U32  getPosition() const override { return mPos; }
   bool setPosition(const U32 p) override
   {
      mPos = p < mSize ? p : mSize;
      // Seeking exactly to the end succeeds yet sets EOS.
      setStatus(p >= mSize ? EOS : Ok);
      return p <= mSize;
   }
   U32 getStreamSize() override { return mSize; }
};

#endif
