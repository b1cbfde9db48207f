//-----------------------------------------------------------------------------
// DataChunker: hands out small pieces of memory from large blocks and frees
// them only all at once.
//
// Records that are never freed one by one (interned strings, console log
// text, syntax-tree nodes) come from here, so each costs a pointer bump
// instead of a trip through the general heap.
//-----------------------------------------------------------------------------
#ifndef _EF_DATACHUNKER_H_
#define _EF_DATACHUNKER_H_

#include "platform/types.h"

class DataChunker
{
 public:
   /// One block of the chain; the newest block is the one being filled.
   struct DataBlock
   {
      DataBlock *next;       ///< next older block
      U8        *data;       ///< the block's bytes
      S32        curIndex;   ///< bytes used
      S32        size;       ///< bytes held (chunkSize, or more for an oversized piece)
   };

   explicit DataChunker(S32 size = 16376);  // block size; the first block is made at once
   ~DataChunker();                          // frees every block

   void *alloc(S32 size);                   // a piece of size bytes: 4-aligned, 8-aligned from 8 bytes up
   void  freeBlocks();                      // frees every block; the chunker stays usable

   S32        getChunkSize() const { return chunkSize; }  // size of an ordinary block
   DataBlock *getCurBlock() const  { return curBlock; }   // the block being filled (null after freeBlocks)

 private:
   DataBlock *curBlock;    ///< newest block; blocks chain to older ones
   S32        chunkSize;   ///< the size of every ordinary block

   static DataBlock *newBlock(S32 size);  // a block record and its bytes, nothing used

   DataChunker(const DataChunker &) = delete;
   DataChunker &operator=(const DataChunker &) = delete;
};

#endif // _EF_DATACHUNKER_H_
