//-----------------------------------------------------------------------------
// The run road: the sort array held as runs of copies of one vector, sorted
// and summed a run at a time. What it relies on:
//  - the copies of one vector within a node always have a contiguous
//    stretch of that vector's ascending input positions (the root has all
//    of them, and a cut at the median takes the lowest positions first), so
//    a run is a vector and a stretch of its position list;
//  - copies of one vector have one key, so sorting a node moves whole runs;
//    where distinct vectors share a key their copies interleave by input
//    position, and the merged stretch is made of shorter runs (mergeTied);
//  - every sum adds each run's terms count times over (accumulate), exactly
//    as adding them one copy at a time in the node's order; spread sums are
//    first decided from each vector's term times its count where
//    roundsAlike's bound allows, and made run by run otherwise;
//  - weights and centres are exact in any order (gridValues.h).
// A split costs time in proportion to the node's runs, not its entries.
// Guarded by plainPathTest in tests/tools (this road against the plain
// quantizer, with runs of one and two components and runs of weight 2
// among its cases) and the quantizer fuzz target.
//-----------------------------------------------------------------------------
#include <algorithm>
#include <cmath>
#include "huebake/runRoad.h"
#include "huebake/runRecords.h"
#include "huebake/powerIteration.h"

namespace quantizer
{
namespace
{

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

} // namespace

bool quantizeRuns(int d, const quantVector *in, int n, _quantTableEntry *table, int maxNodes, int &inUse,
                  void *workspace)
{
   switch (d)
   {
      case 1:  return runQuantize<1>(in, n, table, maxNodes, inUse, workspace);
      case 2:  return runQuantize<2>(in, n, table, maxNodes, inUse, workspace);
      case 3:  return runQuantize<3>(in, n, table, maxNodes, inUse, workspace);
      default: return runQuantize<4>(in, n, table, maxNodes, inUse, workspace);
   }
}

} // namespace quantizer
