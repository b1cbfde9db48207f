//-----------------------------------------------------------------------------
// SceneGraph: the scene objects of one side of the game, and its zones.
//
// There is one graph for the server's objects and one for the ghosts. Beside
// the special objects of a scene (sky, terrain, decal manager, water), the
// graph divides space into numbered zones. Zone managers (objects holding
// zones, such as building interiors, and the scene root, which owns the
// outside) register ranges of zone numbers; every other object is entered
// on the list of each zone it overlaps, so that drawing can visit a zone's
// objects.
//
// Zone lists are doubly linked SceneObjectRef chains behind one head record
// per zone; the same references chain an object's zones (nextInObj, from
// mZoneRefHead). References come from pooled blocks of 4096 and are
// recycled. Zone numbers are handed out in order and never reused.
//
// An object is placed in at most csmMaxZonesPerObject zones: rezoning asks
// the managers from the last registered to the first, each into a buffer as
// large as its own range, and a list that would grow past the limit keeps
// what fits and reports "Zone Overflow!".
//-----------------------------------------------------------------------------
#ifndef _EF_SCENEGRAPH_H_
#define _EF_SCENEGRAPH_H_

#include "core/tVector.h"
#include "sceneGraph/lightManager.h"
#include "sim/sceneObject.h"

class DecalManager;

class SceneGraph
{
 public:
   /// One registered range of zone numbers.
   struct ZoneManager
   {
      SceneObject *obj;              ///< the manager
      U32          zoneRangeStart;   ///< its first zone number
      U32          numZones;         ///< how many it holds
   };

   static constexpr U32 csmMaxZonesPerObject = 128;    ///< zones one object can be listed in
   static constexpr U32 csmRefPoolBlockSize  = 4096;   ///< zone references per pool block
   static constexpr U32 csmNoZone            = 0xFFFFFFFF;

   bool                      mIsClient;          ///< the ghosts' graph rather than the server's
   U32                       mCurrZoneEnd;       ///< next zone number to hand out
   U32                       mNumActiveZones;    ///< zones currently registered
   LightManager              mLightManager;      ///< the graph's lights
   SceneObject              *mCurrSky;           ///< the scene's sky, or null
   SceneObject              *mCurrTerrain;       ///< the scene's terrain, or null
   DecalManager             *mCurrDecalManager;  ///< the scene's decal manager, or null
   Vector<SceneObject *>     mWaterList;         ///< water objects, in the order added
   SceneObjectRef           *mFreeRefPool;       ///< free zone references, through nextInObj
   Vector<SceneObjectRef *>  mRefPoolBlocks;     ///< every block of references allocated
   Vector<ZoneManager>       mZoneManagers;      ///< registered managers, in registration order
   Vector<SceneObjectRef *>  mZoneLists;         ///< head record of each zone's list; null once its manager is gone

   explicit SceneGraph(bool isClient);
   ~SceneGraph();                                // frees the head records and the reference blocks; objects
                                                 // should have left (those still in a zone are let go)

   //--- membership
   void addObjectToScene(SceneObject *obj);      // note the special objects, then obj->onSceneAdd(this)
   void removeObjectFromScene(SceneObject *obj); // forget the special objects, then obj->onSceneRemove()
   void addToWaterList(SceneObject *obj);        // append
   void removeFromWaterList(SceneObject *obj);   // the first occurrence, keeping the others' order

   //--- zones
   void registerZones(SceneObject *obj, U32 numZones);   // obj manages numZones new zones; rezones what it overlaps
   void unregisterZones(SceneObject *obj);               // release its zones; rezones what it overlapped
   void zoneInsert(SceneObject *obj);                    // rezone obj, and what it overlaps when it manages zones
   void zoneRemove(SceneObject *obj);                    // obj out of every zone
   void rezoneObject(SceneObject *obj);                  // list obj in exactly the zones it overlaps
   void compactZonesCheck();                             // zone numbers are never reused: nothing to do

   //--- reading the zones
   U32  getCurrZoneEnd() const           { return mCurrZoneEnd; }     // zone numbers below this have been handed out
   U32  getNumActiveZones() const        { return mNumActiveZones; }
   SceneObjectRef *getZoneHead(U32 zone) const;          // head of a zone's list; null for a released or unknown zone
   SceneObject *getZoneOwner(U32 zone) const;            // the manager of a live zone, or null
   const ZoneManager *findZoneManager(const SceneObject *obj) const;  // obj's range, or null
   bool isClient() const                 { return mIsClient; }
   LightManager *getLightManager()       { return &mLightManager; }
   Container    *getContainer() const;   // the container of the graph's side

   //--- pool
   void addRefPoolBlock();                                // one more block of free references
   U32  getNumRefPoolBlocks() const      { return mRefPoolBlocks.size(); }

 private:
   SceneObjectRef *allocateRef();                         // from the pool, growing it when empty
   void            freeRef(SceneObjectRef *ref);          // unlink from its zone list, back to the pool
   void            releaseZoneRefs(SceneObject *obj);     // every zone reference of obj back to the pool
   void            rezoneOverlapping(SceneObject *obj);   // rezone every graph object overlapping obj's box
   Vector<U32>     mZoneScratch;                          ///< what one manager reports

   SceneGraph(const SceneGraph &) = delete;
   SceneGraph &operator=(const SceneGraph &) = delete;
};

#endif // _EF_SCENEGRAPH_H_
