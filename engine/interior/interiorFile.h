//-----------------------------------------------------------------------------
// The interior file: the stored form of an interior resource.
//
// Little-endian throughout. A header, then one block per detail level:
//
//   U8[4]  magic "EFIN"
//   U32    version (1)
//   U32    detail level count (1 to MaxDetailLevels)
//   block  per detail level, level 0 first
//
// A block is the Interior's arrays in a fixed order (see transferInterior in
// interiorFile.cc), each a U32 element count followed by the elements, each
// element its record's fields in declaration order at their declared widths
// (run-time fields such as search tags are not stored). Light maps are
// (U16 width, U16 height, width * height * 3 RGB bytes); material names are
// (U16 length, characters). A file ends exactly after its last block.
//
// Reading never passes the end of the bytes it is given: every count is
// checked against the bytes left before anything is allocated. What the
// reader accepts is only well formed; Interior::validate decides whether it
// is usable.
//-----------------------------------------------------------------------------
#ifndef _EF_INTERIORFILE_H_
#define _EF_INTERIORFILE_H_

#include "platform/types.h"
#include "core/tVector.h"

class Interior;

namespace InteriorFile
{
static const U8  Magic[4]        = { 'E', 'F', 'I', 'N' };
static const U32 Version         = 1;
static const U32 MaxDetailLevels = 32;
static const U32 MaxFileSize     = 256u << 20;    ///< larger files are refused unread
static const U32 MaxLightmapSide = 1024;

void writeInterior(const Interior &interior, Vector<U8> &out);   // append one detail level's block

/// Reads one block from *cursor (advanced past it) into interior. False with
/// a one-line reason in error when the bytes end early or a count is absurd.
bool readInterior(const U8 **cursor, const U8 *end, Interior *interior, char *error, U32 errorSize);
}

#endif // _EF_INTERIORFILE_H_
