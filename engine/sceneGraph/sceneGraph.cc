//-----------------------------------------------------------------------------
// SceneGraph: membership, the special objects of a scene, and the zone
// bookkeeping (registration of zone ranges, filing objects in the zones they
// overlap, the reference pool).
//-----------------------------------------------------------------------------
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/decalManager.h"
#include "console/console.h"
#include "platform/platformAssert.h"

// Keeps one side's scene objects and files them in zones. Scene objects reach the graph through
// the sgCalls table. A manager adds its range to mZoneManagers and gets one head record per zone
// in mZoneLists; rezoneObject then asks the managers, newest first, which zones an object touches.
// A filed object is held by pooled references that sit in two chains at once, the zone's list and
// the object's own, so both must be kept in step. A change of managers has to be complete before
// the neighbours are rezoned, because rezoning reads mZoneManagers as it stands.
static const U32 csmTerrainType     = 0x004;
static const U32 csmEnvironmentType = 0x002;
static const U32 csmWaterType       = 0x010;
static const U32 csmDecalType       = 0x200;

//-----------------------------------------------------------------------------
// The entry points scene objects call, installed when this module is linked.
//-----------------------------------------------------------------------------
static const SceneGraphCalls sgCalls = {
   [](SceneGraph *g, SceneObject *o) { g->addObjectToScene(o); },
   [](SceneGraph *g, SceneObject *o) { g->removeObjectFromScene(o); },
   [](SceneGraph *g, SceneObject *o) { g->zoneInsert(o); },
   [](SceneGraph *g, SceneObject *o) { g->zoneRemove(o); },
   [](SceneGraph *g, SceneObject *o) { g->unregisterZones(o); },
};

namespace
{
struct InstallSceneGraphCalls
{
   InstallSceneGraphCalls() { gSceneGraphCalls = &sgCalls; }
} sgInstallSceneGraphCalls;
}

//-----------------------------------------------------------------------------
SceneGraph::SceneGraph(bool isClient)
{
   mIsClient         = isClient;
   mCurrZoneEnd      = 0;
   mNumActiveZones   = 0;
   mCurrSky          = nullptr;
   mCurrTerrain      = nullptr;
   mCurrDecalManager = nullptr;
   mFreeRefPool      = nullptr;
}

SceneGraph::~SceneGraph()
{
   // Objects still filed keep no reference into the freed blocks.
   for (U32 z = 0; z < mZoneLists.size(); z++)
   {
      // The head record stands for the manager, not a filed object, so the walk starts behind it.
      // An object in several zones is reset once per zone, which does no harm. The pool blocks are
      // freed last because this walk still reads references inside them.
      SceneObjectRef *head = mZoneLists[z];
      if (!head)
         continue;
      for (SceneObjectRef *r = head->nextInBin; r; r = r->nextInBin)
      {
         r->object->mZoneRefHead  = nullptr;
         r->object->mNumCurrZones = 0;
         r->object->mSceneManager = nullptr;
      }
      delete head;
   }
   for (U32 i = 0; i < mZoneManagers.size(); i++)
      mZoneManagers[i].obj->mZoneRangeStart = csmNoZone;
   for (U32 i = 0; i < mRefPoolBlocks.size(); i++)
      delete[] mRefPoolBlocks[i];
}

Container *SceneGraph::getContainer() const
{
   return mIsClient ? &gClientContainer : &gServerContainer;
}

//-----------------------------------------------------------------------------
// Membership
//
// A sky is recognised by its class name: the class belongs to the drawing
// side and may be absent from a build.
//-----------------------------------------------------------------------------
static bool isSky(SceneObject *obj)
{
   return (obj->getType() & csmEnvironmentType) && dStrcmp(obj->getClassName(), "Sky") == 0;
}

static DecalManager *asDecalManager(SceneObject *obj)
{
   // An object with the decal bit that is not a DecalManager gives null and is not recorded.
   return (obj->getType() & csmDecalType) ? dynamic_cast<DecalManager *>(obj) : nullptr;
}

