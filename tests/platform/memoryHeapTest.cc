//-----------------------------------------------------------------------------
// Exact block layouts of the engine heap, on private heaps with small pages,
// so the process heap (which the test framework itself uses) is not involved.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>
#include "platform/platform.h"
#include "platform/platformMemory.h"

using Memory::Header;
using Memory::Heap;
using Memory::HeapStats;

namespace
{
const U32 PageSize = 4096;   // usable bytes of a block page in these tests

Header *hdr(void *p) { return Memory::headerOf(p); }

// The newest page that holds blocks (tree-node slabs are pages too).
const Memory::PageRecord *newestBlockPage(const Heap &heap)
{
   const Memory::PageRecord *page = heap.pageList();
   while (page && !page->headerList)
      page = page->prevPage;
   return page;
}

// A private heap that checks every invariant when the test is done with it.
class MemoryHeap : public ::testing::Test
{
protected:
   Heap heap{PageSize};

   void TearDown() override
   {
      EXPECT_EQ(nullptr, heap.validate());
      heap.releaseAll();
   }

   void *get(dsize_t n) { return heap.alloc(n, false); }

   // Allocates n bytes followed by an in-use fence, so that freeing the
   // first block later leaves it free on its own.
   void *fenced(dsize_t n)
   {
      void *p = get(n);
      get(16);
      return p;
   }

   HeapStats stats()
   {
      HeapStats s;
      const char *why = heap.validate(&s);
      EXPECT_EQ(nullptr, why);
      return s;
   }
};
} // namespace

TEST_F(MemoryHeap, ZeroBytesGiveNullAndCountNothing)
{
   EXPECT_EQ(nullptr, heap.alloc(0, false));
   EXPECT_EQ(nullptr, heap.alloc(0, true));
   EXPECT_EQ(nullptr, heap.realloc(nullptr, 0));
   EXPECT_EQ(0u, heap.allocCount());
   EXPECT_EQ(nullptr, heap.pageList()) << "a zero-byte request must not take a page";
   get(1);
   EXPECT_EQ(1u, heap.allocCount());
}

TEST_F(MemoryHeap, RequestsRoundUpTo16WithAtLeast16)
{
   const struct { dsize_t request; U32 size; } cases[] = {
      {1, 16}, {15, 16}, {16, 16}, {17, 32}, {31, 32}, {32, 32}, {33, 48}, {1000, 1008},
   };
   for (const auto &c : cases)
   {
      void *p = fenced(c.request);
      EXPECT_EQ(c.size, hdr(p)->size) << "request " << c.request;
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16) << "request " << c.request;
      EXPECT_EQ(Memory::InUse, hdr(p)->flags);
   }
}

TEST_F(MemoryHeap, PlainAndArrayAllocationsAreFlagged)
{
   void *plain = get(8);
   void *array = heap.alloc(8, true);
   EXPECT_EQ(1u, hdr(plain)->flags);
   EXPECT_EQ(3u, hdr(array)->flags);
   heap.free(array);
   heap.free(plain);
   EXPECT_EQ(1u, stats().freeBlocks);
}

TEST_F(MemoryHeap, SplitOnlyWhenAHeaderAndMinimumPayloadFit)
{
   const struct { U32 freeSize, request, size, remainder; } cases[] = {
      {32, 16, 32, 0},    // 32 < 16 + 32: the block keeps its slack
      {48, 16, 16, 16},   // exactly room for a header and 16 bytes
      {48, 32, 48, 0},
      {64, 16, 16, 32},
      {80, 48, 48, 16},
   };
   for (const auto &c : cases)
   {
      Heap h(PageSize);
      void *p = h.alloc(c.freeSize, false);
      void *fence = h.alloc(16, false);
      h.free(p);
      void *q = h.alloc(c.request, false);
      ASSERT_EQ(p, q) << "the isolated " << c.freeSize << "-byte block is the best fit";
      EXPECT_EQ(c.size, hdr(q)->size) << c.freeSize << " given " << c.request;
      Header *after = hdr(q)->next();
      if (c.remainder)
      {
         ASSERT_NE(hdr(fence), after);
         EXPECT_TRUE(after->isFree());
         EXPECT_EQ(c.remainder, after->size);
         EXPECT_EQ(hdr(fence), after->next());
      }
      else
         EXPECT_EQ(hdr(fence), after);
      EXPECT_EQ(nullptr, h.validate()) << c.freeSize << " given " << c.request;
      h.releaseAll();
   }
}

