//-----------------------------------------------------------------------------
// FileStream: the buffered file stream.
//-----------------------------------------------------------------------------
#include "core/fileStream.h"
#include "platform/platform.h"

// Moves bytes between callers and a File through one block-sized buffer, tracking which file
// positions it holds. _read and _write use the buffered range first, then either start a new range
// or pass the rest straight to the file. Both count on the file standing one past mBuffTail when a
// clean range runs out, which fillBuffer and flush arrange. Pending bytes must be flushed before
// the buffer is cleared or refilled. EOS counts as success beside Ok when the file is moved, read
// or written, and mEOF remembers the end while the status still says Ok.
static inline bool okOrEOS(const File::Status s) { return s == File::Ok || s == File::EOS; }

FileStream::FileStream()
{
   init();
}

FileStream::~FileStream()
{
   close();
}

void FileStream::init()
{
   mStreamCaps = 0;
   setStatus(Closed);
   clearBuffer();
}

// Drops mDirty without writing, so pending bytes are lost unless flush ran first.
void FileStream::clearBuffer()
{
   mBuffHead = BUFFER_INVALID;
   mBuffPos = 0;
   mBuffTail = 0;
   mDirty = false;
   mEOF = false;
}

bool FileStream::open(const char *i_pFilename, AccessMode i_openMode)
{
   if (getStatus() != Closed)
      close();
   clearBuffer();
   mFile.open(i_pFilename, File::AccessMode(i_openMode));
   copyFileStatus();
   // A failed open leaves no capability bits, so later reads and writes are refused, while the
   // status copied from the file stays for the caller to inspect.
   if (getStatus() != Ok)
   {
      mFile.close();
      mStreamCaps = 0;
      return false;
   }
   switch (i_openMode)
   {
      case Read:        mStreamCaps = StreamRead | StreamPosition; break;
      case Write:
      case WriteAppend: mStreamCaps = StreamWrite | StreamPosition; break;
      case ReadWrite:   mStreamCaps = StreamRead | StreamWrite | StreamPosition; break;
   }
   return true;
}

void FileStream::close()
{
   if (getStatus() == Closed)
      return;
   if (mDirty)
      flush();
   mFile.close();
   init();
}

bool FileStream::flush()
{
   if (!mDirty)
      return true;
   // A fill leaves the file past the range it loaded, so the file must go back to mBuffHead before
   // the range is written over it.
   if (mFile.getPosition() != mBuffHead)
   {
      if (!okOrEOS(mFile.setPosition(S32(mBuffHead), true)))
      {
         copyFileStatus();
         return false;
      }
   }
   // The whole valid range is written, not just the changed bytes. With head 8200 and tail 8209
   // that is 10 bytes from mBuffer[8], and a complete write leaves the file at 8210.
   mFile.write(mBuffTail - mBuffHead + 1, reinterpret_cast<const char *>(mBuffer) + (mBuffHead - calcBlockHead(mBuffHead)));
   copyFileStatus();
   if (getStatus() == EOS)
      mEOF = true;
   if (getStatus() == Ok || getStatus() == EOS)
   {
      mDirty = false;
      return true;
   }
   return false;
}

bool FileStream::hasCapability(const Capability i_cap) const
{
   return (U32(i_cap) & mStreamCaps) != 0;
}

U32 FileStream::getPosition() const
{
   // Once the buffer is dropped mBuffPos may be stale, so the file's own position answers.
   return bufferValid() ? mBuffPos : mFile.getPosition();
}

//-----------------------------------------------------------------------------
// A move inside the buffered bytes lands on a byte that exists, so it also
// makes the status Ok again: a stream left at EOS by an earlier move to the
// end would otherwise refuse to read bytes it is holding.
//-----------------------------------------------------------------------------
bool FileStream::setPosition(const U32 i_newPosition)
{
   if (bufferValid() && i_newPosition >= mBuffHead && i_newPosition <= mBuffTail)
   {
      mBuffPos = i_newPosition;
      if (getStatus() == EOS)
         setStatus(Ok);
      return true;
   }
   if (getStatus() == Closed)
      return false;
   // A failed flush ends the move with the pending bytes intact; clearBuffer below would discard
   // them.
   if (mDirty && !flush())
      return false;
   clearBuffer();
   mFile.setPosition(S32(i_newPosition), true);
   copyFileStatus();
   if (getStatus() == EOS)
      mEOF = true;
   return getStatus() == Ok || getStatus() == EOS;
}

U32 FileStream::getStreamSize()
{
   // Pending bytes may reach past the file's end: a 100-byte file with a dirty tail of 119 reports
   // 120.
   if (mDirty)
      return getMax(mFile.getSize(), mBuffTail + 1);
   return mFile.getSize();
}

