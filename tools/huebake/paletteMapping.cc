//-----------------------------------------------------------------------------
// Stage 4 of a bitmap's quantization: every pixel of every mip level to its
// nearest palette entry, the lowest index winning a tie. The plain mapping
// tries every entry; the fast one (NearestSearch) compares a pixel with the
// few entries that can be nearest in its cell of the colour grid and decides
// exactly as the plain one does (guarded by plainPathTest's whole-tool test
// in tests/tools, which converts the generated textures both ways and
// compares the bytes).
//-----------------------------------------------------------------------------
#include <atomic>
#include <condition_variable>
#include <emmintrin.h>
#include <mutex>
#include <system_error>
#include <thread>
#include "platform/platform.h"
#include "huebake/bitmapQuantizer.h"

namespace
{

const int csm_paletteSize = 256;

typedef float (*DistanceFn)(GPalette *, const unsigned char *, const unsigned int);

// Stage 4, plainly: every pixel of every level against every palette entry;
// the lowest index wins a tie.
void mapPixelsPlain(const GBitmap &in, GBitmap *out, int numColors, DistanceFn distance)
{
   GPalette *palette = out->pPalette;
   for (U32 level = 0; level < in.numMipLevels; level++)
      for (U32 x = 0; x < in.levelWidth(level); x++)
         for (U32 y = 0; y < in.levelHeight(level); y++)
         {
            const U8 *pixel = in.pixelAddress(x, y, level);
            U32   bestIndex = 0;
            float best      = distance(palette, pixel, 0);
            for (int i = 1; i < numColors; i++)
            {
               float d = distance(palette, pixel, U32(i));
               if (d < best)
               {
                  best      = d;
                  bestIndex = U32(i);
               }
            }
            *out->pixelAddress(x, y, level) = U8(bestIndex);
         }
}

/// Nearest-colour search over a grid of cells, 16 channel values wide (4096
/// cells for RGB, 65536 for RGBA). Each cell keeps the entries that can be
/// nearest to some colour inside it, so a pixel is compared with a few
/// entries instead of all of them. The best distance for any colour in a
/// cell is at most the smallest, over the entries, of the entry's largest
/// distance to the cell; an entry whose smallest distance to the cell exceeds
/// that bound is never nearest nor tied there. A cell's list is made in one
/// shared pool once pixels of four distinct colours have fallen into it
/// (before that they are compared with every entry), so a flat image pays
/// for few cells; answers are also kept by colour for the colours met last.
///
/// Candidates are compared four at a time: channels as 16-bit lanes, the
/// squared differences summed by pairs into 32-bit lanes, and each distance
/// shifted up by 8 bits with the entry's index below it, so the smallest
/// such number is the nearest entry with the lowest index among equals.
/// Distances are exact integers, so this decides exactly as comparing the
/// floats of calcDistRGB/calcDistRGBA does.
struct NearestSearch
{
   static const int csm_cellShift = 4;
   static const int csm_steps     = 256 >> csm_cellShift;
   static const int csm_buildAfter = 4;    ///< searches of a cell through every entry before it is built

   /// Four candidates: red and green, blue and alpha, as 16-bit pairs, and
   /// their palette indices.
   struct Block
   {
      __m128i redGreen;
      __m128i blueAlpha;
      __m128i index;
   };

   int    channels;
   int    numColors;
   int    colour[csm_paletteSize][4];   ///< entry channels, by palette index (alpha 0 for RGB)
   int   *cellStart;                    ///< each cell's first block in the pool; -1 until first needed
   U16   *cellBlocks;                   ///< each cell's number of blocks
   Block *blocks;                       ///< the pool: per cell its candidates, nearest to the cell first
   int   *reach;                        ///< per block: its first candidate's smallest distance to the cell
   int    used, capacity;               ///< blocks in use and allocated
   U8    *misses;                       ///< per cell not yet built: searches made without it
   Block  every[csm_paletteSize / 4];   ///< all entries, by index, for cells used too little to build
   int    everyBlocks;
   U64    cacheColour[4096];            ///< recent answers by colour (colour + 1; 0 for none)
   U8     cacheAnswer[4096];