void SceneGraph::addObjectToScene(SceneObject *obj)
{
   if (obj->getType() & csmTerrainType)
      mCurrTerrain = obj;
   if (isSky(obj))
      mCurrSky = obj;
   if (DecalManager *dm = asDecalManager(obj))
      mCurrDecalManager = dm;
   if (obj->getType() & csmWaterType)
      addToWaterList(obj);
   // The special pointers are set before this call, so the object's own hook can already find
   // itself through the graph.
   obj->onSceneAdd(this);
}

// The special objects are forgotten by address: an object may be leaving
// from its destructor, when its class no longer answers as itself.
void SceneGraph::removeObjectFromScene(SceneObject *obj)
{
   if (!obj->mSceneManager)
      return;
   if (mCurrTerrain == obj)
      mCurrTerrain = nullptr;
   if (mCurrSky == obj)
      mCurrSky = nullptr;
   if (mCurrDecalManager && static_cast<SceneObject *>(mCurrDecalManager) == obj)
      mCurrDecalManager = nullptr;
   if (obj->getType() & csmWaterType)
      removeFromWaterList(obj);
   obj->onSceneRemove();
}

void SceneGraph::addToWaterList(SceneObject *obj)
{
   mWaterList.push_back(obj);
}

void SceneGraph::removeFromWaterList(SceneObject *obj)
{
   S32 i = mWaterList.find_next(obj);
   if (i >= 0)
      mWaterList.erase(U32(i));
}

//-----------------------------------------------------------------------------
// The reference pool
//-----------------------------------------------------------------------------
void SceneGraph::addRefPoolBlock()
{
   SceneObjectRef *block = new SceneObjectRef[csmRefPoolBlockSize];
   mRefPoolBlocks.push_back(block);
   for (U32 i = 0; i < csmRefPoolBlockSize; i++)
   {
      block[i].object    = nullptr;
      block[i].nextInBin = nullptr;
      block[i].prevInBin = nullptr;
      // The free list runs through nextInObj in index order, and the last entry leads on to the
      // old list, so adding a block while references are still free loses none of them.
      block[i].nextInObj = i + 1 < csmRefPoolBlockSize ? &block[i + 1] : mFreeRefPool;
      block[i].zone      = csmNoZone;
   }
   mFreeRefPool = block;
}

SceneObjectRef *SceneGraph::allocateRef()
{
   if (!mFreeRefPool)
      addRefPoolBlock();
   // Pops the front of the free list. The caller must fill in the object and zone and link the
   // reference into both chains.
   SceneObjectRef *ref = mFreeRefPool;
   mFreeRefPool        = ref->nextInObj;
   ref->nextInObj      = nullptr;
   return ref;
}

void SceneGraph::freeRef(SceneObjectRef *ref)
{
   // Unlinking needs no zone number, because a filed reference has at least the head record before
   // it. The object's chain is not repaired here: nextInObj is about to be reused for the free
   // list, so the caller must have taken the reference out of that chain, or saved the link,
   // beforehand.
   if (ref->prevInBin)
      ref->prevInBin->nextInBin = ref->nextInBin;
   if (ref->nextInBin)
      ref->nextInBin->prevInBin = ref->prevInBin;
   ref->object    = nullptr;
   ref->nextInBin = nullptr;
   ref->prevInBin = nullptr;
   ref->zone      = csmNoZone;
   ref->nextInObj = mFreeRefPool;
   mFreeRefPool   = ref;
}

void SceneGraph::releaseZoneRefs(SceneObject *obj)
{
   // The next link is read before freeRef overwrites it. mNumCurrZones is left alone, so callers
   // set it themselves: zoneRemove to 0, rezoneObject to the new count.
   SceneObjectRef *r = obj->mZoneRefHead;
   obj->mZoneRefHead = nullptr;
   while (r)
   {
      SceneObjectRef *next = r->nextInObj;
      freeRef(r);
      r = next;
   }
}

//-----------------------------------------------------------------------------
// Reading the zones
//-----------------------------------------------------------------------------
SceneObjectRef *SceneGraph::getZoneHead(U32 zone) const
{
   // The bound check also covers csmNoZone, which is larger than any valid index, so an object
   // without a range can be looked up directly.
   return zone < mZoneLists.size() ? mZoneLists[zone] : nullptr;
}

