//-----------------------------------------------------------------------------
// FrameAllocator: one preallocated scratch buffer used as a stack.
//
// Callers note the water mark, take memory, and put the water mark back when
// done. A request that would pass the end of the buffer is refused with null,
// so a caller fed oversized outside input (a PNG with an enormous row, say)
// sees a failure instead of memory past the buffer.
//-----------------------------------------------------------------------------
#ifndef _EF_FRAMEALLOCATOR_H_
#define _EF_FRAMEALLOCATOR_H_

#include "platform/types.h"

class FrameAllocator
{
   static U8 *smBuffer;          ///< the buffer
   static U32 smWaterMark;       ///< bytes in use from the start of the buffer
   static U32 smHighWaterMark;   ///< the buffer's size

 public:
   static void  init(const U32 frameSize);       // allocate the buffer, nothing in use
   static void  destroy();                       // release the buffer; everything 0
   static void *alloc(const U32 allocSize);      // the next allocSize bytes, unaligned; null past the end

   static void setWaterMark(const U32 waterMark) { smWaterMark = waterMark; }  // restore a noted mark
   static U32  getWaterMark()                    { return smWaterMark; }       // bytes in use
   static U32  getHighWaterMark()                { return smHighWaterMark; }   // the buffer's size
};

/// Notes the water mark on construction and restores it on destruction.
class FrameAllocatorMarker
{
   U32 mMark;

 public:
   FrameAllocatorMarker() : mMark(FrameAllocator::getWaterMark()) {}
   ~FrameAllocatorMarker() { FrameAllocator::setWaterMark(mMark); }
   void *alloc(const U32 allocSize) { return FrameAllocator::alloc(allocSize); }
};

#endif // _EF_FRAMEALLOCATOR_H_
