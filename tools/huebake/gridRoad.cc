//-----------------------------------------------------------------------------
// The grid road: exact centres, splits by selection, spread sums certified
// against every order and made in the node's own order only when the order
// could change the stored float.
//
// The spread sums are first made in whatever order is quickest (two
// entries at a time, a lane each), with the standard bound on how far any
// order of the same additions can land from the exact sum. When every value in that interval rounds to the same
// stored float, that float is the answer in the node's own order too;
// otherwise (rarely: the interval is about 1e-10 of the value wide, a
// float's step 1e-7) the node is put in its own order and summed again.
// That order is the one the sorted split gives: by the key the parent node
// wrote (sortKey), equal keys in input order; the root's keys are all 0,
// which leaves input order.
//
// So a split does not sort: it only needs the node's weighted median, which
// with unit weights is a place by count, and the entries below it are found
// by a selection on (key, input position).
//
// Guarded by plainPathTest in tests/tools (this road against the plain
// quantizer with and without the always-ordered seam, which checks the
// interval test against the sums it stands for) and the quantizer fuzz
// target.
//-----------------------------------------------------------------------------
#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include "huebake/gridRoad.h"
#include "huebake/powerIteration.h"

namespace quantizer
{

/// One distinct vector of a node in groupedSums: its code, how many entries
/// carry it, and the key they share.
struct Group
{
   U32   code;     ///< value codes (every code is possible: four bytes of 255 too)
   U32   count;    ///< 0 for an empty slot
   U32   key;      ///< the key's order (keyOrder)
};
const int csm_groupSlots = 1 << 15;        // slots of the group table
// Counts a key bucket has side by side, one for every fourth entry:
// neighbouring entries (neighbouring pixels) mostly fall in one bucket,
// and four counts let four increments proceed without each waiting on the
// one before it in memory.
const int csm_keyLanes = 4;
// Key buckets: the highest bits of a key's order (sign, exponent and five
// bits of significand), so the counts of all lanes take 256 KiB.
const int csm_keyBucketBits = 14, csm_keyBuckets = 1 << csm_keyBucketBits;
const int csm_maxGroups  = csm_groupSlots / 4;

namespace
{

// Insertion sort by rank (ascending key, equal keys in input order: the
// order the plain comparison gives), for short ranges.
inline void gridInsertionSort(GridSpan v, int n)
{
   for (int i = 1; i < n; i++)
   {
      const U64 r = v.rank[i];
      const U32 c = v.code[i];
      int j = i;
      for (; j > 0 && r < v.rank[j - 1]; j--)
      {
         v.rank[j] = v.rank[j - 1];
         v.code[j] = v.code[j - 1];
      }
      v.rank[j] = r;
      v.code[j] = c;
   }
}

// The component sums of n unit-weight entries in steps of 2^-31; exact in
// any order.
template <int D>
void gridSteps(const GridValues &g, const U32 *codes, int n, S64 *steps)
{
   S64 sum[D] = {};
   for (int i = 0; i < n; i++)
   {
      const U32 code = codes[i];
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
void gridSums(const GridValues &g, const U32 *codes, int n, const float *centre, double &squares,
              double *covar)
{
   double c[D];
#pragma GCC unroll 4
   for (int k = 0; k < D; k++)
      c[k] = double(centre[k]);
   double sq = 0.0, cs[D * D] = {};
   for (int s = 0; s < n; s++)
   {
      const U32 code = codes[s];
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
void gridSums<4>(const GridValues &g, const U32 *codes, int n, const float *centre, double &squares,
                 double *covar)
{
   const __m128d c01 = _mm_set_pd(double(centre[1]), double(centre[0]));
   const __m128d c23 = _mm_set_pd(double(centre[3]), double(centre[2]));
   __m128d s0011 = _mm_setzero_pd(), s2233 = _mm_setzero_pd(), s0213 = _mm_setzero_pd();
   __m128d s0312 = _mm_setzero_pd(), s0123 = _mm_setzero_pd();
   double sq = 0.0;
   for (int s = 0; s < n; s++)
   {
      const U32 code = codes[s];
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
void gridSums<3>(const GridValues &g, const U32 *codes, int n, const float *centre, double &squares,
                 double *covar)
{
   const __m128d c01 = _mm_set_pd(double(centre[1]), double(centre[0]));
   const double c2 = double(centre[2]);
   __m128d s0011 = _mm_setzero_pd(), s0102 = _mm_setzero_pd();
   double s22 = 0.0, s12 = 0.0, sq = 0.0;
   for (int s = 0; s < n; s++)
   {
      const U32 code = codes[s];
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


// The spread sums in no fixed order, for the interval test only: the even
// entries' terms summed in one lane of every accumulator, the odd entries'
// in the other, and the two lanes added at the end. That is a summation
// tree of the same terms (each term made exactly as gridSums makes it), so
// it lands within the same bound of the exact sum as any order does. A
// component's differences of both entries share a register, so one
// operation serves both entries and nothing waits on a horizontal step. A
// missing second entry reads the centre: its differences, and so its
// terms, are zeros, which leave the sums as they are.
template <int D>
void gridSumsFree(const GridValues &g, const U32 *codes, int n, const float *centre, double &squares,
                  double *covar)
{
   __m128d c[D], sq = _mm_setzero_pd(), cs[D][D];
   for (int k = 0; k < D; k++)
   {
      c[k] = _mm_set1_pd(double(centre[k]));
      for (int j = 0; j < D; j++)
         cs[k][j] = _mm_setzero_pd();
   }
   auto add = [&](const __m128d *value) {
      __m128d diff[D], q[D];
#pragma GCC unroll 4
      for (int k = 0; k < D; k++)
      {
         diff[k] = _mm_sub_pd(value[k], c[k]);
         q[k] = _mm_mul_pd(diff[k], diff[k]);
      }
      // The squared distance, added in gridSums' order.
      __m128d perVector = q[0];
#pragma GCC unroll 4
      for (int k = 1; k < D; k++)
         perVector = _mm_add_pd(perVector, q[k]);
      sq = _mm_add_pd(sq, perVector);
#pragma GCC unroll 4
      for (int i = 0; i < D; i++)
      {
         cs[i][i] = _mm_add_pd(cs[i][i], q[i]);
#pragma GCC unroll 4
         for (int j = 0; j < i; j++)
            cs[j][i] = _mm_add_pd(cs[j][i], _mm_mul_pd(diff[i], diff[j]));
      }
   };
   int s = 0;
   for (; s + 2 <= n; s += 2)
   {
      const U32 ca = codes[s], cb = codes[s + 1];
      __m128d value[D];
#pragma GCC unroll 4
      for (int k = 0; k < D; k++)
         value[k] = _mm_set_pd(g.values[(cb >> (8 * k)) & 0xFF], g.values[(ca >> (8 * k)) & 0xFF]);
      add(value);
   }
   if (s < n)
   {
      const U32 ca = codes[s];
      __m128d value[D];
      for (int k = 0; k < D; k++)
         value[k] = _mm_set_pd(double(centre[k]), g.values[(ca >> (8 * k)) & 0xFF]);
      add(value);
   }
   auto total = [](__m128d x) { return _mm_cvtsd_f64(x) + _mm_cvtsd_f64(_mm_unpackhi_pd(x, x)); };
   squares = total(sq);
   for (int i = 0; i < D; i++)
      for (int j = 0; j < D; j++)
         covar[j * D + i] = j <= i ? total(cs[j][i]) : 0.0;
}

// The spread sums in the node's own order without putting it in that order,
// when it holds few distinct vectors with distinct keys (flat-coloured
// images): in (key, input position) order the copies of one vector are then
// side by side, so each vector adds its terms count times over, the
// vectors in key order. False when the node has too many distinct vectors,
// or two with one key (their copies interleave by input position).
template <int D>
bool groupedSums(const GridValues &g, GridSpan v, int n, const float *centre, double &squares, double *covar)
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
      const U32 code = v.code[i];
      U32 slot = (code * 2654435761u) >> shift;
      while (table[slot].count && table[slot].code != code)
         slot = (slot + 1) & (slots - 1);
      if (!table[slot].count)
      {
         if (++numGroups > limit)
            return false;
         table[slot].code = code;
         table[slot].key  = keyOrder(v.rank[i]);
      }
      table[slot].count++;
   }
   // Pack the groups and put them in key order.
   int used = 0;
   for (U32 s = 0; s < slots; s++)
      if (table[s].count)
         table[used++] = table[s];
   std::sort(table, table + used, [](const Group &a, const Group &b) { return a.key < b.key; });
   for (int i = 1; i < used; i++)
      if (table[i].key == table[i - 1].key)
         return false;

   double c[D], sq = 0.0, cs[D * D] = {};
   for (int k = 0; k < D; k++)
      c[k] = double(centre[k]);
   for (int q = 0; q < used; q++)
   {
      const U32 code = table[q].code, len = table[q].count;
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

// A stable least-significant-digit radix sort of n entries, 11 bits a pass
// through a second pair of arrays, so every pass reads and writes in
// streams; digits every entry shares are skipped. Sorts by the rank's key
// order alone, or by the whole rank (the 53 bits that can differ: the key's
// order, then the position below 2^21).
void radixSortEntries(GridSpan v, int n, bool withPositions)
{
   auto sortBits = [withPositions](U64 rank) {
      return withPositions ? ((rank >> 32) << 21) | (rank & (csm_gridMaxVectors - 1)) : rank >> 32;
   };
   const int csm_digitBits = 11, csm_buckets = 1 << csm_digitBits;
   const int passes = withPositions ? 5 : 3;
   static int count[5][csm_buckets];
   dMemset(count, 0, sizeof(count));
   for (int i = 0; i < n; i++)
   {
      const U64 r = sortBits(v.rank[i]);
      for (int p = 0; p < passes; p++)
         count[p][(r >> (csm_digitBits * p)) & (csm_buckets - 1)]++;
   }
   void *block = dMalloc(gridRoomBytes(n));
   dPrefault(block, gridRoomBytes(n));
   GridSpan other = gridSpanIn(block, n);
   GridSpan from = v, to = other;
   const U64 first = sortBits(v.rank[0]);
   for (int p = 0; p < passes; p++)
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
      {
         const U64 r = from.rank[i];
         const int slot = head[(sortBits(r) >> shift) & (csm_buckets - 1)]++;
         to.rank[slot] = r;
         to.code[slot] = from.code[i];
      }
      const GridSpan t = from;
      from = to;
      to = t;
   }
   if (from.rank != v.rank)
   {
      dMemcpy(v.rank, from.rank, sizeof(U64) * dsize_t(n));
      dMemcpy(v.code, from.code, sizeof(U32) * dsize_t(n));
   }
   dFree(block);
}

// Puts a node's codes in its own order: ascending rank (key, then input
// position). Only the codes' order counts for the sums, and copies of one
// vector share their key: so the entries are sorted by key alone, and only
// a stretch of one key holding two distinct vectors (a float key can be
// shared) is then put in position order.
void sortByKeyThenPosition(GridSpan v, int n)
{
   if (n <= 48)
   {
      gridInsertionSort(v, n);
      return;
   }
   radixSortEntries(v, n, false);
   for (int i = 0; i < n;)
   {
      const U32 key = keyOrder(v.rank[i]);
      bool mixed = false;
      int end = i + 1;
      for (; end < n && keyOrder(v.rank[end]) == key; end++)
         mixed |= v.code[end] != v.code[i];
      if (mixed)
      {
         if (end - i <= 48)
            gridInsertionSort(v + i, end - i);
         else
            radixSortEntries(v + i, end - i, true);
      }
      i = end;
   }
}

template <int D>
void gridSpread(const GridValues &g, GridSpan v, int n, const float *centre, float total, bool ordered,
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
   const double t = double(total);
   bool alike = !gGridAlwaysOrdered;
   if (alike)
   {
      gridSumsFree<D>(g, v.code, n, centre, squares, covar);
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
      if (ordered)
         gridSums<D>(g, v.code, n, centre, squares, covar);
      else if (!groupedSums<D>(g, v, n, centre, squares, covar))
      {
         sortByKeyThenPosition(v, n);
         gridSums<D>(g, v.code, n, centre, squares, covar);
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
void makeGridNode(const GridValues &g, _quantTableEntry &entry, GridSpread &spread, U32 first, int n,
                  bool ordered = false)
{
   entry.numVectors  = n;
   entry.firstEntry  = first;
   entry.standardDev = -1.0f;
   entry.totalWeight = gridCentre<D>(n, spread.steps, entry.pCentre);
   gridSpread<D>(g, g.entries + first, n, entry.pCentre, entry.totalWeight, ordered, spread);
}


// Moves the entries whose rank keep holds for to the front of [0, n), in
// no particular order, and returns how many there are. Blocks of entries
// at both ends are scanned for the ones on the wrong side, their places
// noted without branches, and then those are swapped in pairs: each entry
// is read once for its side, and only the misplaced ones move.
template <class Keep>
int partitionEntries(GridSpan v, int n, Keep keep)
{
   const int csm_block = 64;
   U8 offLeft[csm_block], offRight[csm_block];
   int l = 0, r = n;   // [0, l) kept, [r, n) not kept
   int numLeft = 0, numRight = 0, startLeft = 0, startRight = 0;
   while (r - l > 2 * csm_block)
   {
      if (numLeft == 0)
      {
         startLeft = 0;
         for (int i = 0; i < csm_block; i++)
         {
            offLeft[numLeft] = U8(i);
            numLeft += keep(v.rank[l + i]) ? 0 : 1;
         }
      }
      if (numRight == 0)
      {
         startRight = 0;
         for (int i = 0; i < csm_block; i++)
         {
            offRight[numRight] = U8(i);
            numRight += keep(v.rank[r - 1 - i]) ? 1 : 0;
         }
      }
      const int num = numLeft < numRight ? numLeft : numRight;
      for (int j = 0; j < num; j++)
      {
         const int a = l + offLeft[startLeft + j], b = r - 1 - offRight[startRight + j];
         const U64 ra = v.rank[a];
         const U32 ca = v.code[a];
         v.rank[a] = v.rank[b];
         v.code[a] = v.code[b];
         v.rank[b] = ra;
         v.code[b] = ca;
      }
      numLeft -= num;
      numRight -= num;
      startLeft += num;
      startRight += num;
      if (numLeft == 0)
         l += csm_block;
      if (numRight == 0)
         r -= csm_block;
   }
   // The rest (at most two blocks, one perhaps part done) one entry at a time.
   int lt = l;
   for (int i = l; i < r; i++)
   {
      const U64 x = v.rank[i];
      const U32 c = v.code[i];
      const bool kept = keep(x);
      v.rank[i] = v.rank[lt];
      v.code[i] = v.code[lt];
      v.rank[lt] = x;
      v.code[lt] = c;
      lt += kept ? 1 : 0;
   }
   return lt;
}

// Moves the count entries of lowest rank (key, then input position) to the
// front of the range, in no particular order: a radix selection on the
// 64-bit rank. The first round takes the key's bucket, counted by the
// key pass; each later one the 12 highest bits in which the range's ranks
// still differ.
void selectFirst(GridSpan v, int n, int count, const int *keyHistogram, int lowest)
{
   const int csm_digitBits = 12, csm_buckets = 1 << csm_digitBits;
   static int histogram[csm_buckets];
   // Splits [0, n) at the pivot bucket of the digit at shift: returns the
   // entries below it, moves the pivot's to follow them, and gives their
   // rank bits.
   auto partition = [&](int shift, U32 digitMask, int pivot, int &inPivot, U64 &all, U64 &any) {
      const int lt = partitionEntries(v, n, [=](U64 r) { return int((r >> shift) & digitMask) < pivot; });
      const GridSpan upper = v + lt;
      inPivot = partitionEntries(upper, n - lt, [=](U64 r) { return int((r >> shift) & digitMask) == pivot; });
      U64 both = ~U64(0), either = 0;
      for (int i = 0; i < inPivot; i++)
      {
         both &= upper.rank[i];
         either |= upper.rank[i];
      }
      all = both;
      any = either;
      return lt;
   };

   if (count <= 0 || count >= n)
      return;
   U64 all = 0, any = 0;
   {
      int below = 0, pivot = lowest;
      auto counted = [&](int b) {
         const int *h = keyHistogram + csm_keyLanes * b;
         return h[0] + h[1] + h[2] + h[3];
      };
      while (below + counted(pivot) < count)
         below += counted(pivot++);
      int inPivot;
      const int lt = partition(64 - csm_keyBucketBits, csm_keyBuckets - 1, pivot, inPivot, all, any);
      v = v + lt;
      n = inPivot;
      count -= lt;
   }
   while (count > 0 && count < n)
   {
      if (n <= 32)
      {
         gridInsertionSort(v, n);
         return;
      }
      const int top = 63 - __builtin_clzll(all ^ any);   // input positions differ, so some bit does
      const int shift = top >= csm_digitBits - 1 ? top - (csm_digitBits - 1) : 0;
      dMemset(histogram, 0, sizeof(histogram));
      {
         // Equal buckets side by side are counted in a register.
         int last = int((v.rank[0] >> shift) & (csm_buckets - 1));
         int pending = 0;
         for (int i = 0; i < n; i++)
         {
            const int b = int((v.rank[i] >> shift) & (csm_buckets - 1));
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
      v = v + lt;
      n = inPivot;
      count -= lt;
   }
}

// Keys of n grid entries on the axis, written into their ranks, with the
// count of keys by bucket (the csm_keyBucketBits highest bits of their
// order; the counts start at zero, csm_keyLanes of them a bucket) and the
// lowest and highest bucket used.
template <int D>
void gridKeys(const GridValues &g, GridSpan v, int n, const float *axis, int *histogram, int &lowest,
              int &highest)
{
   double a[D];
   for (int k = 0; k < D; k++)
      a[k] = double(axis[k]);
   int lo = csm_keyBuckets - 1, hi = 0;
   auto account = [&](int i, int lane, float key) {
      const U32 order = finiteOrderOf(key);
      const int bucket = int(order >> (32 - csm_keyBucketBits));
      histogram[csm_keyLanes * bucket + lane]++;
      lo = bucket < lo ? bucket : lo;
      hi = bucket > hi ? bucket : hi;
      v.rank[i] = (U64(order) << 32) | (v.rank[i] & 0xFFFFFFFFu);
   };
   // Each component's products with the axis, by code, made once a split:
   // a key is then the same additions of the same products (the first
   // addition, to zero, folded into component 0's products).
   double products[D][256];
   for (int k = 0; k < D; k++)
      for (int b = 0; b < 256; b++)
         products[k][b] = k == 0 ? 0.0 + a[0] * g.values[b] : a[k] * g.values[b];
   // Two entries at a time, one in each lane: the same operations in the
   // same order as one at a time, so the same keys.
   auto pairOfKeys = [&](int i) {
      const U32 c0 = v.code[i], c1 = v.code[i + 1];
      __m128d sum = _mm_set_pd(products[0][c1 & 0xFF], products[0][c0 & 0xFF]);
#pragma GCC unroll 4
      for (int k = 1; k < D; k++)
         sum = _mm_add_pd(sum, _mm_set_pd(products[k][(c1 >> (8 * k)) & 0xFF], products[k][(c0 >> (8 * k)) & 0xFF]));
      return _mm_cvtpd_ps(sum);
   };
   int i = 0;
   for (; i + 4 <= n; i += 4)
   {
      const __m128 k01 = pairOfKeys(i), k23 = pairOfKeys(i + 2);
      account(i, 0, _mm_cvtss_f32(k01));
      account(i + 1, 1, _mm_cvtss_f32(_mm_shuffle_ps(k01, k01, 1)));
      account(i + 2, 2, _mm_cvtss_f32(k23));
      account(i + 3, 3, _mm_cvtss_f32(_mm_shuffle_ps(k23, k23, 1)));
   }
   for (; i < n; i++)
   {
      const U32 code = v.code[i];
      double sum = products[0][code & 0xFF];
#pragma GCC unroll 4
      for (int k = 1; k < D; k++)
         sum += products[k][(code >> (8 * k)) & 0xFF];
      account(i, 0, float(sum));
   }
   lowest = lo;
   highest = hi;
}

// The splitting loop of a grid call.
template <int D>
int gridSplitNodes(const GridValues &g, _quantTableEntry *table, GridSpread *spread, int maxNodes)
{
   // The root is still in its own order, input order.
   gridSteps<D>(g, g.entries.code, table[0].numVectors, spread[0].steps);
   makeGridNode<D>(g, table[0], spread[0], 0, table[0].numVectors, true);
   int inUse = 1;
   float work[3 * D];
   while (inUse < maxNodes)
   {
      const int chosen = chooseGridNode(table, spread, inUse);
      if (chosen < 0)
         break;

      _quantTableEntry &node = table[chosen];
      const U32 first = node.firstEntry;
      const GridSpan v = g.entries + first;
      const int n = node.numVectors;
      int split;
      if (n == 2)
      {
         // A two-vector node keeps its order: the one the sort would have left.
         gridInsertionSort(v, 2);
         split = 1;
      }
      else
      {
         float *axis = work, *t1 = work + D, *t2 = work + 2 * D;
         calcPrincipleEigenVector(spread[chosen].covar, axis, D, t1, t2);
         int lowest, highest;
         gridKeys<D>(g, v, n, axis, g.keyHistogram, lowest, highest);
         split = unitMedian(node.totalWeight, n);
         selectFirst(v, n, split, g.keyHistogram, lowest);
         dMemset(g.keyHistogram + csm_keyLanes * lowest, 0, sizeof(int) * csm_keyLanes * dsize_t(highest - lowest + 1));
      }
      // The component sums are exact: the larger half's are the node's
      // less the smaller half's.
      S64 parent[D];
      for (int k = 0; k < D; k++)
         parent[k] = spread[chosen].steps[k];
      GridSpread &small = split <= n - split ? spread[chosen] : spread[inUse];
      GridSpread &large = split <= n - split ? spread[inUse] : spread[chosen];
      if (split <= n - split)
         gridSteps<D>(g, v.code, split, small.steps);
      else
         gridSteps<D>(g, v.code + split, n - split, small.steps);
      for (int k = 0; k < D; k++)
         large.steps[k] = parent[k] - small.steps[k];
      makeGridNode<D>(g, table[inUse], spread[inUse], first + U32(split), n - split);
      makeGridNode<D>(g, table[chosen], spread[chosen], first, split);
      inUse++;
   }
   return inUse;
}

} // namespace

int splitGridNodes(GridValues &g, _quantTableEntry *table, int maxNodes)
{
   g.groups = static_cast<Group *>(dMalloc(sizeof(Group) * csm_groupSlots));
   const dsize_t histogramBytes = sizeof(int) * csm_keyLanes * csm_keyBuckets;
   g.keyHistogram = static_cast<int *>(dMalloc(histogramBytes));
   dMemset(g.keyHistogram, 0, histogramBytes);
   GridSpread *spread = static_cast<GridSpread *>(dMalloc(sizeof(GridSpread) * dsize_t(maxNodes)));
   int inUse;
   switch (g.dim)
   {
      case 1:  inUse = gridSplitNodes<1>(g, table, spread, maxNodes); break;
      case 2:  inUse = gridSplitNodes<2>(g, table, spread, maxNodes); break;
      case 3:  inUse = gridSplitNodes<3>(g, table, spread, maxNodes); break;
      default: inUse = gridSplitNodes<4>(g, table, spread, maxNodes); break;
   }
   dFree(spread);
   dFree(g.groups);
   dFree(g.keyHistogram);
   return inUse;
}

} // namespace quantizer