SceneObject *SceneGraph::getZoneOwner(U32 zone) const
{
   SceneObjectRef *head = getZoneHead(zone);
   return head ? head->object : nullptr;
}

const SceneGraph::ZoneManager *SceneGraph::findZoneManager(const SceneObject *obj) const
{
   for (U32 i = 0; i < mZoneManagers.size(); i++)
      if (mZoneManagers[i].obj == obj)
         return &mZoneManagers[i];
   return nullptr;
}

//-----------------------------------------------------------------------------
// Registering zone ranges
//-----------------------------------------------------------------------------
void SceneGraph::registerZones(SceneObject *obj, U32 numZones)
{
   compactZonesCheck();
   // With mCurrZoneEnd at 1, a manager asking for 3 zones gets 1, 2 and 3, and the next range
   // starts at 4.
   U32 start = mCurrZoneEnd;
   mCurrZoneEnd += numZones;
   mNumActiveZones += numZones;
   // The table is indexed by zone number, so it only grows; released numbers keep a null slot.
   mZoneLists.setSize(mCurrZoneEnd);
   for (U32 z = start; z < mCurrZoneEnd; z++)
   {
      // Heads are allocated singly, outside the reference pool, and are deleted by unregisterZones
      // or the destructor.
      SceneObjectRef *head = new SceneObjectRef;
      head->object    = obj;
      head->nextInBin = nullptr;
      head->prevInBin = nullptr;
      head->nextInObj = nullptr;
      head->zone      = z;
      mZoneLists[z]   = head;
   }
   ZoneManager zm = { obj, start, numZones };
   mZoneManagers.push_back(zm);
   obj->mZoneRangeStart = start;
   // Comes last because rezoneObject finds the new manager through mZoneManagers, and a manager
   // may answer from mZoneRangeStart, as SceneRoot does.
   rezoneOverlapping(obj);
}

void SceneGraph::unregisterZones(SceneObject *obj)
{
   S32 index = -1;
   for (U32 i = 0; i < mZoneManagers.size() && index < 0; i++)
      if (mZoneManagers[i].obj == obj)
         index = S32(i);
   if (index < 0)
   {
      // An object that holds no range changes nothing, so a repeated call is harmless.
      compactZonesCheck();
      return;
   }
   const ZoneManager zm = mZoneManagers[index];
   for (U32 z = zm.zoneRangeStart; z < zm.zoneRangeStart + zm.numZones; z++)
   {
      SceneObjectRef *head = mZoneLists[z];
      mZoneLists[z] = nullptr;
      if (!head)
         continue;
      // Each reference leaves its object's chain, which is singly linked.
      SceneObjectRef *r = head->nextInBin;
      while (r)
      {
         SceneObjectRef *next = r->nextInBin;
         SceneObject    *o    = r->object;
         // Walking by the address of each link removes a first or a later reference in the same
         // way, without a special case for mZoneRefHead.
         for (SceneObjectRef **link = &o->mZoneRefHead; *link; link = &(*link)->nextInObj)
            if (*link == r)
            {
               *link = r->nextInObj;
               break;
            }
         // The test keeps the unsigned count from wrapping below zero.
         if (o->mNumCurrZones)
            o->mNumCurrZones--;
         // With both links null, freeRef skips its unlinking; the whole list is being dismantled,
         // so the neighbours need no repair.
         r->prevInBin = nullptr;
         r->nextInBin = nullptr;
         freeRef(r);
         r = next;
      }
      delete head;
   }
   mNumActiveZones -= zm.numZones;
   mZoneManagers.erase(U32(index));
   obj->mZoneRangeStart = csmNoZone;

   SceneObject *root = mIsClient ? static_cast<SceneObject *>(gClientSceneRoot)
                                 : static_cast<SceneObject *>(gServerSceneRoot);
   // By now the manager is off the list, so the neighbours are filed without it. The root is left
   // out because its box covers all space and would pull in the whole container.
   if (obj != root)
      rezoneOverlapping(obj);
}

void SceneGraph::compactZonesCheck()
{
}