TEST_F(MemoryHeap, FreeMergesWithBothNeighboursInAnyOrder)
{
   const int orders[][3] = { {0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0} };
   for (const auto &order : orders)
   {
      Heap h(PageSize);
      void *blocks[3] = { h.alloc(32, false), h.alloc(48, false), h.alloc(64, false) };
      void *fence = h.alloc(16, false);
      for (int i : order)
         h.free(blocks[i]);
      Header *merged = hdr(blocks[0]);
      EXPECT_TRUE(merged->isFree());
      EXPECT_EQ(32u + 48 + 64 + 32, merged->size) << order[0] << order[1] << order[2];
      EXPECT_EQ(hdr(fence), merged->next());
      EXPECT_EQ(hdr(fence), hdr(fence)->next()->prev()) << "the follower's back link is kept";
      HeapStats s;
      EXPECT_EQ(nullptr, h.validate(&s));
      EXPECT_EQ(2u, s.freeBlocks);
      h.releaseAll();
   }
}

TEST_F(MemoryHeap, FreeingAWholePageLeavesOneBlockOfItsFullSize)
{
   std::vector<void *> blocks;
   for (int i = 0; i < 40; i++)
      blocks.push_back(get(16 + (i * 37) % 64));
   for (size_t i = 0; i < blocks.size(); i += 2)
      heap.free(blocks[i]);
   for (size_t i = 1; i < blocks.size(); i += 2)
      heap.free(blocks[i]);
   HeapStats s = stats();
   EXPECT_EQ(1u, s.blockPages);
   EXPECT_EQ(1u, s.blocks);
   EXPECT_EQ(1u, s.freeBlocks);
   const Memory::PageRecord *page = newestBlockPage(heap);
   ASSERT_NE(nullptr, page);
   EXPECT_EQ(PageSize - 16, page->headerList->size);
   EXPECT_EQ(PageSize + 32, page->allocSize);
}

TEST_F(MemoryHeap, EqualSizesAreReusedOldestFirst)
{
   void *a = fenced(32), *b = fenced(32), *c = fenced(32);
   heap.free(b);
   heap.free(a);
   heap.free(c);
   EXPECT_EQ(b, get(32));
   EXPECT_EQ(a, get(17));
   EXPECT_EQ(c, get(32));
}

TEST_F(MemoryHeap, BestFitTakesTheSmallestSufficientBlock)
{
   void *b96 = fenced(96), *b48 = fenced(48), *b160 = fenced(160), *b64 = fenced(64);
   heap.free(b96);
   heap.free(b48);
   heap.free(b160);
   heap.free(b64);
   EXPECT_EQ(b64, get(50));
   EXPECT_EQ(b48, get(40));
   void *p = get(97);   // 112 bytes: only the 160-byte block fits, and it splits
   EXPECT_EQ(b160, p);
   EXPECT_EQ(112u, hdr(p)->size);
   EXPECT_EQ(32u, hdr(p)->next()->size);
   EXPECT_EQ(b96, get(96));
}

