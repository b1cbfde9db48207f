//-----------------------------------------------------------------------------
// Principal-axis vector quantizer: top-down splitting of one shared array of
// (vector, key) pairs. Nodes are contiguous ranges of that array; only the
// node being split is reordered, and the input vectors are never copied.
//
// Every result is the plain quantizer's (plainQuantizer.cc), bit for bit. A
// call takes one of three roads, chosen from its inputs:
//  - run coding, for unit-weight byte-grid samples with few distinct
//    vectors (flat-coloured images): the sort array held as runs of copies
//    of one vector, sorted and summed a run at a time;
//  - the grid road, for unit-weight byte-grid samples with many (photos):
//    exact centres, splits by selection, spread sums certified against
//    every order and made in the node's own order only when the order could
//    change the stored float;
//  - the sorted road, for anything else: every sum grows one term at a time
//    in range order, as in the plain quantizer, with less done around it:
//     - a node's centre is computed once, in the same pass that sums its
//       weight, and reused by its criterion, its covariance and the output;
//     - the sort is an in-place radix sort on the key's bits, with the
//       input order deciding between equal keys exactly as the plain
//       comparison does;
//     - the loops over a node fetch the vectors ahead of their use, since
//       after the first sort a node's vectors lie anywhere in memory;
//     - when every component is one of at most 256 values and every weight
//       is the same, each entry carries its components as byte codes in its
//       own spare bytes, and the loops read a 256-value table instead of the
//       vectors: the same values, without the trips through memory;
//     - coded entries of one vector side by side (a run) add the same term
//       to every sum, so a run is added in one go with the result of its
//       additions one by one (repeatedSum.h);
//     - the usual dimensions (3 and 4) get loops of fixed length.
//-----------------------------------------------------------------------------
#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include "platform/platform.h"
#include "huebake/quantVector.h"
#include "huebake/repeatedSum.h"

namespace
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
   float       *pCentre     = nullptr;  ///< the node's weighted centre, computed with the range
};

// Criteria at or below this mean a node has no spread left.
const float csm_minCriterion = 1e-10f;

// Power-iteration steps; there is no convergence test.
const int csm_powerIterations = 100;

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

/// The distinct component values of a call, at most 256, each with its code:
/// open addressing on the value's bits.
struct ValueCodes
{
   static const U32 csm_slots = 1024;
   U32    slotBits[csm_slots];
   U16    slotCode[csm_slots];   ///< code + 1; 0 for an empty slot
   double values[256];           ///< the value of each code
   int    numValues = 0;

   ValueCodes() { dMemset(slotCode, 0, sizeof(slotCode)); }

   // The code of a value, a new one when it is first seen; -1 past 256 values.
   int codeOf(float value)
   {
      U32 bits;
      __builtin_memcpy(&bits, &value, sizeof(bits));
      U32 slot = (bits * 2654435761u) >> 22;
      while (slotCode[slot] && slotBits[slot] != bits)
         slot = (slot + 1) & (csm_slots - 1);
      if (!slotCode[slot])
      {
         if (numValues == 256)
            return -1;
         slotBits[slot] = bits;
         slotCode[slot] = U16(numValues + 1);
         values[numValues++] = double(value);
      }
      return slotCode[slot] - 1;
   }

