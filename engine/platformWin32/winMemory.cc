//-----------------------------------------------------------------------------
// The engine heap's system layer on Windows: pages from the C runtime and
// the raw memory moves.
//-----------------------------------------------------------------------------
#include <cstdlib>
#include <cstring>
#include "platform/platform.h"

void *dRealMalloc(dsize_t size) { return malloc(size); }
void  dRealFree(void *ptr)      { free(ptr); }

void *dMemcpy(void *dst, const void *src, dsize_t size)  { return memcpy(dst, src, size); }
void *dMemmove(void *dst, const void *src, dsize_t size) { return memmove(dst, src, size); }
void *dMemset(void *dst, S32 value, dsize_t count)       { return memset(dst, value & 0xFF, count); }
S32   dMemcmp(const void *a, const void *b, dsize_t size){ return memcmp(a, b, size); }

// The system maps the pages of a block as they are first written.
void dPrefault(void *, dsize_t) {}

// The runtime keeps no record of whether a thread was ever started, so the
// heap always takes its lock.
bool dIsSingleThreaded()
{
   return false;
}
