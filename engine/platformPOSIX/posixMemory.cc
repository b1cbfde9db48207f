//-----------------------------------------------------------------------------
// The engine heap's system layer on this host: pages from the C runtime and
// the raw memory moves.
//-----------------------------------------------------------------------------
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include "platform/platform.h"

// Blocks of megabytes start on a large-page boundary, so a block the engine
// heap carves from one (48 bytes in) can be backed by large pages when it is
// about to be written in whole (dPrefault). A system block of 16 MiB or more
// serves one large request and is backed by large pages from its first byte;
// smaller ones (the heap's 8 MiB pages of small blocks among them) only where
// dPrefault asks, so a page of small blocks is not mapped 2 MiB at a time.
void *dRealMalloc(dsize_t size)
{
   const dsize_t large = dsize_t(2) << 20;
   if (size < 2 * large)
      return malloc(size);
   void *mem = nullptr;
   if (posix_memalign(&mem, large, size) != 0)
      return nullptr;
#ifdef MADV_HUGEPAGE
   if (size >= 8 * large)
      madvise(mem, size & ~(large - 1), MADV_HUGEPAGE);
#endif
   return mem;
}
void  dRealFree(void *ptr)                               { free(ptr); }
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
   // Large pages for the large-page spans of the block: on a virtual machine
   // a fault costs far more than zeroing, and one fault per 2 MiB instead of
   // per 4 KiB halves the cost of mapping a block of megabytes. A block that
   // starts within the first page of a large page (a heap block at the start
   // of a system block) takes that large page too: the bytes before it are
   // the heap's own header, in use already.
   const dsize_t large = dsize_t(2) << 20;
   const dsize_t at = reinterpret_cast<dsize_t>(mem);
   dsize_t from = at & ~(large - 1);
   if (at - from >= page)
      from += large;
   const dsize_t to = (at + size) & ~(large - 1);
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