   // The codes of a vector's components, a byte each.
   U32 codesOf(const quantVector &q)
   {
      U32 code = 0;
      for (int k = 0; k < q.numDim; k++)
         code |= U32(codeOf(q.pElem[k])) << (8 * k);
      return code;
   }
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

// Records the runs of equal codes among n entries: their lengths at their
// first entries.
void markRuns(const _sortVector *v, int n, U32 *runs)
{
   for (int i = 0; i < n;)
   {
      const U32 code = v[i].code;
      int j = i + 1;
      while (j < n && v[j].code == code)
         j++;
      runs[i] = U32(j - i);
      i = j;
   }
}

//-----------------------------------------------------------------------------
// Kernels over a node's range. D is the dimension when fixed, 0 when it is
// only known at run time (rd).
//-----------------------------------------------------------------------------

// Weight (float, range order) and weighted centre of n entries: the sums of
// createQuantTableEntry and calculateCenterOfMass in one pass.
template <int D, class A>
float sumNode(const A &a, const _sortVector *v, int n, int rd, float *centre, double *scratch)
{
   const int d = D ? D : rd;
   double  fixedSum[D ? D : 1];
   double *sum = D ? fixedSum : scratch;
   for (int k = 0; k < d; k++)
      sum[k] = 0.0;
   float total = 0.0f;
   if constexpr (A::coded)
      for (int i = 0; i < n;)
      {
         const U32 len = a.run(v, i);
         const float wf = a.weight(v[i]);
         accumulate(total, wf, len);
         const double w = double(wf);
         for (int k = 0; k < d; k++)
            accumulate(sum[k], w * a.elem(v[i], k), len);
         i += int(len);
      }
   else
      for (int i = 0; i < n; i++)
      {
         A::fetch(v, i, n);
         const float wf = a.weight(v[i]);
         total += wf;
         const double w = double(wf);
         for (int k = 0; k < d; k++)
            sum[k] += w * a.elem(v[i], k);
      }
   const double recip = 1.0 / double(total);
   for (int k = 0; k < d; k++)
      centre[k] = float(sum[k] * recip);
   return total;
}

// Weighted sum of squared distances from the centre; per vector the component
// terms are summed first, then added to the total.
template <int D, class A>
double sumSquares(const A &a, const _sortVector *v, int n, int rd, const float *centre)
{
   const int d = D ? D : rd;
   double total = 0.0;
   for (int i = 0; i < n;)
   {
      A::fetch(v, i, n);
      const U32 len = a.run(v, i);
      const double w = double(a.weight(v[i]));
      double perVector = 0.0;
      for (int k = 0; k < d; k++)
      {
         const double diff = a.elem(v[i], k) - double(centre[k]);
         perVector += w * (diff * diff);
      }
      accumulate(total, perVector, len);
      i += int(len);
   }
   return total;
}

// The covariance sums for j <= i, each growing in range order, divided by
// totalWeight into the upper triangle of matrix.
template <int D, class A>
void covariance(const A &a, const _sortVector *v, int n, int rd, const float *centre, double totalWeight,
                float *matrix, double *scratch)
{
   const int d = D ? D : rd;
   double  fixedSum[D ? D * D : 1], fixedDiff[D ? D : 1];
   double *sum  = D ? fixedSum : scratch;
   double *diff = D ? fixedDiff : scratch + d * d;
   for (int e = 0; e < d * d; e++)
      sum[e] = 0.0;
   for (int s = 0; s < n;)
   {
      A::fetch(v, s, n);
      const U32 len = a.run(v, s);
      const double w = double(a.weight(v[s]));
      for (int k = 0; k < d; k++)
         diff[k] = a.elem(v[s], k) - double(centre[k]);
      for (int i = 0; i < d; i++)
         for (int j = 0; j <= i; j++)
            accumulate(sum[j * d + i], w * diff[i] * diff[j], len);
      s += int(len);
   }
   for (int i = 0; i < d; i++)
      for (int j = 0; j <= i; j++)
         matrix[j * d + i] = float(sum[j * d + i] / totalWeight);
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

// Each entry's key is the projection of its raw (uncentred) vector on the axis.
template <int D, class A>
void formKeys(const A &a, _sortVector *v, int n, int rd, const float *axis)
{
   const int d = D ? D : rd;
   for (int i = 0; i < n;)
   {
      A::fetch(v, i, n);
      const U32 len = a.run(v, i);
      double sum = 0.0;
      for (int k = 0; k < d; k++)
         sum += double(axis[k]) * a.elem(v[i], k);
      // A coded run's key is read at its first entry only (the counting sort
      // works a run at a time); the radix sort fills in the rest.
      v[i].sortKey = float(sum);
      i += int(len);
   }
}

//-----------------------------------------------------------------------------
// Sorting a node: ascending by key, equal keys in input order (the order of
// the vectors in the caller's array), the order the plain comparison gives.
//-----------------------------------------------------------------------------

inline bool before(const _sortVector &a, const _sortVector &b)
{
   const U32 oa = orderOf(a.sortKey), ob = orderOf(b.sortKey);
   return oa < ob || (oa == ob && a.pQVector < b.pQVector);
}

void insertionSort(_sortVector *v, int n)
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

// Entries with equal keys ordered by input position. They are usually copies
// of one vector and then already in order (a node keeps equal vectors in
// input order), so the check comes first.
void sortByPosition(_sortVector *v, int n)
{
   bool sorted = true;
   for (int i = 1; i < n && sorted; i++)
      sorted = v[i - 1].pQVector < v[i].pQVector;
   if (sorted)
      return;
   if (n < 64)
   {
      insertionSort(v, n);
      return;
   }
   // Heap sort: no extra memory and no deep recursion on any input.
   auto sift = [v](int root, int end) {
      for (;;)
      {
         int child = 2 * root + 1;
         if (child >= end)
            return;
         if (child + 1 < end && v[child].pQVector < v[child + 1].pQVector)
            child++;
         if (!(v[root].pQVector < v[child].pQVector))
            return;
         _sortVector t = v[root];
         v[root] = v[child];
         v[child] = t;
         root = child;
      }
   };
   for (int i = n / 2 - 1; i >= 0; i--)
      sift(i, n);
   for (int end = n - 1; end > 0; end--)
   {
      _sortVector t = v[0];
      v[0] = v[end];
      v[end] = t;
      sift(0, end);
   }
}

// Most-significant-digit radix sort on orderOf(key), stable: each digit's
// pass gives every entry its place (in dest, one slot per entry) in range
// order, then the entries move along the cycles of that permutation in
// place. Stability keeps copies of one vector in the order the node had
// them, which is input order; small ranges go by insertion on the full (key,
// input position) order. Each pass takes the 11 highest bits in which the
// range's keys differ, so no pass is spent on bits they share.
void radixSort(_sortVector *v, int n, U32 *dest)
{
   if (n < 32)
   {
      insertionSort(v, n);
      return;
   }
   U32 lowest = 0xFFFFFFFFu, highest = 0;
   for (int i = 0; i < n; i++)
   {
      const U32 o = orderOf(v[i].sortKey);
      lowest  = o < lowest ? o : lowest;
      highest = o > highest ? o : highest;
   }
   if (lowest == highest)
   {
      sortByPosition(v, n);
      return;
   }
   const int csm_digitBits = 11, csm_buckets = 1 << csm_digitBits;
   const int top = 31 - __builtin_clz(lowest ^ highest);
   const int shift = top >= csm_digitBits - 1 ? top - (csm_digitBits - 1) : 0;
   const U32 mask = csm_buckets - 1;

   int count[csm_buckets];
   dMemset(count, 0, sizeof(count));
   for (int i = 0; i < n; i++)
      count[(orderOf(v[i].sortKey) >> shift) & mask]++;
   int head[csm_buckets];
   int at = 0;
   for (int b = 0; b < csm_buckets; b++)
   {
      head[b] = at;
      at += count[b];
   }
   for (int i = 0; i < n; i++)
      dest[i] = U32(head[(orderOf(v[i].sortKey) >> shift) & mask]++);
   for (int i = 0; i < n; i++)
      while (dest[i] != U32(i))
      {
         const U32 j = dest[i];
         _sortVector t = v[j];
         v[j] = v[i];
         v[i] = t;
         dest[i] = dest[j];
         dest[j] = j;
      }

   int start = 0;
   for (int b = 0; b < csm_buckets; b++)
   {
      const int len = count[b];
      if (len > 1)
      {
         if (shift == 0)
            sortByPosition(v + start, len);   // the whole key decided: equal keys
         else
            radixSort(v + start, len, dest);
      }
      start += len;
   }
}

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

bool sortFewKeys(const CodedAccess &a, _sortVector *v, int n, FewKeys &f)
{
   // The node's run lengths are read by the first pass; the second reuses
   // their slots for the input positions, and the third writes the new runs.
   U32 *dest = a.runsOf(v);
   dMemset(f.slotKey, 0, sizeof(f.slotKey));
   f.numKeys = 0;
   auto keyOf = [&f](U32 order) -> int {
      U32 slot = (order * 2654435761u) >> 20;
      while (f.slotKey[slot] && f.slotOrder[slot] != order)
         slot = (slot + 1) & (FewKeys::csm_slots - 1);
      if (!f.slotKey[slot])
      {
         if (f.numKeys == FewKeys::csm_maxKeys)
            return -1;
         f.slotOrder[slot] = order;
         f.slotKey[slot] = ++f.numKeys;
      }
      return f.slotKey[slot] - 1;
   };

   // Pass 1: the keys and their counts, a run at a time.
   U32 lastOrder = 0;
   int lastKey = -1;
   for (int i = 0; i < n; i += int(dest[i]))
   {
      const U32 order = orderOf(v[i].sortKey);
      if (lastKey < 0 || order != lastOrder)
      {
         const int before = f.numKeys;
         lastKey = keyOf(order);
         if (lastKey < 0)
            return false;
         lastOrder = order;
         if (f.numKeys != before)
         {
            f.keyOrder[lastKey] = order;
            f.keyValue[lastKey] = v[i].sortKey;
            f.keyCode[lastKey]  = v[i].code;
            f.keyMixed[lastKey] = false;
            f.keyCount[lastKey] = 0;
         }
      }
      f.keyCount[lastKey] += int(dest[i]);
      if (v[i].code != f.keyCode[lastKey])
         f.keyMixed[lastKey] = true;
   }

   // Keys in ascending order (insertion: there are few), then their ranges.
   for (int k = 0; k < f.numKeys; k++)
   {
      int j = k;
      for (; j > 0 && f.keyOrder[f.byOrder[j - 1]] > f.keyOrder[k]; j--)
         f.byOrder[j] = f.byOrder[j - 1];
      f.byOrder[j] = k;
   }
   int at = 0;
   for (int r = 0; r < f.numKeys; r++)
   {
      f.keyStart[f.byOrder[r]] = at;
      at += f.keyCount[f.byOrder[r]];
   }

   // Pass 2: input positions, stably, into their places. The slots of the
   // run lengths are overwritten here, so runs are found by their codes (a
   // node's runs begin exactly where the code changes, and only a run's
   // first entry carries its key).
   {
      int *at = nullptr;
      U32 lastCode = 0;
      for (int i = 0; i < n; i++)
      {
         if (!at || v[i].code != lastCode)
         {
            lastCode = v[i].code;
            at = &f.keyStart[keyOf(orderOf(v[i].sortKey))];
         }
         dest[(*at)++] = U32(v[i].pQVector - a.base);
      }
   }

   // Pass 3: the entries from their positions and their key.
   int start = 0;
   for (int r = 0; r < f.numKeys; r++)
   {
      const int k = f.byOrder[r], count = f.keyCount[k];
      const float key = f.keyValue[k];
      for (int j = start; j < start + count; j++)
      {
         v[j].pQVector = a.base + dest[j];
         v[j].sortKey  = key;
         v[j].code     = f.keyMixed[k] ? a.codes->codesOf(*v[j].pQVector) : f.keyCode[k];
      }
      if (f.keyMixed[k])
      {
         sortByPosition(v + start, count);
         markRuns(v + start, count, dest + start);
      }
      else
         dest[start] = U32(count);
      start += count;
   }
   return true;
}

//-----------------------------------------------------------------------------
// Node operations
//-----------------------------------------------------------------------------

/// Per-call constants and scratch shared by the node operations.
struct Context
{
   int     dim;
   double *scratch;   ///< dim * dim + dim doubles for run-time dimensions
   U32    *dest;      ///< one slot per input vector for the sort's placements
   FewKeys *fewKeys;  ///< tables of the sort for nodes with few keys
};

// Sorting coded entries keeps their runs recorded.
inline void sortEntries(const IndirectAccess &, const Context &ctx, _sortVector *v, int n)
{
   radixSort(v, n, ctx.dest);
}
inline void sortEntries(const CodedAccess &a, const Context &ctx, _sortVector *v, int n)
{
   if (!sortFewKeys(a, v, n, *ctx.fewKeys))
   {
      // Every entry of a run takes the key of its first.
      U32 *runs = a.runsOf(v);
      for (int i = 0; i < n; i += int(runs[i]))
         for (U32 t = 1; t < runs[i]; t++)
            v[i + int(t)].sortKey = v[i].sortKey;
      radixSort(v, n, runs);
      markRuns(v, n, a.runsOf(v));
   }
}

// The weighted median's place: the number of entries, from the start, up
// to and including the one at which the running weight (in double) first
// reaches half. Coded entries share one weight, so with a positive weight a
// run whose last running sum stays below half is passed in one go.
inline int medianPlace(const IndirectAccess &a, const _sortVector *v, int n, double half)
{
   double running = 0.0;
   int split = 0;
   while (split < n)
   {
      running += double(a.weight(v[split]));
      split++;
      if (running >= half)
         break;
   }
   return split;
}
inline int medianPlace(const CodedAccess &a, const _sortVector *v, int n, double half)
{
   const double w = double(a.common);
   double running = 0.0;
   int split = 0;
   while (split < n)
   {
      const U32 len = w > 0.0 ? a.run(v, split) : 1;
      const double after = len > 1 ? addRepeated(running, w, len) : running + w;
      if (after < half)
      {
         running = after;
         split += int(len);
         continue;
      }
      // Half is reached inside this run: the fewest additions that reach it.
      U32 lo = 1, hi = len;
      while (lo < hi)
      {
         const U32 mid = (lo + hi) / 2;
         if (addRepeated(running, w, mid) >= half)
            hi = mid;
         else
            lo = mid + 1;
      }
      return split + int(lo);
   }
   return split;
}

// After a cut at place, the runs on either side end at the cut.
inline void cutRuns(const IndirectAccess &, _sortVector *, int, int) {}
inline void cutRuns(const CodedAccess &a, _sortVector *v, int n, int place)
{
   if (place <= 0 || place >= n)
      return;
   U32 *runs = a.runsOf(v);
   int start = 0;
   while (start + int(runs[start]) <= place)
      start += int(runs[start]);
   if (start == place)
      return;
   runs[place] = U32(start + int(runs[start]) - place);
   runs[start] = U32(place - start);
}

// Makes entry the node of the n sort entries starting at vectors, with its
// weight and centre.
template <class A>
void createQuantTableEntry(const A &a, const Context &ctx, _quantTableEntry &entry, _sortVector *vectors, int n)
{
   entry.numVectors = n;
   entry.pVectors   = vectors;
   entry.standardDev = -1.0f;
   switch (ctx.dim)
   {
      case 3:  entry.totalWeight = sumNode<3>(a, vectors, n, 3, entry.pCentre, ctx.scratch); break;
      case 4:  entry.totalWeight = sumNode<4>(a, vectors, n, 4, entry.pCentre, ctx.scratch); break;
      default: entry.totalWeight = sumNode<0>(a, vectors, n, ctx.dim, entry.pCentre, ctx.scratch); break;
   }
}

// Weighted mean squared distance of the node's vectors from their centre.
template <class A>
float getStandardDeviation(const A &a, const Context &ctx, const _quantTableEntry &entry)
{
   if (entry.numVectors == 1)
      return 0.0f;
   double sum;
   switch (ctx.dim)
   {
      case 3:  sum = sumSquares<3>(a, entry.pVectors, entry.numVectors, 3, entry.pCentre); break;
      case 4:  sum = sumSquares<4>(a, entry.pVectors, entry.numVectors, 4, entry.pCentre); break;
      default: sum = sumSquares<0>(a, entry.pVectors, entry.numVectors, ctx.dim, entry.pCentre); break;
   }
   return float(sum / double(entry.totalWeight));
}

// Full d by d weighted covariance matrix, row-major.
template <class A>
void calcCovarMatrix(const A &a, const Context &ctx, const _quantTableEntry &entry, float *matrix)
{
   const int d = ctx.dim;
   const _sortVector *v = entry.pVectors;
   const int n = entry.numVectors;
   switch (d)
   {
      case 3:  covariance<3>(a, v, n, 3, entry.pCentre, entry.totalWeight, matrix, ctx.scratch); break;
      case 4:  covariance<4>(a, v, n, 4, entry.pCentre, entry.totalWeight, matrix, ctx.scratch); break;
      default: covariance<0>(a, v, n, d, entry.pCentre, entry.totalWeight, matrix, ctx.scratch); break;
   }
   for (int i = 0; i < d; i++)
      for (int j = 0; j < i; j++)
         matrix[i * d + j] = matrix[j * d + i];
}

// out = matrix x in; returns the component of largest magnitude, sign kept
// (the first of equal magnitudes), or 0 for the zero vector.
template <int D>
float multiplyFixed(const float *matrix, const float *in, float *out)
{
   float m = 0.0f;
#pragma GCC unroll 4
   for (int i = 0; i < D; i++)
   {
      double sum = 0.0;
#pragma GCC unroll 4
      for (int j = 0; j < D; j++)
         sum += double(in[j]) * double(matrix[i * D + j]);
      out[i] = float(sum);
      if (std::fabs(out[i]) > std::fabs(m))
         m = out[i];
   }
   return m;
}

float multiplyAndFindLargest(const float *matrix, const float *in, float *out, int d)
{
   if (d == 4)
      return multiplyFixed<4>(matrix, in, out);
   if (d == 3)
      return multiplyFixed<3>(matrix, in, out);
   float m = 0.0f;
   for (int i = 0; i < d; i++)
   {
      double sum = 0.0;
      for (int j = 0; j < d; j++)
         sum += double(in[j]) * double(matrix[i * d + j]);
      out[i] = float(sum);
      if (std::fabs(out[i]) > std::fabs(m))
         m = out[i];
   }
   return m;
}

// One product of the power iteration: fixed loops for three and four
// components, inline.
template <int D>
inline float multiplyStep(const float *matrix, const float *in, float *out, int d)
{
   if constexpr (D != 0)
      return multiplyFixed<D>(matrix, in, out);
   else
      return multiplyAndFindLargest(matrix, in, out, d);
}

// Dominant eigenvector by power iteration from (100, 99, 98, ...). When the
// start vector lies in the matrix's null space the iteration restarts from
// the unit vectors in turn; if every product is zero (no spread at all), the
// normalised start vector is the answer.
template <int D>
void principalAxis(const float *matrix, float *out, int dimension, float *t1, float *t2)
{
   const int d = D ? D : dimension;
   for (int i = 0; i < d; i++)
      t1[i] = 100.0f - float(i);

   float m = multiplyStep<D>(matrix, t1, t2, d);
   for (int e = 0; m == 0.0f && e < d; e++)
   {
      float *unit = out;   // out serves as scratch for the unit vector
      for (int i = 0; i < d; i++)
         unit[i] = i == e ? 1.0f : 0.0f;
      m = multiplyStep<D>(matrix, unit, t2, d);
   }

   if (m != 0.0f)
   {
      // A step is a function of t1 alone, so once t1 comes back to a value it
      // had one or two steps before, every later step repeats: the result of
      // all the steps is known without making them.
      const int csm_maxDim = 16;
      U32 last[csm_maxDim], beforeLast[csm_maxDim];
      const bool watch = d <= csm_maxDim;
      for (int step = 0; step < csm_powerIterations; step++)
      {
         if (step > 0)
         {
            m = multiplyStep<D>(matrix, t1, t2, d);
            // A later product can only vanish by underflow; keep the last direction.
            if (m == 0.0f)
               break;
         }
         for (int i = 0; i < d; i++)
            t1[i] = float(double(t2[i]) / double(m));
         if (!watch)
            continue;
         U32 now[csm_maxDim];
         __builtin_memcpy(now, t1, sizeof(float) * dsize_t(d));
         if (step >= 1 && __builtin_memcmp(now, last, sizeof(U32) * dsize_t(d)) == 0)
            break;   // a fixed point
         if (step >= 2 && __builtin_memcmp(now, beforeLast, sizeof(U32) * dsize_t(d)) == 0)
         {
            // Two values in turn: the last step lands on this one when an
            // even number of steps is left, on the other otherwise.
            if ((csm_powerIterations - 1 - step) % 2 != 0)
               __builtin_memcpy(t1, last, sizeof(float) * dsize_t(d));
            break;
         }
         __builtin_memcpy(beforeLast, last, sizeof(U32) * dsize_t(d));
         __builtin_memcpy(last, now, sizeof(U32) * dsize_t(d));
      }
   }

   double sumSq = 0.0;
   for (int i = 0; i < d; i++)
      sumSq += double(t1[i]) * double(t1[i]);
   const float length = float(std::sqrt(sumSq));
   for (int i = 0; i < d; i++)
      out[i] = float(double(t1[i]) / double(length));
}

void calcPrincipleEigenVector(const float *matrix, float *out, int dimension, float *t1, float *t2)
{
   if (dimension == 4)
      principalAxis<4>(matrix, out, dimension, t1, t2);
   else if (dimension == 3)
      principalAxis<3>(matrix, out, dimension, t1, t2);
   else
      principalAxis<0>(matrix, out, dimension, t1, t2);
}

// Orders the node along its principal axis; a two-vector node keeps its order.
template <class A>
void sortQuantEntry(const A &a, const Context &ctx, _quantTableEntry &entry, float *work)
{
   if (entry.numVectors == 2)
      return;
   const int d = ctx.dim;
   float *matrix = work, *axis = work + d * d, *t1 = axis + d, *t2 = t1 + d;
   calcCovarMatrix(a, ctx, entry, matrix);
   calcPrincipleEigenVector(matrix, axis, d, t1, t2);
   switch (d)
   {
      case 3:  formKeys<3>(a, entry.pVectors, entry.numVectors, 3, axis); break;
      case 4:  formKeys<4>(a, entry.pVectors, entry.numVectors, 4, axis); break;
      default: formKeys<0>(a, entry.pVectors, entry.numVectors, d, axis); break;
   }
   sortEntries(a, ctx, entry.pVectors, entry.numVectors);
}

// Cuts a sorted node at its weighted median; the vector at which half the
// weight is reached stays in the first half, and the second half always gets
// at least one vector.
template <class A>
void splitQuantEntry(const A &a, const Context &ctx, _quantTableEntry &first, _quantTableEntry &second)
{
   const double half = double(first.totalWeight) * 0.5;
   const int    n    = first.numVectors;
   _sortVector *base = first.pVectors;

   int split = medianPlace(a, base, n, half);
   if (split == n)
      split--;
   cutRuns(a, base, n, split);

   createQuantTableEntry(a, ctx, second, base + split, n - split);
   createQuantTableEntry(a, ctx, first, base, split);
}

// The splitting loop over a table whose root has been set up; returns the
// number of nodes in use.
template <class A>
int splitNodes(const A &a, const Context &ctx, _quantTableEntry *table, int maxNodes, float *work)
{
   createQuantTableEntry(a, ctx, table[0], table[0].pVectors, table[0].numVectors);
   int inUse = 1;
   while (inUse < maxNodes)
   {
      int   chosen = -1;
      float best   = -1.0f;
      for (int i = 0; i < inUse; i++)
      {
         if (table[i].standardDev < 0.0f)
            table[i].standardDev = float(double(getStandardDeviation(a, ctx, table[i])) * double(table[i].totalWeight));
         if (table[i].standardDev > best)
         {
            best   = table[i].standardDev;
            chosen = i;
         }
      }
      if (best <= csm_minCriterion)
         break;
      sortQuantEntry(a, ctx, table[chosen], work);
      splitQuantEntry(a, ctx, table[chosen], table[inUse]);
      inUse++;
   }
   return inUse;
}

// Codes every component when the call uses at most 256 distinct component
// values and one weight throughout. False (and the codes unusable) otherwise.
bool codeComponents(const quantVector *in, int n, int d, _sortVector *sorted, ValueCodes &codes)
{
   if (d > 4)
      return false;
   const float common = in[0].weight;
   U32 commonBits;
   __builtin_memcpy(&commonBits, &common, 4);
   U32 lastBits = 0, lastCode = 0;
   bool haveLast = false;
   for (int i = 0; i < n; i++)
   {
      U32 wBits;
      __builtin_memcpy(&wBits, &in[i].weight, 4);
      if (wBits != commonBits)
         return false;
      U32 code = 0;
      for (int k = 0; k < d; k++)
      {
         U32 bits;
         __builtin_memcpy(&bits, &in[i].pElem[k], 4);
         if (!haveLast || bits != lastBits)
         {
            const int c = codes.codeOf(in[i].pElem[k]);
            if (c < 0)
               return false;
            lastBits = bits, lastCode = U32(c), haveLast = true;
         }
         code |= lastCode << (8 * k);
      }
      sorted[i].code = code;
   }
   return true;
}

//-----------------------------------------------------------------------------
// Unit weights on the byte grid (the samples of every bitmap): every weight
// is 1 and every component is 0 or a float in [2^-8, 1], so a multiple of
// 2^-31 below 2. Every partial sum of such components over up to 2^21 vectors
// is then a multiple of 2^-31 below 2^22, which a double holds exactly: a
// node's weight and centre are the same in whatever order its vectors are
// added, and the node's order is needed only by the spread sums (the
// squared distances and the covariance), whose rounding does depend on it.
//
// Those sums are first made in the array's present order, with the standard
// bound on how far any order of the same additions can land from the exact
// sum. When every value in that interval rounds to the same stored float,
// that float is the answer in the node's own order too; otherwise (rarely:
// the interval is about 1e-10 of the value wide, a float's step 1e-7) the
// node is put in its own order and summed again. That order is the one the
// sorted split gives: by the key the parent node wrote (sortKey), equal keys
// in input order; the root's keys are all 0, which leaves input order.
//
// So a split no longer sorts: it only needs the node's weighted median,
// which with unit weights is a place by count, and the entries below it are
// found by a selection on (key, input position).
//-----------------------------------------------------------------------------

// Largest input this holds for: the partial sums stay below 2^22.
const int csm_gridMaxVectors = 1 << 21;

// Test seam: summing every node in its own order checks the interval test
// against the answers it stands for.
bool gGridAlwaysOrdered = false;

// Run coding is taken when at most one input in this many is a distinct
// vector: its tables grow with the distinct vectors, 52 bytes each.
const int csm_runShare = 8;

// Test seam: when set, inputs with few distinct vectors take the entry-level
// roads.
bool gRunsDisabled = false;

/// The component values of a grid call, by code: as doubles and as exact
/// multiples of 2^-31.
struct GridValues
{
   const quantVector *base;   ///< the caller's first vector
   struct Group *groups;      ///< the table of groupedSums
   int   *keyHistogram;       ///< 65536 counts: keys by their order's high bits
   int    dim;
   double values[256];
   S64    steps[256];
};

// True when every value is 0 or a multiple of 2^-31 no larger than 1 in
// magnitude, with its step count stored.
bool gridValues(const ValueCodes &codes, int d, GridValues &g)
{
   g.dim = d;
   for (int c = 0; c < codes.numValues; c++)
   {
      const double v = codes.values[c];
      if (!(v >= -1.0 && v <= 1.0))
         return false;
      const double scaled = std::ldexp(v, 31);
      if (scaled != std::trunc(scaled))
         return false;
      g.values[c] = v;
      g.steps[c]  = S64(scaled);
   }
   return true;
}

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


// The component sums of n unit-weight entries in steps of 2^-31; exact in
// any order.
template <int D>
void gridSteps(const GridValues &g, const _sortVector *v, int n, S64 *steps)
{
   S64 sum[D] = {};
   for (int i = 0; i < n; i++)
   {
      const U32 code = v[i].code;
#pragma GCC unroll 4
      for (int k = 0; k < D; k++)
         sum[k] += g.steps[(code >> (8 * k)) & 0xFF];
   }
   for (int k = 0; k < D; k++)
      steps[k] = sum[k];
}

// Weight and centre of n unit-weight entries from their component sums.
template <int D>
float gridCentre(int n, const S64 *steps, float *centre)
{
   const float total = float(n);   // n additions of 1.0f, exact below 2^24
   const double recip = 1.0 / double(total);
   for (int k = 0; k < D; k++)
      centre[k] = float(std::ldexp(double(steps[k]), -31) * recip);
   return total;
}

// The spread sums in the entries' present order: the squared-distance total
// and, for j <= i, the covariance sums.
template <int D>
void gridSums(const GridValues &g, const _sortVector *v, int n, const float *centre, double &squares,
              double *covar)
{
   double c[D];
#pragma GCC unroll 4
   for (int k = 0; k < D; k++)
      c[k] = double(centre[k]);
   double sq = 0.0, cs[D * D] = {};
   for (int s = 0; s < n; s++)
   {
      const U32 code = v[s].code;
      double diff[D];
#pragma GCC unroll 4
      for (int k = 0; k < D; k++)
         diff[k] = gridElem(g, code, k) - c[k];
      double perVector = 0.0;
#pragma GCC unroll 4
      for (int k = 0; k < D; k++)
         perVector += 1.0 * (diff[k] * diff[k]);
      sq += perVector;
#pragma GCC unroll 4
      for (int i = 0; i < D; i++)
#pragma GCC unroll 4
         for (int j = 0; j <= i; j++)
            cs[j * D + i] += 1.0 * diff[i] * diff[j];
   }
   squares = sq;
#pragma GCC unroll 16
   for (int e = 0; e < D * D; e++)
      covar[e] = cs[e];
}

// The same sums for the usual dimensions, two lanes at a time: each lane
// of an accumulator is its own sum, grown one term after another exactly as
// above (a product's operands in either order give the same product).
template <>
void gridSums<4>(const GridValues &g, const _sortVector *v, int n, const float *centre, double &squares,
                 double *covar)
{
   const __m128d c01 = _mm_set_pd(double(centre[1]), double(centre[0]));
   const __m128d c23 = _mm_set_pd(double(centre[3]), double(centre[2]));
   __m128d s0011 = _mm_setzero_pd(), s2233 = _mm_setzero_pd(), s0213 = _mm_setzero_pd();
   __m128d s0312 = _mm_setzero_pd(), s0123 = _mm_setzero_pd();
   double sq = 0.0;
   for (int s = 0; s < n; s++)
   {
      const U32 code = v[s].code;
      const __m128d d01 = _mm_sub_pd(_mm_set_pd(g.values[(code >> 8) & 0xFF], g.values[code & 0xFF]), c01);
      const __m128d d23 = _mm_sub_pd(_mm_set_pd(g.values[code >> 24], g.values[(code >> 16) & 0xFF]), c23);
      const __m128d q01 = _mm_mul_pd(d01, d01), q23 = _mm_mul_pd(d23, d23);
      double perVector = _mm_cvtsd_f64(q01);
      perVector += _mm_cvtsd_f64(_mm_unpackhi_pd(q01, q01));
      perVector += _mm_cvtsd_f64(q23);
      perVector += _mm_cvtsd_f64(_mm_unpackhi_pd(q23, q23));
      sq += perVector;
      s0011 = _mm_add_pd(s0011, q01);
      s2233 = _mm_add_pd(s2233, q23);
      s0213 = _mm_add_pd(s0213, _mm_mul_pd(d01, d23));
      s0312 = _mm_add_pd(s0312, _mm_mul_pd(d01, _mm_shuffle_pd(d23, d23, 1)));
      s0123 = _mm_add_pd(s0123, _mm_mul_pd(_mm_unpacklo_pd(d01, d23), _mm_unpackhi_pd(d01, d23)));
   }
   alignas(16) double a[10][2];
   _mm_store_pd(a[0], s0011);
   _mm_store_pd(a[1], s2233);
   _mm_store_pd(a[2], s0213);
   _mm_store_pd(a[3], s0312);
   _mm_store_pd(a[4], s0123);
   for (int e = 0; e < 16; e++)
      covar[e] = 0.0;
   covar[0 * 4 + 0] = a[0][0];
   covar[1 * 4 + 1] = a[0][1];
   covar[2 * 4 + 2] = a[1][0];
   covar[3 * 4 + 3] = a[1][1];
   covar[0 * 4 + 2] = a[2][0];
   covar[1 * 4 + 3] = a[2][1];
   covar[0 * 4 + 3] = a[3][0];
   covar[1 * 4 + 2] = a[3][1];
   covar[0 * 4 + 1] = a[4][0];
   covar[2 * 4 + 3] = a[4][1];
   squares = sq;
}

template <>
void gridSums<3>(const GridValues &g, const _sortVector *v, int n, const float *centre, double &squares,
                 double *covar)
{
   const __m128d c01 = _mm_set_pd(double(centre[1]), double(centre[0]));
   const double c2 = double(centre[2]);
   __m128d s0011 = _mm_setzero_pd(), s0102 = _mm_setzero_pd();
   double s22 = 0.0, s12 = 0.0, sq = 0.0;
   for (int s = 0; s < n; s++)
   {
      const U32 code = v[s].code;
      const __m128d d01 = _mm_sub_pd(_mm_set_pd(g.values[(code >> 8) & 0xFF], g.values[code & 0xFF]), c01);
      const double d2 = g.values[(code >> 16) & 0xFF] - c2;
      const __m128d q01 = _mm_mul_pd(d01, d01);
      const double q2 = d2 * d2;
      double perVector = _mm_cvtsd_f64(q01);
      perVector += _mm_cvtsd_f64(_mm_unpackhi_pd(q01, q01));
      perVector += q2;
      sq += perVector;
      s0011 = _mm_add_pd(s0011, q01);
      s22 += q2;
      // (0,1) and (0,2): d0 times d1 and d2.
      s0102 = _mm_add_pd(s0102, _mm_mul_pd(_mm_unpacklo_pd(d01, d01), _mm_set_pd(d2, _mm_cvtsd_f64(_mm_unpackhi_pd(d01, d01)))));
      s12 += _mm_cvtsd_f64(_mm_unpackhi_pd(d01, d01)) * d2;
   }
   alignas(16) double a[2][2];
   _mm_store_pd(a[0], s0011);
   _mm_store_pd(a[1], s0102);
   for (int e = 0; e < 9; e++)
      covar[e] = 0.0;
   covar[0 * 3 + 0] = a[0][0];
   covar[1 * 3 + 1] = a[0][1];
   covar[2 * 3 + 2] = s22;
   covar[0 * 3 + 1] = a[1][0];
   covar[0 * 3 + 2] = a[1][1];
   covar[1 * 3 + 2] = s12;
   squares = sq;
}

// sum / total rounded to float when every sum of the same n terms, in any
// order, gives that float; false when the order could matter.
bool roundsAlike(double sum, double magnitude, int n, double total, float &out)
{
   // Recursive summation of n terms lands within gamma(n-1) times the sum of
   // their magnitudes of the exact sum (gamma(m) = m u / (1 - m u), u =
   // 2^-53), whatever the order: two orders differ by at most twice that.
   // The margins cover the rounding of the bound itself.
   if (magnitude == 0.0)
   {
      // Every term is a zero: a sum from +0 stays +0 in any order.
      out = float(sum / total);
      return true;
   }
   const double mu = double(n - 1) * 0x1p-53;
   const double gamma = mu / (1.0 - mu);
   const double reach = (2.0 * gamma / (1.0 - gamma) + 0x1p-50) * magnitude * (1.0 + 0x1p-20) + 0x1p-1000;
   const float lo = float((sum - reach) / total), hi = float((sum + reach) / total);
   // Alike down to the bits: -0 and +0 are two results.
   if (lo != hi || std::signbit(lo) != std::signbit(hi))
      return false;
   out = lo;
   return true;
}

// The spread sums in the node's own order, as the sorted split would have
// left it.
/// One distinct vector of a node in groupedSums: its code, how many entries
/// carry it, and the key they share.
struct Group
{
   U32   code;     ///< value codes + 1; 0 for an empty slot
   U32   count;
   float key;
};
const int csm_groupSlots = 1 << 15;        // slots of the group table
const int csm_maxGroups  = csm_groupSlots / 4;

// The spread sums in the node's own order without putting it in that order,
// when it holds few distinct vectors with distinct keys (flat-coloured
// images): in (key, input position) order the copies of one vector are then
// side by side, so each vector adds its terms count times over, the
// vectors in key order. False when the node has too many distinct vectors,
// or two with one key (their copies interleave by input position).
template <int D>
bool groupedSums(const GridValues &g, const _sortVector *v, int n, const float *centre, double &squares,
                 double *covar)
{
   // Worth it only with at most one distinct vector in four entries; the
   // table is sized to that.
   const int limit = n / 4 < csm_maxGroups ? n / 4 : csm_maxGroups;
   if (limit < 1)
      return false;
   U32 slots = 64;
   int shift = 26;
   while (slots < U32(4 * limit))
      slots *= 2, shift--;
   Group *table = g.groups;
   dMemset(table, 0, sizeof(Group) * slots);
   int numGroups = 0;
   for (int i = 0; i < n; i++)
   {
      const U32 code = v[i].code;
      U32 slot = (code * 2654435761u) >> shift;
      while (table[slot].code && table[slot].code != code + 1)
         slot = (slot + 1) & (slots - 1);
      if (!table[slot].code)
      {
         if (++numGroups > limit)
            return false;
         table[slot].code = code + 1;
         table[slot].key  = v[i].sortKey;
      }
      table[slot].count++;
   }
   // Pack the groups and put them in key order.
   int used = 0;
   for (U32 s = 0; s < slots; s++)
      if (table[s].code)
         table[used++] = table[s];
   std::sort(table, table + used,
             [](const Group &a, const Group &b) { return orderOf(a.key) < orderOf(b.key); });
   for (int i = 1; i < used; i++)
      if (orderOf(table[i].key) == orderOf(table[i - 1].key))
         return false;

   double c[D], sq = 0.0, cs[D * D] = {};
   for (int k = 0; k < D; k++)
      c[k] = double(centre[k]);
   for (int q = 0; q < used; q++)
   {
      const U32 code = table[q].code - 1, len = table[q].count;
      double diff[D];
      for (int k = 0; k < D; k++)
         diff[k] = gridElem(g, code, k) - c[k];
      double perVector = 0.0;
      for (int k = 0; k < D; k++)
         perVector += 1.0 * (diff[k] * diff[k]);
      accumulate(sq, perVector, len);
      for (int i = 0; i < D; i++)
         for (int j = 0; j <= i; j++)
            accumulate(cs[j * D + i], 1.0 * diff[i] * diff[j], len);
   }
   squares = sq;
   for (int e = 0; e < D * D; e++)
      covar[e] = cs[e];
   return true;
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

// Puts a node in its own order: ascending key, equal keys by input position.
// A least-significant-digit radix sort on the 53-bit rank (the key's order,
// then the position below 2^21), 11 bits a pass through a second array, so
// every pass reads and writes in streams; digits every entry shares are
// skipped.
void sortByKeyThenPosition(_sortVector *v, int n, const quantVector *base)
{
   if (n <= 48)
   {
      insertionSort(v, n);
      return;
   }
   auto rankOf = [base](const _sortVector &e) {
      return (U64(finiteOrderOf(e.sortKey)) << 21) | U64(U32(e.pQVector - base));
   };
   const int csm_digitBits = 11, csm_buckets = 1 << csm_digitBits, csm_passes = 5;
   static int count[csm_passes][csm_buckets];
   dMemset(count, 0, sizeof(count));
   for (int i = 0; i < n; i++)
   {
      const U64 r = rankOf(v[i]);
      for (int p = 0; p < csm_passes; p++)
         count[p][(r >> (csm_digitBits * p)) & (csm_buckets - 1)]++;
   }
   _sortVector *other = static_cast<_sortVector *>(dMalloc(sizeof(_sortVector) * dsize_t(n)));
   dPrefault(other, sizeof(_sortVector) * dsize_t(n));
   _sortVector *from = v, *to = other;
   const U64 first = rankOf(v[0]);
   for (int p = 0; p < csm_passes; p++)
   {
      const int shift = csm_digitBits * p;
      if (count[p][(first >> shift) & (csm_buckets - 1)] == n)
         continue;
      int head[csm_buckets], at = 0;
      for (int b = 0; b < csm_buckets; b++)
      {
         head[b] = at;
         at += count[p][b];
      }
      for (int i = 0; i < n; i++)
         to[head[(rankOf(from[i]) >> shift) & (csm_buckets - 1)]++] = from[i];
      _sortVector *t = from;
      from = to;
      to = t;
   }
   if (from != v)
      dMemcpy(v, from, sizeof(_sortVector) * dsize_t(n));
   dFree(other);
}

template <int D>
void gridSpread(const GridValues &g, _sortVector *v, int n, const float *centre, float total, bool ordered,
                GridSpread &out)
{
   if (n == 1)
   {
      out.meanSquare = 0.0f;
      for (int e = 0; e < D * D; e++)
         out.covar[e] = 0.0f;
      return;
   }
   double squares, covar[D * D];
   gridSums<D>(g, v, n, centre, squares, covar);
   const double t = double(total);
   bool alike = !ordered && !gGridAlwaysOrdered;
   if (alike)
   {
      // Every term of the squared distances and of a diagonal sum is
      // positive; an off-diagonal sum's magnitudes are bounded through
      // Cauchy-Schwarz by the two diagonal sums.
      alike = roundsAlike(squares, squares, n, t, out.meanSquare);
      for (int i = 0; i < D && alike; i++)
         for (int j = 0; j <= i && alike; j++)
         {
            const double magnitude =
               i == j ? covar[i * D + i] : std::sqrt(covar[i * D + i] * covar[j * D + j]) * (1.0 + 0x1p-24);
            alike = roundsAlike(covar[j * D + i], magnitude, n, t, out.covar[j * D + i]);
         }
   }
   if (!alike)
   {
      // The node's own order is the one the sorted split would have left.
      if (!ordered && !groupedSums<D>(g, v, n, centre, squares, covar))
      {
         sortByKeyThenPosition(v, n, g.base);
         gridSums<D>(g, v, n, centre, squares, covar);
      }
      out.meanSquare = float(squares / t);
      for (int i = 0; i < D; i++)
         for (int j = 0; j <= i; j++)
            out.covar[j * D + i] = float(covar[j * D + i] / t);
   }
   for (int i = 0; i < D; i++)
      for (int j = 0; j < i; j++)
         out.covar[i * D + j] = out.covar[j * D + i];
}

template <int D>
void makeGridNode(const GridValues &g, _quantTableEntry &entry, GridSpread &spread, _sortVector *v, int n,
                  bool ordered = false)
{
   entry.numVectors  = n;
   entry.pVectors    = v;
   entry.standardDev = -1.0f;
   entry.totalWeight = gridCentre<D>(n, spread.steps, entry.pCentre);
   gridSpread<D>(g, v, n, entry.pCentre, entry.totalWeight, ordered, spread);
}


// Moves the count entries that come first in (key, input position) order to
// the front of the range, in no particular order: a radix selection on that
// order's 64-bit rank. The first round takes the 16 highest bits, counted by
// the key pass; each later one the 12 highest bits in which the range's
// ranks still differ. Keys are finite.
void selectFirst(_sortVector *v, int n, int count, const quantVector *base, const int *keyHistogram, int lowest)
{
   const int csm_digitBits = 12, csm_buckets = 1 << csm_digitBits;
   static int histogram[csm_buckets];
   auto rankOf = [base](const _sortVector &e) {
      return (U64(finiteOrderOf(e.sortKey)) << 32) | U64(U32(e.pQVector - base));
   };
   // Splits [0, n) at the pivot bucket of the digit at shift: returns the
   // entries below it, moves the pivot's to follow them, and gives their
   // rank bits.
   // Entries move as whole 16-byte values: a slot written field by field
   // and read back whole at once (the next step's v[lt]) would stall.
   auto partition = [&](int shift, U32 digitMask, int pivot, int &inPivot, U64 &all, U64 &any) {
      __m128i *w = reinterpret_cast<__m128i *>(v);
      static_assert(sizeof(_sortVector) == sizeof(__m128i), "entry layout");
      int lt = 0;
      for (int i = 0; i < n; i++)
      {
         const __m128i x = _mm_loadu_si128(w + i);
         const bool keep = int((rankOf(v[i]) >> shift) & digitMask) < pivot;
         _mm_storeu_si128(w + i, _mm_loadu_si128(w + lt));
         _mm_storeu_si128(w + lt, x);
         lt += keep ? 1 : 0;
      }
      U64 both = ~U64(0), either = 0;
      int gt = lt;
      for (int i = lt; i < n; i++)
      {
         const __m128i x = _mm_loadu_si128(w + i);
         const U64 r = rankOf(v[i]);
         const bool keep = int((r >> shift) & digitMask) == pivot;
         const U64 mask = keep ? ~U64(0) : 0;
         both &= r | ~mask;
         either |= r & mask;
         _mm_storeu_si128(w + i, _mm_loadu_si128(w + gt));
         _mm_storeu_si128(w + gt, x);
         gt += keep ? 1 : 0;
      }
      inPivot = gt - lt;
      all = both;
      any = either;
      return lt;
   };

   if (count <= 0 || count >= n)
      return;
   U64 all = 0, any = 0;
   {
      int below = 0, pivot = lowest;
      while (below + keyHistogram[pivot] < count)
         below += keyHistogram[pivot++];
      int inPivot;
      const int lt = partition(48, 0xFFFF, pivot, inPivot, all, any);
      v += lt;
      n = inPivot;
      count -= lt;
   }
   while (count > 0 && count < n)
   {
      if (n <= 32)
      {
         insertionSort(v, n);
         return;
      }
      const int top = 63 - __builtin_clzll(all ^ any);   // input positions differ, so some bit does
      const int shift = top >= csm_digitBits - 1 ? top - (csm_digitBits - 1) : 0;
      dMemset(histogram, 0, sizeof(histogram));
      {
         // Equal buckets side by side are counted in a register.
         int last = int((rankOf(v[0]) >> shift) & (csm_buckets - 1));
         int pending = 0;
         for (int i = 0; i < n; i++)
         {
            const int b = int((rankOf(v[i]) >> shift) & (csm_buckets - 1));
            if (b != last)
            {
               histogram[last] += pending;
               last = b;
               pending = 0;
            }
            pending++;
         }
         histogram[last] += pending;
      }
      int below = 0, pivot = 0;
      while (below + histogram[pivot] < count)
         below += histogram[pivot++];
      int inPivot;
      const int lt = partition(shift, csm_buckets - 1, pivot, inPivot, all, any);
      v += lt;
      n = inPivot;
      count -= lt;
   }
}

// Keys of n grid entries on the axis, with the count of keys by the 16
// highest bits of their order (the counts start at zero) and the lowest and
// highest bucket used.
template <int D>
void gridKeys(const GridValues &g, _sortVector *v, int n, const float *axis, int *histogram, int &lowest,
              int &highest)
{
   double a[D];
   for (int k = 0; k < D; k++)
      a[k] = double(axis[k]);
   int lo = 0xFFFF, hi = 0;
   auto account = [&](_sortVector &e, float key) {
      const int bucket = int(finiteOrderOf(key) >> 16);
      histogram[bucket]++;
      lo = bucket < lo ? bucket : lo;
      hi = bucket > hi ? bucket : hi;
      e.sortKey = key;
   };
   // Two entries at a time, one in each lane: the same operations in the
   // same order as one at a time, so the same keys.
   __m128d ak[D];
   for (int k = 0; k < D; k++)
      ak[k] = _mm_set1_pd(a[k]);
   int i = 0;
   for (; i + 2 <= n; i += 2)
   {
      const U32 c0 = v[i].code, c1 = v[i + 1].code;
      __m128d sum = _mm_setzero_pd();
#pragma GCC unroll 4
      for (int k = 0; k < D; k++)
         sum = _mm_add_pd(sum, _mm_mul_pd(ak[k], _mm_set_pd(gridElem(g, c1, k), gridElem(g, c0, k))));
      const __m128 keys = _mm_cvtpd_ps(sum);
      account(v[i], _mm_cvtss_f32(keys));
      account(v[i + 1], _mm_cvtss_f32(_mm_shuffle_ps(keys, keys, 1)));
   }
   for (; i < n; i++)
   {
      const U32 code = v[i].code;
      double sum = 0.0;
#pragma GCC unroll 4
      for (int k = 0; k < D; k++)
         sum += a[k] * gridElem(g, code, k);
      account(v[i], float(sum));
   }
   lowest = lo;
   highest = hi;
}

// The node to split next: criteria made for the nodes that have none yet,
// the largest criterion, the lowest index among equals; -1 when none is
// above the no-spread threshold.
int chooseGridNode(_quantTableEntry *table, const GridSpread *spread, int inUse)
{
   int   chosen = -1;
   float best   = -1.0f;
   for (int i = 0; i < inUse; i++)
   {
      if (table[i].standardDev < 0.0f)
         table[i].standardDev = float(double(spread[i].meanSquare) * double(table[i].totalWeight));
      if (table[i].standardDev > best)
      {
         best   = table[i].standardDev;
         chosen = i;
      }
   }
   return best <= csm_minCriterion ? -1 : chosen;
}

// The median's place among n unit-weight entries: the running sum after j
// entries is exactly j, so half is reached at the first j >= half; the
// second half keeps at least one entry.
int unitMedian(float totalWeight, int n)
{
   int split = int(std::ceil(double(totalWeight) * 0.5));
   if (split < 1)
      split = 1;
   if (split >= n)
      split = n - 1;
   return split;
}

// The splitting loop of a grid call.
template <int D>
int gridSplitNodes(const GridValues &g, _quantTableEntry *table, GridSpread *spread, int maxNodes)
{
   // The root is still in its own order, input order.
   gridSteps<D>(g, table[0].pVectors, table[0].numVectors, spread[0].steps);
   makeGridNode<D>(g, table[0], spread[0], table[0].pVectors, table[0].numVectors, true);
   int inUse = 1;
   float work[3 * D];
   while (inUse < maxNodes)
   {
      const int chosen = chooseGridNode(table, spread, inUse);
      if (chosen < 0)
         break;

      _quantTableEntry &node = table[chosen];
      _sortVector *v = node.pVectors;
      const int n = node.numVectors;
      int split;
      if (n == 2)
      {
         // A two-vector node keeps its order: the one the sort would have left.
         if (before(v[1], v[0]))
         {
            const _sortVector t = v[0];
            v[0] = v[1];
            v[1] = t;
         }
         split = 1;
      }
      else
      {
         float *axis = work, *t1 = work + D, *t2 = work + 2 * D;
         calcPrincipleEigenVector(spread[chosen].covar, axis, D, t1, t2);
         int lowest, highest;
         gridKeys<D>(g, v, n, axis, g.keyHistogram, lowest, highest);
         split = unitMedian(node.totalWeight, n);
         selectFirst(v, n, split, g.base, g.keyHistogram, lowest);
         dMemset(g.keyHistogram + lowest, 0, sizeof(int) * dsize_t(highest - lowest + 1));
      }
      // The component sums are exact: the larger half's are the node's
      // less the smaller half's.
      S64 parent[D];
      for (int k = 0; k < D; k++)
         parent[k] = spread[chosen].steps[k];
      GridSpread &small = split <= n - split ? spread[chosen] : spread[inUse];
      GridSpread &large = split <= n - split ? spread[inUse] : spread[chosen];
      if (split <= n - split)
         gridSteps<D>(g, v, split, small.steps);
      else
         gridSteps<D>(g, v + split, n - split, small.steps);
      for (int k = 0; k < D; k++)
         large.steps[k] = parent[k] - small.steps[k];
      makeGridNode<D>(g, table[inUse], spread[inUse], v + split, n - split);
      makeGridNode<D>(g, table[chosen], spread[chosen], v, split);
      inUse++;
   }
   return inUse;
}

//-----------------------------------------------------------------------------
// Few distinct vectors (flat-coloured images): the sort array held run-length
// coded. A node's sorted range is a sequence of runs, each run some copies of
// one vector that lie side by side; the copies of one vector within a node
// always have a contiguous stretch of that vector's input positions (the
// root has all of them, and a cut at the median takes the lowest positions
// first), so a run is a vector and a stretch of its ascending position
// list. Copies of one vector have one key, so sorting a node moves whole
// runs; where distinct vectors share a key their copies interleave by input
// position, and the merged stretch is made of shorter runs. Every sum then
// adds each run's terms count times over (accumulate), exactly as adding
// them one copy at a time in the node's order, and a split costs time in
// proportion to the node's runs, not its entries.
//-----------------------------------------------------------------------------

/// One distinct vector of the call.
struct Colour
{
   U32 code;    ///< its components' value codes
   U32 count;   ///< inputs that are copies of it
   U32 first;   ///< where its input positions begin in the position list
};

/// Consecutive sort-array entries that are copies of one vector.
struct ColourRun
{
   U32   colour;   ///< the vector, by its number
   U32   start;    ///< its first input position's place in the position list
   U32   count;    ///< entries
   float key;      ///< the key of the sort that placed it
};

/// Inputs side by side that are copies of one vector, in input order.
struct InputRun
{
   U32 colour;
   U32 count;
};

/// The run-coded sort array of one call.
struct RunSet
{
   const GridValues *g;
   Colour    *colours;
   int        numColours;
   U32       *positions;   ///< per vector the input positions of its copies, ascending
   const struct InputRun *inputRuns;   ///< the inputs as runs of one vector, when positions waits for them
   int        numInputRuns;
   U8        *placed;      ///< per vector: its positions are in the list (while inputRuns waits)
   int        numPlaced;
   ColourRun *runs;        ///< the node sequences
   int        used, capacity;
   ColourRun *scratch;     ///< a node's sequence while it is split
   int        scratchCapacity;
   int       *nodeFirst;   ///< per table node: its first run
   int       *nodeRuns;    ///< per table node: its number of runs
};

template <int D>
inline bool sameVector(const quantVector &a, const quantVector &b)
{
   U32 x[D], y[D];
   __builtin_memcpy(x, a.pElem, sizeof(x));
   __builtin_memcpy(y, b.pElem, sizeof(y));
   U32 differ = 0;
   for (int k = 0; k < D; k++)
      differ |= x[k] ^ y[k];
   return differ == 0;
}

/// Vector numbers by their codes: open addressing.
struct ColourIndex
{
   U32 *slotCode;
   int *slotColour;   ///< -1 for an empty slot
   U32  mask;

   explicit ColourIndex(int maxColours)
   {
      U32 slots = 1024;
      while (slots < U32(maxColours) * 2)
         slots *= 2;
      mask = slots - 1;
      slotCode   = static_cast<U32 *>(dMalloc(sizeof(U32) * slots));
      slotColour = static_cast<int *>(dMalloc(sizeof(int) * slots));
      for (U32 s = 0; s < slots; s++)
         slotColour[s] = -1;
   }
   ~ColourIndex()
   {
      dFree(slotColour);
      dFree(slotCode);
   }
   ColourIndex(const ColourIndex &) = delete;
   ColourIndex &operator=(const ColourIndex &) = delete;

   // The slot of a code: its own, or the empty one where it belongs.
   U32 slotOf(U32 code) const
   {
      U32 slot = (code * 2654435761u) & mask;
      while (slotColour[slot] >= 0 && slotCode[slot] != code)
         slot = (slot + 1) & mask;
      return slot;
   }
};

// A vector's component bits in the low lanes of a register, the rest zero.
template <int D>
inline __m128i vectorLanes(const float *p)
{
   if (D == 4)
      return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
   U32 last = 0;
   if (D == 1 || D == 3)
      __builtin_memcpy(&last, p + (D - 1), sizeof(last));
   const __m128i odd = _mm_cvtsi32_si128(int(last));
   if (D == 1)
      return odd;
   const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
   return D == 2 ? pair : _mm_unpacklo_epi64(pair, odd);
}

// Whether the four records from q each have D components, weight 1 and the
// vector whose bits are in lanes.
template <int D>
inline bool copiesOfFour(const quantVector *q, __m128i lanes)
{
   static_assert(sizeof(quantVector) == 16, "record layout");
   const float one = 1.0f;
   U32 oneBits;
   __builtin_memcpy(&oneBits, &one, sizeof(oneBits));
   const U64 head = U64(U32(D)) | U64(oneBits) << 32;   // numDim, then weight
   U64 h[4];
   for (int k = 0; k < 4; k++)
      __builtin_memcpy(&h[k], &q[k], sizeof(U64));
   if (((h[0] ^ head) | (h[1] ^ head) | (h[2] ^ head) | (h[3] ^ head)) != 0)
      return false;
   const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(vectorLanes<D>(q[0].pElem), lanes),
                                                    _mm_cmpeq_epi32(vectorLanes<D>(q[1].pElem), lanes)),
                                      _mm_and_si128(_mm_cmpeq_epi32(vectorLanes<D>(q[2].pElem), lanes),
                                                    _mm_cmpeq_epi32(vectorLanes<D>(q[3].pElem), lanes)));
   return _mm_movemask_epi8(same) == 0xFFFF;
}

// Numbers the distinct vectors of the inputs and counts their copies, coding
// their components on the way; runs gets the inputs as runs of one vector
// (room for n of them). False when an input's weight is not 1, a
// component is not one of 256 values, or there are more than maxColours
// distinct vectors.
template <int D>
bool countColours(const quantVector *in, int n, ValueCodes &codes, ColourIndex &index, Colour *colours,
                  int maxColours, int &numColours, InputRun *runs, int &numRuns)
{
   numRuns = 0;
   const int d = D;
   numColours = 0;
   int last = -1;
   U32 length = 0;   // copies of last so far in the present input run
   U32 previous[D] = {};
   __m128i previousLanes = _mm_setzero_si128();
   for (int i = 0; i < n; i++)
   {
      // Inside a run, four inputs at a time: each a unit-weight record of
      // D components equal to the run's vector.
      if (last >= 0)
      {
         while (i + 4 <= n && copiesOfFour<D>(in + i, previousLanes))
         {
            length += 4;
            i += 4;
         }
         if (i == n)
            break;
      }
      if (in[i].weight != 1.0f)
         return false;
      U32 bits[D];
      __builtin_memcpy(bits, in[i].pElem, sizeof(bits));
      U32 differ = 0;
      for (int k = 0; k < D; k++)
         differ |= bits[k] ^ previous[k];
      if (last < 0 || differ)
      {
         __builtin_memcpy(previous, bits, sizeof(bits));
         previousLanes = vectorLanes<D>(in[i].pElem);
         if (last >= 0)
         {
            colours[last].count += length;
            runs[numRuns++] = {U32(last), length};
         }
         length = 0;
         U32 code = 0;
         for (int k = 0; k < d; k++)
         {
            const int c = codes.codeOf(in[i].pElem[k]);
            if (c < 0)
               return false;
            code |= U32(c) << (8 * k);
         }
         const U32 slot = index.slotOf(code);
         if (index.slotColour[slot] < 0)
         {
            if (numColours == maxColours)
               return false;
            index.slotCode[slot]   = code;
            index.slotColour[slot] = numColours;
            colours[numColours].code  = code;
            colours[numColours].count = 0;
            numColours++;
         }
         last = index.slotColour[slot];
      }
      length++;
   }
   if (last >= 0)
   {
      colours[last].count += length;
      runs[numRuns++] = {U32(last), length};
   }
   return true;
}

// Weight and centre of a run sequence: exact in any order.
template <int D>
float runCentre(const RunSet &rs, const ColourRun *r, int numRuns, float *centre, int &numVectors)
{
   S64 steps[D] = {};
   S64 n = 0;
   for (int q = 0; q < numRuns; q++)
   {
      const U32 code = rs.colours[r[q].colour].code;
      const S64 len = r[q].count;
#pragma GCC unroll 4
      for (int k = 0; k < D; k++)
         steps[k] += rs.g->steps[(code >> (8 * k)) & 0xFF] * len;
      n += len;
   }
   numVectors = int(n);
   const float total = float(n);
   const double recip = 1.0 / double(total);
   for (int k = 0; k < D; k++)
      centre[k] = float(std::ldexp(double(steps[k]), -31) * recip);
   return total;
}

/// A node's spread sums about its centre: the squared distances always, the
/// covariance's upper triangle when asked for, and the terms one vector adds
/// to them.
template <int D, bool withCovar>
struct SpreadBase
{
   double c[D];
   double squares = 0.0;
   double covar[D * D] = {};

