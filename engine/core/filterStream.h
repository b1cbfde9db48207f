//-----------------------------------------------------------------------------
// FilterStream: the base of streams that read through another stream.
//
// Filter streams are read-only: a write is refused without touching the
// status. While nothing is attached, the forwarding calls answer as an empty,
// incapable stream.
//-----------------------------------------------------------------------------
#ifndef _EF_FILTERSTREAM_H_
#define _EF_FILTERSTREAM_H_

#include "core/stream.h"

class FilterStream : public Stream
{
 public:
   ~FilterStream() override {}

   bool _read(const U32 size, void *dst) override;           // the inner stream's read and status
   bool _write(const U32 size, const void *src) override;    // refused: false, status unchanged
   bool hasCapability(const Capability cap) const override;  // the inner stream's (false when detached)
   U32  getPosition() const override;                        // the inner stream's (0 when detached)
   bool setPosition(const U32 pos) override;                 // the inner stream's (false when detached)
   U32  getStreamSize() override;                            // the inner stream's (0 when detached)

   virtual bool    attachStream(Stream *io_pSlaveStream) = 0;  // start reading through this stream
   virtual void    detachStream() = 0;                         // let go of it
   virtual Stream *getStream() = 0;                            // the inner stream, or null
   Stream *getStream() const { return const_cast<FilterStream *>(this)->getStream(); }
};

#endif // _EF_FILTERSTREAM_H_
