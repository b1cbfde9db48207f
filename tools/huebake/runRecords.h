//-----------------------------------------------------------------------------
// The run road's records: the sort array held run-length coded.
//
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
#ifndef _HUEBAKE_RUNRECORDS_H_
#define _HUEBAKE_RUNRECORDS_H_

#include <emmintrin.h>
#include "huebake/gridValues.h"

namespace quantizer
{

// Run coding is taken when at most one input in this many is a distinct
// vector: its tables grow with the distinct vectors, 52 bytes each.
const int csm_runShare = 8;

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

// Counts the distinct vectors of the inputs through index while they stay
// within maxColours, keeping the inputs as runs of one vector; false when
// there are more, or an input is not a grid value.
template <int D>
bool countColours(const quantVector *in, int n, ValueCodes &codes, ColourIndex &index, Colour *colours,
                  int maxColours, int &numColours, InputRun *runs, int &numRuns);

// Weight and centre of all inputs from their distinct vectors; exact.
template <int D>
float colourCentre(const GridValues &g, const Colour *colours, int numColours, float *centre);

// The same by sorting (code, position) pairs in the workspace (16 bytes an
// input); false when an input is not a grid value or too many are distinct.
template <int D>
bool sortColours(const quantVector *in, int n, ValueCodes &codes, GridValues &g, U64 *workspace,
                 Colour *&coloursOut, int &numColours);

// The number of distinct vectors among the first inputs (at most 8192 of
// them), or -1 when one is not made of the call's 256 values.
int sampleColours(const quantVector *in, int n, int d, ValueCodes &codes);

} // namespace quantizer

#endif // _HUEBAKE_RUNRECORDS_H_