   explicit SpreadBase(const float *centre)
   {
      for (int k = 0; k < D; k++)
         c[k] = double(centre[k]);
   }
   // One vector's terms: its squared distance, and (with the covariance)
   // its products of differences at [j * D + i], j <= i.
   // The loops are unrolled so the differences stay in registers.
   double terms(const GridValues &g, U32 code, double *term) const
   {
      double diff[D];
#pragma GCC unroll 4
      for (int k = 0; k < D; k++)
         diff[k] = gridElem(g, code, k) - c[k];
      double perVector = 0.0;
#pragma GCC unroll 4
      for (int k = 0; k < D; k++)
         perVector += 1.0 * (diff[k] * diff[k]);
      if (withCovar)
#pragma GCC unroll 4
         for (int i = 0; i < D; i++)
#pragma GCC unroll 4
            for (int j = 0; j <= i; j++)
               term[j * D + i] = 1.0 * diff[i] * diff[j];
      return perVector;
   }
};

/// The spread sums of a node in its order, grown one run at a time (a node
/// needs the covariance only once it is chosen for a split).
template <int D, bool withCovar>
struct SpreadSums : SpreadBase<D, withCovar>
{
   using SpreadBase<D, withCovar>::squares;
   using SpreadBase<D, withCovar>::covar;

   explicit SpreadSums(const float *centre) : SpreadBase<D, withCovar>(centre) {}
   void add(const GridValues &g, U32 code, U32 len)
   {
      double term[D * D];
      const double perVector = this->terms(g, code, term);
      // Adding one at a time costs an addition's latency a copy; a
      // repeated sum costs about a dozen of them a sum, whatever the count.
      // With the covariance the eleven sums' additions overlap, so one at a
      // time pays off for longer.
      if (len <= (withCovar ? 96u : 12u))
      {
         // All the sums side by side: their additions overlap.
         for (U32 t = 0; t < len; t++)
         {
            squares += perVector;
            if (withCovar)
            {
#pragma GCC unroll 4
               for (int i = 0; i < D; i++)
#pragma GCC unroll 4
                  for (int j = 0; j <= i; j++)
                     covar[j * D + i] += term[j * D + i];
            }
         }
         return;
      }
      squares = addRepeated(squares, perVector, len);
      if (withCovar)
         for (int i = 0; i < D; i++)
            for (int j = 0; j <= i; j++)
               covar[j * D + i] = addRepeated(covar[j * D + i], term[j * D + i], len);
   }
   float meanSquare(int n, float total) const { return n == 1 ? 0.0f : float(squares / double(total)); }
   void covariance(float total, float *out) const
   {
      const double t = double(total);
      for (int i = 0; i < D; i++)
         for (int j = 0; j <= i; j++)
            out[i * D + j] = out[j * D + i] = float(covar[j * D + i] / t);
   }
};

/// The spread sums of copies of distinct vectors, pieces (code, count), in
/// no particular order: each piece's term times its count, then a sum over
/// the pieces. Against the node's own sum of the same terms one copy at a
/// time, the products and the shorter sum add at most gamma(pieces) times
/// the magnitudes to the gamma(n - 1) of any order, which the bound of
/// roundsAlike for n + 1 terms covers; where it decides, the stored floats
/// are the node's own (the same test as the grid road's).
template <int D, bool withCovar>
struct QuickSums : SpreadBase<D, withCovar>
{
   using SpreadBase<D, withCovar>::squares;
   using SpreadBase<D, withCovar>::covar;

