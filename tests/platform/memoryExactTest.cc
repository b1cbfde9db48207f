//-----------------------------------------------------------------------------
// The heap against its reference (memoryReferenceHeap.h), step for step, on
// long random runs: every returned address must be the same place in the same
// page, and at checkpoints the free-size tree must have the same shape
// (pre-order keys, colours, depths, queue order) and the free-block dump the
// same text. Both heaps are validated after every step.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>
#include "platform/platformConsole.h"
#include "platform/platformMemory.h"
#include "platform/memoryReferenceHeap.h"

namespace
{
// An address as (page number counted from the first page, offset in it), so
// the same layout in two heaps compares equal.
struct Place
{
   // A default Place stands for a null pointer, so two heaps that both return null compare equal.
   // An address outside every page gets page -2 instead.
   S32 page = -1;
   U64 offset = 0;
   bool operator==(const Place &o) const { return page == o.page && offset == o.offset; }
};

// Walks the page list from the newest page back and numbers pages from the oldest, so a page keeps
// its number when later ones are added. With three pages the newest has i = 0 and becomes page 2.
template <class PageT>
Place placeOf(const PageT *pages, const void *mem)
{
   if (!mem)
      return Place();
   std::vector<const PageT *> list;
   for (const PageT *p = pages; p; p = p->prevPage)
      list.push_back(p);
   const U8 *a = static_cast<const U8 *>(mem);
   for (size_t i = 0; i < list.size(); i++)
   {
      const U8 *base = reinterpret_cast<const U8 *>(list[i]);
      // Offsets count from the page's own record, which allocSize includes; the end is exclusive.
      if (a >= base && a < base + list[i]->allocSize)
         return Place{S32(list.size() - 1 - i), U64(a - base)};
   }
   return Place{-2, 0};
}

// One tree node as plain values. The queue keeps its order, because that order decides which of
// several equal blocks is handed out next.
struct NodeRecord
{
   U32 key, color, depth;
   std::vector<Place> queue;
   bool operator==(const NodeRecord &o) const
   {
      return key == o.key && color == o.color && depth == o.depth && queue == o.queue;
   }
};

// Collects the nodes in the order visitTree reports them. The callback is a static function, so
// the walk itself travels through ctx; NodeT is a parameter because each heap has its own TreeNode
// type.
template <class HeapT, class NodeT>
struct ShapeWalk
{
   const HeapT *heap;
   std::vector<NodeRecord> nodes;
   static void visit(void *ctx, const NodeT &n, U32 depth)
   {
      ShapeWalk *w = static_cast<ShapeWalk *>(ctx);
      NodeRecord r{n.size, n.color, depth, {}};
      for (auto *fb = n.queueHead; fb; fb = fb->nextQueue)
         r.queue.push_back(placeOf(w->heap->pageList(), fb));
      w->nodes.push_back(r);
   }
};

// NodeT comes first so that callers name it and leave HeapT to be deduced.
template <class NodeT, class HeapT>
std::vector<NodeRecord> shapeOf(const HeapT &heap)
{
   ShapeWalk<HeapT, NodeT> w{&heap, {}};
   heap.visitTree(&ShapeWalk<HeapT, NodeT>::visit, &w);
   return w.nodes;
}

// For failure messages: a black node of size 48 at depth 1 with two queued blocks prints as
// "48B@1x2".
std::string printShape(const std::vector<NodeRecord> &nodes)
{
   std::string s;
   for (const NodeRecord &n : nodes)
      s += std::to_string(n.key) + (n.color ? "B" : "R") + "@" + std::to_string(n.depth) + "x" +
           std::to_string(n.queue.size()) + " ";
   return s;
}

std::vector<std::string> sgLines;
bool captureActive() { return true; }
void captureLog(S32, S32, const char *text) { sgLines.push_back(text); }

// Needs the fixture's console hooks, through which captureLog fills sgLines. The result is a copy,
// so dumping the second heap does not disturb the first one's lines.
template <class HeapT>
std::vector<std::string> dumpOf(HeapT &heap)
{
   sgLines.clear();
   heap.freeMemoryDump();
   return sgLines;
}

// One request-size pattern per run.
enum class Pattern { Mixed, FewSizes, Growing, Shrinking };

// Never returns 0; zero sizes reach the heaps only through realloc. Growing and Shrinking start
// over every 200 steps.
U32 pickSize(std::mt19937 &rng, Pattern pattern, U32 step)
{
   switch (pattern)
   {
   case Pattern::FewSizes:   // many equal sizes: long queues, few nodes
      return 16u << (rng() % 4);
   case Pattern::Growing:    // runs of ever larger requests
      return 1 + (step % 200) * 24 + rng() % 8;
   case Pattern::Shrinking:
      return 1 + (200 - step % 200) * 24 + rng() % 8;
   case Pattern::Mixed:
   default:
   {
      U32 roll = rng() % 100;
      // 60% of requests are 8 to 63 bytes, 30% are 64 to 511, 9% are 512 to 4095 and 1% are 4096
      // to 65535.
      return roll < 60 ? 8 + rng() % 56 : roll < 90 ? 64 + rng() % 448 : roll < 99 ? 512 + rng() % 3584 : 4096 + rng() % 61440;
   }
   }
}

struct Case
{
   const char *name;
   Pattern pattern;
   U32 minPage;
   U32 slots;
   U32 steps;
   U32 seed;
};

// Test listings name a case by its name, not by its bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class MemoryExact : public ::testing::TestWithParam<Case>
{
protected:
   // Installed by address, so it is a member that lives until TearDown has uninstalled it.
   PlatformConsole::Hooks hooks = {captureActive, captureLog, nullptr, nullptr, nullptr, nullptr};
   void SetUp() override { PlatformConsole::install(&hooks); }
   void TearDown() override { PlatformConsole::install(nullptr); }
};
} // namespace

