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
//-----------------------------------------------------------------------------
#include "platform/platform.h"
#include "huebake/quantVector.h"
#include "huebake/quantizerRecords.h"
#include "huebake/gridRoad.h"
#include "huebake/runRoad.h"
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
      grid->base = in_pVectors;
      if (!gridValues(*codes, d, *grid))
      {
         delete grid;
         grid = nullptr;
      }
   }
   if (grid)
      inUse = splitGridNodes(*grid, table, maxNodes);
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
