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
// sample and are written straight into the grid road's entries (12 bytes a
// sample in all: the codes, then the ranks).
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
   const dsize_t sortBytes = sizeof(_sortVector) * dsize_t(n);
   _sortVector *sorted = static_cast<_sortVector *>(dMalloc(sortBytes > gridRoomBytes(n) ? sortBytes : gridRoomBytes(n)));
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
      // The grid road reads entries by position and codes, made over in
      // the sort array's room: the codes gathered to its start (each
      // written over entries already read), then the ranks after them.
      const GridSpan entries = gridSpanIn(sorted, n);
      for (int i = 0; i < n; i++)
      {
         const U32 code = sorted[i].code;
         __builtin_memcpy(&entries.code[i], &code, sizeof(code));
      }
      for (int i = 0; i < n; i++)
      {
         const U64 rank = rootRank(U32(i));
         __builtin_memcpy(&entries.rank[i], &rank, sizeof(rank));
      }
      table[0].pVectors   = nullptr;
      table[0].firstEntry = 0;
      grid->entries       = entries;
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
   // The grid road's entries: the codes written where it reads them.
   U8 *room = static_cast<U8 *>(dMalloc(gridRoomBytes(n)));
   const GridSpan entries = gridSpanIn(room, n);
   U32 *codes = entries.code;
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
      void *workspace = dMalloc(16 * dsize_t(n));
      done = quantizeCodeRuns(d, codes, scale, n, table, maxNodes, inUse, workspace);
      dFree(workspace);
   }
   if (!done)
   {
      dPrefault(entries.rank, sizeof(U64) * dsize_t(n));
      for (int i = 0; i < n; i++)
         entries.rank[i] = rootRank(U32(i));
      table[0].firstEntry = 0;
      table[0].numVectors = n;
      grid->entries       = entries;
      inUse = splitGridNodes(*grid, table, maxNodes);
   }
   delete grid;
   dFree(room);
   io_rNumOutputVectors = writeOutputs(table, inUse, d, out_pOutputVectors);
   dFree(table);
   dFree(centres);
   return true;
}