   NearestSearch(const GPalette &palette, int in_numColors, int in_channels)
   {
      channels  = in_channels;
      numColors = in_numColors;
      for (int i = 0; i < numColors; i++)
      {
         const ColorI &c = palette.getColor(U32(i));
         colour[i][0] = c.red, colour[i][1] = c.green, colour[i][2] = c.blue;
         colour[i][3] = channels == 4 ? c.alpha : 0;
      }
      int cells = 1;
      for (int k = 0; k < channels; k++)
         cells *= csm_steps;
      cellStart  = static_cast<int *>(dMalloc(sizeof(int) * dsize_t(cells)));
      cellBlocks = static_cast<U16 *>(dMalloc(sizeof(U16) * dsize_t(cells)));
      for (int cell = 0; cell < cells; cell++)
         cellStart[cell] = -1;
      misses = static_cast<U8 *>(dMalloc(dsize_t(cells)));
      dMemset(misses, 0, dsize_t(cells));
      dMemset(cacheColour, 0, sizeof(cacheColour));
      U8 all[csm_paletteSize];
      for (int i = 0; i < numColors; i++)
         all[i] = U8(i);
      everyBlocks = (numColors + 3) / 4;
      fillBlocks(every, all, numColors);
      used = 0;
      capacity = 1024;
      blocks = static_cast<Block *>(dMalloc(sizeof(Block) * dsize_t(capacity)));
      reach  = static_cast<int *>(dMalloc(sizeof(int) * dsize_t(capacity)));
   }
   ~NearestSearch()
   {
      dFree(misses);
      dFree(reach);
      dFree(blocks);
      dFree(cellBlocks);
      dFree(cellStart);
   }
   NearestSearch(const NearestSearch &) = delete;
   NearestSearch &operator=(const NearestSearch &) = delete;

   // The count entries of slots, four to a block; a short last block
   // repeats its last entry.
   void fillBlocks(Block *out, const U8 *slots, int count) const
   {
      for (int b = 0; b < (count + 3) / 4; b++)
      {
         alignas(16) S16 rg[8], ba[8];
         alignas(16) S32 idx[4];
         for (int l = 0; l < 4; l++)
         {
            const int j = 4 * b + l < count ? 4 * b + l : count - 1;
            const int *c = colour[slots[j]];
            rg[2 * l] = S16(c[0]), rg[2 * l + 1] = S16(c[1]);
            ba[2 * l] = S16(c[2]), ba[2 * l + 1] = S16(c[3]);
            idx[l] = slots[j];
         }
         out[b].redGreen  = _mm_load_si128(reinterpret_cast<const __m128i *>(rg));
         out[b].blueAlpha = _mm_load_si128(reinterpret_cast<const __m128i *>(ba));
         out[b].index     = _mm_load_si128(reinterpret_cast<const __m128i *>(idx));
      }
   }

   void buildCell(int cell)
   {
      int lo[4] = {0, 0, 0, 0}, hi[4] = {0, 0, 0, 0};
      for (int k = 0, rest = cell; k < channels; k++, rest /= csm_steps)
      {
         lo[k] = (rest % csm_steps) << csm_cellShift;
         hi[k] = lo[k] + (1 << csm_cellShift) - 1;
      }
      int nearDist[csm_paletteSize];
      int bound = 0x7FFFFFFF;
      for (int i = 0; i < numColors; i++)
      {
         int nearSum = 0, farSum = 0;
         for (int k = 0; k < channels; k++)
         {
            const int v = colour[i][k];
            const int below = lo[k] - v, above = v - hi[k];
            const int gap = below > 0 ? below : (above > 0 ? above : 0);
            nearSum += gap * gap;
            const int toLo = v - lo[k], toHi = v - hi[k];
            farSum += toLo * toLo > toHi * toHi ? toLo * toLo : toHi * toHi;
         }
         nearDist[i] = nearSum;
         bound = farSum < bound ? farSum : bound;
      }
      // Candidates by their smallest distance to the cell (insertion keeps
      // equal distances in index order), so a search can stop at the first
      // block that cannot come as close as the best found.
      U8  slots[csm_paletteSize];
      int near[csm_paletteSize];
      int count = 0;
      for (int i = 0; i < numColors; i++)
         if (nearDist[i] <= bound)
         {
            int j = count++;
            for (; j > 0 && near[j - 1] > nearDist[i]; j--)
               slots[j] = slots[j - 1], near[j] = near[j - 1];
            slots[j] = U8(i), near[j] = nearDist[i];
         }
      const int numBlocks = (count + 3) / 4;
      if (used + numBlocks > capacity)
      {
         while (used + numBlocks > capacity)
            capacity *= 2;
         blocks = static_cast<Block *>(dRealloc(blocks, sizeof(Block) * dsize_t(capacity)));
         reach  = static_cast<int *>(dRealloc(reach, sizeof(int) * dsize_t(capacity)));
      }
      fillBlocks(blocks + used, slots, count);
      for (int b = 0; b < numBlocks; b++)
         reach[used + b] = near[4 * b];
      cellStart[cell]  = used;
      cellBlocks[cell] = U16(numBlocks);
      used += numBlocks;
   }

