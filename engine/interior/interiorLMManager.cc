//-----------------------------------------------------------------------------
// InteriorLMManager: shared light-map textures of interiors and instances.
//
// The base textures are registered as bitmap textures that keep their bitmap
// and are uploaded at once: the light-map rebuild copies regions out of the
// kept bitmap and replaces them in the texture with sub-image uploads, which
// need a texture name and storage of the full size to write into.
//-----------------------------------------------------------------------------
#include "interior/interiorLMManager.h"

#include "dgl/gBitmap.h"
#include "dgl/gTexManager.h"
#include "interior/interior.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"

// Keeps, for each registered interior, a list of instances and their light-map texture handles. A
// handle is an index into these vectors, and its owner's variable is stored by address so the
// manager can rewrite it when entries move. addInterior creates a base instance that holds the
// interior's own textures; later instances start with empty slots, and getHandle falls back to the
// base for them. An interior must be added before its instances, and handle variables must stay at
// their address until removal.
InteriorLMManager gInteriorLMManager;

InteriorLMManager::~InteriorLMManager()
{
   // Going from the end means no entry has to move into a gap.
   while (mInteriors.size())
      removeInterior(mInteriors.size() - 1);
}

void InteriorLMManager::addInterior(U32 &interiorHandle, U32 numLightmaps, Interior *interior)
{
   interiorHandle = mInteriors.size();
   InteriorLMInfo *info = new (__FILE_NAME__, __LINE__) InteriorLMInfo;
   info->mInterior = interior;
   info->mHandlePtr = &interiorHandle;
   info->mNumLightmaps = numLightmaps;
   // The base's handle variable lives inside the heap-allocated info, so its address holds when
   // mInteriors grows.
   info->mBaseInstanceHandle = NoHandle;
   mInteriors.push_back(info);

   addInstance(interiorHandle, info->mBaseInstanceHandle, nullptr);
   InstanceLMInfo *base = info->mInstances[info->mBaseInstanceHandle];
   // With 4 light maps declared and 3 bitmaps present, slot 3 stays null.
   for (U32 i = 0; i < interior->mLightmaps.size() && i < numLightmaps; i++)
   {
      // The interior's address keeps names of different interiors apart.
      char name[256];
      dSprintf(name, sizeof(name), "%p_%d_lm_%d.png", static_cast<void *>(interior), 0, S32(i));
      base->mLightmapHandles[i] =
         new (__FILE_NAME__, __LINE__) TextureHandle(name, interior->mLightmaps[i], BitmapKeepTexture, false);
   }
   // The textures own the bitmaps now.
   interior->mLightmaps.clear();
}

void InteriorLMManager::removeInterior(U32 handle)
{
   AssertFatal(handle < mInteriors.size(), "InteriorLMManager::removeInterior: invalid interior handle");
   InteriorLMInfo *info = mInteriors[handle];
   // Instances go last to first, so the base at index 0 goes last. This must precede deleting
   // info, since the base's handle variable is a member of it.
   while (info->mInstances.size())
      removeInstance(handle, info->mInstances.size() - 1);
   *info->mHandlePtr = NoHandle;
   delete info;
   const U32 last = mInteriors.size() - 1;
   // The last interior fills the gap: with three, removing 0 moves 2 to 0 and writes 0 into its
   // owner's handle.
   if (handle != last)
   {
      mInteriors[handle] = mInteriors[last];
      *mInteriors[handle]->mHandlePtr = handle;
   }
   mInteriors.decrement();
}

void InteriorLMManager::addInstance(U32 interiorHandle, U32 &instanceHandle, InteriorInstance *instance)
{
   AssertFatal(interiorHandle < mInteriors.size(), "InteriorLMManager::addInstance: invalid interior handle");
   InteriorLMInfo *info = mInteriors[interiorHandle];
   InstanceLMInfo *entry = new (__FILE_NAME__, __LINE__) InstanceLMInfo;
   entry->mInstance = instance;
   entry->mHandlePtr = &instanceHandle;
   entry->mLightmapHandles.setSize(info->mNumLightmaps);
   // Null marks a light map the instance has no texture of its own for.
   for (U32 i = 0; i < info->mNumLightmaps; i++)
      entry->mLightmapHandles[i] = nullptr;
   instanceHandle = info->mInstances.size();
   info->mInstances.push_back(entry);
}

void InteriorLMManager::removeInstance(U32 interiorHandle, U32 instanceHandle)
{
   AssertFatal(interiorHandle < mInteriors.size(), "InteriorLMManager::removeInstance: invalid interior handle");
   InteriorLMInfo *info = mInteriors[interiorHandle];
   AssertFatal(instanceHandle < info->mInstances.size(), "InteriorLMManager::removeInstance: invalid instance handle");
   InstanceLMInfo *entry = info->mInstances[instanceHandle];
   for (U32 i = 0; i < entry->mLightmapHandles.size(); i++)
      if (entry->mLightmapHandles[i])
      {
         entry->mLightmapHandles[i]->unlock();
         delete entry->mLightmapHandles[i];
      }
   *entry->mHandlePtr = NoHandle;
   delete entry;
   const U32 last = info->mInstances.size() - 1;
   // Same gap filling as for interiors, so any instance handle but the base's may change here.
   if (instanceHandle != last)
   {
      info->mInstances[instanceHandle] = info->mInstances[last];
      *info->mInstances[instanceHandle]->mHandlePtr = instanceHandle;
   }
   info->mInstances.decrement();
}

TextureHandle *InteriorLMManager::getHandle(U32 interiorHandle, U32 instanceHandle, U32 lightmapIndex)
{
   InteriorLMInfo *info = mInteriors[interiorHandle];
   TextureHandle *handle = info->mInstances[instanceHandle]->mLightmapHandles[lightmapIndex];
   // Index 0 is the base; the result is still null if the base has no texture there.
   return handle ? handle : info->mInstances[0]->mLightmapHandles[lightmapIndex];
}

Vector<TextureHandle *> &InteriorLMManager::getHandles(U32 interiorHandle, U32 instanceHandle)
{
   // Gives the live vector without the base fallback, so entries may be null; the reference dies
   // with the instance.
   return mInteriors[interiorHandle]->mInstances[instanceHandle]->mLightmapHandles;
}
