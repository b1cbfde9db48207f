//-----------------------------------------------------------------------------
// DecalManager: the instance pool, the queue's bookkeeping and the decal
// preferences.
//-----------------------------------------------------------------------------
#include "sim/decalManager.h"
#include "console/consoleTypes.h"

// Hands out decal instances from a free list threaded through heap blocks, and takes them back
// when a kind of decal goes away. The blocks own the memory; the queue and the free list hold bare
// pointers into them, so an instance is never deleted on its own. The DecalData destructor reaches
// this code through gDecalManager and calls dataDeleted, which returns that block's queued
// instances to the pool.
IMPLEMENT_CONOBJECT(DecalManager);

bool DecalManager::smDecalsOn     = true;
U32  DecalManager::smMaxNumDecals = 256;
U32  DecalManager::smDecalTimeout = 5000;

DecalManager *gDecalManager = nullptr;

DecalManager::DecalManager()
{
   mTypeMask |= csmDecalType;
   const F32 far = 10000000.0f;
   mObjBox   = Box3F(-far, -far, -far, far, far, far);
   mWorldBox = mObjBox;
   mQueueDirty = false;
   mFreePool   = nullptr;
}

DecalManager::~DecalManager()
{
   if (gDecalManager == this)
      gDecalManager = nullptr;
   for (U32 i = 0; i < mFreePoolBlocks.size(); i++)
      delete[] mFreePoolBlocks[i];
   mFreePoolBlocks.clear();
   mDecalQueue.clear();
}

void DecalManager::consoleInit()
{
   Con::addVariable("$pref::decalsOn", TypeBool, &smDecalsOn);
   Con::addVariable("$pref::Decal::maxNumDecals", TypeS32, &smMaxNumDecals);
   Con::addVariable("$pref::Decal::decalTimeout", TypeS32, &smDecalTimeout);
}

DecalInstance *DecalManager::allocateDecalInstance()
{
   if (!mFreePool)
   {
      DecalInstance *block = new DecalInstance[csmFreePoolBlockSize];
      mFreePoolBlocks.push_back(block);
      for (U32 i = 0; i < csmFreePoolBlockSize; i++)
      {
         block[i].decalData = nullptr;
         // The last entry ends the chain with null, so the pool counts as empty once all 256 are
         // handed out.
         block[i].next      = i + 1 < csmFreePoolBlockSize ? &block[i + 1] : nullptr;
      }
      mFreePool = block;
   }
   DecalInstance *d = mFreePool;
   mFreePool = d->next;
   d->next   = nullptr;
   return d;
}

void DecalManager::freeDecalInstance(DecalInstance *d)
{
   d->decalData = nullptr;
   d->next      = mFreePool;
   mFreePool    = d;
}

void DecalManager::dataDeleted(DecalData *data)
{
   // Runs from the back, so erasing entry i moves only entries that were already checked.
   for (S32 i = S32(mDecalQueue.size()) - 1; i >= 0; i--)
      if (mDecalQueue[i]->decalData == data)
      {
         freeDecalInstance(mDecalQueue[i]);
         mDecalQueue.erase(U32(i));
      }
}