TEST_F(MemoryHeap, LargeRequestGetsAPageSizedToIt)
{
   void *small = get(16);
   void *big = get(10000);
   EXPECT_EQ(10000u, hdr(big)->size);
   EXPECT_TRUE(hdr(big)->last);
   EXPECT_EQ(nullptr, hdr(big)->prev());
   EXPECT_EQ(10000u + 16 + 32, newestBlockPage(heap)->allocSize);
   EXPECT_EQ(reinterpret_cast<U8 *>(hdr(big)), newestBlockPage(heap)->basePtr);
   EXPECT_NE(nullptr, hdr(small)->next()) << "the first page keeps its free tail";
   EXPECT_EQ(2u, stats().blockPages);

   // A request that fills a page exactly leaves nothing to split.
   Heap h(PageSize);
   void *whole = h.alloc(PageSize - 16, false);
   EXPECT_EQ(PageSize - 16, hdr(whole)->size);
   EXPECT_TRUE(hdr(whole)->last);
   EXPECT_EQ(nullptr, h.validate());
   h.releaseAll();
}

//-----------------------------------------------------------------------------
// Resizing

TEST_F(MemoryHeap, ReallocToTheSameRoundedSizeKeepsTheBlock)
{
   void *p = fenced(20);
   EXPECT_EQ(p, heap.realloc(p, 30));
   EXPECT_EQ(32u, hdr(p)->size);
}

TEST_F(MemoryHeap, ReallocShrinksInPlace)
{
   const struct { U32 from, to, size, remainder; } cases[] = {
      {112, 40, 48, 48},   // the tail becomes a free block beside the fence
      {64, 48, 64, 0},     // less than a header and 16 bytes spare: slack kept
      {64, 32, 32, 16},
   };
   for (const auto &c : cases)
   {
      Heap h(PageSize);
      void *p = h.alloc(c.from, false);
      void *fence = h.alloc(16, false);
      EXPECT_EQ(p, h.realloc(p, c.to));
      EXPECT_EQ(c.size, hdr(p)->size) << c.from << " to " << c.to;
      if (c.remainder)
      {
         EXPECT_TRUE(hdr(p)->next()->isFree());
         EXPECT_EQ(c.remainder, hdr(p)->next()->size);
      }
      else
         EXPECT_EQ(hdr(fence), hdr(p)->next());
      EXPECT_EQ(nullptr, h.validate());
      h.releaseAll();
   }
}

TEST_F(MemoryHeap, ReallocUsesAFreeFollower)
{
   const struct { U32 size, follower, to, newSize, remainder; } cases[] = {
      {32, 64, 80, 80, 16},    // grows, the rest of the follower stays free
      {32, 32, 80, 80, 0},     // grows to exactly both blocks and a header
      {64, 64, 16, 16, 112},   // shrinking merges the slack with the follower
   };
   for (const auto &c : cases)
   {
      Heap h(PageSize);
      U8 *p = static_cast<U8 *>(h.alloc(c.size, false));
      void *follower = h.alloc(c.follower, false);
      void *fence = h.alloc(16, false);
      memset(p, 0x5A, c.size);
      h.free(follower);
      EXPECT_EQ(p, h.realloc(p, c.to)) << c.size << "+" << c.follower << " to " << c.to;
      EXPECT_EQ(c.newSize, hdr(p)->size);
      Header *after = hdr(p)->next();
      if (c.remainder)
      {
         EXPECT_TRUE(after->isFree());
         EXPECT_EQ(c.remainder, after->size);
         EXPECT_EQ(hdr(fence), after->next());
      }
      else
         EXPECT_EQ(hdr(fence), after);
      for (U32 i = 0; i < getMin(c.size, c.to); i++)
         ASSERT_EQ(0x5A, p[i]);
      EXPECT_EQ(nullptr, h.validate());
      h.releaseAll();
   }
}

TEST_F(MemoryHeap, ReallocOtherwiseMovesTheContents)
{
   U8 *p = static_cast<U8 *>(heap.alloc(32, true));
   void *fence = get(16);
   for (int i = 0; i < 32; i++)
      p[i] = U8(i * 7);
   U8 *q = static_cast<U8 *>(heap.realloc(p, 200));
   ASSERT_NE(p, q);
   EXPECT_EQ(208u, hdr(q)->size);
   EXPECT_EQ(Memory::InUse, hdr(q)->flags) << "the moved block is a plain allocation";
   for (int i = 0; i < 32; i++)
      ASSERT_EQ(U8(i * 7), q[i]);
   EXPECT_TRUE(hdr(p)->isFree());
   EXPECT_EQ(hdr(fence), hdr(p)->next());
}

