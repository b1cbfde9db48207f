//-----------------------------------------------------------------------------
// The process heap behind dMalloc_r and every form of operator new.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstdint>
#include <new>
#include <string>
#include <thread>
#include <vector>
#include "platform/platform.h"
#include "platform/platformMemory.h"

namespace
{
// The value 7 is set only by the constructor, which shows that the tagged form of new still
// constructs the object.
struct Counted
{
   int value;
   Counted() : value(7) {}
};

struct alignas(64) Wide
{
   U8 bytes[64];
};

// The size is rounded up to the alignment, so each array element takes 256 bytes although only 16
// are declared.
struct alignas(256) Wider
{
   U8 bytes[16];
};

#ifndef EMBERFALL_SYSTEM_HEAP
// True when p is a payload in one of the process heap's block pages.
bool inGlobalHeap(const void *p)
{
   // Walks the pages from the newest link backwards. Pages without a header list are passed over,
   // and the last 32 bytes of a page don't count as payload.
   for (const Memory::PageRecord *page = Memory::global().pageList(); page; page = page->prevPage)
      if (page->headerList && p >= page->basePtr && p < page->basePtr + (page->allocSize - 32))
         return true;
   return false;
}
#endif
} // namespace

TEST(MemoryGlobal, ZeroByteTaggedRequestsGiveNull)
{
   // Being volatile, the zero is read at run time, so the compiler can't settle the request in
   // advance.
   volatile dsize_t none = 0;
   EXPECT_EQ(nullptr, dMalloc(none));
   EXPECT_EQ(nullptr, dRealloc(nullptr, 0));
   char *chars = new (__FILE_NAME__, __LINE__) char[none];
   EXPECT_EQ(nullptr, chars);
   Counted *obj = new (__FILE_NAME__, __LINE__) Counted;
   ASSERT_NE(nullptr, obj);
   EXPECT_EQ(7, obj->value);
   // An object from the tagged form is released with ordinary delete.
   delete obj;
}

TEST(MemoryGlobal, OverAlignedObjectsAreAligned)
{
   Wide *w = new Wide;
   Wider *arr = new Wider[3];
   Wider *nt = new (std::nothrow) Wider;
   EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(w) % 64);
   EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(arr) % 256);
   EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(nt) % 256);
   delete nt;
   delete[] arr;
   delete w;
}

#ifndef EMBERFALL_SYSTEM_HEAP
TEST(MemoryGlobal, EveryFormAllocatesFromTheEngineHeap)
{
   // The count is read right before and right after the single dMalloc, because other allocations
   // in the process use the same heap and would change it.
   U32 before = Memory::global().allocCount();
   void *m = dMalloc(10);
   EXPECT_EQ(before + 1, Memory::global().allocCount());
   int *one = new int(3);
   int *many = new int[5];
   int *none = new int[0];   // a standard form: a real, unique block
   int *quiet = new (std::nothrow) int;
   Wide *wide = new Wide;
   // 200 characters are too many for a string's internal buffer, so the text must be allocated.
   std::string text(200, 'x');   // the standard library allocates here too
   for (const void *p : {static_cast<const void *>(m), static_cast<const void *>(one),
                         static_cast<const void *>(many), static_cast<const void *>(none),
                         static_cast<const void *>(quiet), static_cast<const void *>(wide),
                         static_cast<const void *>(text.data())})
      EXPECT_TRUE(inGlobalHeap(p));
   // The header flags record whether a block came from the single or the array form of new.
   EXPECT_EQ(Memory::InUse, Memory::headerOf(one)->flags);
   EXPECT_EQ(Memory::InUseArray, Memory::headerOf(many)->flags);
   EXPECT_NE(nullptr, none);
   delete wide;
   delete quiet;
   delete[] none;
   delete[] many;
   delete one;
   // Growing from 10 to 5000 bytes may move the block, so the result replaces m and must still lie
   // in the heap.
   m = dRealloc(m, 5000);
   EXPECT_TRUE(inGlobalHeap(m));
   dFree(m);
}

// Threads a library might start share the process heap; it must stay whole.
TEST(MemoryGlobal, ConcurrentThreadsShareTheHeapSafely)
{
   std::vector<std::thread> threads;
   for (int t = 0; t < 4; t++)
      threads.emplace_back([t] {
         std::vector<std::string> keep;
         for (int i = 0; i < 20000; i++)
         {
            // Sizes run from 16 to 315, and the factor t + 3 gives each thread its own sequence.
            keep.emplace_back(size_t(16 + (i * (t + 3)) % 300), 'z');
            // Dropping the oldest string beyond 64 mixes frees with allocations throughout the
            // run.
            if (keep.size() > 64)
               keep.erase(keep.begin());
         }
      });
   // All threads must have finished before the heap is checked, so that nothing changes it during
   // validation. A null result means no problem was found.
   for (std::thread &th : threads)
      th.join();
   EXPECT_EQ(nullptr, Memory::global().validate());
}

TEST(MemoryGlobal, ProcessHeapKeepsItsInvariants)
{
   std::vector<std::string> churn;
   for (int i = 0; i < 500; i++)
      churn.emplace_back(size_t(i % 97 + 20), char('a' + i % 26));
   // Removing the first half moves the later strings down and frees many blocks of differing
   // sizes, which leaves gaps for the check.
   churn.erase(churn.begin(), churn.begin() + 250);
   Memory::HeapStats stats;
   EXPECT_EQ(nullptr, Memory::global().validate(&stats));
   // 250 strings remain, and the vector's own storage is one block more.
   EXPECT_GT(stats.blocks, 250u);
}
#endif
