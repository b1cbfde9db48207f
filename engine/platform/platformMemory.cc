//-----------------------------------------------------------------------------
// STAND-IN until the engine heap lands: every allocation forwards to the
// system allocator.
//-----------------------------------------------------------------------------
#include <cstdlib>
#include "platform/platform.h"

// Forwards engine allocation, and the new and delete forms with extra arguments, to the C
// allocator, ignoring those arguments.
void *dMalloc_r(dsize_t in_size, const char *, const U32) { return in_size ? malloc(in_size) : nullptr; }
void  dFree(void *p) { free(p); }
// A failed resize gives null but leaves p allocated, so callers must keep p until they have
// checked the result.
void *dRealloc(void *p, dsize_t n) { if (!n) { free(p); return nullptr; } return realloc(p, n); }
// Being noexcept, a null result makes the new expression skip the constructor.
void *operator new(dsize_t size, const char *, const U32) noexcept { return malloc(size ? size : 1); }
void *operator new[](dsize_t size, const char *, const U32) noexcept { return malloc(size ? size : 1); }
void  operator delete(void *mem, const char *, const U32) noexcept { free(mem); }
void  operator delete[](void *mem, const char *, const U32) noexcept { free(mem); }
