//-----------------------------------------------------------------------------
// DecalManager: the scene object that holds the decals of a scene.
//
// It overlaps everything (its box reaches 10 000 000 units each way) and
// carries type bit 0x200, by which the scene graph takes it as the scene's
// current decal manager. Decals are instances from a pool of blocks of 256;
// the queue holds the live ones. Nothing adds decals yet; what is kept here
// is the queue's bookkeeping.
//-----------------------------------------------------------------------------
#ifndef _EF_DECALMANAGER_H_
#define _EF_DECALMANAGER_H_

#include "sim/sceneObject.h"

class DecalData;

struct DecalInstance
{
   DecalData     *decalData;
   Point3F        point[4];    ///< corners
   U32            allocTime;
   F32            fade;
   DecalInstance *next;        ///< free-pool chain
};

class DecalManager : public SceneObject
{
   typedef SceneObject Parent;

 public:
   static constexpr U32 csmDecalType         = 0x200;   ///< type bit of the decal manager
   static constexpr U32 csmFreePoolBlockSize = 256;     ///< instances per pool block
   static bool      smDecalsOn;                     ///< "$pref::decalsOn"; true
   static U32       smMaxNumDecals;                 ///< "$pref::Decal::maxNumDecals"; 256
   static U32       smDecalTimeout;                 ///< "$pref::Decal::decalTimeout"; 5000

   Vector<DecalInstance *> mDecalQueue;       ///< live decals
   bool                    mQueueDirty;
   Vector<DecalInstance *> mFreePoolBlocks;   ///< every block allocated
   DecalInstance          *mFreePool;         ///< free instances, through next

   DecalManager();               // type bit, the box over everything, an empty queue and pool
   ~DecalManager() override;     // the blocks; gDecalManager forgets it
   DECLARE_CONOBJECT(DecalManager);
   static void consoleInit();    // the three preferences

   DecalInstance *allocateDecalInstance();              // from the pool, growing it by a block when empty
   void           freeDecalInstance(DecalInstance *d);  // back on the free pool
   void           dataDeleted(DecalData *data);         // drop every queued decal of data, keeping the others' order
};

/// The scene's decal manager, or null.
extern DecalManager *gDecalManager;

#endif // _EF_DECALMANAGER_H_