   explicit QuickSums(const float *centre) : SpreadBase<D, withCovar>(centre) {}
   void add(const GridValues &g, U32 code, U32 len)
   {
      double term[D * D];
      const double perVector = this->terms(g, code, term);
      const double copies = double(len);
      squares += copies * perVector;
      if (withCovar)
#pragma GCC unroll 4
         for (int i = 0; i < D; i++)
#pragma GCC unroll 4
            for (int j = 0; j <= i; j++)
               covar[j * D + i] += copies * term[j * D + i];
   }
   // The node's meanSquare (when asked for) and its covariance into matrix
   // (when kept), or false when the bound cannot decide them.
   bool decide(int n, float total, float *meanSquare, float *matrix) const
   {
      if (gGridAlwaysOrdered)
         return false;
      const double t = double(total);
      if (meanSquare)
      {
         if (n == 1)
            *meanSquare = 0.0f;
         else if (!roundsAlike(squares, squares, n + 1, t, *meanSquare))
            return false;
      }
      if (withCovar)
         for (int i = 0; i < D; i++)
            for (int j = 0; j <= i; j++)
            {
               const double magnitude =
                  i == j ? covar[i * D + i] : std::sqrt(covar[i * D + i] * covar[j * D + j]) * (1.0 + 0x1p-24);
               float v;
               if (!roundsAlike(covar[j * D + i], magnitude, n + 1, t, v))
                  return false;
               matrix[i * D + j] = matrix[j * D + i] = v;
            }
      return true;
   }
};

template <int D>
void makeRunNode(const RunSet &rs, _quantTableEntry &entry, GridSpread &spread, int first, int numRuns)
{
   const ColourRun *r = rs.runs + first;
   entry.standardDev = -1.0f;
   entry.pVectors    = nullptr;
   entry.totalWeight = runCentre<D>(rs, r, numRuns, entry.pCentre, entry.numVectors);
   QuickSums<D, false> quick(entry.pCentre);
   for (int q = 0; q < numRuns; q++)
      quick.add(*rs.g, rs.colours[r[q].colour].code, r[q].count);
   if (quick.decide(entry.numVectors, entry.totalWeight, &spread.meanSquare, nullptr))
      return;
   SpreadSums<D, false> sums(entry.pCentre);
   for (int q = 0; q < numRuns; q++)
      sums.add(*rs.g, rs.colours[r[q].colour].code, r[q].count);
   spread.meanSquare = sums.meanSquare(entry.numVectors, entry.totalWeight);
}

// The covariance of a node about to be split, in its order.
template <int D>
void runCovariance(const RunSet &rs, const _quantTableEntry &entry, int first, int numRuns, float *matrix)
{
   const ColourRun *r = rs.runs + first;
   QuickSums<D, true> quick(entry.pCentre);
   for (int q = 0; q < numRuns; q++)
      quick.add(*rs.g, rs.colours[r[q].colour].code, r[q].count);
   if (quick.decide(entry.numVectors, entry.totalWeight, nullptr, matrix))
      return;
   SpreadSums<D, true> sums(entry.pCentre);
   for (int q = 0; q < numRuns; q++)
      sums.add(*rs.g, rs.colours[r[q].colour].code, r[q].count);
   sums.covariance(entry.totalWeight, matrix);
}

// Room for `more` runs after the sequences in use; the table's other nodes
// are moved to the front first when the tail is short.
void reserveRuns(RunSet &rs, int more, int inUse, int skip)
{
   if (rs.used + more <= rs.capacity)
      return;
   // Live sequences lie in the array in the order they were written, so
   // moving them forward in that order never overwrites one not yet moved.
   int order[256 + 1];
   int live = 0;
   for (int i = 0; i < inUse; i++)
      if (i != skip)
         order[live++] = i;
   std::sort(order, order + live, [&rs](int a, int b) { return rs.nodeFirst[a] < rs.nodeFirst[b]; });
   int at = 0;
   for (int o = 0; o < live; o++)
   {
      const int i = order[o];
      dMemmove(rs.runs + at, rs.runs + rs.nodeFirst[i], sizeof(ColourRun) * dsize_t(rs.nodeRuns[i]));
      rs.nodeFirst[i] = at;
      at += rs.nodeRuns[i];
   }
   rs.used = at;
   if (rs.used + more > rs.capacity)
   {
      while (rs.used + more > rs.capacity)
         rs.capacity *= 2;
      rs.runs = static_cast<ColourRun *>(dRealloc(rs.runs, sizeof(ColourRun) * dsize_t(rs.capacity)));
   }
}

inline void pushScratch(RunSet &rs, int &count, const ColourRun &r)
{
   if (count == rs.scratchCapacity)
   {
      rs.scratchCapacity *= 2;
      rs.scratch = static_cast<ColourRun *>(dRealloc(rs.scratch, sizeof(ColourRun) * dsize_t(rs.scratchCapacity)));
   }
   rs.scratch[count++] = r;
}

// The position list from the input runs, the first time it is read (only
// ties between distinct vectors read it).
void placePositions(RunSet &rs)
{
   if (!rs.inputRuns)
      return;
   U32 t = 0;
   for (int r = 0; r < rs.numInputRuns; r++)
   {
      Colour &colour = rs.colours[rs.inputRuns[r].colour];
      for (U32 e = 0; e < rs.inputRuns[r].count; e++)
         rs.positions[colour.first++] = t++;
   }
   for (int c = 0; c < rs.numColours; c++)
      rs.colours[c].first -= rs.colours[c].count;
   rs.inputRuns = nullptr;
}

// One vector's positions in the list, for a tie that needs them: a pass over
// the input runs instead of placing every input, while few vectors have
// needed it (ties between distinct vectors are rare); past that, all of them.
void placeVector(RunSet &rs, U32 c)
{
   const int csm_fewPlaced = 32;
   if (!rs.inputRuns || rs.placed[c])
      return;
   if (rs.numPlaced == csm_fewPlaced)
   {
      placePositions(rs);
      return;
   }
   U32 t = 0, at = rs.colours[c].first;
   for (int r = 0; r < rs.numInputRuns; r++)
   {
      const U32 len = rs.inputRuns[r].count;
      if (rs.inputRuns[r].colour == c)
         for (U32 e = 0; e < len; e++)
            rs.positions[at++] = t + e;
      t += len;
   }
   rs.placed[c] = 1;
   rs.numPlaced++;
}

// Appends to the scratch sequence the entries of runs [from, to), which all
// have one key, in input position order: the stretches of each vector joined,
// then (for several vectors) merged by position into runs.

void mergeTied(RunSet &rs, ColourRun *tied, int numTied, int &count)
{
   std::sort(tied, tied + numTied, [](const ColourRun &a, const ColourRun &b) {
      return a.colour < b.colour || (a.colour == b.colour && a.start < b.start);
   });
   int vectors = 0;
   for (int q = 0; q < numTied; q++)
      if (vectors > 0 && tied[vectors - 1].colour == tied[q].colour)
         tied[vectors - 1].count += tied[q].count;   // pieces of one contiguous stretch
      else
         tied[vectors++] = tied[q];
   if (vectors == 1)
   {
      pushScratch(rs, count, tied[0]);
      return;
   }
   // Merge: repeatedly the vector with the lowest next position takes every
   // entry below the others' next positions.
   for (int q = 0; q < vectors; q++)
      placeVector(rs, tied[q].colour);
   for (;;)
   {
      int lowest = -1, second = -1;
      U32 lowestPos = 0, secondPos = 0;
      for (int q = 0; q < vectors; q++)
      {
         if (tied[q].count == 0)
            continue;
         const U32 pos = rs.positions[tied[q].start];
         if (lowest < 0 || pos < lowestPos)
         {
            second = lowest, secondPos = lowestPos;
            lowest = q, lowestPos = pos;
         }
         else if (second < 0 || pos < secondPos)
            second = q, secondPos = pos;
      }
      if (lowest < 0)
         return;
      ColourRun &from = tied[lowest];
      U32 take = from.count;
      if (second >= 0)
      {
         // Positions ascend within a stretch: the first at or past secondPos.
         const U32 *p = rs.positions + from.start;
         take = U32(std::lower_bound(p, p + from.count, secondPos) - p);
      }
      ColourRun piece = from;
      piece.count = take;
      pushScratch(rs, count, piece);
      from.start += take;
      from.count -= take;
   }
}

// Sorts runs by key: a least-significant-digit radix sort on the key's
// order, a byte at a time, through the scratch array; bytes that every key
// shares are skipped. Equal keys keep their order (ties are merged by input
// position afterwards, so it does not matter).
void sortRunsByKey(RunSet &rs, ColourRun *r, int n)
{
   if (n < 64)
   {
      std::sort(r, r + n, [](const ColourRun &x, const ColourRun &y) {
         return finiteOrderOf(x.key) < finiteOrderOf(y.key);
      });
      return;
   }
   while (rs.scratchCapacity < n)
   {
      rs.scratchCapacity *= 2;
      rs.scratch = static_cast<ColourRun *>(dRealloc(rs.scratch, sizeof(ColourRun) * dsize_t(rs.scratchCapacity)));
   }
   int count[4][256];
   dMemset(count, 0, sizeof(count));
   for (int i = 0; i < n; i++)
   {
      const U32 o = finiteOrderOf(r[i].key);
      count[0][o & 0xFF]++;
      count[1][(o >> 8) & 0xFF]++;
      count[2][(o >> 16) & 0xFF]++;
      count[3][o >> 24]++;
   }
   ColourRun *from = r, *to = rs.scratch;
   for (int pass = 0; pass < 4; pass++)
   {
      const int shift = 8 * pass;
      if (count[pass][(finiteOrderOf(r[0].key) >> shift) & 0xFF] == n)
         continue;   // one byte value throughout
      int head[256];
      int at = 0;
      for (int b = 0; b < 256; b++)
      {
         head[b] = at;
         at += count[pass][b];
      }
      for (int i = 0; i < n; i++)
         to[head[(finiteOrderOf(from[i].key) >> shift) & 0xFF]++] = from[i];
      ColourRun *t = from;
      from = to;
      to = t;
   }
   if (from != r)
      dMemcpy(r, from, sizeof(ColourRun) * dsize_t(n));
}

// The splitting loop of a run-coded call.
template <int D>
int runSplitNodes(RunSet &rs, _quantTableEntry *table, GridSpread *spread, int maxNodes)
{
   int inUse = 1;
   float work[3 * D];
   while (inUse < maxNodes)
   {
      const int chosen = chooseGridNode(table, spread, inUse);
      if (chosen < 0)
         break;

      _quantTableEntry &node = table[chosen];
      const int n = node.numVectors;
      const int oldFirst = rs.nodeFirst[chosen], oldRuns = rs.nodeRuns[chosen];
      int count = 0;
      if (n == 2)
      {
         // Two copies of one vector have no spread; two vectors keep their order.
         for (int q = 0; q < oldRuns; q++)
            pushScratch(rs, count, rs.runs[oldFirst + q]);
      }
      else
      {
         float *axis = work, *t1 = work + D, *t2 = work + 2 * D;
         float matrix[D * D];
         if (chosen == 0 && inUse == 1)
            dMemcpy(matrix, spread[0].covar, sizeof(matrix));   // the root's, made with its criterion
         else
            runCovariance<D>(rs, node, oldFirst, oldRuns, matrix);
         calcPrincipleEigenVector(matrix, axis, D, t1, t2);
         double a[D];
         for (int k = 0; k < D; k++)
            a[k] = double(axis[k]);
         ColourRun *r = rs.runs + oldFirst;
         for (int q = 0; q < oldRuns; q++)
         {
            const U32 code = rs.colours[r[q].colour].code;
            double sum = 0.0;
            for (int k = 0; k < D; k++)
               sum += a[k] * gridElem(*rs.g, code, k);
            r[q].key = float(sum);
         }
         sortRunsByKey(rs, r, oldRuns);
         for (int q = 0; q < oldRuns;)
         {
            int e = q + 1;
            while (e < oldRuns && finiteOrderOf(r[e].key) == finiteOrderOf(r[q].key))
               e++;
            if (e == q + 1)
               pushScratch(rs, count, r[q]);
            else
               mergeTied(rs, r + q, e - q, count);
            q = e;
         }
      }

      const int split = unitMedian(node.totalWeight, n);
      // The run holding entry number split - 1 ends the first half; a run
      // crossing the cut becomes two.
      int before = 0, cutRun = 0;
      while (before + int(rs.scratch[cutRun].count) < split)
         before += int(rs.scratch[cutRun++].count);
      const U32 inFirst = U32(split - before);
      const bool cutInside = inFirst < rs.scratch[cutRun].count;
      const int total = count + (cutInside ? 1 : 0);

      reserveRuns(rs, total, inUse, chosen);
      ColourRun *out = rs.runs + rs.used;
      int at = 0;
      for (int q = 0; q < count; q++)
      {
         if (q == cutRun && cutInside)
         {
            ColourRun head = rs.scratch[q], tail = rs.scratch[q];
            head.count = inFirst;
            tail.start += inFirst;
            tail.count -= inFirst;
            out[at++] = head;
            out[at++] = tail;
         }
         else
            out[at++] = rs.scratch[q];
      }
      const int firstRuns = cutRun + 1;
      rs.nodeFirst[chosen] = rs.used;
      rs.nodeRuns[chosen]  = firstRuns;
      rs.nodeFirst[inUse]  = rs.used + firstRuns;
      rs.nodeRuns[inUse]   = total - firstRuns;
      rs.used += total;

      makeRunNode<D>(rs, table[inUse], spread[inUse], rs.nodeFirst[inUse], rs.nodeRuns[inUse]);
      makeRunNode<D>(rs, table[chosen], spread[chosen], rs.nodeFirst[chosen], rs.nodeRuns[chosen]);
      inUse++;
   }
   return inUse;
}

// The value codes of an input vector; false when a component is not one of
// the call's 256 values.
inline bool codeVector(ValueCodes &codes, const quantVector &v, int d, U32 &code)
{
   code = 0;
   for (int k = 0; k < d; k++)
   {
      const int c = codes.codeOf(v.pElem[k]);
      if (c < 0)
         return false;
      code |= U32(c) << (8 * k);
   }
   return true;
}

// Weight and centre of all inputs from their distinct vectors; exact.
template <int D>
float colourCentre(const GridValues &g, const Colour *colours, int numColours, float *centre)
{
   S64 steps[D] = {};
   S64 n = 0;
   for (int c = 0; c < numColours; c++)
   {
      const S64 len = colours[c].count;
      for (int k = 0; k < D; k++)
         steps[k] += g.steps[(colours[c].code >> (8 * k)) & 0xFF] * len;
      n += len;
   }
   const float total = float(n);
   const double recip = 1.0 / double(total);
   for (int k = 0; k < D; k++)
      centre[k] = float(std::ldexp(double(steps[k]), -31) * recip);
   return total;
}

// Numbers the distinct vectors by sorting: every input as (code, position)
// in the workspace (16 bytes an input: the pairs and the sort's second
// array), put in code order by a stable radix sort on the code's bytes,
// which keeps each vector's positions ascending; the positions are then
// packed into the workspace's first 4 bytes an input. False when an input's
// weight is not 1, a component is not a grid value, or too many of the
// inputs are distinct.
template <int D>
bool sortColours(const quantVector *in, int n, ValueCodes &codes, GridValues &g, U64 *workspace,
                 Colour *&coloursOut, int &numColours)
{
   U64 *pairs = workspace;
   dPrefault(workspace, 2 * sizeof(U64) * dsize_t(n));
   bool ok = true;
   {
      U32 code = 0;
      for (int i = 0; i < n && ok; i++)
      {
         if (in[i].weight != 1.0f)
            ok = false;
         else if (i == 0 || !sameVector<D>(in[i], in[i - 1]))
            ok = codeVector(codes, in[i], D, code);
         pairs[i] = (U64(code) << 32) | U64(U32(i));
      }
   }
   ok = ok && gridValues(codes, D, g);
   if (ok)
   {
      U64 *from = pairs, *to = workspace + n;
      for (int byte = 0; byte < D; byte++)
      {
         const int shift = 32 + 8 * byte;
         int count[256];
         dMemset(count, 0, sizeof(count));
         for (int i = 0; i < n; i++)
            count[(from[i] >> shift) & 0xFF]++;
         if (count[(from[0] >> shift) & 0xFF] == n)
            continue;
         int head[256], at = 0;
         for (int b = 0; b < 256; b++)
         {
            head[b] = at;
            at += count[b];
         }
         for (int i = 0; i < n; i++)
            to[head[(from[i] >> shift) & 0xFF]++] = from[i];
         U64 *t = from;
         from = to;
         to = t;
      }
      pairs = from;
   }
   numColours = 0;
   if (ok)
   {
      for (int i = 0; i < n; i++)
         if (i == 0 || (pairs[i] >> 32) != (pairs[i - 1] >> 32))
            numColours++;
      ok = numColours <= n / csm_runShare;
   }
   if (!ok)
      return false;
   // Positions packed to the front of the workspace: each 4-byte slot lies
   // below the pair it comes from, wherever the sort left the pairs.
   Colour *colours = static_cast<Colour *>(dMalloc(sizeof(Colour) * dsize_t(numColours)));
   U32 *positions = reinterpret_cast<U32 *>(workspace);
   int c = -1;
   for (int i = 0; i < n; i++)
   {
      const U64 pair = pairs[i];
      const U32 code = U32(pair >> 32);
      if (c < 0 || colours[c].code != code)
         colours[++c] = {code, 0, U32(i)};
      colours[c].count++;
      positions[i] = U32(pair);
   }
   coloursOut = colours;
   return true;
}

// The number of distinct vectors among the first inputs (at most 8192 of
// them), or -1 when one is not made of the call's 256 values.
int sampleColours(const quantVector *in, int n, int d, ValueCodes &codes)
{
   const int csm_sample = 1 << 13, csm_slots = 1 << 14;
   const int m = n < csm_sample ? n : csm_sample;
   U32 *slots = static_cast<U32 *>(dMalloc(sizeof(U32) * csm_slots));
   dMemset(slots, 0, sizeof(U32) * csm_slots);
   int distinct = 0;
   bool coded = true;
   for (int i = 0; i < m && coded; i++)
   {
      U32 code = 0;
      coded = codeVector(codes, in[i], d, code);
      U32 slot = (code * 2654435761u) >> 18;
      while (slots[slot] && slots[slot] != code + 1)
         slot = (slot + 1) & (csm_slots - 1);
      if (!slots[slot])
      {
         slots[slot] = code + 1;
         distinct++;
      }
   }
   dFree(slots);
   return coded ? distinct : -1;
}

// The run-coded call from the start: false, with nothing decided, when the
// inputs have too many distinct vectors or are not unit-weight grid values.
// workspace is the room of the sort array (16 bytes an input), which the
// run coding uses for its position list and working arrays instead.
template <int D>
bool runQuantize(const quantVector *in, int n, _quantTableEntry *table, int maxNodes, int &inUse, void *workspace)
{
   ValueCodes *codes = new ("vectorQuantizer", __LINE__) ValueCodes;
   GridValues *g = new ("vectorQuantizer", __LINE__) GridValues;
   g->base = in;
   const int csm_fewColours = 1 << 14;
   const int sampled = sampleColours(in, n, D, *codes);
   const int sampleSize = n < (1 << 13) ? n : (1 << 13);
   if (sampled < 0 || sampled * 4 > sampleSize * 3)
   {
      // Photographs: more than three in four of the first inputs distinct.
      delete g;
      delete codes;
      return false;
   }
   Colour *colours = nullptr;
   U32 *positions = nullptr;
   const InputRun *inputRuns = nullptr;
   int numInputRuns = 0;
   int numColours = 0;
   bool ok = false;
   if (sampled <= csm_fewColours / 4)
   {
      // Few colours so far: number them through a small table, keeping the
      // inputs as runs; the position list is made from those only if a tie
      // needs it.
      ColourIndex *index = new ("vectorQuantizer", __LINE__) ColourIndex(csm_fewColours);
      colours = static_cast<Colour *>(dMalloc(sizeof(Colour) * csm_fewColours));
      // The input runs after the position list's room (at most one a
      // sample, 8 bytes each: the workspace's second half).
      InputRun *runs = reinterpret_cast<InputRun *>(static_cast<U8 *>(workspace) + 8 * dsize_t(n));
      ok = countColours<D>(in, n, *codes, *index, colours, csm_fewColours, numColours, runs, numInputRuns) &&
           gridValues(*codes, D, *g);
      if (ok)
      {
         positions = static_cast<U32 *>(workspace);
         inputRuns = runs;
         U32 at = 0;
         for (int c = 0; c < numColours; c++)
         {
            colours[c].first = at;
            at += colours[c].count;
         }
      }
      else
      {
         dFree(colours);
         colours = nullptr;
      }
      delete index;
   }
   if (!ok)
   {
      ok = sortColours<D>(in, n, *codes, *g, static_cast<U64 *>(workspace), colours, numColours);
      positions = static_cast<U32 *>(workspace);
   }
   if (!ok)
   {
      delete g;
      delete codes;
      return false;
   }

   RunSet rs;
   rs.g = g;
   rs.colours = colours;
   rs.numColours = numColours;
   rs.positions = positions;
   rs.inputRuns = inputRuns;
   rs.placed = nullptr;
   rs.numPlaced = 0;
   if (inputRuns)
   {
      rs.placed = static_cast<U8 *>(dMalloc(dsize_t(numColours) + 1));
      dMemset(rs.placed, 0, dsize_t(numColours) + 1);
   }
   rs.numInputRuns = numInputRuns;
   rs.capacity = numColours + numColours / 2 + 1024;
   rs.runs = static_cast<ColourRun *>(dMalloc(sizeof(ColourRun) * dsize_t(rs.capacity)));
   rs.scratchCapacity = numColours + 1024;
   rs.scratch = static_cast<ColourRun *>(dMalloc(sizeof(ColourRun) * dsize_t(rs.scratchCapacity)));
   rs.nodeFirst = static_cast<int *>(dMalloc(sizeof(int) * dsize_t(maxNodes)));
   rs.nodeRuns  = static_cast<int *>(dMalloc(sizeof(int) * dsize_t(maxNodes)));

   // The root: one run per vector.
   for (int c = 0; c < numColours; c++)
      rs.runs[c] = {U32(c), colours[c].first, colours[c].count, 0.0f};
   rs.used = numColours;
   rs.nodeFirst[0] = 0;
   rs.nodeRuns[0]  = numColours;
   _quantTableEntry &root = table[0];
   root.standardDev = -1.0f;
   root.pVectors    = nullptr;
   const float rootTotal = colourCentre<D>(*g, colours, numColours, root.pCentre);
   root.totalWeight = rootTotal;
   root.numVectors  = n;
   GridSpread *spread = static_cast<GridSpread *>(dMalloc(sizeof(GridSpread) * dsize_t(maxNodes)));
   // The root's spread sums: from the vectors and their counts where the
   // bound decides them, else in the root's own order, input order, a run
   // of copies at a time.
   QuickSums<D, true> quick(root.pCentre);
   for (int c = 0; c < numColours; c++)
      quick.add(*g, colours[c].code, colours[c].count);
   if (!quick.decide(n, rootTotal, &spread[0].meanSquare, spread[0].covar))
   {
      SpreadSums<D, true> rootSums(root.pCentre);
      if (inputRuns)
         for (int r = 0; r < numInputRuns; r++)
            rootSums.add(*g, colours[inputRuns[r].colour].code, inputRuns[r].count);
      else
         for (int i = 0; i < n;)
         {
            int j = i + 1;
            while (j < n && sameVector<D>(in[j], in[i]))
               j++;
            U32 code;
            codeVector(*codes, in[i], D, code);
            rootSums.add(*g, code, U32(j - i));
            i = j;
         }
      spread[0].meanSquare = rootSums.meanSquare(root.numVectors, root.totalWeight);
      rootSums.covariance(root.totalWeight, spread[0].covar);
   }

   inUse = runSplitNodes<D>(rs, table, spread, maxNodes);

   dFree(spread);
   dFree(rs.placed);
   dFree(rs.nodeRuns);
   dFree(rs.nodeFirst);
   dFree(rs.scratch);
   dFree(rs.runs);
   dFree(colours);
   delete g;
   delete codes;
   return true;
}

// Each node's centre and weight as an output vector; returns the count.
int writeOutputs(const _quantTableEntry *table, int inUse, int d, quantVector *out)
{
   for (int i = 0; i < inUse; i++)
   {
      for (int k = 0; k < d; k++)
         out[i].pElem[k] = table[i].pCentre[k];
      out[i].weight = table[i].totalWeight;
   }
   return inUse;
}

} // namespace

