//-----------------------------------------------------------------------------
// The run road of the vector quantizer: unit-weight byte-grid samples with
// few distinct vectors (flat-coloured images).
//-----------------------------------------------------------------------------
#ifndef _HUEBAKE_RUNROAD_H_
#define _HUEBAKE_RUNROAD_H_

#include "huebake/quantizerRecords.h"

namespace quantizer
{

/// The whole call on the run road, into table (maxNodes nodes, centres set
/// up): false, with nothing decided, when the inputs have too many distinct
/// vectors or are not unit-weight grid values. workspace is the room of the
/// sort array (16 bytes an input), which the run coding works in instead.
bool quantizeRuns(int d, const quantVector *in, int n, _quantTableEntry *table, int maxNodes, int &inUse,
                  void *workspace);

} // namespace quantizer

#endif // _HUEBAKE_RUNROAD_H_
