//-----------------------------------------------------------------------------
// CRC-32 checksums (the reflected polynomial 0xEDB88320) of buffers and
// streams.
//
// The caller supplies the starting value and no final inversion is applied,
// so a checksum can be carried on across pieces; the standard CRC-32 of some
// bytes is the complement of calculateCRC(bytes, len, 0xFFFFFFFF).
//-----------------------------------------------------------------------------
#ifndef _EF_CRC_H_
#define _EF_CRC_H_

#include "platform/types.h"

class Stream;

U32 calculateCRC(const void *buffer, S32 len, U32 crcVal);   // fold len bytes in; len <= 0 changes nothing
U32 calculateCRCStream(Stream *stream, U32 crcVal);          // fold a whole stream in; leaves it at position 0

#endif // _EF_CRC_H_