TEST_F(MemoryHeap, ReallocToZeroFreesAndFromNullAllocates)
{
   void *p = fenced(40);
   EXPECT_EQ(nullptr, heap.realloc(p, 0));
   EXPECT_TRUE(hdr(p)->isFree());
   void *q = heap.realloc(nullptr, 24);
   EXPECT_EQ(p, q) << "a plain allocation, served by best fit from the freed block";
   EXPECT_EQ(48u, hdr(q)->size);
   EXPECT_EQ(Memory::InUse, hdr(q)->flags);
}

namespace
{
std::vector<std::string> *sgSections = nullptr;

void recordSection(const char *name, bool enter)
{
   if (sgSections)
      sgSections->push_back(std::string(enter ? "+" : "-") + name);
}
} // namespace

TEST_F(MemoryHeap, ProfilerSeesEachOperationBracketed)
{
   std::vector<std::string> seen;
   seen.reserve(64);   // no allocation of the test's own while recording
   void *p = fenced(32);
   void *q = fenced(16);
   Memory::setProfileHook(recordSection);
   sgSections = &seen;
   get(16);
   heap.realloc(q, 400);       // fenced, so it moves: a nested allocation and release
   heap.free(p);
   heap.alloc(0, false);       // nothing happens, nothing is bracketed
   sgSections = nullptr;
   Memory::setProfileHook(nullptr);
   const std::vector<std::string> expected = {
      "+MemoryAlloc", "-MemoryAlloc",
      "+MemoryRealloc", "+MemoryAlloc", "-MemoryAlloc", "+MemoryFree", "-MemoryFree", "-MemoryRealloc",
      "+MemoryFree", "-MemoryFree",
   };
   EXPECT_EQ(expected, seen);
}

//-----------------------------------------------------------------------------
// Scale and the out-of-memory path

// More distinct free sizes than one node slab holds. One page large enough
// for all, so the blocks lie in order and each fence isolates one block.
TEST(MemoryHeapScale, ManyDistinctFreeSizesSpanNodeSlabs)
{
   const U32 count = Memory::NodesPerSlab + 300;
   Heap heap(64 << 20);
   std::vector<void *> blocks, fences;
   for (U32 i = 0; i < count; i++)
   {
      blocks.push_back(heap.alloc(16 * (i + 1), false));
      fences.push_back(heap.alloc(16, false));
   }
   for (U32 i = 0; i < count; i++)
      heap.free(blocks[(i * 7919) % count]);   // 7919 is prime to count: every block once
   HeapStats s;
   ASSERT_EQ(nullptr, heap.validate(&s));
   EXPECT_EQ(count + 1, s.treeNodes) << "one node per size, and one for the page's tail";
   for (U32 i = 0; i < count; i++)
      blocks[i] = heap.alloc(16 * (count - i), false);
   ASSERT_EQ(nullptr, heap.validate(&s));
   for (U32 i = 0; i < count; i++)
   {
      heap.free(fences[i]);
      heap.free(blocks[i]);
   }
   ASSERT_EQ(nullptr, heap.validate(&s));
   EXPECT_EQ(s.blockPages, s.freeBlocks);
   heap.releaseAll();
}

TEST(MemoryHeapDeathTest, RequestsThatCannotBeCountedEndTheProcess)
{
   const U64 sizes[] = { 1ull << 32, 0xFFFFFFF8ull, 0xFFFFFFC1ull, ~U64(0) };
   for (U64 n : sizes)
   {
      EXPECT_EXIT({ Heap h(PageSize); h.alloc(dsize_t(n), false); }, ::testing::ExitedWithCode(255),
                  "Memory Error: Error allocating virtual memory") << n;
      EXPECT_EXIT({ Heap h(PageSize); h.realloc(h.alloc(16, false), dsize_t(n)); }, ::testing::ExitedWithCode(255),
                  "Memory Error") << n;
   }
   EXPECT_EXIT(dMalloc(dsize_t(1) << 33), ::testing::ExitedWithCode(255), "Memory Error");
}

