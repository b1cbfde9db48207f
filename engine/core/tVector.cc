//-----------------------------------------------------------------------------
// VectorResize: the one place where a Vector's storage changes size.
//-----------------------------------------------------------------------------
#include "core/tVector.h"

bool VectorResize(U32 *aSize, U32 *aCount, void **arrayPtr, U32 newCount, U32 elemSize)
{
   if (newCount == 0)
   {
      if (*arrayPtr)
         dFree(*arrayPtr);
      *arrayPtr = nullptr;
      *aSize = 0;
      *aCount = 0;
      return true;
   }
   // The byte count goes to the heap unchecked: a request too large for it
   // ends the process there, like any other impossible allocation, where
   // refusing here would leave callers constructing into storage too small.
   U64 blocks = (U64(newCount) + 15) / 16;
   U64 cap = blocks * 16;
   U64 bytes = cap * elemSize;
   if (cap != *aSize)
   {
      void *p = *arrayPtr ? dRealloc(*arrayPtr, dsize_t(bytes)) : dMalloc(dsize_t(bytes));
      *arrayPtr = p;
      *aSize = U32(cap);
   }
   *aCount = newCount;
   return true;
}