//-----------------------------------------------------------------------------
// Filing objects in zones
//-----------------------------------------------------------------------------
void SceneGraph::rezoneOverlapping(SceneObject *obj)
{
   // The query is finished before any object is rezoned. The container can also hold objects
   // outside this graph, hence the mSceneManager test below.
   SimpleQueryList found;
   getContainer()->findObjects(obj->mWorldBox, 0xFFFFFFFF, SimpleQueryList::insertionCallback, &found);
   for (U32 i = 0; i < found.mList.size(); i++)
   {
      SceneObject *o = found.mList[i];
      if (o != obj && o->mSceneManager == this)
         rezoneObject(o);
   }
}

static bool boxInside(const Box3F &inner, const Box3F &outer)
{
   // Faces that coincide still count as inside.
   return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
          outer.max.x >= inner.max.x && outer.max.y >= inner.max.y && outer.max.z >= inner.max.z;
}

void SceneGraph::rezoneObject(SceneObject *obj)
{
   releaseZoneRefs(obj);

   U32  zones[csmMaxZonesPerObject];
   U32  count    = 0;
   bool overflow = false;
   // The index is signed so that the loop can end below zero.
   for (S32 i = S32(mZoneManagers.size()) - 1; i >= 0; i--)
   {
      const ZoneManager zm = mZoneManagers[i];
      // The second test passes over a manager whose box lies wholly within the object's. A manager
      // spanning 10 to 20 on all axes is skipped for an object spanning 0 to 30, but asked for one
      // spanning 15 to 30.
      if (zm.obj == obj || !zm.obj->mWorldBox.isOverlapped(obj->mWorldBox) ||
          boxInside(zm.obj->mWorldBox, obj->mWorldBox))
         continue;

      // The manager writes into a buffer as large as its own range: it
      // cannot hold more zones than that.
      mZoneScratch.setSize(zm.numZones ? zm.numZones : 1);
      U32  n       = 0;
      bool outside = zm.obj->getOverlappingZones(obj, mZoneScratch.address(), &n);
      if (n > zm.numZones)
         n = zm.numZones;
      for (U32 j = 0; j < n; j++)
      {
         U32 z = mZoneScratch[j];
         // Subtracting the start avoids overflow in start plus count. For a range of 3 zones from
         // 5, zone 7 gives 2 and passes, while 8 gives 3 and is dropped.
         if (z < zm.zoneRangeStart || z - zm.zoneRangeStart >= zm.numZones || !mZoneLists[z])
            continue;
         // Exactly 128 zones fit without a report; the 129th sets the flag. Only this manager's
         // loop ends here, and the message is printed once after all managers are done.
         if (count == csmMaxZonesPerObject)
         {
            overflow = true;
            break;
         }
         zones[count++] = z;
      }
      // False means nothing of the object reaches beyond this manager, so the older ones, the root
      // among them, are not asked.
      if (!outside)
         break;
   }
   if (overflow)
      Con::errorf(ConsoleLogEntry::General,
                  "Zone Overflow!  Object will NOT render correctly.  Copying out as many as possible");

   obj->mNumCurrZones = count;
   for (U32 i = 0; i < count; i++)
   {
      SceneObjectRef *head = mZoneLists[zones[i]];
      SceneObjectRef *ref  = allocateRef();
      ref->object    = obj;
      ref->zone      = zones[i];
      ref->prevInBin = head;
      // The reference goes directly behind the head, so a zone lists its latest arrival first. The
      // object's chain is also filled from the front: zones 4 then 0 read back as 0, 4.
      ref->nextInBin = head->nextInBin;
      if (head->nextInBin)
         head->nextInBin->prevInBin = ref;
      head->nextInBin  = ref;
      ref->nextInObj   = obj->mZoneRefHead;
      obj->mZoneRefHead = ref;
   }
}

void SceneGraph::zoneInsert(SceneObject *obj)
{
   rezoneObject(obj);
   // The object itself was handled above, because rezoneOverlapping passes over it.
   if (obj->isZoneManager())
      rezoneOverlapping(obj);
}

void SceneGraph::zoneRemove(SceneObject *obj)
{
   // Only the object's own filing ends here; a range it has registered stays until
   // unregisterZones.
   obj->mNumCurrZones = 0;
   releaseZoneRefs(obj);
}