void setQuantizerTestOptions(bool alwaysOrdered, bool noRuns)
{
   gGridAlwaysOrdered = alwaysOrdered;
   gRunsDisabled = noRuns;
}

//-----------------------------------------------------------------------------
// quantizeVectors
//-----------------------------------------------------------------------------
int quantizeVectors(const quantVector *in_pVectors, int in_numInputVectors, quantVector *out_pOutputVectors,
                    int &io_rNumOutputVectors)
{
   if (in_numInputVectors <= io_rNumOutputVectors)
   {
      for (int i = 0; i < in_numInputVectors; i++)
      {
         out_pOutputVectors[i].numDim = in_pVectors[i].numDim;
         for (int k = 0; k < in_pVectors[i].numDim; k++)
            out_pOutputVectors[i].pElem[k] = in_pVectors[i].pElem[k];
         out_pOutputVectors[i].weight = in_pVectors[i].weight;
      }
      io_rNumOutputVectors = in_numInputVectors;
      return 0;
   }

   const int maxNodes = io_rNumOutputVectors;
   const int d = in_pVectors[0].numDim;
   // The sort array; the run coding works in its room and touches only the
   // part it needs.
   _sortVector *sorted = static_cast<_sortVector *>(dMalloc(sizeof(_sortVector) * dsize_t(in_numInputVectors)));
   if (d >= 1 && d <= 4 && in_numInputVectors <= csm_gridMaxVectors && !gRunsDisabled)
   {
      float *centres = static_cast<float *>(dMalloc(sizeof(float) * dsize_t(maxNodes) * d));
      _quantTableEntry *table = static_cast<_quantTableEntry *>(dMalloc(sizeof(_quantTableEntry) * maxNodes));
      for (int i = 0; i < maxNodes; i++)
      {
         new (&table[i]) _quantTableEntry();
         table[i].pCentre = centres + dsize_t(i) * d;
      }
      int inUse = 0;
      bool done;
      switch (d)
      {
         case 1:  done = runQuantize<1>(in_pVectors, in_numInputVectors, table, maxNodes, inUse, sorted); break;
         case 2:  done = runQuantize<2>(in_pVectors, in_numInputVectors, table, maxNodes, inUse, sorted); break;
         case 3:  done = runQuantize<3>(in_pVectors, in_numInputVectors, table, maxNodes, inUse, sorted); break;
         default: done = runQuantize<4>(in_pVectors, in_numInputVectors, table, maxNodes, inUse, sorted); break;
      }
      if (done)
      {
         io_rNumOutputVectors = writeOutputs(table, inUse, d, out_pOutputVectors);
      }
      dFree(table);
      dFree(centres);
      if (done)
      {
         dFree(sorted);
         return 0;
      }
   }

   Context ctx;
   ctx.dim = d;
   ctx.scratch = static_cast<double *>(dMalloc(sizeof(double) * dsize_t(d * d + d)));
   float *work    = static_cast<float *>(dMalloc(sizeof(float) * dsize_t(d * d + 3 * d)));
   float *centres = static_cast<float *>(dMalloc(sizeof(float) * dsize_t(maxNodes) * d));

   _quantTableEntry *table = static_cast<_quantTableEntry *>(dMalloc(sizeof(_quantTableEntry) * maxNodes));
   for (int i = 0; i < maxNodes; i++)
   {
      new (&table[i]) _quantTableEntry();
      table[i].pCentre = centres + dsize_t(i) * d;
   }
   ctx.dest = nullptr;
   ctx.fewKeys = nullptr;
   dPrefault(sorted, sizeof(_sortVector) * dsize_t(in_numInputVectors));
   for (int i = 0; i < in_numInputVectors; i++)
   {
      sorted[i].pQVector = &in_pVectors[i];
      sorted[i].sortKey  = 0.0f;
      sorted[i].code     = 0;
   }

   table[0].pVectors   = sorted;
   table[0].numVectors = in_numInputVectors;
   ValueCodes *codes = new ("vectorQuantizer", __LINE__) ValueCodes;
   int inUse;
   GridValues *grid = nullptr;
   const bool coded = codeComponents(in_pVectors, in_numInputVectors, d, sorted, *codes);
   if (coded && in_pVectors[0].weight == 1.0f && in_numInputVectors <= csm_gridMaxVectors && d >= 1 && d <= 4)
   {
      grid = new ("vectorQuantizer", __LINE__) GridValues;
      grid->base = in_pVectors;
      if (gridValues(*codes, d, *grid))
      {
         grid->groups = static_cast<Group *>(dMalloc(sizeof(Group) * csm_groupSlots));
         grid->keyHistogram = static_cast<int *>(dMalloc(sizeof(int) << 16));
         dMemset(grid->keyHistogram, 0, sizeof(int) << 16);
      }
      else
      {
         delete grid;
         grid = nullptr;
      }
   }
   if (grid)
   {
      GridSpread *spread = static_cast<GridSpread *>(dMalloc(sizeof(GridSpread) * dsize_t(maxNodes)));
      switch (d)
      {
         case 1:  inUse = gridSplitNodes<1>(*grid, table, spread, maxNodes); break;
         case 2:  inUse = gridSplitNodes<2>(*grid, table, spread, maxNodes); break;
         case 3:  inUse = gridSplitNodes<3>(*grid, table, spread, maxNodes); break;
         default: inUse = gridSplitNodes<4>(*grid, table, spread, maxNodes); break;
      }
      dFree(spread);
      dFree(grid->groups);
      dFree(grid->keyHistogram);
      delete grid;
   }
   else
   {
      // The sorted splits need room for the sort's placements.
      ctx.dest = static_cast<U32 *>(dMalloc(sizeof(U32) * dsize_t(in_numInputVectors)));
      ctx.fewKeys = new ("vectorQuantizer", __LINE__) FewKeys;
      if (coded)
      {
         CodedAccess access;
         access.values = codes->values;
         access.common = in_pVectors[0].weight;
         access.codes  = codes;
         access.base   = in_pVectors;
         access.first  = sorted;
         access.runs   = ctx.dest;
         markRuns(sorted, in_numInputVectors, ctx.dest);
         inUse = splitNodes(access, ctx, table, maxNodes, work);
      }
      else
         inUse = splitNodes(IndirectAccess(), ctx, table, maxNodes, work);
   }
   delete codes;

   io_rNumOutputVectors = writeOutputs(table, inUse, d, out_pOutputVectors);

   delete ctx.fewKeys;
   dFree(ctx.dest);
   dFree(sorted);
   dFree(table);
   dFree(centres);
   dFree(work);
   dFree(ctx.scratch);
   return 0;
}
