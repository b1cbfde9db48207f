//-----------------------------------------------------------------------------
// SimDataBlock, SimDataBlockManager and SimDataBlockGroup.
//-----------------------------------------------------------------------------
#include "console/simDatablock.h"
#include "console/simManager.h"
#include "core/bitStream.h"

// Hands out table indices to data blocks, so that a block can be named in a bit stream by number
// and found again by that number. Two global managers, one client and one server, each own a table
// of plain pointers; block and manager point at each other, and removeDataBlock clears both sides.
// Modification keys come from one counter shared by all blocks.
IMPLEMENT_CO_DATABLOCK_V1(SimDataBlock);
IMPLEMENT_CONOBJECT(SimDataBlockGroup);

S32 SimDataBlock::sNextModifiedKey = 0;

SimDataBlockManager gClientDBManager(true);
SimDataBlockManager gServerDBManager(false);

//-----------------------------------------------------------------------------
// SimDataBlock
//-----------------------------------------------------------------------------

SimDataBlock::SimDataBlock() : mDBManager(nullptr), mDBIndex(-1), modifiedKey(0)
{
   mFlags.set(ModStaticFields | ModDynamicFields);
}

SimDataBlock::~SimDataBlock()
{
   if (mDBManager)
      mDBManager->removeDataBlock(this);
}

bool SimDataBlock::onAdd()
{
   Parent::onAdd();
   modifiedKey = sNextModifiedKey++;
   // Only a block that already holds a table index joins the group, so addDataBlock has to come
   // before registration for that to happen.
   if (mDBIndex != -1 && Sim::getDataBlockGroup())
      Sim::getDataBlockGroup()->addObject(this);
   return true;
}

void SimDataBlock::onRemove()
{
   // Leaving the table here clears mDBManager, so the destructor's own check then finds nothing to
   // do.
   if (mDBManager)
      mDBManager->removeDataBlock(this);
   Parent::onRemove();
}

void SimDataBlock::onStaticModified(const char *)
{
   // A fresh key marks the block as changed since any key noted earlier.
   modifiedKey = sNextModifiedKey++;
}

bool SimDataBlock::preload(bool, char *)
{
   return true;
}

// Writes no bits, matching unpackData, which reads none; an override of one needs the same layout
// in the other.
void SimDataBlock::packData(BitStream *)
{
}

void SimDataBlock::unpackData(BitStream *)
{
}

void SimDataBlock::writeDataBlockId(BitStream *stream, SimDataBlock *dptr)
{
   // A missing block goes out as the all-ones index, which no table fills
   // before its last slot, so the reader stays in step.
   stream->writeInt(dptr ? dptr->mDBIndex : S32(SimDataBlockManager::TableSize - 1), DataBlockIdBits);
}

U32 SimDataBlock::readDataBlockId(BitStream *stream)
{
   return U32(stream->readInt(DataBlockIdBits));
}

//-----------------------------------------------------------------------------
// SimDataBlockManager
//-----------------------------------------------------------------------------

SimDataBlockManager::SimDataBlockManager(bool client) : mNextAvailableId(0), mClientDBManager(client)
{
   for (U32 i = 0; i < TableSize; i++)
      mTable[i] = nullptr;
}

bool SimDataBlockManager::addDataBlock(SimDataBlock *db)
{
   // A full table leaves the block's index and manager untouched.
   if (mNextAvailableId >= TableSize)
   {
      Con::errorf("SimDataBlockManager::addDataBlock: index out of range (%u data blocks)", U32(TableSize));
      return false;
   }
   mTable[mNextAvailableId] = db;
   db->mDBIndex   = S32(mNextAvailableId);
   db->mDBManager = this;
   mNextAvailableId++;
   return true;
}

void SimDataBlockManager::removeDataBlock(SimDataBlock *db)
{
   if (db->mDBManager != this)
      return;
   // Only the slot is emptied; mNextAvailableId stays. After removing index 1 of 0, 1 and 2, the
   // next block still gets 3, so indices already given out keep their meaning until flushTable.
   if (db->mDBIndex >= 0 && db->mDBIndex < TableSize && mTable[db->mDBIndex] == db)
      mTable[db->mDBIndex] = nullptr;
   db->mDBManager = nullptr;
   db->mDBIndex   = -1;
}

void SimDataBlockManager::flushTable()
{
   for (U32 i = 0; i < TableSize; i++)
      if (mTable[i])
         removeDataBlock(mTable[i]);
   mNextAvailableId = 0;
}

// Gives null for an index outside the table as well as for an empty slot, so callers must test the
// result.
SimDataBlock *SimDataBlockManager::resolveDataBlock(U32 index)
{
   return index < TableSize ? mTable[index] : nullptr;
}

//-----------------------------------------------------------------------------
// deleteDataBlocks
//-----------------------------------------------------------------------------

void deleteDataBlocks()
{
   // Flushing first detaches the blocks from their managers, so the deletions below no longer
   // touch the tables.
   gClientDBManager.flushTable();
   gServerDBManager.flushTable();
   SimGroup *grp = Sim::getDataBlockGroup();
   // Each pass depends on deleteObject taking the block out of the group; otherwise the loop would
   // not end.
   while (grp && !grp->empty())
      grp->last()->deleteObject();
   SimDataBlock::resetModifiedKeys();
}

static void cdeleteDataBlocks(SimObject *, S32, const char **)
{
   deleteDataBlocks();
}
static ConsoleConstructor gdeleteDataBlocksobj(nullptr, "deleteDataBlocks", cdeleteDataBlocks, "deleteDataBlocks();", 1, 1);
