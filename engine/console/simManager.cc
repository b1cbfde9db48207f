//-----------------------------------------------------------------------------
// The sim manager: start-up and shutdown, object lookup, the clock and the
// event queue.
//-----------------------------------------------------------------------------
#include "console/simManager.h"
#include "console/simEventQueue.h"
#include "console/simDictionary.h"
#include "console/simDatablock.h"
#include "console/simEvents.h"
#include "core/stringTable.h"

namespace Sim
{
// registerObject takes the next free id from here. stopManager leaves the counter alone, so after
// a restart in the same process the numbering goes on where it stopped.
U32                       gNextObjectId   = FirstObjectId;
SimIdDictionary          *gIdDictionary   = nullptr;
SimManagerNameDictionary *gNameDictionary = nullptr;
SimGroup                 *gRootGroup      = nullptr;
SimDataBlockGroup        *gDataBlockGroup = nullptr;

SimSet   *gActiveActionMapSet    = nullptr;
SimGroup *gActionMapGroup        = nullptr;
SimGroup *gClientGroup           = nullptr;
SimGroup *gClientConnectionGroup = nullptr;
SimSet   *gClientTargetSet       = nullptr;
SimSet   *gServerTargetSet       = nullptr;
SimSet   *gCommandTargetSet      = nullptr;
SimSet   *gGhostAlwaysSet        = nullptr;
SimSet   *gScopeSensorVisibleSet = nullptr;
SimGroup *gGuiGroup              = nullptr;
SimGroup *gGuiDataGroup          = nullptr;
SimGroup *gTCPGroup              = nullptr;
SimSet   *gMissileSet            = nullptr;
SimSet   *gLightSet              = nullptr;
SimSet   *gWayPointSet           = nullptr;
SimSet   *gFlareSet              = nullptr;

SimEvent *gEventQueue    = nullptr;
static SimEventQueue sQueue;   // gEventQueue is its head
U32       gEventSequence = 0;
U32       gCurrentTime   = 0;
U32       gTargetTime    = 0;

//-----------------------------------------------------------------------------
// Start-up and shutdown
//-----------------------------------------------------------------------------

namespace
{
// gRootGroup must exist before this is called. The object gets its name in registerObject, before
// addObject runs, so the root's own name index files it under that name and a path such as
// "/ClientGroup" reaches it.
template <class T> T *makeInRoot(T *&global, const char *name)
{
   global = new (__FILE_NAME__, __LINE__) T;
   global->registerObject(name);
   gRootGroup->addObject(global);
   return global;
}
} // namespace

// gIdDictionary doubles as the running flag, so a second call returns at once. The order of the
// steps matters: registerObject needs both dictionaries, and makeInRoot needs the registered root
// group.
void startManager()
{
   if (gIdDictionary)
      return;

   gIdDictionary   = new (__FILE_NAME__, __LINE__) SimIdDictionary;
   gNameDictionary = new (__FILE_NAME__, __LINE__) SimManagerNameDictionary;

   // Objects created by scripts get ids from FirstObjectId up; the ids
   // below are left for objects registered with a fixed id.
   if (gNextObjectId < FirstObjectId)
      gNextObjectId = FirstObjectId;
   // Event number 0 tells scripts that nothing was scheduled, so no queued
   // event may carry it.
   if (gEventSequence == 0)
      gEventSequence = 1;

   gRootGroup = new (__FILE_NAME__, __LINE__) SimGroup;
   // The root is not registered yet, so assignName only stores the name here; registerObject then
   // enters the object in both dictionaries under it. The root itself is put in no group.
   gRootGroup->assignName("RootGroup");
   gRootGroup->registerObject(U32(RootGroupId));

   makeInRoot(gDataBlockGroup, "DataBlockGroup");
   makeInRoot(gActiveActionMapSet, "ActiveActionMapSet");
   makeInRoot(gActionMapGroup, "ActionMapGroup");
   makeInRoot(gClientGroup, "ClientGroup");
   makeInRoot(gClientConnectionGroup, "ClientConnectionGroup");
   makeInRoot(gClientTargetSet, "ClientTargetSet");
   makeInRoot(gServerTargetSet, "ServerTargetSet");
   makeInRoot(gCommandTargetSet, "CommandTargetSet");
   makeInRoot(gGhostAlwaysSet, "GhostAlwaysSet");
   makeInRoot(gScopeSensorVisibleSet, "ScopeSensorVisibleSet");
   makeInRoot(gGuiGroup, "GuiGroup");
   makeInRoot(gGuiDataGroup, "GuiDataGroup");
   makeInRoot(gTCPGroup, "TCPGroup");
   makeInRoot(gMissileSet, "MissileSet");
   makeInRoot(gLightSet, "LightSet");
   makeInRoot(gWayPointSet, "WayPointSet");
   makeInRoot(gFlareSet, "FlareSet");
}

// The root goes first, while the dictionaries still stand, because each member takes itself out of
// them as it unregisters. Clearing gIdDictionary comes last and marks the manager as stopped, so a
// second call does nothing.
void stopManager()
{
   if (!gIdDictionary)
      return;

   // The data blocks leave their tables as they are deleted with the root.
   // A script may already have deleted the root group.
   if (gRootGroup)
      gRootGroup->deleteObject();
   gRootGroup = nullptr;
   gDataBlockGroup = nullptr;
   gActiveActionMapSet = gClientTargetSet = gServerTargetSet = gCommandTargetSet = nullptr;
   gGhostAlwaysSet = gScopeSensorVisibleSet = gMissileSet = gLightSet = gWayPointSet = gFlareSet = nullptr;
   gActionMapGroup = gClientGroup = gClientConnectionGroup = gGuiGroup = gGuiDataGroup = gTCPGroup = nullptr;

   // This runs after the root is deleted, so events posted while objects were being removed are
   // dropped too. They are destroyed without being processed.
   while (SimEvent *evt = sQueue.head())
   {
      sQueue.unlink(evt);
      delete evt;
   }
   gEventQueue = nullptr;

   delete gNameDictionary;
   gNameDictionary = nullptr;
   delete gIdDictionary;
   gIdDictionary = nullptr;
}

// finishUnregister calls this for each object that leaves. Only addresses are compared, so an
// ordinary object changes nothing. Clearing gRootGroup here is what lets stopManager see that the
// root has already gone.
void forgetManagerObject(SimObject *obj)
{
   if (obj == gRootGroup)             gRootGroup = nullptr;
   if (obj == gDataBlockGroup)        gDataBlockGroup = nullptr;
   if (obj == gActiveActionMapSet)    gActiveActionMapSet = nullptr;
   if (obj == gActionMapGroup)        gActionMapGroup = nullptr;
   if (obj == gClientGroup)           gClientGroup = nullptr;
   if (obj == gClientConnectionGroup) gClientConnectionGroup = nullptr;
   if (obj == gClientTargetSet)       gClientTargetSet = nullptr;
   if (obj == gServerTargetSet)       gServerTargetSet = nullptr;
   if (obj == gCommandTargetSet)      gCommandTargetSet = nullptr;
   if (obj == gGhostAlwaysSet)        gGhostAlwaysSet = nullptr;
   if (obj == gScopeSensorVisibleSet) gScopeSensorVisibleSet = nullptr;
   if (obj == gGuiGroup)              gGuiGroup = nullptr;
   if (obj == gGuiDataGroup)          gGuiDataGroup = nullptr;
   if (obj == gTCPGroup)              gTCPGroup = nullptr;
   if (obj == gMissileSet)            gMissileSet = nullptr;
   if (obj == gLightSet)              gLightSet = nullptr;
   if (obj == gWayPointSet)           gWayPointSet = nullptr;
   if (obj == gFlareSet)              gFlareSet = nullptr;
}

bool isManagerRunning()
{
   return gIdDictionary != nullptr;
}

//-----------------------------------------------------------------------------
// Finding objects
//-----------------------------------------------------------------------------

StringTableEntry lookupPathSegment(const char *path, const char **rest)
{
   // For "a/b/c" the segment is "a" and rest points at "b/c" inside the caller's text, so it lives
   // only as long as that text. For "a/" rest is an empty string, not null.
   const char *slash = dStrchr(path, '/');
   *rest = slash ? slash + 1 : nullptr;
   if (!StringTable)
      return nullptr;
   if (!slash)
      return StringTable->lookup(path, false);

   // The segment is matched as a whole name: a prefix lookup would let
   // "ab" find an object named "abc".
   dsize_t len = dsize_t(slash - path);
   // A segment of up to 255 characters fits here with its terminator; a longer one is copied to
   // the heap and freed after the lookup.
   char  small[256];
   char *seg = len < sizeof(small) ? small : static_cast<char *>(dMalloc(len + 1));
   dMemcpy(seg, path, len);
   seg[len] = '\0';
   StringTableEntry ret = StringTable->lookup(seg, false);
   if (seg != small)
      dFree(seg);
   return ret;
}


namespace
{
// Recent lookups of plain object names, by a hash of their text.
const U32  NameCacheSize = 16;   // a power of two
NameLookup sgNameCache[NameCacheSize] = {};
} // namespace

NameLookup *gLastName = &sgNameCache[0];

SimObject *findObject(SimObjectId id)
{
   return gIdDictionary ? gIdDictionary->find(S32(id)) : nullptr;
}

SimObject *findObjectByText(const char *name)
{
   if (!name || !gIdDictionary)
      return nullptr;

   if (name[0] == '/')
      return gRootGroup ? gRootGroup->findObject(name + 1) : nullptr;

   // The unsigned subtraction makes one comparison test both ends of the range: '/' is 47, and 47
   // - 48 wraps to a huge value, so it fails just as a letter does.
   if (U32(U8(name[0]) - '0') < 10)
   {
      // An id alone is read in one pass; an id with a path goes on below it.
      U64 value = 0;
      const char *p = name;
      for (; U32(U8(*p) - '0') < 10; p++)
      {
         // Before each step value is at most 4294967295, so ten times that plus a digit cannot
         // overflow 64 bits. "4294967295" is accepted and reaches the root group's id;
         // "4294967296" gives null.
         value = value * 10 + U64(*p - '0');
         if (value > U64(0xFFFFFFFFu))
            return nullptr;
      }
      if (!*p)
         return findObject(SimObjectId(U32(value)));
      // For "5/child" object 5 is found by id and then asked for "child". When there is no such
      // object the rest of the path is not looked at.
      const char *slash = dStrchr(p, '/');
      SimObject *obj = findObject(SimObjectId(U32(value)));
      if (!slash)
         return obj;
      return obj ? obj->findObject(slash + 1) : nullptr;
   }

   // A plain name (no path) is answered from a small cache of recent
   // lookups while the name dictionary is unchanged; the text is compared
   // exactly, so a spelling in another case takes the full path once.
   NameLookup *slot = nullptr;
   // The loop stops at the end of the name, at a slash or after 40 characters. Only the first case
   // leaves name[len] zero, so paths and longer names get no slot and are looked up in full.
   U32 len = 0, h = 0;
   for (; name[len] && name[len] != '/' && len < NameLookup::MaxText; len++)
      h = h * 31 + U8(name[len]);
   if (!name[len] && StringTable)
   {
      // For "ab" h is 97 * 31 + 98 = 3105, and (3105 ^ 2) & 15 picks slot 3. Names that share a
      // slot simply replace each other.
      slot = &sgNameCache[(h ^ len) & (NameCacheSize - 1)];
      if (slot->generation == gSimNameGeneration && slot->len == len && dMemcmp(slot->text, name, len) == 0)
      {
         gLastName = slot;
         return slot->obj;
      }
   }

   const char *rest = nullptr;
   StringTableEntry segment = lookupPathSegment(name, &rest);
   SimObject *obj = segment ? gNameDictionary->find(segment) : nullptr;
   if (slot)
   {
      // len is at most MaxText here, so the terminator still fits in text. A null result is stored
      // as well, which makes repeated tests for a missing name cheap.
      dMemcpy(slot->text, name, len);
      slot->text[len] = 0;
      slot->len = len;
      slot->obj = obj;
      slot->generation = gSimNameGeneration;
      gLastName = slot;
   }
   if (!rest || !obj)
      return obj;
   return obj->findObject(rest);
}

SimGroup *getRootGroup()
{
   return gRootGroup;
}

SimDataBlockGroup *getDataBlockGroup()
{
   return gDataBlockGroup;
}

//-----------------------------------------------------------------------------
// Time and events
//-----------------------------------------------------------------------------

U32 postEvent(SimObject *destObject, SimEvent *event, U32 time)
{
   event->time       = time;
   event->destObject = destObject;
   if (!destObject)
   {
      // The queue owns a posted event, and so does this call when there is no target: the event is
      // destroyed and the caller must not use it again.
      delete event;
      return 0;
   }
   event->sequenceCount = gEventSequence++;
   sQueue.insert(event);
   gEventQueue = sQueue.head();
   return event->sequenceCount;
}

void cancelEvent(U32 sequence)
{
   if (SimEvent *evt = sQueue.findSequence(sequence))
   {
      sQueue.unlink(evt);
      gEventQueue = sQueue.head();
      delete evt;
   }
}

void cancelPendingEvents(SimObject *obj)
{
   // Each event is unlinked before it is destroyed, and the search then starts afresh, so no
   // pointer into the changed list is kept. An event being processed by advanceClock has already
   // left the queue and is not touched.
   while (SimEvent *evt = sQueue.firstFor(obj))
   {
      sQueue.unlink(evt);
      gEventQueue = sQueue.head();
      delete evt;
   }
}

bool isEventPending(U32 sequence)
{
   // An event counts as pending only while it is queued; during its own process call the answer is
   // already false.
   return sQueue.findSequence(sequence) != nullptr;
}

U32 getCurrentTime()
{
   return gCurrentTime;
}

U32 getTargetTime()
{
   return gTargetTime;
}

// The head is read again on each pass because process may post or cancel events. One posted for a
// time up to targetTime is still delivered in this call.
void advanceClock(U32 targetTime)
{
   gTargetTime = targetTime;
   while (sQueue.head() && sQueue.head()->time <= targetTime)
   {
      SimEvent *evt = sQueue.head();
      // The event leaves the queue before it runs. If process deletes the target object,
      // cancelPendingEvents cannot find this event, and it is destroyed just once, below.
      sQueue.unlink(evt);
      gEventQueue = sQueue.head();
      // While an event runs the clock shows that event's own time; it moves on to targetTime only
      // after the last one due.
      gCurrentTime = evt->time;
      evt->process(evt->destObject);
      delete evt;
   }
   gCurrentTime = targetTime;
}

} // namespace Sim
