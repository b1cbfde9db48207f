//-----------------------------------------------------------------------------
// The engine heap.
//
// Large pages come from the system (dRealMalloc) and are never given back.
// Inside a page every block, free or in use, sits behind a 16-byte header and
// the blocks tile the page without gaps. Free blocks are kept in a red-black
// tree keyed by size; each tree node holds a first-in-first-out queue of the
// free blocks of exactly its size. Allocation takes the best fit (oldest block
// first among equals) and splits off what is left when a header and a minimum
// payload fit in it; release merges a block with both free neighbours at once.
//
// Block links are stored compactly so the figures stay the same with 64-bit
// pointers: a header holds a 32-bit distance to its predecessor (its follower
// lies right behind its payload) and the 32-bit number of its tree node;
// tree nodes are numbered across their slabs.
//
// The process uses one global heap (Memory::global()), behind dMalloc_r,
// dFree, dRealloc and every form of operator new and delete. Further Heap
// objects are independent and exist for tests and tools that want exact
// layouts of their own. A heap takes no locks; the global entry points guard
// it once the process has started a second thread.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMMEMORY_H_
#define _EF_PLATFORMMEMORY_H_

#include "platform/types.h"

namespace Memory
{
   /// Smallest page of blocks obtained from the system (8 MiB).
   static const U32 MinPageSize = 0x800000;
   /// Tree nodes cut from one slab.
   static const U32 NodesPerSlab = 2048;
   /// Allocation number that never matches the break number.
   static const U32 NoBreak = 0xFFFFFFFF;

   /// Block flags.
   enum Flags : U16 { Free = 0, InUse = 1, InUseArray = 3 };

   //--------------------------------------------------------------------------
   /// At the start of every page obtained from the system; padded to 32 bytes.
   struct PageRecord
   {
      U32         allocSize;    // bytes obtained from the system, record included
      PageRecord *prevPage;     // the page obtained before this one
      struct Header *headerList;// first block of a block page; null for a tree-node slab
      U8         *basePtr;      // first usable byte: the page start plus 32
   };

   /// In front of every block.
   struct Header
   {
      U32 prevDist;   // bytes back to the previous block's header; 0 for the first block of a page
      U32 size;       // payload bytes behind the header, a multiple of 16
      U16 flags;      // Free, InUse or InUseArray
      U16 last;       // 1 for the last block of its page
      U32 treeNode;   // while free: index of the tree node whose queue holds the block

      Header *next() { return last ? nullptr : reinterpret_cast<Header *>(reinterpret_cast<U8 *>(this) + 16 + size); }
      Header *prev() { return prevDist ? reinterpret_cast<Header *>(reinterpret_cast<U8 *>(this) - prevDist) : nullptr; }
      void   *payload() { return reinterpret_cast<U8 *>(this) + 16; }
      bool    isFree() const { return (flags & InUse) == 0; }
   };
   typedef Header AllocatedHeader;

   /// A free block: the queue links live in the first 16 bytes of its payload,
   /// which is why no payload is ever smaller than 16 bytes.
   struct FreeHeader : Header
   {
      FreeHeader *nextQueue;   // younger neighbour in the node's queue
      FreeHeader *prevQueue;   // older neighbour in the node's queue
   };

   /// A node of the free-size tree; absent children and the root's parent
   /// are the heap's black sentinel.
   struct TreeNode
   {
      U32 size;                // the key
      U32 color;               // Red or Black
      TreeNode *parent;        // spare nodes are chained through this field
      TreeNode *left;
      TreeNode *right;
      FreeHeader *queueHead;   // oldest free block of this size
      FreeHeader *queueTail;   // youngest free block of this size
      U32 index;               // this node's number (from 1), kept in the headers it queues
   };
   enum Color : U32 { Red = 0, Black = 1 };

   /// The header of a block handed out by alloc or realloc. Worked out on the
   /// address, since the header lies before the object the caller holds.
   inline Header *headerOf(void *mem) { return reinterpret_cast<Header *>(reinterpret_cast<uintptr_t>(mem) - 16); }

   /// One bucket of the free-block statistics printed by FreeMemoryDump.
   struct MemDumpLog
   {
      U32 size;         // largest node size counted here
      U32 count;        // free blocks
      U32 depthTotal;   // sum of the tree depths of those blocks
      U32 maxDepth;
      U32 minDepth;
   };

   /// Figures gathered by Heap::validate.
   struct HeapStats
   {
      U32 blockPages;   // pages holding blocks
      U32 blocks;       // all blocks in those pages
      U32 freeBlocks;   // free blocks in those pages
      U32 treeNodes;    // nodes in the free-size tree
      U64 freeBytes;    // payload bytes of the free blocks
   };

