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
