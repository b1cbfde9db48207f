//-----------------------------------------------------------------------------
// InteriorLMManager: the light-map textures of every drawn interior, shared
// by its instances.
//
// Each interior registered here has one entry holding a base instance entry
// (instance 0) with the light-map textures made from the interior's bitmaps,
// and one more instance entry per placed instance per detail level. An
// instance entry's handles are null where it uses the base texture. Entries
// of both tables keep their index in their owner's handle field (the
// interior's mLMHandle, the instance's mLMHandle); when an entry moves into a
// freed slot its owner's handle is rewritten.
//
// An interior stays registered until it is destroyed: ~Interior removes its
// entry, so the table never points at an interior the resource manager has
// freed.
//-----------------------------------------------------------------------------
#ifndef _EF_INTERIORLMMANAGER_H_
#define _EF_INTERIORLMMANAGER_H_

#include "platform/types.h"
#include "core/tVector.h"

class Interior;
class InteriorInstance;
class TextureHandle;

class InteriorLMManager
{
 public:
   static constexpr U32 NoHandle = 0xFFFFFFFFu;

   struct InstanceLMInfo
   {
      InteriorInstance       *mInstance;         ///< null for the base entry
      U32                    *mHandlePtr;        ///< holds this entry's index
      Vector<TextureHandle *> mLightmapHandles;  ///< null: use the base entry's
   };

   struct InteriorLMInfo
   {
      Interior                *mInterior;
      U32                     *mHandlePtr;       ///< the interior's mLMHandle
      U32                      mNumLightmaps;
      U32                      mBaseInstanceHandle;
      Vector<InstanceLMInfo *> mInstances;       ///< entry 0 is the base
   };

   Vector<InteriorLMInfo *> mInteriors;

   InteriorLMManager() = default;
   ~InteriorLMManager();                       // removes every interior left
   InteriorLMManager(const InteriorLMManager &) = delete;
   InteriorLMManager &operator=(const InteriorLMManager &) = delete;

   /// Registers the interior; its light-map bitmaps become the base entry's
   /// textures (which own them from then on).
   void addInterior(U32 &interiorHandle, U32 numLightmaps, Interior *interior);
   void removeInterior(U32 handle);
   void addInstance(U32 interiorHandle, U32 &instanceHandle, InteriorInstance *instance);
   void removeInstance(U32 interiorHandle, U32 instanceHandle);

   /// The instance's texture of a light map, else the base entry's.
   TextureHandle *getHandle(U32 interiorHandle, U32 instanceHandle, U32 lightmapIndex);
   Vector<TextureHandle *> &getHandles(U32 interiorHandle, U32 instanceHandle);

   U32 getNumInteriors() const { return mInteriors.size(); }
   U32 getNumInstances(U32 interiorHandle) const { return mInteriors[interiorHandle]->mInstances.size(); }
};

extern InteriorLMManager gInteriorLMManager;

#endif // _EF_INTERIORLMMANAGER_H_
