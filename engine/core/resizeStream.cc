//-----------------------------------------------------------------------------
// ResizeFilterStream: a window onto another stream.
//-----------------------------------------------------------------------------
#include "core/resizeStream.h"

// Serves reads from a byte range of another stream by seeking the inner stream to window start
// plus window offset, reading, then putting its position back. Attaching comes first and opens the
// window over the whole inner stream; setStreamOffset then narrows it and rewinds to its start.
// The offset stays between 0 and the window length, which the subtraction in _read relies on.
ResizeFilterStream::ResizeFilterStream() : m_pStream(nullptr), m_startOffset(0), m_streamLen(0), m_currOffset(0)
{
   setStatus(Closed);
}

ResizeFilterStream::~ResizeFilterStream()
{
   detachStream();
}

bool ResizeFilterStream::attachStream(Stream *io_pSlaveStream)
{
   if (!io_pSlaveStream)
      return false;
   m_pStream = io_pSlaveStream;
   m_startOffset = 0;
   m_streamLen = io_pSlaveStream->getStreamSize();
   m_currOffset = 0;
   // EOS does not block reading: _read refuses only Closed, so the whole stream is readable
   // without calling setStreamOffset.
   setStatus(EOS);
   return true;
}

void ResizeFilterStream::detachStream()
{
   m_pStream = nullptr;
   m_startOffset = 0;
   m_streamLen = 0;
   m_currOffset = 0;
   setStatus(Closed);
}

// The length is checked against what is left after the offset, so a huge
// length cannot wrap the sum back inside the inner stream.
bool ResizeFilterStream::setStreamOffset(const U32 in_startOffset, const U32 in_streamLen)
{
   if (!m_pStream)
      return false;
   const U32 innerSize = m_pStream->getStreamSize();
   if (in_startOffset >= innerSize || in_streamLen > innerSize - in_startOffset)
      return false;
   m_startOffset = in_startOffset;
   m_streamLen = in_streamLen;
   m_currOffset = 0;
   setStatus(in_streamLen ? Ok : EOS);
   return true;
}

U32 ResizeFilterStream::getPosition() const
{
   return m_pStream ? m_currOffset : 0;
}

bool ResizeFilterStream::setPosition(const U32 in_newPosition)
{
   if (!m_pStream)
      return false;
   if (in_newPosition < m_streamLen)
   {
      m_currOffset = in_newPosition;
      return true;
   }
   // Positions past the window clamp to its end: with 10 bytes, 10 and 50 both leave the offset at
   // 10.
   m_currOffset = m_streamLen;
   return false;
}

U32 ResizeFilterStream::getStreamSize()
{
   return m_streamLen;
}

bool ResizeFilterStream::_read(const U32 in_numBytes, void *out_pBuffer)
{
   if (in_numBytes == 0)
      return true;
   if (getStatus() == Closed || !m_pStream)
      return false;
   const U32 savedPosition = m_pStream->getPosition();
   if (!m_pStream->setPosition(m_startOffset + m_currOffset))
      return false;
   // In a 10-byte window at offset 8, a request for 5 becomes 2, and the call can still return
   // true.
   U32 count = in_numBytes;
   if (count > m_streamLen - m_currOffset)
      count = m_streamLen - m_currOffset;
   if (count == 0)
   {
      setStatus(EOS);
      m_pStream->setPosition(savedPosition);
      return false;
   }
   const bool ok = m_pStream->read(count, out_pBuffer);
   m_currOffset += count;
   setStatus(m_pStream->getStatus());
   m_pStream->setPosition(savedPosition);
   return ok;
}
