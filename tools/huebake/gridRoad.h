//-----------------------------------------------------------------------------
// The grid road of the vector quantizer: unit-weight byte-grid samples with
// many distinct vectors (photographs).
//-----------------------------------------------------------------------------
#ifndef _HUEBAKE_GRIDROAD_H_
#define _HUEBAKE_GRIDROAD_H_

#include "huebake/gridValues.h"

namespace quantizer
{

/// Splits the inputs held by table[0] (every entry coded, g made from the
/// call's codes) into at most maxNodes nodes of table; returns the nodes in
/// use.
int splitGridNodes(GridValues &g, _quantTableEntry *table, int maxNodes);

} // namespace quantizer

#endif // _HUEBAKE_GRIDROAD_H_
