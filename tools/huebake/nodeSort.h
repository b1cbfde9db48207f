//-----------------------------------------------------------------------------
// Sorting a node of the sorted road: ascending by key, equal keys in input
// order (the order of the vectors in the caller's array), the order the
// plain comparison gives.
//-----------------------------------------------------------------------------
#ifndef _HUEBAKE_NODESORT_H_
#define _HUEBAKE_NODESORT_H_

#include "huebake/quantizerRecords.h"

namespace quantizer
{

// Entries with equal keys ordered by input position.
void sortByPosition(_sortVector *v, int n);

// Stable most-significant-digit radix sort on the keys' order; dest is one
// slot per entry of room for the placements.
void radixSort(_sortVector *v, int n, U32 *dest);

// A node with few distinct keys (flat-coloured images give a handful) sorts
// by counting: one pass finds the keys, one places each entry's input
// position into dest in key order (stably), one writes the entries back.
// Only coded entries can be written back from a position and their key's
// code; a key shared by vectors of different codes gets each entry's code
// anew and its entries put in input order. False, with nothing moved, when
// the node has too many keys for this to pay.
struct FewKeys
{
   static const int csm_maxKeys = 2048;
   static const int csm_slots   = 4096;
   U32  slotOrder[csm_slots];
   int  slotKey[csm_slots];    ///< key number + 1; 0 for an empty slot
   U32  keyOrder[csm_maxKeys];
   float keyValue[csm_maxKeys];
   U32  keyCode[csm_maxKeys];
   bool keyMixed[csm_maxKeys];
   int  keyCount[csm_maxKeys];
   int  keyStart[csm_maxKeys];
   int  byOrder[csm_maxKeys];
   int  numKeys;
};

// The counting sort of a coded node with few keys; false, with nothing
// moved, when the node has too many keys for it to pay.
bool sortFewKeys(const CodedAccess &a, _sortVector *v, int n, FewKeys &f);

} // namespace quantizer

#endif // _HUEBAKE_NODESORT_H_