   int distance(const U8 *pixel, int index) const
   {
      int sum = 0;
      for (int k = 0; k < channels; k++)
      {
         const int diff = colour[index][k] - pixel[k];
         sum += diff * diff;
      }
      return sum;
   }

   // Nearest entry, lowest index among equals. guess is any entry (a
   // neighbour's answer is usually near): it only tightens the first bound.
   int nearest(const U8 *pixel, int guess)
   {
      const int alpha = channels == 4 ? pixel[3] : 0;
      const U32 key = U32(pixel[0]) | U32(pixel[1]) << 8 | U32(pixel[2]) << 16 | U32(alpha) << 24;
      const U32 slot = (key * 2654435761u) >> 20;
      if (cacheColour[slot] == U64(key) + 1)
         return cacheAnswer[slot];
      int cell = 0;
      for (int k = channels - 1; k >= 0; k--)
         cell = cell * csm_steps + (pixel[k] >> csm_cellShift);
      int answer;
      if (cellStart[cell] < 0 && misses[cell] < csm_buildAfter)
      {
         // A cell met only a few times is cheaper searched through every entry.
         misses[cell]++;
         answer = search(pixel, alpha, guess, every, nullptr, everyBlocks);
      }
      else
      {
         if (cellStart[cell] < 0)
            buildCell(cell);
         answer = search(pixel, alpha, guess, blocks + cellStart[cell], reach + cellStart[cell], cellBlocks[cell]);
      }
      cacheColour[slot] = U64(key) + 1;
      cacheAnswer[slot] = U8(answer);
      return answer;
   }

   // The nearest among count blocks of candidates; near (when given) says
   // how close each block's first candidate can come, ascending.
   int search(const U8 *pixel, int alpha, int guess, const Block *b, const int *near, int count) const
   {
      const __m128i rg = _mm_set1_epi32(int(pixel[0]) | (int(pixel[1]) << 16));
      const __m128i ba = _mm_set1_epi32(int(pixel[2]) | (alpha << 16));
      int best = (distance(pixel, guess) << 8) | guess;
      __m128i lanes = _mm_set1_epi32(best);
      for (int j = 0; j < count; j++)
      {
         // Stop at the first block that cannot come as close as the best so
         // far: some lane already holds a distance below its reach.
         if (near && _mm_movemask_epi8(_mm_cmplt_epi32(lanes, _mm_set1_epi32(near[j] << 8))))
            break;
         const __m128i dRG = _mm_sub_epi16(rg, b[j].redGreen);
         const __m128i dBA = _mm_sub_epi16(ba, b[j].blueAlpha);
         const __m128i d = _mm_add_epi32(_mm_madd_epi16(dRG, dRG), _mm_madd_epi16(dBA, dBA));
         const __m128i key = _mm_or_si128(_mm_slli_epi32(d, 8), b[j].index);
         const __m128i less = _mm_cmplt_epi32(key, lanes);
         lanes = _mm_or_si128(_mm_and_si128(less, key), _mm_andnot_si128(less, lanes));
      }
      // The smallest of the four lanes.
      __m128i m = _mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2));
      __m128i lt = _mm_cmplt_epi32(m, lanes);
      m = _mm_or_si128(_mm_and_si128(lt, m), _mm_andnot_si128(lt, lanes));
      __m128i m2 = _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1));
      lt = _mm_cmplt_epi32(m2, m);
      m = _mm_or_si128(_mm_and_si128(lt, m2), _mm_andnot_si128(lt, m));
      best = _mm_cvtsi128_si32(m);
      return best & 0xFF;
   }
};

