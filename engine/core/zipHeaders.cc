//-----------------------------------------------------------------------------
// Zip archive records.
//-----------------------------------------------------------------------------
#include "core/zipHeaders.h"
#include "core/stream.h"
#include "platform/platform.h"

static inline U16 getU16(const U8 *p) { return U16(p[0] | (p[1] << 8)); }
static inline U32 getU32(const U8 *p) { return U32(p[0]) | (U32(p[1]) << 8) | (U32(p[2]) << 16) | (U32(p[3]) << 24); }

// Reads exactly size bytes; the position must advance by all of them, since
// a stream may report success for a read that met its end early.
static bool readExactly(Stream &s, U32 size, void *dst)
{
   const U32 start = s.getPosition();
   dMemset(dst, 0, size);
   if (!s.read(size, dst))
      return false;
   return s.getPosition() - start == size;
}

//-----------------------------------------------------------------------------
// ZipLocalFileHeader
//
// The name length is a 16-bit value from the file: a name longer than the
// buffer is cut to fit, and the final move past name and extra field uses
// the full lengths, so the member's data is still found.
//-----------------------------------------------------------------------------
bool ZipLocalFileHeader::readFromStream(Stream &io_rStream)
{
   const U32 start = io_rStream.getPosition();
   U8 raw[csm_headerSize];
   dMemset(&m_header, 0, sizeof(m_header));
   m_pFileName[0] = '\0';
   if (!readExactly(io_rStream, csm_headerSize, raw) || getU32(raw) != csm_localFileHeaderSig)
   {
      io_rStream.setPosition(start);
      return false;
   }
   m_header.headerSig = getU32(raw);
   m_header.versionToDecompress = getU16(raw + 4);
   m_header.bitFlags = getU16(raw + 6);
   m_header.compressionMethod = getU16(raw + 8);
   m_header.lastModTime = getU16(raw + 10);
   m_header.lastModDate = getU16(raw + 12);
   m_header.crc32 = getU32(raw + 14);
   m_header.compressedSize = getU32(raw + 18);
   m_header.uncompressedSize = getU32(raw + 22);
   m_header.fileNameLength = getU16(raw + 26);
   m_header.extraFieldLength = getU16(raw + 28);

   const U32 stored = getMin<U32>(m_header.fileNameLength, csm_maxNameLength);
   if (stored && !readExactly(io_rStream, stored, m_pFileName))
   {
      m_pFileName[0] = '\0';
      io_rStream.setPosition(start);
      return false;
   }
   m_pFileName[stored] = '\0';

   const U32 dataStart = start + csm_headerSize + m_header.fileNameLength + m_header.extraFieldLength;
   if (dataStart > io_rStream.getStreamSize() || !io_rStream.setPosition(dataStart))
   {
      io_rStream.setPosition(start);
      return false;
   }
   return true;
}

//-----------------------------------------------------------------------------
// ZipDirFileHeader
//-----------------------------------------------------------------------------
bool ZipDirFileHeader::readFromStream(Stream &io_rStream)
{
   const U32 start = io_rStream.getPosition();
   U8 raw[csm_headerSize];
   m_pFileName[0] = '\0';
   m_nameTooLong = false;
   if (!readExactly(io_rStream, csm_headerSize, raw) || getU32(raw) != csm_dirFileHeaderSig)
   {
      io_rStream.setPosition(start);
      return false;
   }
   headerSig = getU32(raw);
   versionMadeBy = getU16(raw + 4);
   versionToDecompress = getU16(raw + 6);
   bitFlags = getU16(raw + 8);
   compressionMethod = getU16(raw + 10);
   lastModTime = getU16(raw + 12);
   lastModDate = getU16(raw + 14);
   crc32 = getU32(raw + 16);
   compressedSize = getU32(raw + 20);
   uncompressedSize = getU32(raw + 24);
   fileNameLength = getU16(raw + 28);
   extraFieldLength = getU16(raw + 30);
   fileCommentLength = getU16(raw + 32);
   diskNumberStart = getU16(raw + 34);
   internalFileAttributes = getU16(raw + 36);
   externalFileAttributes = getU32(raw + 38);
   localHeaderOffset = getU32(raw + 42);

   if (fileNameLength > csm_maxNameLength)
      m_nameTooLong = true;
   else if (fileNameLength && !readExactly(io_rStream, fileNameLength, m_pFileName))
   {
      m_pFileName[0] = '\0';
      io_rStream.setPosition(start);
      return false;
   }
   if (!m_nameTooLong)
      m_pFileName[fileNameLength] = '\0';

   const U32 next = start + csm_headerSize + fileNameLength + extraFieldLength + fileCommentLength;
   if (next > io_rStream.getStreamSize())
   {
      m_pFileName[0] = '\0';
      io_rStream.setPosition(start);
      return false;
   }
   io_rStream.setPosition(next);
   return true;
}

//-----------------------------------------------------------------------------
// ZipEOCDRecord
//
// The record sits at the end of the archive, followed only by its comment of
// at most 65535 bytes, so the search looks back at most that far. The last
// signature whose comment length reaches exactly to the end wins; failing
// that, the last signature found.
//-----------------------------------------------------------------------------
bool ZipEOCDRecord::findInStream(Stream &io_rStream)
{
   const U32 size = io_rStream.getStreamSize();
   if (size < csm_recordSize)
      return false;
   const U32 span = getMin<U32>(size, csm_recordSize + 0xFFFF);
   const U32 base = size - span;
   U8 *tail = static_cast<U8 *>(dMalloc(span));
   bool found = false;
   if (io_rStream.setPosition(base) && readExactly(io_rStream, span, tail))
   {
      S64 fallback = -1;
      for (S64 i = S64(span) - csm_recordSize; i >= 0; i--)
      {
         const U8 *p = tail + i;
         if (getU32(p) != csm_eocdRecordSig)
            continue;
         if (U64(i) + csm_recordSize + getU16(p + 20) == span)
         {
            fallback = i;
            break;
         }
         if (fallback < 0)
            fallback = i;
      }
      if (fallback >= 0)
      {
         const U8 *p = tail + fallback;
         eocdSig = getU32(p);
         diskNumber = getU16(p + 4);
         centralDirDiskNumber = getU16(p + 6);
         entriesOnDisk = getU16(p + 8);
         totalEntries = getU16(p + 10);
         centralDirSize = getU32(p + 12);
         centralDirOffset = getU32(p + 16);
         commentLength = getU16(p + 20);
         recordOffset = base + U32(fallback);
         found = true;
      }
   }
   dFree(tail);
   return found;
}
