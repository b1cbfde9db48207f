//-----------------------------------------------------------------------------
// A long random run of allocations, releases and resizes on a small private
// heap, with every invariant checked after every step and every payload
// checked for damage.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <random>
#include <vector>
#include "platform/platformMemory.h"

namespace
{
// Keeps a fixed table of slots and, at each step, allocates, frees or resizes the block of one
// random slot on a single private heap. A slot holds the block, its requested size and a seed
// byte, so the expected bytes can be recomputed instead of stored. Contents are compared before
// every release and around every resize, then rewritten. At the end the remaining blocks are freed
// and the heap must have merged back to one block per page.
struct Slot
{
   U8     *mem = nullptr;
   dsize_t size = 0;
   U8      fill = 0;
};

// Mostly small requests, some medium, a few larger than a page.
dsize_t pickSize(std::mt19937 &rng)
{
   U32 roll = rng() % 100;
   if (roll < 70)
      return 1 + rng() % 128;
   if (roll < 96)
      return 129 + rng() % 2048;
   return 2049 + rng() % 100000;
}

void fill(Slot &s, std::mt19937 &rng)
{
   // Bytes count up from the seed modulo 256, so 254 is followed by 255, 0, 1; a copy shifted by a
   // few bytes is noticed too.
   s.fill = U8(rng());
   for (dsize_t i = 0; i < s.size; i++)
      s.mem[i] = U8(s.fill + i);
}

bool intact(const Slot &s, dsize_t upTo)
{
   for (dsize_t i = 0; i < upTo; i++)
      if (s.mem[i] != U8(s.fill + i))
         return false;
   return true;
}
} // namespace

TEST(MemorySoak, MixedOperationsKeepEveryInvariant)
{
   const U32 steps = 120000;
   Memory::Heap heap(64 * 1024);
   // The constant seed repeats the same sequence in each run, so a reported step can be reached
   // again.
   std::mt19937 rng(20261218);
   std::vector<Slot> slots(160);
   U32 allocs = 0, frees = 0, reallocs = 0;

   for (U32 step = 0; step < steps; step++)
   {
      Slot &s = slots[rng() % slots.size()];
      if (!s.mem)
      {
         s.size = pickSize(rng);
         s.mem = static_cast<U8 *>(heap.alloc(s.size, rng() % 4 == 0));
         ASSERT_NE(nullptr, s.mem);
         fill(s, rng);
         allocs++;
      }
      else if (rng() % 2)
      {
         ASSERT_TRUE(intact(s, s.size)) << "payload damaged before free at step " << step;
         heap.free(s.mem);
         s = Slot();
         frees++;
      }
      else
      {
         ASSERT_TRUE(intact(s, s.size)) << "payload damaged before resize at step " << step;
         // The new size is at least 1, since a resize to zero would free the block and return
         // null.
         dsize_t to = (rng() % 3 == 0) ? s.size + rng() % 64 : pickSize(rng);
         s.mem = static_cast<U8 *>(heap.realloc(s.mem, to));
         ASSERT_NE(nullptr, s.mem);
         // s.size is still the old size here: growing 100 to 130 compares 100 bytes, shrinking to
         // 40 compares 40.
         ASSERT_TRUE(intact(s, getMin(s.size, to))) << "resize lost contents at step " << step;
         s.size = to;
         fill(s, rng);
         reallocs++;
      }
      if (const char *why = heap.validate())
         FAIL() << "step " << step << ": " << why;
   }
   // Each operation settles near a third of the steps, about 40000, well above these floors of
   // 30000 and 15000.
   EXPECT_GT(allocs, steps / 4);
   EXPECT_GT(frees, steps / 8);
   EXPECT_GT(reallocs, steps / 8);

   for (Slot &s : slots)
   {
      if (!s.mem)
         continue;
      ASSERT_TRUE(intact(s, s.size));
      heap.free(s.mem);
   }
   Memory::HeapStats stats;
   ASSERT_EQ(nullptr, heap.validate(&stats));
   EXPECT_EQ(stats.blockPages, stats.blocks) << "every page is one free block again";
   EXPECT_EQ(stats.blockPages, stats.freeBlocks);
   heap.releaseAll();
}
