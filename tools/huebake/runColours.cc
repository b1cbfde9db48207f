//-----------------------------------------------------------------------------
// The run road's first pass: finding the distinct vectors of a call, with
// their counts and the input positions of their copies (runRecords.h). Two
// ways: through a small open-addressed table while the colours are few,
// keeping the inputs as runs; or by a stable radix sort of (code, position)
// pairs. Both number the vectors and list each one's positions ascending,
// which the run coding relies on (a run is a vector and a stretch of its
// ascending position list).
//-----------------------------------------------------------------------------
#include <algorithm>
#include "huebake/runRecords.h"

namespace quantizer
{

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

template bool countColours<1>(const quantVector *, int, ValueCodes &, ColourIndex &, Colour *, int, int &,
                                 InputRun *, int &);
template float colourCentre<1>(const GridValues &, const Colour *, int, float *);
template bool sortColours<1>(const quantVector *, int, ValueCodes &, GridValues &, U64 *, Colour *&, int &);
template bool countColours<2>(const quantVector *, int, ValueCodes &, ColourIndex &, Colour *, int, int &,
                                 InputRun *, int &);
template float colourCentre<2>(const GridValues &, const Colour *, int, float *);
template bool sortColours<2>(const quantVector *, int, ValueCodes &, GridValues &, U64 *, Colour *&, int &);
template bool countColours<3>(const quantVector *, int, ValueCodes &, ColourIndex &, Colour *, int, int &,
                                 InputRun *, int &);
template float colourCentre<3>(const GridValues &, const Colour *, int, float *);
template bool sortColours<3>(const quantVector *, int, ValueCodes &, GridValues &, U64 *, Colour *&, int &);
template bool countColours<4>(const quantVector *, int, ValueCodes &, ColourIndex &, Colour *, int, int &,
                                 InputRun *, int &);
template float colourCentre<4>(const GridValues &, const Colour *, int, float *);
template bool sortColours<4>(const quantVector *, int, ValueCodes &, GridValues &, U64 *, Colour *&, int &);

} // namespace quantizer
