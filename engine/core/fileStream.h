//-----------------------------------------------------------------------------
// FileStream: a file read and written through one 8192-byte buffer.
//
// The buffer always mirrors one 8192-byte-aligned block of the file: the byte
// at file position p lives at mBuffer[p mod 8192]. Small typed reads and
// writes stay in the buffer; a request that does not fit in the rest of its
// block goes to the file in one call. Writes are held back until the buffer
// must give way (a move outside it, a read that needs the file, a write that
// leaves its block, flush, close or destruction).
//-----------------------------------------------------------------------------
#ifndef _EF_FILESTREAM_H_
#define _EF_FILESTREAM_H_

#include "core/stream.h"
#include "platform/platformFile.h"

class FileStream : public Stream
{
 public:
   /// Passed unchanged to File::open.
   enum AccessMode
   {
      Read = File::Read,
      Write = File::Write,
      ReadWrite = File::ReadWrite,
      WriteAppend = File::WriteAppend
   };

   static const U32 BUFFER_SIZE = 8 * 1024;   ///< one file block
   static const U32 BUFFER_INVALID = 0xFFFFFFFF;  ///< mBuffHead while the buffer holds nothing

   FileStream();
   ~FileStream() override;   // closes, flushing pending writes

   bool open(const char *i_pFilename, AccessMode i_openMode);  // closes any open file first; position 0
   void close();                                               // flush, close the file; status Closed
   bool flush();                                               // write pending bytes; false leaves them pending

   bool _read(const U32 i_numBytes, void *o_pBuffer) override;         // buffered read; see the notes in the source
   bool _write(const U32 i_numBytes, const void *i_pBuffer) override;  // buffered write
   bool hasCapability(const Capability i_cap) const override;          // by the open mode
   U32  getPosition() const override;                                  // the stream's position
   bool setPosition(const U32 i_newPosition) override;                 // absolute move; at or past the end gives EOS
   U32  getStreamSize() override;                                      // includes bytes still in the buffer

 private:
   File mFile;               ///< the open file
   U32  mStreamCaps;         ///< Capability bits of the open mode
   U8   mBuffer[BUFFER_SIZE];///< one block of the file
   U32  mBuffHead;           ///< file position of the first valid byte; BUFFER_INVALID when none
   U32  mBuffPos;            ///< the stream's position while the buffer is valid
   U32  mBuffTail;           ///< file position of the last valid byte (inclusive)
   bool mDirty;              ///< bytes mBuffHead..mBuffTail differ from the file
   bool mEOF;                ///< the last fill or direct read reached the end of the file

   void init();                                   // no caps, status Closed, buffer cleared
   bool fillBuffer(const U32 i_startPosition);    // read from a position to the end of its block
   void clearBuffer();                            // nothing buffered, not dirty, not at end
   void invalidateBuffer() { mBuffHead = BUFFER_INVALID; }  // nothing buffered; flags kept
   bool bufferValid() const { return mBuffHead != BUFFER_INVALID; }
   void copyFileStatus() { setStatus(Status(mFile.getStatus())); }

   static U32 calcBlockHead(const U32 i_position) { return i_position & ~(BUFFER_SIZE - 1); }
   static U32 calcBlockLast(const U32 i_position) { return calcBlockHead(i_position) + (BUFFER_SIZE - 1); }

   FileStream(const FileStream &) = delete;
   FileStream &operator=(const FileStream &) = delete;
};

#endif // _EF_FILESTREAM_H_
