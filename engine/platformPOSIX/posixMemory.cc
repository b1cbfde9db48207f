//-----------------------------------------------------------------------------
// The engine heap's system layer on this host: pages from the C runtime and
// the raw memory moves.
//-----------------------------------------------------------------------------
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/single_threaded.h>
#include "platform/platform.h"

// A system block of megabytes ends its first 4 KiB page on a large-page
// boundary: whatever its owner writes at its start (the engine heap's page
// record and block header) stays out of the large-page spans that follow, so
// dPrefault can back the rest of the block with large pages. Such a block
// sits 2 MiB - 4 KiB into an aligned allocation 2 MiB longer; the shifted
// blocks live at any time (a few: one a large request) are listed, so a free
// knows which allocation a pointer came from without reading outside it.
namespace
{
const dsize_t csm_largePage = dsize_t(2) << 20;
const dsize_t csm_shift     = csm_largePage - 4096;
const int     csm_maxShifted = 256;

std::atomic_flag sgShiftedLock = ATOMIC_FLAG_INIT;
void            *sgShifted[csm_maxShifted];

struct ShiftedLock
{
   ShiftedLock()  { while (sgShiftedLock.test_and_set(std::memory_order_acquire)) {} }
   ~ShiftedLock() { sgShiftedLock.clear(std::memory_order_release); }
};

// Lists a shifted block; false when the list is full.
bool listShifted(void *block)
{
   ShiftedLock lock;
   for (void *&slot : sgShifted)
      if (!slot)
      {
         slot = block;
         return true;
      }
   return false;
}

// Takes a block off the list; false when it was not on it.
bool unlistShifted(void *block)
{
   ShiftedLock lock;
   for (void *&slot : sgShifted)
      if (slot == block)
      {
         slot = nullptr;
         return true;
      }
   return false;
}
} // namespace

void *dRealMalloc(dsize_t size)
{
   if (size < 2 * csm_largePage)
      return malloc(size);
   void *base = nullptr;
   if (posix_memalign(&base, csm_largePage, size + csm_largePage) != 0)
      return nullptr;
   void *block = static_cast<U8 *>(base) + csm_shift;
   if (listShifted(block))
      return block;
   // More large blocks than the list holds: this one is not shifted.
   free(base);
   return malloc(size);
}

void dRealFree(void *ptr)
{
   if (ptr && (reinterpret_cast<dsize_t>(ptr) & (csm_largePage - 1)) == csm_shift && unlistShifted(ptr))
      ptr = static_cast<U8 *>(ptr) - csm_shift;
   free(ptr);
}

void *dMemcpy(void *dst, const void *src, dsize_t size)  { return memcpy(dst, src, size); }
void *dMemmove(void *dst, const void *src, dsize_t size) { return memmove(dst, src, size); }
void *dMemset(void *dst, S32 value, dsize_t count)       { return memset(dst, value & 0xFF, count); }
S32   dMemcmp(const void *a, const void *b, dsize_t size){ return memcmp(a, b, size); }

// A block of megabytes that is about to be written from end to end is mapped
// by one request instead of one page fault per page: the whole pages inside
// it are populated for writing. Where the system cannot, the pages come one
// fault at a time as before.
void dPrefault(void *mem, dsize_t size)
{
#ifdef MADV_POPULATE_WRITE
   const dsize_t page = 4096;
   if (!mem || size < 64 * page)
      return;
   const dsize_t first = (reinterpret_cast<dsize_t>(mem) + page - 1) & ~(page - 1);
   const dsize_t last  = (reinterpret_cast<dsize_t>(mem) + size) & ~(page - 1);
#ifdef MADV_HUGEPAGE
   // Large pages for the whole large-page spans of the block, which nothing
   // has touched yet (a system block's owner writes only its first small
   // page, see dRealMalloc): on a virtual machine a fault costs far more than
   // the zeroing, and one fault per 2 MiB instead of per 4 KiB halves the
   // cost of mapping a block of megabytes. Blocks used here and there (a
   // page of small blocks, a work array partly used) keep small pages.
   const dsize_t from = (reinterpret_cast<dsize_t>(mem) + csm_largePage - 1) & ~(csm_largePage - 1);
   const dsize_t to   = (reinterpret_cast<dsize_t>(mem) + size) & ~(csm_largePage - 1);
   if (to > from)
      madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#endif
   if (last > first)
      madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE);
#else
   (void)mem;
   (void)size;
#endif
}

bool dIsSingleThreaded()
{
   return __libc_single_threaded;
}