   //--------------------------------------------------------------------------
   class Heap
   {
   public:
      /// Constant-initialisable, so the global heap works during static construction.
      constexpr explicit Heap(U32 minPageSize = MinPageSize)
         : mPageList(nullptr), mFreeTreeRoot(&mNil), mTreeFreeList(nullptr),
           mNil{0, Black, &mNil, &mNil, &mNil, nullptr, nullptr, 0}, mSlabs(nullptr), mSlabCount(0),
           mSlabCapacity(0), mCurrAlloc(0), mBreakAlloc(NoBreak), mMinPageSize(minPageSize) {}
      Heap(const Heap &) = delete;              // the tree points into the object itself
      Heap &operator=(const Heap &) = delete;

      void *alloc(dsize_t size, bool array);   // null for 0 bytes; never null otherwise
      void  free(void *mem);                   // null is ignored
      void *realloc(void *mem, dsize_t size);  // 0 frees and gives null; null allocates

      void  freeMemoryDump();                  // free-block statistics through the console
      void  releaseAll();                      // give every page back to the system; the heap is empty again

      U32   allocCount() const { return mCurrAlloc; }         // allocations made so far
      void  setBreakAlloc(U32 n) { mBreakAlloc = n; }         // break into the debugger at allocation n
      U32   minPageSize() const { return mMinPageSize; }
      const PageRecord *pageList() const { return mPageList; }

      /// Check every invariant of the heap; null when all hold, else what broke.
      /// Uses only system memory, so the heap it checks is left untouched.
      const char *validate(HeapStats *stats = nullptr) const;

      /// Calls visit for every tree node in pre-order, with its depth (the root's is 1).
      void visitTree(void (*visit)(void *ctx, const TreeNode &node, U32 depth), void *ctx) const
      {
         visitFrom(mFreeTreeRoot, 1, visit, ctx);
      }

   private:
      void visitFrom(const TreeNode *n, U32 depth, void (*visit)(void *, const TreeNode &, U32), void *ctx) const
      {
         if (n == NIL())
            return;
         visit(ctx, *n, depth);
         visitFrom(n->left, depth + 1, visit, ctx);
         visitFrom(n->right, depth + 1, visit, ctx);
      }
      PageRecord *allocPage(U64 size);                // a system page of size usable bytes, pushed on the list
      Header     *allocMemPage(U32 size);             // a block page holding one free block of at least size
      TreeNode   *allocTreeNode();                    // a spare node; a new slab when none is left
      void        addNodeSlab();                      // cut a new slab into spare nodes
      void        freeTreeNode(TreeNode *n);          // back to the spare list
      TreeNode   *NIL() const { return &mNil; }       // the black sentinel
      TreeNode   *nodeAt(U32 n) const                 // node by number (from 1)
      {
         return &mSlabs[(n - 1) / NodesPerSlab][(n - 1) % NodesPerSlab];
      }

      FreeHeader *treeFindSmallestGreaterThan(U32 size); // best fit: oldest block of the smallest size >= size
      void        treeInsert(Header *block);          // queue a free block, adding its size's node if new
      void        treeRemove(Header *block);          // unqueue a free block, dropping an emptied node
      void        insertFixup(TreeNode *z);           // red-black repair after inserting z
      void        removeFixup(TreeNode *x);           // red-black repair from x after a black node left
      void        transplant(TreeNode *u, TreeNode *v); // hang v where u hung
      void        rotateLeft(TreeNode *x);
      void        rotateRight(TreeNode *x);

      void        checkUnusedAlloc(Header *block, U32 size); // split off the tail past size when it can stand alone
      void       *allocBlock(U32 size, bool array);  // alloc's work for a rounded, non-zero size
      void        freeBlock(Header *block);           // free's work for an in-use block
      [[noreturn]] void memoryError();                // release everything, alert, exit with -1

      void        logDumpTraverse(MemDumpLog *bins, const TreeNode *n, U32 depth) const; // gather dump figures
      S32         checkSubtree(const TreeNode *n, const TreeNode *parent, U64 lo, U64 hi, U32 &count,
                               const char *&why) const;   // black height, or -1 with why set

      PageRecord *mPageList;        // newest page first
      TreeNode   *mFreeTreeRoot;    // the sentinel while the tree is empty
      TreeNode   *mTreeFreeList;    // spare nodes, linked through parent
      mutable TreeNode mNil;        // the sentinel; its parent is scratch during removal
      TreeNode  **mSlabs;           // node slabs by number (system memory)
      U32         mSlabCount;       // slabs in use
      U32         mSlabCapacity;    // room in mSlabs
      U32         mCurrAlloc;       // allocations made so far
      U32         mBreakAlloc;      // allocation number that breaks into the debugger, or NoBreak
      U32         mMinPageSize;     // smallest block page
   };

   /// The process heap; constant-initialised and never destroyed.
   Heap &global();

   /// The one hook point for the profiler: called with a section name
   /// ("MemoryAlloc", "MemoryFree", "MemoryRealloc") and true on entry, false
   /// on exit. The profiler must keep its records in system memory.
   typedef void (*ProfileHook)(const char *section, bool enter);
   void setProfileHook(ProfileHook hook);
}

#endif // _EF_PLATFORMMEMORY_H_
