//-----------------------------------------------------------------------------
// ResizeFilterStream: a read-only window onto a range of another stream.
//
// The inner stream's position is put back after every read, so several
// windows and the inner stream's owner may take turns on one inner stream.
//-----------------------------------------------------------------------------
#ifndef _EF_RESIZESTREAM_H_
#define _EF_RESIZESTREAM_H_

#include "core/filterStream.h"

class ResizeFilterStream : public FilterStream
{
   Stream *m_pStream;       ///< the inner stream, not owned
   U32     m_startOffset;   ///< where the window starts in the inner stream
   U32     m_streamLen;     ///< window length
   U32     m_currOffset;    ///< position inside the window

 public:
   ResizeFilterStream();
   ~ResizeFilterStream() override;

   bool    attachStream(Stream *io_pSlaveStream) override;  // window = the whole inner stream, status EOS
   void    detachStream() override;                         // everything 0, status Closed
   Stream *getStream() override { return m_pStream; }       // the inner stream

   bool setStreamOffset(const U32 in_startOffset, const U32 in_streamLen);  // set the window; false if it does not fit

   U32  getPosition() const override;            // position inside the window
   bool setPosition(const U32 in_newPosition) override;  // move inside the window; false at or past its end
   U32  getStreamSize() override;                // the window's length
   bool _read(const U32 in_numBytes, void *out_pBuffer) override;  // read from the window, cut at its end
};

#endif // _EF_RESIZESTREAM_H_
