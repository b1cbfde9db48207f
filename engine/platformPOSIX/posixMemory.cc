//-----------------------------------------------------------------------------
// The engine heap's system layer on this host: pages from the C runtime and
// the raw memory moves.
//-----------------------------------------------------------------------------
#include <cstdlib>
#include <cstring>
#include "platform/platform.h"

void *dRealMalloc(dsize_t size)                          { return malloc(size); }
void  dRealFree(void *ptr)                               { free(ptr); }
void *dMemcpy(void *dst, const void *src, dsize_t size)  { return memcpy(dst, src, size); }
void *dMemmove(void *dst, const void *src, dsize_t size) { return memmove(dst, src, size); }
void *dMemset(void *dst, S32 value, dsize_t count)       { return memset(dst, value & 0xFF, count); }
S32   dMemcmp(const void *a, const void *b, dsize_t size){ return memcmp(a, b, size); }
