//-----------------------------------------------------------------------------
// The reference heap of the exactness test: see memoryReferenceHeap.h.
//-----------------------------------------------------------------------------
#include <cstdlib>
#include <new>
#include "platform/memoryReferenceHeap.h"
#include "platform/platform.h"
#include "platform/platformConsole.h"

namespace MemoryReference
{
static_assert(sizeof(PageRecord) == 32, "the page record is padded to 32 bytes");
static_assert(sizeof(Header) == 16, "every block sits behind a 16-byte header");
static_assert(sizeof(FreeHeader) == 32, "the queue links fit in the minimum 16-byte payload");

// Largest rounded request: the page that holds it, plus its block header and
// page record, must still be counted in 32 bits. Anything larger takes the
// out-of-memory path rather than wrapping to a tiny block.
static const U64 MaxRequest = 0xFFFFFFC0ull;

static ProfileHook sgProfileHook = nullptr;

void setProfileHook(ProfileHook hook) { sgProfileHook = hook; }

// Brackets one heap operation for the profiler, when one listens.
// The hook is read once, so a section opened is the section closed even if
// the hook changes in between, and no listener costs one test.
struct ProfileSection
{
   ProfileHook hook;
   const char *name;
   explicit ProfileSection(const char *n) : hook(sgProfileHook), name(n) { if (hook) hook(name, true); }
   ~ProfileSection() { if (hook) hook(name, false); }
};

static inline U64 roundUp16(U64 size) { return (size + 15) & ~U64(15); }

static inline Header *headerAt(void *base, U64 offset)
{
   return reinterpret_cast<Header *>(static_cast<U8 *>(base) + offset);
}

//=============================================================================
// Pages and tree nodes
//=============================================================================

PageRecord *Heap::allocPage(U64 size)
{
   U64 total = size + 32;
   void *mem = total <= U32_MAX ? dRealMalloc(dsize_t(total)) : nullptr;
   if (!mem)
      memoryError();
   PageRecord *page = static_cast<PageRecord *>(mem);
   page->allocSize  = U32(total);
   page->prevPage   = mPageList;
   page->headerList = nullptr;
   page->basePtr    = static_cast<U8 *>(mem) + 32;
   mPageList = page;
   return page;
}

// A fresh page whose whole usable area is one free block, not yet in the tree.
Header *Heap::allocMemPage(U32 size)
{
   U64 usable = U64(size) + 16;
   if (usable < mMinPageSize)
      usable = mMinPageSize;
   PageRecord *page = allocPage(usable);
   Header *block   = reinterpret_cast<Header *>(page->basePtr);
   block->prevDist = 0;
   block->size     = U32(usable - 16);
   block->flags    = Free;
   block->last     = 1;
   block->treeNode = 0;
   page->headerList = block;
   return block;
}


// Nodes are cut from slabs of their own, never from the block pages, and the
// slabs are never given back. Node numbers start at 1, so a free block's
// header can name its node in 32 bits.
TreeNode *Heap::allocTreeNode()
{
   if (!mTreeFreeList)
   {
      if (mSlabCount == mSlabCapacity)
      {
         U32 capacity = mSlabCapacity ? mSlabCapacity * 2 : 16;
         TreeNode **slabs = static_cast<TreeNode **>(dRealMalloc(capacity * sizeof(TreeNode *)));
         if (!slabs)
            memoryError();
         for (U32 i = 0; i < mSlabCount; i++)
            slabs[i] = mSlabs[i];
         dRealFree(mSlabs);
         mSlabs = slabs;
         mSlabCapacity = capacity;
      }
      PageRecord *page = allocPage(U64(NodesPerSlab) * sizeof(TreeNode));
      TreeNode *slab = reinterpret_cast<TreeNode *>(page->basePtr);
      U32 first = mSlabCount * NodesPerSlab + 1;
      mSlabs[mSlabCount++] = slab;
      for (U32 i = 0; i < NodesPerSlab; i++)
      {
         slab[i].index  = first + i;
         slab[i].parent = (i + 1 < NodesPerSlab) ? &slab[i + 1] : nullptr;
      }
      mTreeFreeList = slab;
   }
   TreeNode *n = mTreeFreeList;
   mTreeFreeList = n->parent;
   return n;
}

void Heap::freeTreeNode(TreeNode *n)
{
   n->parent = mTreeFreeList;
   mTreeFreeList = n;
}

//=============================================================================
// The free-size tree
//=============================================================================

// Best fit: an exact size wins at once; otherwise the smallest larger size.
// The queue head is the oldest free block of that size.
FreeHeader *Heap::treeFindSmallestGreaterThan(U32 size)
{
   TreeNode *best = nullptr;
   TreeNode *x = mFreeTreeRoot;
   while (x != NIL())
   {
      if (size == x->size)
         return x->queueHead;
      if (size > x->size)
         x = x->right;
      else
      {
         best = x;
         x = x->left;
      }
   }
   return best ? best->queueHead : nullptr;
}

void Heap::rotateLeft(TreeNode *x)
{
   TreeNode *y = x->right;
   x->right = y->left;
   if (y->left != NIL())
      y->left->parent = x;
   y->parent = x->parent;
   if (x->parent == NIL())
      mFreeTreeRoot = y;
   else if (x == x->parent->left)
      x->parent->left = y;
   else
      x->parent->right = y;
   y->left = x;
   x->parent = y;
}

void Heap::rotateRight(TreeNode *x)
{
   TreeNode *y = x->left;
   x->left = y->right;
   if (y->right != NIL())
      y->right->parent = x;
   y->parent = x->parent;
   if (x->parent == NIL())
      mFreeTreeRoot = y;
   else if (x == x->parent->right)
      x->parent->right = y;
   else
      x->parent->left = y;
   y->right = x;
   x->parent = y;
}

void Heap::treeInsert(Header *block)
{
   FreeHeader *fb = static_cast<FreeHeader *>(block);
   TreeNode *parent = NIL();
   TreeNode *x = mFreeTreeRoot;
   while (x != NIL())
   {
      if (fb->size == x->size)
      {
         // Same size: the block joins the back of the queue.
         fb->nextQueue = nullptr;
         fb->prevQueue = x->queueTail;
         fb->treeNode  = x->index;
         x->queueTail->nextQueue = fb;
         x->queueTail = fb;
         return;
      }
      parent = x;
      x = fb->size < x->size ? x->left : x->right;
   }

   TreeNode *z = allocTreeNode();
   z->size      = fb->size;
   z->parent    = parent;
   z->left      = NIL();
   z->right     = NIL();
   z->color     = Red;
   z->queueHead = fb;
   z->queueTail = fb;
   fb->nextQueue = nullptr;
   fb->prevQueue = nullptr;
   fb->treeNode  = z->index;
   if (parent == NIL())
      mFreeTreeRoot = z;
   else if (fb->size < parent->size)
      parent->left = z;
   else
      parent->right = z;
   insertFixup(z);
}

void Heap::insertFixup(TreeNode *z)
{
   while (z->parent->color == Red)
   {
      TreeNode *p = z->parent;
      TreeNode *g = p->parent;
      if (p == g->left)
      {
         TreeNode *uncle = g->right;
         if (uncle->color == Red)
         {
            p->color = Black;
            uncle->color = Black;
            g->color = Red;
            z = g;
         }
         else
         {
            if (z == p->right)
            {
               z = p;
               rotateLeft(z);
               p = z->parent;
            }
            p->color = Black;
            g->color = Red;
            rotateRight(g);
         }
      }
      else
      {
         TreeNode *uncle = g->left;
         if (uncle->color == Red)
         {
            p->color = Black;
            uncle->color = Black;
            g->color = Red;
            z = g;
         }
         else
         {
            if (z == p->left)
            {
               z = p;
               rotateRight(z);
               p = z->parent;
            }
            p->color = Black;
            g->color = Red;
            rotateLeft(g);
         }
      }
   }
   mFreeTreeRoot->color = Black;
}

// Hangs v (possibly the sentinel) where u was. The sentinel's parent is set
// too: the delete fix-up starts from it.
void Heap::transplant(TreeNode *u, TreeNode *v)
{
   if (u->parent == NIL())
      mFreeTreeRoot = v;
   else if (u == u->parent->left)
      u->parent->left = v;
   else
      u->parent->right = v;
   v->parent = u->parent;
}

void Heap::treeRemove(Header *block)
{
   FreeHeader *fb = static_cast<FreeHeader *>(block);
   TreeNode *z = nodeAt(fb->treeNode);

   if (fb->prevQueue)
      fb->prevQueue->nextQueue = fb->nextQueue;
   else
      z->queueHead = fb->nextQueue;
   if (fb->nextQueue)
      fb->nextQueue->prevQueue = fb->prevQueue;
   else
      z->queueTail = fb->prevQueue;
   fb->nextQueue = fb->prevQueue = nullptr;
   fb->treeNode  = 0;
   if (z->queueHead)
      return;

   // The node's queue is empty: take the node out of the tree. With two
   // children its successor record moves into its place (never the key and
   // queue copied), so the blocks queued at the successor keep their node.
   TreeNode *x;
   U32 removedColor = z->color;
   if (z->left == NIL())
   {
      x = z->right;
      transplant(z, z->right);
   }
   else if (z->right == NIL())
   {
      x = z->left;
      transplant(z, z->left);
   }
   else
   {
      TreeNode *y = z->right;
      while (y->left != NIL())
         y = y->left;
      removedColor = y->color;
      x = y->right;
      if (y->parent == z)
         x->parent = y;
      else
      {
         transplant(y, y->right);
         y->right = z->right;
         y->right->parent = y;
      }
      transplant(z, y);
      y->left = z->left;
      y->left->parent = y;
      y->color = z->color;
   }
   freeTreeNode(z);
   if (removedColor == Black)
      removeFixup(x);
   mNil.parent = NIL();
}

void Heap::removeFixup(TreeNode *x)
{
   while (x != mFreeTreeRoot && x->color == Black)
   {
      TreeNode *p = x->parent;
      if (x == p->left)
      {
         TreeNode *w = p->right;
         if (w->color == Red)
         {
            w->color = Black;
            p->color = Red;
            rotateLeft(p);
            w = p->right;
         }
         if (w->left->color == Black && w->right->color == Black)
         {
            w->color = Red;
            x = p;
         }
         else
         {
            if (w->right->color == Black)
            {
               w->left->color = Black;
               w->color = Red;
               rotateRight(w);
               w = p->right;
            }
            w->color = p->color;
            p->color = Black;
            w->right->color = Black;
            rotateLeft(p);
            x = mFreeTreeRoot;
         }
      }
      else
      {
         TreeNode *w = p->left;
         if (w->color == Red)
         {
            w->color = Black;
            p->color = Red;
            rotateRight(p);
            w = p->left;
         }
         if (w->right->color == Black && w->left->color == Black)
         {
            w->color = Red;
            x = p;
         }
         else
         {
            if (w->left->color == Black)
            {
               w->right->color = Black;
               w->color = Red;
               rotateLeft(w);
               w = p->left;
            }
            w->color = p->color;
            p->color = Black;
            w->left->color = Black;
            rotateRight(p);
            x = mFreeTreeRoot;
         }
      }
   }
   x->color = Black;
}

//=============================================================================
// Blocks
//=============================================================================

// Splits off the tail of a block as a new free block, but only when it has
// room for a header and the minimum 16-byte payload; otherwise the block keeps
// its slack. The tail always borders an in-use block or the page end on the
// far side, so no two free blocks end up adjacent.
void Heap::checkUnusedAlloc(Header *block, U32 size)
{
   if (U64(block->size) < U64(size) + 32)
      return;
   Header *rest   = headerAt(block, 16 + U64(size));
   rest->prevDist = 16 + size;
   rest->size     = block->size - size - 16;
   rest->flags    = Free;
   rest->last     = block->last;
   rest->treeNode = 0;
   if (Header *after = block->next())
      after->prevDist = 16 + rest->size;
   block->size = size;
   block->last = 0;
   treeInsert(rest);
}

void *Heap::alloc(dsize_t in_size, bool array)
{
   if (in_size == 0)
      return nullptr;
   if (U64(in_size) > MaxRequest)
      memoryError();
   ProfileSection section("MemoryAlloc");

   U32 size = U32(roundUp16(in_size));
   Header *block = treeFindSmallestGreaterThan(size);
   if (block)
      treeRemove(block);
   else
      block = allocMemPage(size);
   checkUnusedAlloc(block, size);
   block->flags = array ? InUseArray : InUse;

   if (mCurrAlloc == mBreakAlloc && mBreakAlloc != NoBreak)
      Platform::debugBreak();
   mCurrAlloc++;
   return block->payload();
}

void Heap::free(void *mem)
{
   if (!mem)
      return;
   ProfileSection section("MemoryFree");

   Header *block = headerOf(mem);
   block->flags = Free;

   Header *after = block->next();
   if (after && after->isFree())
   {
      treeRemove(after);
      block->size += after->size + 16;
      block->last  = after->last;
      if (Header *beyond = block->next())
         beyond->prevDist = 16 + block->size;
   }
   Header *before = block->prev();
   if (before && before->isFree())
   {
      treeRemove(before);
      before->size += block->size + 16;
      before->last  = block->last;
      if (Header *beyond = before->next())
         beyond->prevDist = 16 + before->size;
      block = before;
   }
   treeInsert(block);
}

void *Heap::realloc(void *mem, dsize_t in_size)
{
   if (in_size == 0)
   {
      free(mem);
      return nullptr;
   }
   if (!mem)
      return alloc(in_size, false);
   if (U64(in_size) > MaxRequest)
      memoryError();

   U32 size = U32(roundUp16(in_size));
   Header *block = headerOf(mem);
   if (size == block->size)
      return mem;
   ProfileSection section("MemoryRealloc");

   // A free follower that makes room serves growing and shrinking alike.
   Header *after = block->next();
   if (after && after->isFree() && U64(after->size) + block->size + 16 >= size)
   {
      treeRemove(after);
      block->size += after->size + 16;
      block->last  = after->last;
      if (Header *beyond = block->next())
         beyond->prevDist = 16 + block->size;
      checkUnusedAlloc(block, size);
      return mem;
   }
   if (size < block->size)
   {
      checkUnusedAlloc(block, size);
      return mem;
   }
   void *moved = alloc(size, false);
   dMemcpy(moved, mem, block->size);
   free(mem);
   return moved;
}

//=============================================================================
// Running out, starting over
//=============================================================================

void Heap::releaseAll()
{
   while (mPageList)
   {
      PageRecord *page = mPageList;
      mPageList = page->prevPage;
      dRealFree(page);
   }
   dRealFree(mSlabs);
   mSlabs        = nullptr;
   mSlabCount    = 0;
   mSlabCapacity = 0;
   mFreeTreeRoot = NIL();
   mTreeFreeList = nullptr;
   mNil.parent   = NIL();
}

// The system refused a page (or the request cannot be counted): every page
// goes back first, so the alert has memory to work with.
void Heap::memoryError()
{
   releaseAll();
   Platform::AlertOK("Memory Error", "Error allocating virtual memory.\n");
   Platform::forceShutdown(-1);
}

//=============================================================================
// Free-block statistics
//=============================================================================

void Heap::logDumpTraverse(MemDumpLog *bins, const TreeNode *n, U32 depth) const
{
   if (n == NIL())
      return;
   U32 blocks = 0;
   for (const FreeHeader *fb = n->queueHead; fb; fb = fb->nextQueue)
      blocks++;
   U32 i = 0;
   while (bins[i].size < n->size)
      i++;
   bins[i].count      += blocks;
   bins[i].depthTotal += depth * blocks;
   if (depth > bins[i].maxDepth)
      bins[i].maxDepth = depth;
   if (depth < bins[i].minDepth)
      bins[i].minDepth = depth;
   logDumpTraverse(bins, n->left, depth + 1);
   logDumpTraverse(bins, n->right, depth + 1);
}

// Averages are worked out in double, and an empty bucket set averages to 0
// rather than dividing by zero.
void Heap::freeMemoryDump()
{
   const U32 binCount = 20;
   MemDumpLog bins[binCount];
   for (U32 i = 0; i < binCount; i++)
   {
      bins[i].size       = (i + 1 < binCount) ? (16u << i) : 0xFFFFFFFFu;
      bins[i].count      = 0;
      bins[i].depthTotal = 0;
      bins[i].maxDepth   = 0;
      bins[i].minDepth   = 1000;
   }
   logDumpTraverse(bins, mFreeTreeRoot, 1);

   U32 totalCount = 0, totalDepth = 0, maxDepth = 0, minDepth = 1000;
   for (U32 i = 0; i < binCount; i++)
   {
      if (bins[i].count)
         PlatformConsole::printf("Size: %d - Free blocks: %d  Max Depth: %d  Min Depth: %d  Average Depth: %f",
                                 S32(bins[i].size), S32(bins[i].count), S32(bins[i].maxDepth),
                                 S32(bins[i].minDepth), F64(bins[i].depthTotal) / F64(bins[i].count));
      totalCount += bins[i].count;
      totalDepth += bins[i].depthTotal;
      maxDepth = getMax(maxDepth, bins[i].maxDepth);
      minDepth = getMin(minDepth, bins[i].minDepth);
   }
   PlatformConsole::printf("Total free blocks: %d  Max Depth: %d  Min Depth: %d  Average Depth: %f",
                           S32(totalCount), S32(maxDepth), S32(minDepth),
                           totalCount ? F64(totalDepth) / F64(totalCount) : 0.0);
}

//=============================================================================
// Checking the invariants
//=============================================================================

static S32 compareAddresses(const void *a, const void *b)
{
   const void *pa = *static_cast<void *const *>(a);
   const void *pb = *static_cast<void *const *>(b);
   return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

// Black height of the subtree at n, or -1 when a red-black or ordering rule
// fails inside it. Keys lie strictly between lo and hi.
S32 Heap::checkSubtree(const TreeNode *n, const TreeNode *parent, U64 lo, U64 hi, U32 &count, const char *&why) const
{
   if (n == NIL())
      return 1;
   count++;
   if (n != nodeAt(n->index))              { why = "tree node with a wrong number"; return -1; }
   if (n->parent != parent)                { why = "tree node with a wrong parent link"; return -1; }
   if (n->size <= lo || n->size >= hi)     { why = "tree keys out of order or repeated"; return -1; }
   if (n->color != Red && n->color != Black) { why = "tree node with no colour"; return -1; }
   if (n->color == Red && (n->left->color == Red || n->right->color == Red))
                                           { why = "red tree node with a red child"; return -1; }
   if (!n->queueHead || !n->queueTail)     { why = "tree node with an empty queue"; return -1; }
   S32 l = checkSubtree(n->left, n, lo, n->size, count, why);
   if (l < 0)
      return -1;
   S32 r = checkSubtree(n->right, n, n->size, hi, count, why);
   if (r < 0)
      return -1;
   if (l != r)                             { why = "unequal black heights"; return -1; }
   return l + (n->color == Black ? 1 : 0);
}

const char *Heap::validate(HeapStats *out) const
{
   HeapStats stats = {0, 0, 0, 0, 0};
   const char *why = nullptr;

   // Pages: blocks tile each one exactly, links agree, no two free neighbours.
   for (const PageRecord *page = mPageList; page; page = page->prevPage)
   {
      if (!page->headerList)
         continue;
      stats.blockPages++;
      U8 *end = page->basePtr + (page->allocSize - 32);
      Header *block = page->headerList;
      if (reinterpret_cast<U8 *>(block) != page->basePtr) return "first block not at the page base";
      if (block->prevDist != 0) return "first block has a previous block";
      Header *previous = nullptr;
      for (;;)
      {
         stats.blocks++;
         if (block->size < 16 || (block->size & 15)) return "block size not a multiple of 16 of at least 16";
         if (block->flags != Free && block->flags != InUse && block->flags != InUseArray) return "block with bad flags";
         if (previous && block->prev() != previous) return "block's previous link is wrong";
         if (block->isFree())
         {
            stats.freeBlocks++;
            stats.freeBytes += block->size;
            if (previous && previous->isFree()) return "two free blocks are adjacent";
         }
         U8 *blockEnd = reinterpret_cast<U8 *>(block) + 16 + U64(block->size);
         if (blockEnd > end) return "block runs past the end of its page";
         if (block->last)
         {
            if (blockEnd != end) return "last block does not reach the end of its page";
            break;
         }
         if (blockEnd == end) return "block at the end of its page is not marked last";
         previous = block;
         block = block->next();
      }
   }

   // Tree: red-black rules, strict order by size, a non-empty queue per node.
   if (mNil.color != Black) return "sentinel is not black";
   if (mFreeTreeRoot->color != Black) return "root is not black";
   if (checkSubtree(mFreeTreeRoot, NIL(), 0, U64(U32_MAX) + 1, stats.treeNodes, why) < 0)
      return why;

   // Queues: every entry is a free block of the node's size that names the
   // node; together they hold each free block of the pages exactly once.
   void **fromPages = static_cast<void **>(dRealMalloc((stats.freeBlocks + 1) * sizeof(void *)));
   void **fromQueues = static_cast<void **>(dRealMalloc((stats.freeBlocks + 1) * sizeof(void *)));
   U32 pageCount = 0, queueCount = 0;
   for (const PageRecord *page = mPageList; page; page = page->prevPage)
      for (Header *block = page->headerList; block; block = block->next())
         if (block->isFree())
            fromPages[pageCount++] = block;

   // Walk the tree without recursion: an explicit stack in system memory.
   const TreeNode **stack = static_cast<const TreeNode **>(dRealMalloc((stats.treeNodes + 1) * sizeof(TreeNode *)));
   U32 depth = 0;
   if (mFreeTreeRoot != NIL())
      stack[depth++] = mFreeTreeRoot;
   while (depth && !why)
   {
      const TreeNode &tn = *stack[--depth];
      const FreeHeader *prevFb = nullptr;
      for (const FreeHeader *fb = tn.queueHead; fb; fb = fb->nextQueue)
      {
         if (queueCount == stats.freeBlocks) { why = "queues hold more blocks than the pages have free"; break; }
         if (fb->prevQueue != prevFb) { why = "queue links disagree"; break; }
         if (fb->treeNode != tn.index) { why = "queued block names another tree node"; break; }
         if (fb->size != tn.size)      { why = "queued block's size differs from its node's"; break; }
         if (!fb->isFree())            { why = "queued block is in use"; break; }
         fromQueues[queueCount++] = const_cast<FreeHeader *>(fb);
         prevFb = fb;
      }
      if (!why && tn.queueTail != prevFb)
         why = "queue tail is not the last queued block";
      if (tn.left != NIL())  stack[depth++] = tn.left;
      if (tn.right != NIL()) stack[depth++] = tn.right;
   }
   if (!why && queueCount != pageCount)
      why = "a free block is in no queue";
   if (!why)
   {
      dQsort(fromPages, pageCount, sizeof(void *), compareAddresses);
      dQsort(fromQueues, queueCount, sizeof(void *), compareAddresses);
      for (U32 i = 0; i < pageCount && !why; i++)
         if (fromPages[i] != fromQueues[i])
            why = "queues and pages disagree on the free blocks";
   }
   dRealFree(stack);
   dRealFree(fromQueues);
   dRealFree(fromPages);

   if (out)
      *out = stats;
   return why;
}

} // namespace MemoryReference