// Rows y0 to y1 of one level to their nearest entries. Neighbouring pixels
// are often equal (the same answer) or alike (a good first guess).
void mapRows(NearestSearch &search, const GBitmap &in, GBitmap *out, U32 level, U32 y0, U32 y1)
{
   const int channels = int(in.bytesPerPixel);
   const U32 w = in.levelWidth(level);
   const U8 *src = in.pixelAddress(0, 0, level);
   U8 *dst = out->pixelAddress(0, 0, level);
   for (U32 y = y0; y < y1; y++)
   {
      const U8 *row = src + dsize_t(y) * w * channels;
      U8 *outRow = dst + dsize_t(y) * w;
      // A pixel equal to the one before it gets the same answer; the
      // colour is compared as one number.
      const U32 mask = channels == 4 ? 0xFFFFFFFFu : 0x00FFFFFFu;
      U32 last = 0;
      int answer = -1;
      // Four pixels at once while they all repeat the one before them
      // (flat areas): one comparison of 12 or 16 bytes, four answers.
      // Tried once a pixel has repeated the one before it; the pattern
      // of four copies is made then, not for every new colour.
      __m128i repeat = _mm_setzero_si128();
      const U32 repeatMask = channels == 4 ? 0xFFFF : 0x0FFF;
      bool repeating = false, patterned = false;
      for (U32 x = 0; x < w; x++)
      {
         if (repeating && x + 6 <= w)
         {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + dsize_t(x) * channels));
            if (U32(_mm_movemask_epi8(_mm_cmpeq_epi8(four, repeat)) & repeatMask) == repeatMask)
            {
               const U32 a = U32(answer) * 0x01010101u;
               __builtin_memcpy(outRow + x, &a, 4);
               x += 3;
               continue;
            }
         }
         const U8 *pixel = row + dsize_t(x) * channels;
         U32 colour;
         if (channels == 4)
            __builtin_memcpy(&colour, pixel, 4);
         else
            colour = U32(pixel[0]) | U32(pixel[1]) << 8 | U32(pixel[2]) << 16;
         colour &= mask;
         repeating = answer >= 0 && colour == last;
         if (!repeating)
         {
            answer = search.nearest(pixel, answer < 0 ? 0 : answer);
            last = colour;
            patterned = false;
         }
         else if (!patterned)
         {
            if (channels == 4)
               repeat = _mm_set1_epi32(int(colour));
            else
            {
               // Four 3-byte pixels: the first 12 bytes of the pattern.
               const U64 three = U64(colour) | U64(colour) << 24 | U64(colour) << 48;
               repeat = _mm_set_epi64x(S64(U64(colour) >> 16 | U64(colour) << 8), S64(three));
            }
            patterned = true;
         }
         outRow[x] = U8(answer);
      }
   }
}

/// The mapping cut into pieces of rows, taken in turn by the workers. The
/// caller waits for the pieces, never for the workers: a worker the system
/// has not run yet (its core busy with another process) may start after the
/// last piece is done, finds none left and leaves. So the record lives until
/// the last of its users lets go of it, and a worker reads the bitmaps and
/// the palette only once it holds a piece, while the caller still waits.
struct MappingWork
{
   const GBitmap           *in;
   GBitmap                 *out;
   int                      numColors;
   U32                      rowsPerPiece;
   std::atomic<U32>         next{0};
   std::atomic<U32>         done{0};
   std::atomic<int>         users{1};
   std::mutex               lock;
   std::condition_variable  finished;
   U32                      numPieces = 0;
   U32                      pieceLevel[64 * 1024];   ///< per piece: its level
   U32                      pieceRow[64 * 1024];     ///< per piece: its first row
};

void releaseWork(MappingWork *work)
{
   if (work->users.fetch_sub(1, std::memory_order_acq_rel) == 1)
      delete work;
}

// Takes pieces until none is left. Its own search is made with its first
// piece and let go of before its last piece counts as done, so nothing of
// the worker's touches the mapping's data once the caller may go on.
void mapPieces(MappingWork &work)
{
   NearestSearch *search = nullptr;
   U32 p = work.next++;
   while (p < work.numPieces)
   {
      if (!search)
         search = new ("bitmapQuantizer", __LINE__)
            NearestSearch(*work.out->pPalette, work.numColors, int(work.in->bytesPerPixel));
      const U32 level = work.pieceLevel[p], y0 = work.pieceRow[p], h = work.in->levelHeight(level);
      const U32 y1 = y0 + work.rowsPerPiece < h ? y0 + work.rowsPerPiece : h;
      mapRows(*search, *work.in, work.out, level, y0, y1);
      p = work.next++;
      if (p >= work.numPieces)
      {
         delete search;
         search = nullptr;
      }
      if (work.done.fetch_add(1, std::memory_order_acq_rel) + 1 == work.numPieces)
      {
         std::lock_guard<std::mutex> hold(work.lock);
         work.finished.notify_all();
      }
   }
   delete search;
}

void helperMain(MappingWork *work)
{
   mapPieces(*work);
   releaseWork(work);
}

} // namespace

// Stage 4: every pixel of every level to the nearest palette entry, the
// lowest index winning a tie, as the plain mapping decides. Each pixel's
// answer depends on its colour alone, so pieces of rows go to as many
// workers as workerThreads gives, each with its own search, and the bytes
// are the same however the pieces are shared out.
void mapPixelsToPalette(const GBitmap &in, GBitmap *out, int numColors)
{
   // Entry 0 is always a candidate, as in the plain mapping, even with no colours.
   if (numColors < 1)
      numColors = 1;
   U64 pixels = 0;
   for (U32 level = 0; level < in.numMipLevels; level++)
      pixels += U64(in.levelWidth(level)) * in.levelHeight(level);
   MappingWork *work = new ("bitmapQuantizer", __LINE__) MappingWork;
   work->in = &in;
   work->out = out;
   work->numColors = numColors;
   // Pieces of about 16K pixels.
   const U32 w = in.levelWidth(0);
   work->rowsPerPiece = w >= 16384 ? 1 : 16384 / w;
   for (U32 level = 0; level < in.numMipLevels; level++)
      for (U32 y = 0; y < in.levelHeight(level); y += work->rowsPerPiece)
      {
         if (work->numPieces == 64 * 1024)
         {
            // Never for a bitmap the engine makes; one piece then holds the rest.
            work->rowsPerPiece = 0xFFFFFFFFu;
            break;
         }
         work->pieceLevel[work->numPieces] = level;
         work->pieceRow[work->numPieces++] = y;
      }
   if (work->rowsPerPiece == 0xFFFFFFFFu)
   {
      // Too many pieces to list: one worker, level by level.
      work->numPieces = 0;
      for (U32 level = 0; level < in.numMipLevels; level++)
      {
         work->pieceLevel[work->numPieces] = level;
         work->pieceRow[work->numPieces++] = 0;
      }
   }
   const int threads = work->rowsPerPiece == 0xFFFFFFFFu ? 1 : workerThreads(pixels, work->numPieces);
   for (int t = 1; t < threads; t++)
   {
      // Workers take pieces until none is left, so however many start
      // (the system may refuse one), every piece is mapped.
      work->users++;
      try
      {
         std::thread(helperMain, work).detach();
      }
      catch (const std::system_error &)
      {
         work->users--;
         break;
      }
   }
   mapPieces(*work);
   {
      std::unique_lock<std::mutex> hold(work->lock);
      work->finished.wait(hold, [work] { return work->done.load(std::memory_order_acquire) == work->numPieces; });
   }
   releaseWork(work);
}

void mapPixelsToPalettePlain(const GBitmap &in, GBitmap *out, int numColors)
{
   mapPixelsPlain(in, out, numColors, in.bytesPerPixel == 4 ? calcDistRGBA : calcDistRGB);
}
