//-----------------------------------------------------------------------------
// What the grid road and the run road share. Both take unit-weight inputs
// on the byte grid (the samples of every bitmap): every weight is 1 and every
// component is 0 or a float in [2^-8, 1], so a multiple of 2^-31 below 2.
// Every partial sum of such components over up to 2^21 vectors is then a
// multiple of 2^-31 below 2^22, which a double holds exactly: a node's weight
// and centre are the same in whatever order its vectors are added, and only
// the spread sums (the squared distances and the covariance) depend on the
// node's order. roundsAlike decides when that order cannot change the
// stored float.
//-----------------------------------------------------------------------------
#ifndef _HUEBAKE_GRIDVALUES_H_
#define _HUEBAKE_GRIDVALUES_H_

#include "huebake/quantizerRecords.h"

namespace quantizer
{

// Largest input this holds for: the partial sums stay below 2^22.
const int csm_gridMaxVectors = 1 << 21;

/// The grid road's entries, as two arrays side by side: each input's
/// components as value codes (a byte each), and its rank, which orders the
/// entries as the road needs: the order bits of its key (the projection on
/// its node's principal axis, finiteOrderOf) above its input position. The
/// passes that read only the components stream only the codes.
struct GridSpan
{
   U32 *code;
   U64 *rank;

   GridSpan operator+(dsize_t k) const { return {code + k, rank + k}; }
};

/// Bytes that hold the entries of n inputs (gridSpanIn).
inline dsize_t gridRoomBytes(int n)
{
   return 12 * dsize_t(n) + 8;
}

/// The entries of n inputs laid out in room: the codes first, so codes
/// written at the room's start are already in place, then the ranks, on
/// the next 8-byte boundary.
inline GridSpan gridSpanIn(void *room, int n)
{
   U8 *at = static_cast<U8 *>(room);
   const dsize_t rankAt = (reinterpret_cast<dsize_t>(at + 4 * dsize_t(n)) + 7) & ~dsize_t(7);
   return {reinterpret_cast<U32 *>(at), reinterpret_cast<U64 *>(rankAt)};
}

/// A rank's key order.
inline U32 keyOrder(U64 rank)
{
   return U32(rank >> 32);
}

/// The rank of input i before any key is made (every key 0).
inline U64 rootRank(U32 i)
{
   return (U64(finiteOrderOf(0.0f)) << 32) | i;
}

/// The component values of a grid call, by code: as doubles and as exact
/// multiples of 2^-31.
struct GridValues
{
   GridSpan entries;          ///< every entry of the call
   struct Group *groups;      ///< the table of groupedSums
   int   *keyHistogram;       ///< counts of keys by bucket, their order's high bits
   int    dim;
   double values[256];
   S64    steps[256];
};

// True when every value is 0 or a multiple of 2^-31 no larger than 1 in
// magnitude, with its step count stored.
bool gridValues(const ValueCodes &codes, int d, GridValues &g);

inline double gridElem(const GridValues &g, U32 code, int k)
{
   return g.values[(code >> (8 * k)) & 0xFF];
}

/// Per node: the spread results, made when the node is made.
struct GridSpread
{
   float meanSquare;   ///< getStandardDeviation's result
   float covar[16];    ///< the covariance matrix, both triangles
   S64   steps[4];     ///< the component sums, in steps of 2^-31 (grid calls)
};

// The grid values of byte codes: code b stands for the float b x scale
// (the single-precision product). False when those are not grid values.
bool byteGridValues(int d, float scale, GridValues &g);

// sum / total rounded to float when every sum of the same n terms, in any
// order, gives that float; false when the order could matter.
bool roundsAlike(double sum, double magnitude, int n, double total, float &out);

// The node to split next: criteria made for the nodes that have none yet,
// the largest criterion, the lowest index among equals; -1 when none is
// above the no-spread threshold.
int chooseGridNode(_quantTableEntry *table, const GridSpread *spread, int inUse);

// The median's place among n unit-weight entries: the running sum after j
// entries is exactly j, so half is reached at the first j >= half; the
// second half keeps at least one entry.
int unitMedian(float totalWeight, int n);

} // namespace quantizer

#endif // _HUEBAKE_GRIDVALUES_H_