// Each random value is drawn once and given to both heaps, which keeps their call sequences
// identical.
TEST_P(MemoryExact, SameAddressesTreesAndDumpsAsTheReference)
{
   const Case &c = GetParam();
   Memory::Heap heap(c.minPage);
   MemoryReference::Heap ref(c.minPage);
   std::mt19937 rng(c.seed);
   std::vector<void *> mine(c.slots, nullptr), theirs(c.slots, nullptr);
   std::vector<U32> sizes(c.slots, 0);

   // Returns an AssertionResult so that ASSERT_TRUE at the call site prints the step and both
   // trees.
   auto compareTrees = [&](U32 step) {
      std::vector<NodeRecord> a = shapeOf<Memory::TreeNode>(heap);
      std::vector<NodeRecord> b = shapeOf<MemoryReference::TreeNode>(ref);
      if (!(a == b))
         return ::testing::AssertionFailure() << "tree differs after step " << step << "\n heap: " << printShape(a)
                                              << "\n  ref: " << printShape(b);
      std::vector<std::string> da = dumpOf(heap), db = dumpOf(ref);
      if (da != db)
         return ::testing::AssertionFailure() << "dump differs after step " << step;
      return ::testing::AssertionSuccess();
   };

   for (U32 step = 0; step < c.steps; step++)
   {
      U32 i = rng() % c.slots;
      U32 op = rng() % 8;
      // An empty slot always allocates. For a filled one, 0 to 2 replace the block, 3 to 5 free
      // it, and 6 and 7 resize it.
      if (!mine[i] || op < 3)
      {
         // Allocate (replacing what the slot held, freed first).
         heap.free(mine[i]);
         // The slot may be empty here, so free is also exercised with null.
         ref.free(theirs[i]);
         sizes[i] = pickSize(rng, c.pattern, step);
         bool array = rng() % 4 == 0;
         mine[i] = heap.alloc(sizes[i], array);
         theirs[i] = ref.alloc(sizes[i], array);
      }
      else if (op < 6)
      {
         heap.free(mine[i]);
         ref.free(theirs[i]);
         mine[i] = theirs[i] = nullptr;
      }
      else
      {
         // Op 6 asks for 0 to 63 bytes more, which often stays within the same rounded size (20 to
         // 30 bytes both round to 32) or needs just a little of the next block; op 7 jumps to an
         // unrelated size.
         U32 to = (op == 6) ? sizes[i] + rng() % 64 : pickSize(rng, c.pattern, step);
         // Resizing to zero frees the block and returns null, so the slot counts as empty the next
         // time it is picked.
         if (rng() % 16 == 0)
            to = 0;
         mine[i] = heap.realloc(mine[i], to);
         theirs[i] = ref.realloc(theirs[i], to);
         sizes[i] = to;
      }
      // Checked at every step, so a run stops where the addresses first part.
      ASSERT_TRUE(placeOf(heap.pageList(), mine[i]) == placeOf(ref.pageList(), theirs[i]))
         << "address differs at step " << step;
      if (const char *why = heap.validate())
      {
         FAIL() << "step " << step << ": " << why;
      }
      // 97 shares no factor with the 200-step size cycle, so the checkpoints fall on every phase
      // of it: 40000 steps give 413 of them.
      if (step % 97 == 0)
      {
         ASSERT_TRUE(compareTrees(step));
      }
   }
   ASSERT_TRUE(compareTrees(c.steps));
   EXPECT_EQ(ref.allocCount(), heap.allocCount());

   // Emptying every slot compares the merging of free blocks as well; the steps + 1 label tells
   // this last comparison from the one before it.
   for (U32 i = 0; i < c.slots; i++)
   {
      heap.free(mine[i]);
      ref.free(theirs[i]);
   }
   ASSERT_TRUE(compareTrees(c.steps + 1));
   ASSERT_EQ(nullptr, heap.validate());
   heap.releaseAll();
   ref.releaseAll();
}

// Fixed seeds make each run repeatable.
INSTANTIATE_TEST_SUITE_P(Runs, MemoryExact,
                         ::testing::Values(Case{"Mixed", Pattern::Mixed, 1 << 20, 300, 60000, 7},
                                           Case{"MixedSmallPages", Pattern::Mixed, 64 * 1024, 120, 60000, 11},
                                           Case{"FewSizes", Pattern::FewSizes, 16 * 1024, 200, 40000, 13},
                                           Case{"Growing", Pattern::Growing, 64 * 1024, 150, 40000, 17},
                                           Case{"Shrinking", Pattern::Shrinking, 64 * 1024, 150, 40000, 19}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });
