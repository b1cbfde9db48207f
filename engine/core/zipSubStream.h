//-----------------------------------------------------------------------------
// ZipSubRStream: reads a deflated archive member, inflating it straight into
// the caller's buffer.
//
// The archive stream must stand at the member's compressed data when it is
// attached. Compressed input is pulled 4096 bytes at a time. Corrupt data, an
// archive that ends before the member does, or a member whose length or
// checksum at its end differs from what the archive records, ends the read
// with IOError.
//-----------------------------------------------------------------------------
#ifndef _EF_ZIPSUBSTREAM_H_
#define _EF_ZIPSUBSTREAM_H_

#include "core/filterStream.h"

struct z_stream_s;

class ZipSubRStream : public FilterStream
{
 public:
   static const U32 csm_inputBufferSize = 0x1000;   ///< compressed bytes pulled per refill
   static const U32 csm_streamCaps = StreamRead | StreamPosition;

   ZipSubRStream();
   ~ZipSubRStream() override;

   bool    attachStream(Stream *io_pSlaveStream) override;  // start inflating at the stream's position
   void    detachStream() override;                         // end inflation; the archive stream is untouched
   Stream *getStream() override { return m_pStream; }       // the archive stream

   void setUncompressedSize(const U32 in_size) { m_uncompressedSize = in_size; }  // the member's size
   void setExpectedCRC(const U32 in_crc) { m_expectedCRC = in_crc; m_checkCRC = true; }  // check the data at its end

   bool hasCapability(const Capability cap) const override { return (U32(cap) & csm_streamCaps) != 0; }
   U32  getPosition() const override { return m_currentPosition; }   // bytes delivered so far
   bool setPosition(const U32 in_newPosition) override;              // only 0: restart the member
   U32  getStreamSize() override { return m_uncompressedSize; }      // the member's size
   bool _read(const U32 in_numBytes, void *out_pBuffer) override;    // inflate up to in_numBytes

 private:
   Stream     *m_pStream;                ///< the archive's stream, not owned
   U32         m_uncompressedSize;       ///< the member's size
   U32         m_currentPosition;        ///< bytes delivered so far
   z_stream_s *m_pZipStream;             ///< the inflater's state, owned
   U8         *m_pInputBuffer;           ///< compressed input, owned
   U32         m_originalSlavePosition;  ///< start of the member's compressed data
   bool        m_checkCRC;               ///< whether the member's checksum is known
   U32         m_expectedCRC;            ///< the member's CRC-32 as its archive records it
   U32         m_runningCRC;             ///< CRC-32 of the bytes delivered so far

   U32  fillBuffer(const U32 in_attemptSize);             // compressed bytes read, 0 at the archive's end or on failure
   void deliver(const U8 *out, const U32 produced);       // count delivered bytes into position and checksum
   bool finish(const U8 *out, const U32 produced, bool roomLeft);  // the member's end: check it, set EOS or Ok
   bool fail(const U8 *out, const U32 produced);          // IOError, count what was produced, false
};

#endif // _EF_ZIPSUBSTREAM_H_
