//-----------------------------------------------------------------------------
// DataChunker: bump allocation over a chain of blocks.
//-----------------------------------------------------------------------------
#include "core/dataChunker.h"
#include "platform/platform.h"

DataChunker::DataChunker(S32 size) : curBlock(nullptr), chunkSize(size)
{
   curBlock = newBlock(chunkSize);
}

DataChunker::~DataChunker()
{
   freeBlocks();
}

DataChunker::DataBlock *DataChunker::newBlock(S32 size)
{
   DataBlock *b = new (__FILE_NAME__, __LINE__) DataBlock;
   b->next = nullptr;
   b->data = new (__FILE_NAME__, __LINE__) U8[size > 0 ? size : 1];
   b->curIndex = 0;
   b->size = size;
   return b;
}

//-----------------------------------------------------------------------------
// Pieces advance the block by their size rounded up to 4. A piece of 8 bytes
// or more may hold a pointer or a double, so it also starts on an 8-byte
// boundary of the block; smaller pieces keep the plain 4-byte packing.
//
// The fit test uses the unrounded size, so curIndex may end up to 3 bytes
// past the block's end; the next request then starts a new block.
//
// A request larger than a whole block gets a block of its own, linked behind
// the current one: the current block keeps being filled, and the oversized
// piece is freed with everything else.
//-----------------------------------------------------------------------------
void *DataChunker::alloc(S32 size)
{
   if (size < 0)
      return nullptr;
   if (size > chunkSize)
   {
      DataBlock *big = newBlock(size);
      big->curIndex = size;
      if (curBlock)
      {
         big->next = curBlock->next;
         curBlock->next = big;
      }
      else
         curBlock = big;   // full already, so the next ordinary request starts a fresh block
      return big->data;
   }
   S32 start = 0;
   if (curBlock)
   {
      start = size >= 8 ? (curBlock->curIndex + 7) & ~7 : curBlock->curIndex;
      if (start + size > curBlock->size)
         start = -1;
   }
   if (!curBlock || start < 0)
   {
      DataBlock *b = newBlock(chunkSize);
      b->next = curBlock;
      curBlock = b;
      start = 0;
   }
   void *piece = curBlock->data + start;
   curBlock->curIndex = start + ((size + 3) & ~3);
   return piece;
}

void DataChunker::freeBlocks()
{
   while (curBlock)
   {
      DataBlock *next = curBlock->next;
      delete[] curBlock->data;
      delete curBlock;
      curBlock = next;
   }
}
