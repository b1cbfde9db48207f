//-----------------------------------------------------------------------------
// Zip archive records: the member's local header, and the central directory
// and its end record, which list an archive's members.
//
// Every record is read field by field as it lies in the file (little-endian,
// no padding). A record cut short by the end of the archive is a failed read
// and leaves the stream where it was.
//-----------------------------------------------------------------------------
#ifndef _EF_ZIPHEADERS_H_
#define _EF_ZIPHEADERS_H_

#include "platform/types.h"

class Stream;

/// The 30-byte local file header in front of every member's data.
struct LocalFileHeader
{
   U32 headerSig;             ///< csm_localFileHeaderSig
   U16 versionToDecompress;   ///< version needed to extract
   U16 bitFlags;              ///< general-purpose flags
   U16 compressionMethod;     ///< 0 stored, 8 deflated; others are not served
   U16 lastModTime;           ///< DOS time
   U16 lastModDate;           ///< DOS date
   U32 crc32;                 ///< CRC-32 of the uncompressed data
   U32 compressedSize;
   U32 uncompressedSize;
   U16 fileNameLength;        ///< bytes of name after the header
   U16 extraFieldLength;      ///< bytes of extra field after the name
};

class ZipLocalFileHeader
{
 public:
   static const U32 csm_localFileHeaderSig = 0x04034B50;   ///< "PK" 3 4
   static const U32 csm_headerSize = 30;                   ///< bytes of the fixed part
   static const U32 csm_maxNameLength = 225;               ///< longer names are cut to fit m_pFileName

   LocalFileHeader m_header;
   char            m_pFileName[csm_maxNameLength + 1];     ///< the member's name, terminated

   bool readFromStream(Stream &io_rStream);   // read the header; on success the stream stands at the data
};

/// One member's entry in the central directory (46 bytes plus name, extra
/// field and comment).
class ZipDirFileHeader
{
 public:
   static const U32 csm_dirFileHeaderSig = 0x02014B50;     ///< "PK" 1 2
   static const U32 csm_headerSize = 46;
   static const U32 csm_maxNameLength = 1023;              ///< longer names are reported, never cut

   U32  headerSig;
   U16  versionMadeBy;
   U16  versionToDecompress;
   U16  bitFlags;
   U16  compressionMethod;
   U16  lastModTime;
   U16  lastModDate;
   U32  crc32;
   U32  compressedSize;
   U32  uncompressedSize;
   U16  fileNameLength;
   U16  extraFieldLength;
   U16  fileCommentLength;
   U16  diskNumberStart;
   U16  internalFileAttributes;
   U32  externalFileAttributes;
   U32  localHeaderOffset;                      ///< where the member's local header starts
   char m_pFileName[csm_maxNameLength + 1];     ///< the member's name, terminated ("" when too long)
   bool m_nameTooLong;                          ///< the name did not fit and was not stored

   bool readFromStream(Stream &io_rStream);   // read one entry; on success the stream stands at the next
};

/// The end-of-central-directory record at the end of every archive.
class ZipEOCDRecord
{
 public:
   static const U32 csm_eocdRecordSig = 0x06054B50;   ///< "PK" 5 6
   static const U32 csm_recordSize = 22;              ///< bytes without the comment

   U32 eocdSig;
   U16 diskNumber;
   U16 centralDirDiskNumber;
   U16 entriesOnDisk;
   U16 totalEntries;
   U32 centralDirSize;
   U32 centralDirOffset;
   U16 commentLength;
   U32 recordOffset;     ///< where this record was found in the archive

   bool findInStream(Stream &io_rStream);   // search back from the archive's end; false when absent
};

#endif // _EF_ZIPHEADERS_H_
