//-----------------------------------------------------------------------------
// ArrayNames: the interned name of an indexed variable, remembered by index.
//
// An indexed variable ($cell[%i]) is the plain variable whose name is the
// base name and the index text joined ($cell5), so every access interns the
// joined text. A loop over an array asks for the same base with a run of
// numbers; this cache keeps, for a few base spellings, the interned name of
// each index in a vector, and answers those without hashing the text.
//
// A name is taken apart as a base and a number only when it ends in decimal
// digits without a leading zero (so "$cell05" is never the cached "$cell5");
// each (exact base text, number) stands for exactly one text, whose interned
// entry never changes while the string table lives. Any other name goes to
// the string table as it is.
//-----------------------------------------------------------------------------
#ifndef _EF_ARRAYNAMES_H_
#define _EF_ARRAYNAMES_H_

#include "platform/types.h"
#include "core/stringTable.h"

namespace ArrayNames
{
   /// StringTable->insert(text) of the len-character text: the same entry.
   StringTableEntry intern(const char *text, U32 len);

   /// The name already remembered for the base text followed by the
   /// decimal digits of index (as intern would give it), or null when
   /// none is; asks nothing of the string table.
   StringTableEntry remembered(const char *base, U32 baseLen, U32 index);

   /// Forget every remembered name (the cache also notices a new table).
   void clear();
}

#endif // _EF_ARRAYNAMES_H_
