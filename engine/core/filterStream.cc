//-----------------------------------------------------------------------------
// FilterStream: forwarding to the inner stream.
//-----------------------------------------------------------------------------
#include "core/filterStream.h"

// Passes reads, moves and queries on to whatever getStream() returns at the time of the call, with
// a fixed answer when that is null. Nothing is buffered or cached here, so the position is the
// inner stream's own.
bool FilterStream::_read(const U32 size, void *dst)
{
   Stream *s = getStream();
   if (!s)
      return false;
   bool ok = s->_read(size, dst);
   // Copied after failed reads too, so callers can check this stream's status alone.
   setStatus(s->getStatus());
   return ok;
}

bool FilterStream::_write(const U32, const void *)
{
   return false;
}

bool FilterStream::hasCapability(const Capability cap) const
{
   const Stream *s = getStream();
   return s && s->hasCapability(cap);
}

U32 FilterStream::getPosition() const
{
   const Stream *s = getStream();
   return s ? s->getPosition() : 0;
}

bool FilterStream::setPosition(const U32 pos)
{
   Stream *s = getStream();
   return s && s->setPosition(pos);
}

U32 FilterStream::getStreamSize()
{
   Stream *s = getStream();
   return s ? s->getStreamSize() : 0;
}