//-----------------------------------------------------------------------------
// A read that finds the end of the file inside its request succeeds with the
// bytes that exist, leaving the status Ok and mEOF set; the next read that
// wants more than the buffer holds reports EOS, and the one after fails.
//-----------------------------------------------------------------------------
bool FileStream::_read(const U32 i_numBytes, void *o_pBuffer)
{
   if (!hasCapability(StreamRead))
   {
      setStatus(IllegalCall);
      return false;
   }
   if (getStatus() != Ok)
      return false;
   if (i_numBytes == 0)
      return true;

   U8 *dst = static_cast<U8 *>(o_pBuffer);
   U32 remaining = i_numBytes;

   if (bufferValid())
   {
      // A used-up range leaves mBuffPos at mBuffTail + 1, which gives 0 here. With tail 99 and
      // position 90, a request for 20 takes 10 and leaves 10 for the file.
      U32 avail = (mBuffPos <= mBuffTail) ? mBuffTail + 1 - mBuffPos : 0;
      U32 count = getMin(remaining, avail);
      if (count)
      {
         dMemcpy(dst, mBuffer + (mBuffPos - calcBlockHead(mBuffHead)), count);
         mBuffPos += count;
         dst += count;
         remaining -= count;
      }
      if (remaining && mBuffPos > mBuffTail)
      {
         // Pending bytes that cannot be written keep the buffer, so they are not lost.
         if (!flush())
            return false;
         invalidateBuffer();
         if (mEOF)
            setStatus(EOS);
      }
   }
   else if (remaining && mEOF)
      setStatus(EOS);   // a direct read already met the end: say so instead of succeeding empty forever

   if (mEOF || remaining == 0)
      return true;

   if (mDirty && !flush())
      return false;
   mBuffPos = mFile.getPosition();
   const U32 blockLast = calcBlockLast(mBuffPos);

   // The 64-bit sum keeps a huge request from wrapping and looking small. From position 0, 8191
   // bytes go through the buffer, while 8192 are read directly into the caller's memory.
   if (U64(mBuffPos) + remaining <= blockLast)
   {
      if (!fillBuffer(mBuffPos))
         return false;
      if (bufferValid())
      {
         U32 count = getMin(remaining, mBuffTail - mBuffPos + 1);
         dMemcpy(dst, mBuffer + (mBuffPos - calcBlockHead(mBuffHead)), count);
         mBuffPos += count;
      }
   }
   else
   {
      clearBuffer();
      U32 bytesRead = 0;
      mFile.read(remaining, reinterpret_cast<char *>(dst), &bytesRead);
      copyFileStatus();
      if (getStatus() == Ok || getStatus() == EOS)
      {
         // mEOF carries the end over to the next read, which finds no valid buffer and sets EOS
         // itself.
         if (bytesRead && getStatus() == EOS)
         {
            setStatus(Ok);
            mEOF = true;
         }
      }
      else
         return false;
   }
   return true;
}

//-----------------------------------------------------------------------------
// A fill that finds no bytes leaves the buffer holding nothing rather than an
// empty range, so "valid" always means at least one buffered byte.
//-----------------------------------------------------------------------------
bool FileStream::fillBuffer(const U32 i_startPosition)
{
   if (mFile.getPosition() != i_startPosition)
   {
      if (!okOrEOS(mFile.setPosition(S32(i_startPosition), true)))
      {
         copyFileStatus();
         return false;
      }
   }
   if (mFile.getStatus() == File::EOS)
   {
      setStatus(EOS);
      invalidateBuffer();
      mEOF = true;
      return true;
   }
   // Bytes keep their place within the block: from 10000 the offset is 1808 and at most 6384 bytes
   // are read. If 500 arrive, the tail is 10499.
   const U32 offset = i_startPosition - calcBlockHead(i_startPosition);
   U32 bytesRead = 0;
   mFile.read(BUFFER_SIZE - offset, reinterpret_cast<char *>(mBuffer) + offset, &bytesRead);
   copyFileStatus();
   if (getStatus() == Ok || getStatus() == EOS)
   {
      if (bytesRead == 0)
      {
         invalidateBuffer();
         mEOF = true;
         return true;
      }
      mBuffHead = i_startPosition;
      mBuffPos = i_startPosition;
      mBuffTail = i_startPosition + bytesRead - 1;
      if (getStatus() == EOS)
      {
         setStatus(Ok);
         mEOF = true;
      }
      return true;
   }
   invalidateBuffer();
   return false;
}

bool FileStream::_write(const U32 i_numBytes, const void *i_pBuffer)
{
   if (!hasCapability(StreamWrite))
   {
      setStatus(IllegalCall);
      return false;
   }
   // EOS is accepted here, unlike in _read, because writing at the end is how a file grows.
   if (getStatus() != Ok && getStatus() != EOS)
      return false;
   if (i_numBytes == 0)
      return true;

   const U8 *src = static_cast<const U8 *>(i_pBuffer);
   U32 remaining = i_numBytes;

   if (bufferValid())
   {
      const U32 blockLast = calcBlockLast(mBuffHead);
      // Room runs to the end of the block, not to mBuffTail, so a write can extend the range. With
      // head 0, tail 99 and position 100, a 50-byte write moves the tail to 149.
      U32 room = (mBuffPos <= blockLast) ? blockLast - mBuffPos + 1 : 0;
      U32 count = getMin(remaining, room);
      if (count)
      {
         dMemcpy(mBuffer + (mBuffPos - calcBlockHead(mBuffHead)), src, count);
         mBuffPos += count;
         if (mBuffPos - 1 > mBuffTail)
            mBuffTail = mBuffPos - 1;
         mDirty = true;
         src += count;
         remaining -= count;
      }
   }

   if (remaining)
   {
      if (mDirty && !flush())
         return false;
      mBuffPos = mFile.getPosition();
      const U32 blockLast = calcBlockLast(mBuffPos);
      if (U64(mBuffPos) + remaining <= blockLast)
      {
         dMemcpy(mBuffer + (mBuffPos - calcBlockHead(mBuffPos)), src, remaining);
         // The block's earlier bytes were not loaded; starting the range here keeps them out of
         // later reads and flushes.
         mBuffHead = mBuffPos;
         mBuffPos += remaining;
         mBuffTail = mBuffPos - 1;
         mDirty = true;
      }
      else
      {
         clearBuffer();
         mFile.write(remaining, reinterpret_cast<const char *>(src));
         copyFileStatus();
         return getStatus() == Ok || getStatus() == EOS;
      }
   }
   return true;
}
