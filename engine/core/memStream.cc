//-----------------------------------------------------------------------------
// MemStream (memStream.h).
//-----------------------------------------------------------------------------
#include "core/memStream.h"
#include "platform/platform.h"

// Reads and writes share one position, so a write also moves where the next read starts.
MemStream::MemStream(U32 size, void *buffer, bool allowRead, bool allowWrite)
   : mBuffer(static_cast<U8 *>(buffer)), mSize(size), mPosition(0), mCanRead(allowRead), mCanWrite(allowWrite)
{
   setStatus(Ok);
}

bool MemStream::_read(const U32 size, void *dst)
{
   if (!mCanRead)
   {
      setStatus(IllegalCall);
      return false;
   }
   // Since mPosition never exceeds mSize, the subtraction cannot wrap, as mPosition + size could.
   // With mSize 10 and mPosition 8, a request for 5 gives n = 2, then EOS and false.
   const U32 n = size <= mSize - mPosition ? size : mSize - mPosition;
   if (n)
      dMemcpy(dst, mBuffer + mPosition, n);
   mPosition += n;
   setStatus(n == size ? Ok : EOS);
   return n == size;
}

bool MemStream::_write(const U32 size, const void *src)
{
   if (!mCanWrite)
   {
      setStatus(IllegalCall);
      return false;
   }
   const U32 n = size <= mSize - mPosition ? size : mSize - mPosition;
   if (n)
      dMemcpy(mBuffer + mPosition, src, n);
   mPosition += n;
   // Filling the block exactly is still Ok; only a short transfer gives EOS.
   setStatus(n == size ? Ok : EOS);
   return n == size;
}

bool MemStream::hasCapability(const Capability cap) const
{
   switch (cap)
   {
      case StreamRead:     return mCanRead;
      case StreamWrite:    return mCanWrite;
      case StreamPosition: return true;
   }
   return false;
}

bool MemStream::setPosition(const U32 pos)
{
   // The end itself is a valid position; a refused one leaves position and status unchanged.
   if (pos > mSize)
      return false;
   mPosition = pos;
   // Clears an EOS left by an earlier short transfer.
   setStatus(Ok);
   return true;
}