#if !defined(EMBERFALL_SYSTEM_HEAP)
namespace
{
const Heap *sgRefusedHeap = nullptr;

// Reports, from inside the alert, whether the heap had already given its
// pages back.
bool reportPagesAtAlert(const char *title, const char *message, bool)
{
   fprintf(stderr, "%s: %s pages %s\n", title, message, sgRefusedHeap->pageList() ? "kept" : "released");
   return false;
}

void allocateUnderAddressLimit()
{
   static Heap heap(PageSize);
   sgRefusedHeap = &heap;
   heap.alloc(100, false);
   Platform::setAlertHook(reportPagesAtAlert);
   struct rlimit limit;
   limit.rlim_cur = limit.rlim_max = rlim_t(1) << 30;
   setrlimit(RLIMIT_AS, &limit);
   heap.alloc(dsize_t(3) << 30, false);
}
} // namespace

// The system refusing a page: limited address space makes dRealMalloc fail.
// (Not under the sanitizers, whose allocator cannot run with such a limit.)
TEST(MemoryHeapDeathTest, RefusedPageReleasesEverythingThenEndsTheProcess)
{
   EXPECT_EXIT(allocateUnderAddressLimit(), ::testing::ExitedWithCode(255), "Memory Error: Error allocating virtual memory.\n pages released");
}
#endif

TEST(MemoryHeapLimits, LargestCountableRequestIsServed)
{
   // Rounds to 0xFFFFFFC0: its page, header and record still count in 32 bits.
   // Reserved, not touched, so it costs address space only.
   Heap heap(PageSize);
   void *p = heap.alloc(0xFFFFFFB1ull, false);
   ASSERT_NE(nullptr, p);
   EXPECT_EQ(0xFFFFFFC0u, hdr(p)->size);
   EXPECT_EQ(0xFFFFFFC0u + 16 + 32, newestBlockPage(heap)->allocSize);
   heap.releaseAll();
}

// The system layer's blocks: small ones straight from the C runtime, large
// ones placed so that their first small page ends on a large-page boundary;
// every one is whole and goes back, and blocks about to be written whole can
// be mapped in one go.
TEST(MemorySystemBlocks, EverySizeIsWholeAndGoesBack)
{
   const dsize_t large = dsize_t(2) << 20;
   for (dsize_t size : {dsize_t(1), dsize_t(4095), 2 * large - 1, 2 * large, 4 * large + 123})
   {
      SCOPED_TRACE(size);
      U8 *p = static_cast<U8 *>(dRealMalloc(size));
      ASSERT_NE(nullptr, p);
      p[0] = 1;
      p[size - 1] = 2;
      if (size >= 2 * large)
      {
         EXPECT_EQ((reinterpret_cast<dsize_t>(p) + 4096) % large, 0u);
         dPrefault(p + 48, size - 48);
         EXPECT_EQ(p[0], 1);
         EXPECT_EQ(p[size - 1], 2);
         EXPECT_EQ(p[size / 2], 0);   // populated pages read as zero
      }
      dRealFree(p);
   }
   dRealFree(nullptr);

   // More large blocks live at once than are kept shifted: the rest are
   // plain, and every one goes back whatever the order.
   std::vector<U8 *> blocks;
   for (int i = 0; i < 300; i++)
   {
      U8 *p = static_cast<U8 *>(dRealMalloc(2 * large));
      ASSERT_NE(nullptr, p);
      p[0] = p[2 * large - 1] = U8(i);
      blocks.push_back(p);
   }
   for (size_t i = 0; i < blocks.size(); i += 2)
      dRealFree(blocks[i]);
   for (size_t i = 1; i < blocks.size(); i += 2)
   {
      EXPECT_EQ(blocks[i][0], U8(i));
      dRealFree(blocks[i]);
   }
}
