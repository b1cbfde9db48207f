//-----------------------------------------------------------------------------
// Principal-axis vector quantizer: top-down splitting of one shared array of
// (vector, key) pairs. Nodes are contiguous ranges of that array; only the
// node being split is reordered, and the input vectors are never copied.
//
// Every result is the plain quantizer's (plainQuantizer.cc), bit for bit. A
// call takes one of three roads, chosen from its inputs:
//  - the run road (runRoad.cc), for unit-weight byte-grid samples with few
//    distinct vectors (flat-coloured images);
//  - the grid road (gridRoad.cc), for unit-weight byte-grid samples with
//    many (photos);
//  - the sorted road (sortedRoad.cc), for anything else.
// The records they share are in quantizerRecords.h, the power iteration in
// powerIteration.cc.
//
// quantizeSampleCodes is the same for a bitmap's samples given by their
// channel bytes: the run and grid roads read components through value codes
// and inputs by position only, so the samples never need to be made as
// floats and vectors (32 or 28 bytes a sample); the codes take 4 bytes a
// sample, in the last quarter of the sort array's room.
//-----------------------------------------------------------------------------
#include "platform/platform.h"
#include "huebake/quantVector.h"
#include "huebake/quantizerRecords.h"
#include "huebake/gridRoad.h"
#include "huebake/gridValues.h"
#include "huebake/runRoad.h"
#include "huebake/runRecords.h"
#include "huebake/sortedRoad.h"

namespace quantizer
{

bool gGridAlwaysOrdered = false;
bool gRunsDisabled = false;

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

} // namespace quantizer

using namespace quantizer;

void setQuantizerTestOptions(bool alwaysOrdered, bool noRuns)
{
   gGridAlwaysOrdered = alwaysOrdered;
   gRunsDisabled = noRuns;
}

// The split table: maxNodes nodes, each with room for its centre.
static _quantTableEntry *newTable(int maxNodes, int d, float *&centres)
{
   centres = static_cast<float *>(dMalloc(sizeof(float) * dsize_t(maxNodes) * d));
   _quantTableEntry *table = static_cast<_quantTableEntry *>(dMalloc(sizeof(_quantTableEntry) * maxNodes));
   for (int i = 0; i < maxNodes; i++)
   {
      new (&table[i]) _quantTableEntry();
      table[i].pCentre = centres + dsize_t(i) * d;
   }
   return table;
}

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
   const int n = in_numInputVectors;
   const bool gridSized = d >= 1 && d <= 4 && n <= csm_gridMaxVectors;
   // The sort array; the run road works in its room and touches only the
   // part it needs.
   _sortVector *sorted = static_cast<_sortVector *>(dMalloc(sizeof(_sortVector) * dsize_t(n)));
   float *centres;
   _quantTableEntry *table = newTable(maxNodes, d, centres);
   int inUse = 0;

   if (gridSized && !gRunsDisabled && quantizeRuns(d, in_pVectors, n, table, maxNodes, inUse, sorted))
   {
      io_rNumOutputVectors = writeOutputs(table, inUse, d, out_pOutputVectors);
      dFree(table);
      dFree(centres);
      dFree(sorted);
      return 0;
   }
   dPrefault(sorted, sizeof(_sortVector) * dsize_t(n));
   for (int i = 0; i < n; i++)
   {
      sorted[i].pQVector = &in_pVectors[i];
      sorted[i].sortKey  = 0.0f;
      sorted[i].code     = 0;
   }
   table[0].pVectors   = sorted;
   table[0].numVectors = n;

   ValueCodes *codes = new ("vectorQuantizer", __LINE__) ValueCodes;
   const bool coded = codeComponents(in_pVectors, n, d, sorted, *codes);
   GridValues *grid = nullptr;
   if (coded && in_pVectors[0].weight == 1.0f && gridSized)
   {
      grid = new ("vectorQuantizer", __LINE__) GridValues;
      if (!gridValues(*codes, d, *grid))
      {
         delete grid;
         grid = nullptr;
      }
   }
   if (grid)
   {
      // The grid road reads entries by position and codes: each entry is
      // made over in place (its code kept, its position for its pointer).
      GridEntry *entries = reinterpret_cast<GridEntry *>(sorted);
      for (int i = 0; i < n; i++)
      {
         const U32 code = sorted[i].code;
         const GridEntry e = {U64(i), 0.0f, code};
         __builtin_memcpy(&entries[i], &e, sizeof(e));
      }
      table[0].pVectors = nullptr;
      table[0].pEntries = entries;
      inUse = splitGridNodes(*grid, table, maxNodes);
   }
   else
      inUse = splitSortedNodes(in_pVectors, n, d, sorted, *codes, coded, table, maxNodes);
   delete grid;
   delete codes;

   io_rNumOutputVectors = writeOutputs(table, inUse, d, out_pOutputVectors);
   dFree(sorted);
   dFree(table);
   dFree(centres);
   return 0;
}

bool quantizeSampleCodes(int n, int d, float scale, void (*writeCodes)(const void *source, U32 *codes),
                         const void *source, quantVector *out_pOutputVectors, int &io_rNumOutputVectors)
{
   if (n <= io_rNumOutputVectors || n > csm_gridMaxVectors || d < 1 || d > 4)
      return false;
   GridValues *grid = new ("vectorQuantizer", __LINE__) GridValues;
   if (!byteGridValues(d, scale, *grid))
   {
      delete grid;
      return false;
   }
   const int maxNodes = io_rNumOutputVectors;
   float *centres;
   _quantTableEntry *table = newTable(maxNodes, d, centres);
   int inUse = 0;
   // The sort array's room, the codes in its last quarter: each entry made
   // in place from its code overwrites only codes already read.
   const dsize_t roomBytes = sizeof(GridEntry) * dsize_t(n);
   U8 *room = static_cast<U8 *>(dMalloc(roomBytes));
   U32 *codes = reinterpret_cast<U32 *>(room + 12 * dsize_t(n));
   dPrefault(codes, sizeof(U32) * dsize_t(n));   // written in whole right away
   writeCodes(source, codes);

   bool done = false;
   // Photographs (more than three in four of the first inputs distinct, the
   // run road's own test) go to the grid road without the run road's room:
   // a block freed untouched would be the first one later requests take.
   const int sampleSize = n < (1 << 13) ? n : (1 << 13);
   if (!gRunsDisabled && sampleCodeColours(codes, n) * 4 <= sampleSize * 3)
   {
      // The run road works in a room of its own (16 bytes an input, written
      // only as far as it needs), the codes beside it.
      void *workspace = dMalloc(roomBytes);
      done = quantizeCodeRuns(d, codes, scale, n, table, maxNodes, inUse, workspace);
      dFree(workspace);
   }
   if (!done)
   {
      dPrefault(room, 12 * dsize_t(n));
      GridEntry *entries = reinterpret_cast<GridEntry *>(room);
      for (int i = 0; i < n; i++)
      {
         U32 code;
         __builtin_memcpy(&code, codes + i, sizeof(code));
         const GridEntry e = {U64(i), 0.0f, code};
         __builtin_memcpy(&entries[i], &e, sizeof(e));
      }
      table[0].pEntries   = entries;
      table[0].numVectors = n;
      inUse = splitGridNodes(*grid, table, maxNodes);
   }
   delete grid;
   dFree(room);
   io_rNumOutputVectors = writeOutputs(table, inUse, d, out_pOutputVectors);
   dFree(table);
   dFree(centres);
   return true;
}
