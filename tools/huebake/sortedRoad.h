//-----------------------------------------------------------------------------
// The sorted road of the vector quantizer: any inputs (any weights, any
// dimension). Every sum grows one term at a time in range order, exactly as
// in the plain quantizer, and each split sorts its node.
//-----------------------------------------------------------------------------
#ifndef _HUEBAKE_SORTEDROAD_H_
#define _HUEBAKE_SORTEDROAD_H_

#include "huebake/quantizerRecords.h"

namespace quantizer
{

/// Splits the n inputs, set out in sorted (one entry per input, in input
/// order) and held by table[0], into at most maxNodes nodes of table; returns
/// the nodes in use. coded says codeComponents gave every entry its codes.
int splitSortedNodes(const quantVector *in, int n, int d, _sortVector *sorted, ValueCodes &codes, bool coded,
                     _quantTableEntry *table, int maxNodes);

} // namespace quantizer

#endif // _HUEBAKE_SORTEDROAD_H_
