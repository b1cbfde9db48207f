//-----------------------------------------------------------------------------
// The sorted road: every sum grows one term at a time in range order, as in
// the plain quantizer, with less done around it. What it relies on:
//  - a node's centre is computed once, in the same pass that sums its
//    weight, and reused by its criterion, its covariance and the output;
//  - the sort is an in-place radix sort on the key's bits, with the
//    input order deciding between equal keys exactly as the plain
//    comparison does;
//  - the loops over a node fetch the vectors ahead of their use, since
//    after the first sort a node's vectors lie anywhere in memory;
//  - when every component is one of at most 256 values and every weight
//    is the same, each entry carries its components as byte codes in its
//    own spare bytes, and the loops read a 256-value table instead of the
//    vectors: the same values, without the trips through memory;
//  - coded entries of one vector side by side (a run) add the same term
//    to every sum, so a run is added in one go with the result of its
//    additions one by one (repeatedSum.h);
//  - the usual dimensions (3 and 4) get loops of fixed length.
// Each of these gives the plain quantizer's bits; the differential tests in
// tests/tools (plainPathTest: every road against the plain quantizer, and
// the whole tool both ways) and the quantizer fuzz target guard them.
//-----------------------------------------------------------------------------
#include "huebake/sortedRoad.h"
#include "huebake/nodeSort.h"
#include "huebake/powerIteration.h"

namespace quantizer
{
namespace
{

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

} // namespace

int splitSortedNodes(const quantVector *in, int n, int d, _sortVector *sorted, ValueCodes &codes, bool coded,
                     _quantTableEntry *table, int maxNodes)
{
   Context ctx;
   ctx.dim = d;
   ctx.scratch = static_cast<double *>(dMalloc(sizeof(double) * dsize_t(d * d + d)));
   float *work = static_cast<float *>(dMalloc(sizeof(float) * dsize_t(d * d + 3 * d)));
   // The sorted splits need room for the sort's placements.
   ctx.dest = static_cast<U32 *>(dMalloc(sizeof(U32) * dsize_t(n)));
   ctx.fewKeys = new ("sortedRoad", __LINE__) FewKeys;
   int inUse;
   if (coded)
   {
      CodedAccess access;
      access.values = codes.values;
      access.common = in[0].weight;
      access.codes  = &codes;
      access.base   = in;
      access.first  = sorted;
      access.runs   = ctx.dest;
      markRuns(sorted, n, ctx.dest);
      inUse = splitNodes(access, ctx, table, maxNodes, work);
   }
   else
      inUse = splitNodes(IndirectAccess(), ctx, table, maxNodes, work);
   delete ctx.fewKeys;
   dFree(ctx.dest);
   dFree(work);
   dFree(ctx.scratch);
   return inUse;
}

} // namespace quantizer
