//-----------------------------------------------------------------------------
// Data blocks: shared, numbered configuration objects that a connection
// refers to by a short index.
//
// SimDataBlock is the base of every data-block class. A manager table hands
// each block an index (sent on the wire in 11 bits); the server and the
// client keep one table each. Registered blocks stand in the manager's
// data-block group.
//-----------------------------------------------------------------------------
#ifndef _EF_SIMDATABLOCK_H_
#define _EF_SIMDATABLOCK_H_

#include "console/simGroup.h"

class BitStream;
class SimDataBlockManager;

class SimDataBlock : public SimObject
{
   typedef SimObject Parent;
   friend class SimDataBlockManager;

 protected:
   SimDataBlockManager *mDBManager;   ///< the table holding this block, or null
   S32                  mDBIndex;     ///< index in that table, or -1
   S32                  modifiedKey;  ///< stamp of the last change

   static S32 sNextModifiedKey;

 public:
   enum { DataBlockIdBits = 11 };     ///< log2 of the table size

   SimDataBlock();
   ~SimDataBlock() override;
   DECLARE_CONOBJECT(SimDataBlock);

   bool onAdd() override;                                 // stamp, join the data-block group
   void onRemove() override;                              // leave the table
   void onStaticModified(const char *slotName) override;  // re-stamp

   virtual bool preload(bool server, char *errorBuffer);  // resolve references; base: true
   virtual void packData(BitStream *stream);              // network form; base: nothing
   virtual void unpackData(BitStream *stream);

   S32                  getIndex() const       { return mDBIndex; }
   SimDataBlockManager *getManager() const     { return mDBManager; }
   S32                  getModifiedKey() const { return modifiedKey; }

   static void writeDataBlockId(BitStream *stream, SimDataBlock *dptr);  // the index in 11 bits
   static U32  readDataBlockId(BitStream *stream);
   static void resetModifiedKeys() { sNextModifiedKey = 0; }
   static S32  getNextModifiedKey() { return sNextModifiedKey; }
};

/// One side's table of data blocks by index.
class SimDataBlockManager
{
 public:
   enum { TableSize = 2048 };

 private:
   SimDataBlock *mTable[TableSize];
   U32           mNextAvailableId;
   bool          mClientDBManager;

 public:
   SimDataBlockManager(bool client);

   bool          addDataBlock(SimDataBlock *db);      // next index; false when the table is full
   void          removeDataBlock(SimDataBlock *db);   // clear its slot
   void          flushTable();                        // remove every block; indexes start again at 0
   SimDataBlock *resolveDataBlock(U32 index);         // the block at index, or null
   U32           getNextAvailableId() const { return mNextAvailableId; }
   bool          isClient() const           { return mClientDBManager; }
};

extern SimDataBlockManager gClientDBManager;
extern SimDataBlockManager gServerDBManager;

/// The group that holds every registered data block.
class SimDataBlockGroup : public SimGroup
{
   typedef SimGroup Parent;

 protected:
   S32 mLastModifiedKey;   ///< newest stamp seen among the members

 public:
   SimDataBlockGroup() : mLastModifiedKey(0) {}
   DECLARE_CONOBJECT(SimDataBlockGroup);
   S32 getLastModifiedKey() const { return mLastModifiedKey; }
};

/// Empty both tables, delete every data block, restart the stamps.
void deleteDataBlocks();

#endif // _EF_SIMDATABLOCK_H_
