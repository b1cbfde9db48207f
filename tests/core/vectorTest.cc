//-----------------------------------------------------------------------------
// Vector: growth in steps of 16 elements and the limits of its storage.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include "core/tVector.h"

// A size whose storage cannot be described ends the process through the
// memory manager, as any other impossible request does; it never leaves the
// array too small for the elements it then constructs.
TEST(VectorDeathTest, StorageTooLargeEndsTheProcess)
{
   EXPECT_EXIT(
      {
         Vector<U64> v;
         v.setSize(0x20000000);   // 4 GiB of elements
         v[0x1FFFFFFF] = 1;
      },
#ifdef _WIN32
      ::testing::ExitedWithCode(-1), "Memory Error");   // the whole 32-bit status
#else
      ::testing::ExitedWithCode(255), "Memory Error");
#endif
}

TEST(Vector, CapacityGrowsInSteps)
{
   Vector<U32> v;
   struct { U32 count, capacity; } steps[] = {{1, 16}, {16, 16}, {17, 32}, {100, 112}, {3, 112}, {0, 0}};
   for (auto &s : steps)
   {
      v.setSize(s.count);
      if (s.count == 0)
         v.compact();
      EXPECT_EQ(v.size(), s.count);
      EXPECT_EQ(v.memSize(), s.capacity) << s.count;
   }
}

// Appending one element at a time moves the storage a logarithmic number of
// times and leaves at most about half the count spare, so the log buffer and
// every other array built this way costs amortised constant time per element.
TEST(Vector, AppendingGrowsGeometrically)
{
   Vector<U32> v;
   U32 moves = 0, lastCapacity = 0;
   for (U32 i = 0; i < 1000000; i++)
   {
      v.push_back(i);
      if (v.memSize() != lastCapacity)
      {
         moves++;
         lastCapacity = v.memSize();
         EXPECT_EQ(lastCapacity % 16, 0u);
         EXPECT_LE(lastCapacity, v.size() + v.size() / 2 + 16) << v.size();
      }
   }
   EXPECT_LE(moves, 40u);
   for (U32 i = 0; i < v.size(); i += 9973)
      ASSERT_EQ(v[i], i);
}

#ifndef EMBERFALL_SYSTEM_HEAP
#include "platform/platformMemory.h"

namespace
{
U64 heapPageBytes()
{
   U64 total = 0;
   for (const Memory::PageRecord *page = Memory::global().pageList(); page; page = page->prevPage)
      total += page->allocSize;
   return total;
}
}

// Under the engine heap, the storage a growing array gives up is reused: the
// pages taken while an array grows to 32 MiB one element at a time stay
// within a few times its final size, and growing a second one the same way
// afterwards takes no new page at all.
TEST(Vector, GrowingUnderTheEngineHeapReusesWhatItFrees)
{
   const U32 count = 4u << 20;   // 32 MiB of U64
   U64 before = heapPageBytes();
   {
      Vector<U64> v;
      for (U32 i = 0; i < count; i++)
         v.push_back(i);
      EXPECT_EQ(v[count - 1], count - 1);
   }
   U64 grown = heapPageBytes() - before;
   EXPECT_LE(grown, U64(count) * 8 * 4) << grown;
   U64 afterFirst = heapPageBytes();
   {
      Vector<U64> w;
      for (U32 i = 0; i < count; i++)
         w.push_back(i);
   }
   EXPECT_EQ(heapPageBytes(), afterFirst);
   EXPECT_EQ(Memory::global().validate(), nullptr);
}
#endif
