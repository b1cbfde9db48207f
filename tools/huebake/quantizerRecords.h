//-----------------------------------------------------------------------------
// The records every road of the vector quantizer shares: the sort array's
// entries, the split table's nodes, the two ways of reading an entry (through
// its vector, or through its value codes), and the small helpers the roads'
// sums and sorts have in common.
//
// Internal to the quantizer: only vectorQuantizer.cc and the road files
// include it.
//-----------------------------------------------------------------------------
#ifndef _HUEBAKE_QUANTIZERRECORDS_H_
#define _HUEBAKE_QUANTIZERRECORDS_H_

#include "platform/platform.h"
#include "huebake/quantVector.h"
#include "huebake/repeatedSum.h"
#include "huebake/valueCodes.h"

namespace quantizer
{


/// One input vector's place in the shared sort array.
struct _sortVector
{
   const quantVector *pQVector;   ///< the input vector
   float              sortKey;    ///< projection on its node's principal axis
   U32                code;       ///< the components as value codes, a byte each, when coded
};


/// One node of the split table: a contiguous range of the sort array.
struct _quantTableEntry
{
   int          numVectors  = 0;        ///< vectors in the node
   float        totalWeight = 0.0f;     ///< their weights summed in float, range order
   float        standardDev = -1.0f;    ///< cached criterion; negative means not computed
   _sortVector *pVectors    = nullptr;  ///< first entry of the range
   U32          firstEntry  = 0;        ///< the same on the grid road: its first entry's index
   float       *pCentre     = nullptr;  ///< the node's weighted centre, computed with the range
};

// Criteria at or below this mean a node has no spread left.
const float csm_minCriterion = 1e-10f;

// Entries fetched ahead in the loops over a node: the quantVector record this
// far ahead, its components half as far.
const int csm_fetchAhead = 16;

/// Reads the components and weight of an entry through its vector.
struct IndirectAccess
{
   static const bool coded = false;

   static inline void fetch(const _sortVector *v, int i, int n)
   {
      if (i + csm_fetchAhead < n)
         __builtin_prefetch(v[i + csm_fetchAhead].pQVector);
      if (i + csm_fetchAhead / 2 < n)
         __builtin_prefetch(v[i + csm_fetchAhead / 2].pQVector->pElem);
   }
   inline double elem(const _sortVector &e, int k) const { return double(e.pQVector->pElem[k]); }
   inline float  weight(const _sortVector &e) const { return e.pQVector->weight; }
   inline U32    run(const _sortVector *, int) const { return 1; }
};

/// Reads them from the entry's codes and the call's common weight.
struct CodedAccess
{
   const double      *values;   ///< the component value of each code
   float              common;   ///< every vector's weight
   ValueCodes        *codes;    ///< the codes of the call's values
   const quantVector *base;     ///< the caller's first vector
   const _sortVector *first;    ///< the sort array's first entry
   U32               *runs;     ///< per sort entry: at a run's first entry, its length

   static const bool coded = true;

   static inline void fetch(const _sortVector *, int, int) {}
   inline double elem(const _sortVector &e, int k) const { return values[(e.code >> (8 * k)) & 0xFF]; }
   inline float  weight(const _sortVector &) const { return common; }
   // Entries of one code from v[i] on: runs never reach past a node's end.
   inline U32    run(const _sortVector *v, int i) const { return runs[(v - first) + i]; }
   inline U32   *runsOf(const _sortVector *v) const { return runs + (v - first); }
};

// sum + term, len times over, one addition after another; short runs are
// quicker added plainly.
template <class T>
inline void accumulate(T &sum, T term, U32 len)
{
   if (len < 16)
      for (U32 t = 0; t < len; t++)
         sum += term;
   else
      sum = addRepeated(sum, term, len);
}

// A key's bits as an unsigned number that orders like the keys: negative
// keys reversed below the positive ones, both zeros equal, every NaN last.
inline U32 orderOf(float key)
{
   if (key != key)
      return 0xFFFFFFFFu;
   if (key == 0.0f)
      key = 0.0f;
   U32 bits;
   __builtin_memcpy(&bits, &key, sizeof(bits));
   return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

// A finite key's bits as an unsigned number that orders like the keys (both
// zeros equal), without branches.
inline U32 finiteOrderOf(float key)
{
   key += 0.0f;   // -0 becomes +0
   U32 bits;
   __builtin_memcpy(&bits, &key, sizeof(bits));
   return bits ^ (U32(S32(bits) >> 31) | 0x80000000u);
}

// Entries ascending by key, equal keys in input order (the order the plain
// comparison gives).
inline bool before(const _sortVector &a, const _sortVector &b)
{
   const U32 oa = orderOf(a.sortKey), ob = orderOf(b.sortKey);
   return oa < ob || (oa == ob && a.pQVector < b.pQVector);
}

// Insertion sort in that order, for short ranges.
inline void insertionSort(_sortVector *v, int n)
{
   for (int i = 1; i < n; i++)
   {
      _sortVector x = v[i];
      int j = i;
      for (; j > 0 && before(x, v[j - 1]); j--)
         v[j] = v[j - 1];
      v[j] = x;
   }
}

// Records the runs of equal codes among n entries: their lengths at their
// first entries.
void markRuns(const _sortVector *v, int n, U32 *runs);

// Each node's centre and weight as an output vector; returns the count.
int writeOutputs(const _quantTableEntry *table, int inUse, int d, quantVector *out);

// Test seams (setQuantizerTestOptions): every grid node summed in its own
// order; inputs with few distinct vectors kept off the run road.
extern bool gGridAlwaysOrdered;
extern bool gRunsDisabled;

} // namespace quantizer

#endif // _HUEBAKE_QUANTIZERRECORDS_H_
