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
      ::testing::ExitedWithCode(255), "Memory Error");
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
