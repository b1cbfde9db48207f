//-----------------------------------------------------------------------------
// ZipSubRStream: raw inflation of a deflated archive member.
//-----------------------------------------------------------------------------
#include <zlib.h>
#include "core/zipSubStream.h"
#include "platform/platform.h"

// The inflater's working memory comes from the engine heap like every other
// allocation.
static voidpf zipAlloc(voidpf, uInt items, uInt size)
{
   return dMalloc(dsize_t(items) * size);
}

static void zipFree(voidpf, voidpf address)
{
   dFree(address);
}

ZipSubRStream::ZipSubRStream()
   : m_pStream(nullptr), m_uncompressedSize(0), m_currentPosition(0), m_pZipStream(nullptr),
     m_pInputBuffer(nullptr), m_originalSlavePosition(0), m_checkCRC(false), m_expectedCRC(0), m_runningCRC(0)
{
   setStatus(Closed);
}

ZipSubRStream::~ZipSubRStream()
{
   detachStream();
}

//-----------------------------------------------------------------------------
// A stream whose inflater cannot start is left in IOError and the attach
// fails, so no read ever runs on a half-made inflater.
//-----------------------------------------------------------------------------
bool ZipSubRStream::attachStream(Stream *io_pSlaveStream)
{
   detachStream();
   if (!io_pSlaveStream)
      return false;
   m_pStream = io_pSlaveStream;
   m_originalSlavePosition = io_pSlaveStream->getPosition();
   m_uncompressedSize = 0;
   m_currentPosition = 0;
   m_runningCRC = U32(crc32(0, nullptr, 0));

   m_pZipStream = static_cast<z_stream_s *>(dMalloc(sizeof(z_stream)));
   dMemset(m_pZipStream, 0, sizeof(z_stream));
   m_pZipStream->zalloc = zipAlloc;
   m_pZipStream->zfree = zipFree;
   m_pInputBuffer = static_cast<U8 *>(dMalloc(csm_inputBufferSize));

   const U32 got = fillBuffer(csm_inputBufferSize);
   m_pZipStream->next_in = m_pInputBuffer;
   m_pZipStream->avail_in = got;
   if (inflateInit2(m_pZipStream, -MAX_WBITS) != Z_OK)
   {
      dFree(m_pZipStream);
      m_pZipStream = nullptr;
      setStatus(IOError);
      return false;
   }
   setStatus(Ok);
   return true;
}

void ZipSubRStream::detachStream()
{
   if (m_pZipStream)
   {
      inflateEnd(m_pZipStream);
      dFree(m_pZipStream);
   }
   dFree(m_pInputBuffer);
   m_pZipStream = nullptr;
   m_pInputBuffer = nullptr;
   m_pStream = nullptr;
   m_uncompressedSize = 0;
   m_currentPosition = 0;
   m_originalSlavePosition = 0;
   m_checkCRC = false;
   m_expectedCRC = 0;
   m_runningCRC = 0;
   setStatus(Closed);
}

U32 ZipSubRStream::fillBuffer(const U32 in_attemptSize)
{
   if (!m_pStream || !m_pInputBuffer)
      return 0;
   const U32 size = m_pStream->getStreamSize();
   const U32 pos = m_pStream->getPosition();
   if (pos >= size)
      return 0;
   const U32 count = getMin(in_attemptSize, size - pos);
   if (!m_pStream->read(count, m_pInputBuffer))
      return 0;
   const U32 got = m_pStream->getPosition() - pos;
   return getMin(got, count);
}

bool ZipSubRStream::setPosition(const U32 in_newPosition)
{
   if (in_newPosition != 0 || !m_pStream)
      return false;
   Stream *stream = m_pStream;
   const U32 start = m_originalSlavePosition;
   const U32 size = m_uncompressedSize;
   const bool check = m_checkCRC;
   const U32 expected = m_expectedCRC;
   detachStream();
   if (!stream->setPosition(start) || !attachStream(stream))
      return false;
   m_uncompressedSize = size;
   m_checkCRC = check;
   m_expectedCRC = expected;
   return true;
}

void ZipSubRStream::deliver(const U8 *out, const U32 produced)
{
   if (produced)
      m_runningCRC = U32(crc32(m_runningCRC, out, produced));
   m_currentPosition += produced;
}

bool ZipSubRStream::fail(const U8 *out, const U32 produced)
{
   deliver(out, produced);
   setStatus(IOError);
   return false;
}

// At the end of the deflate data the member must have the length (once told)
// and, when known, the checksum its archive records; otherwise it was
// damaged.
bool ZipSubRStream::finish(const U8 *out, const U32 produced, bool roomLeft)
{
   deliver(out, produced);
   const bool lengthWrong = m_uncompressedSize != 0 && m_currentPosition != m_uncompressedSize;
   if (lengthWrong || (m_checkCRC && m_runningCRC != m_expectedCRC))
   {
      setStatus(IOError);
      return false;
   }
   setStatus(roomLeft ? EOS : Ok);
   return getStatus() == Ok;
}

//-----------------------------------------------------------------------------
// A read that reaches the end of the member exactly succeeds with Ok; one
// that asks for more delivers what is left, sets EOS and fails. Any inflater
// error, or input running out before the member's end, ends the read with
// IOError instead of asking again for input that will never come.
//-----------------------------------------------------------------------------
bool ZipSubRStream::_read(const U32 in_numBytes, void *out_pBuffer)
{
   if (in_numBytes == 0)
      return true;
   if (getStatus() == Closed || getStatus() == IOError || !m_pZipStream)
      return false;

   z_stream *z = m_pZipStream;
   const U8 *out = static_cast<const U8 *>(out_pBuffer);
   z->next_out = static_cast<Bytef *>(out_pBuffer);
   z->avail_out = in_numBytes;
   auto produced = [&]() { return in_numBytes - z->avail_out; };

   while (z->avail_out > 0)
   {
      int rc;
      if (z->avail_in == 0)
      {
         // Drain what the inflater holds before asking for more input.
         rc = inflate(z, Z_SYNC_FLUSH);
         if (rc == Z_STREAM_END)
            return finish(out, produced(), z->avail_out != 0);
         if (rc != Z_OK && rc != Z_BUF_ERROR)
            return fail(out, produced());
         if (z->avail_out == 0)
            break;
         const U32 got = fillBuffer(csm_inputBufferSize);
         if (got == 0)
            return fail(out, produced());
         z->next_in = m_pInputBuffer;
         z->avail_in = got;
      }
      rc = inflate(z, Z_SYNC_FLUSH);
      if (rc == Z_STREAM_END)
         return finish(out, produced(), z->avail_out != 0);
      if (rc != Z_OK && !(rc == Z_BUF_ERROR && z->avail_in == 0))
         return fail(out, produced());
   }
   deliver(out, produced());
   // A read that takes the member's last byte settles the checksum at once,
   // so a caller that reads exactly the member's size learns of damage too.
   if (m_checkCRC && m_currentPosition == m_uncompressedSize && m_runningCRC != m_expectedCRC)
   {
      setStatus(IOError);
      return false;
   }
   setStatus(Ok);
   return true;
}
