//-----------------------------------------------------------------------------
// FrameAllocator: the scratch stack.
//-----------------------------------------------------------------------------
#include "core/frameAllocator.h"
#include "platform/platform.h"

U8 *FrameAllocator::smBuffer = nullptr;
U32 FrameAllocator::smWaterMark = 0;
U32 FrameAllocator::smHighWaterMark = 0;

void FrameAllocator::init(const U32 frameSize)
{
   destroy();
   smBuffer = frameSize ? new (__FILE_NAME__, __LINE__) U8[frameSize] : nullptr;
   smHighWaterMark = frameSize;
   smWaterMark = 0;
}

void FrameAllocator::destroy()
{
   delete[] smBuffer;
   smBuffer = nullptr;
   smWaterMark = 0;
   smHighWaterMark = 0;
}

// The comparison is written as a subtraction so a huge request cannot wrap
// the sum back inside the buffer.
void *FrameAllocator::alloc(const U32 allocSize)
{
   if (!smBuffer || smWaterMark > smHighWaterMark || allocSize > smHighWaterMark - smWaterMark)
      return nullptr;
   void *piece = smBuffer + smWaterMark;
   smWaterMark += allocSize;
   return piece;
}
