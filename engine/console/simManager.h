//-----------------------------------------------------------------------------
// The sim manager: the object dictionaries, the root and data-block groups,
// the well-known sets, the simulation clock and the event queue.
//
// startManager brings it up before any object is registered; stopManager
// deletes the root group with everything in it, drops queued events and
// frees the dictionaries. Events stand in one list ordered by time (equal
// times in posting order) and are delivered by advanceClock.
//-----------------------------------------------------------------------------
#ifndef _EF_SIMMANAGER_H_
#define _EF_SIMMANAGER_H_

#include "platform/types.h"
#include "console/simObject.h"
#include "console/simDictionary.h"

class SimObject;
class SimSet;
class SimGroup;
class SimDataBlockGroup;
class SimEvent;
class SimIdDictionary;
class SimManagerNameDictionary;
typedef const char *StringTableEntry;

namespace Sim
{
   enum
   {
      RootGroupId   = 0xFFFFFFFF,   ///< the interpreter finds the root group by this id
      FirstObjectId = 4096,         ///< ids below stay free for objects given fixed ids
   };

   extern U32                       gNextObjectId;
   extern SimIdDictionary          *gIdDictionary;
   extern SimManagerNameDictionary *gNameDictionary;
   extern SimGroup                 *gRootGroup;
   extern SimDataBlockGroup        *gDataBlockGroup;

   // The well-known sets and groups, all registered by startManager.
   extern SimSet   *gActiveActionMapSet;
   extern SimGroup *gActionMapGroup;
   extern SimGroup *gClientGroup;            ///< connections to clients
   extern SimGroup *gClientConnectionGroup;
   extern SimSet   *gClientTargetSet;
   extern SimSet   *gServerTargetSet;
   extern SimSet   *gCommandTargetSet;
   extern SimSet   *gGhostAlwaysSet;         ///< objects ghosted to every client
   extern SimSet   *gScopeSensorVisibleSet;
   extern SimGroup *gGuiGroup;
   extern SimGroup *gGuiDataGroup;
   extern SimGroup *gTCPGroup;
   extern SimSet   *gMissileSet;
   extern SimSet   *gLightSet;
   extern SimSet   *gWayPointSet;
   extern SimSet   *gFlareSet;

   extern SimEvent *gEventQueue;
   extern U32       gEventSequence;
   extern U32       gCurrentTime;
   extern U32       gTargetTime;

   //--- start-up and shutdown
   void startManager();                 // dictionaries, root and well-known groups
   void stopManager();                  // delete everything, drop queued events
   bool isManagerRunning();
   /// Called as any object leaves the simulation: when it is one of the
   /// root, data-block or well-known sets and groups (which scripts can
   /// delete by name), the manager's pointer to it is cleared.
   void forgetManagerObject(SimObject *obj);

   //--- finding objects
   inline SimObject  *findObject(const char *name);   // id, name, or a path ("/a/b", "5/child")
   SimObject         *findObjectByText(const char *name);   // the same, without the last-name check
   SimObject         *findObject(SimObjectId id);
   SimGroup          *getRootGroup();
   SimDataBlockGroup *getDataBlockGroup();

   /// The object found, when it is of class T; a name or id that reaches an
   /// object of another class gives false and null, never a wrong cast.
   template <class T> bool findObject(const char *name, T *&out)
   {
      out = dynamic_cast<T *>(findObject(name));
      return out != nullptr;
   }
   template <class T> bool findObject(SimObjectId id, T *&out)
   {
      out = dynamic_cast<T *>(findObject(id));
      return out != nullptr;
   }

   /// The first segment of a path (up to "/" or the end) as an interned
   /// name, matched whole and without regard to case; null when no string
   /// of that text was ever interned. `rest` gets the text after the slash,
   /// or null when there is none.
   StringTableEntry lookupPathSegment(const char *path, const char **rest);

   /// A remembered lookup of a plain object name. It holds while the name
   /// dictionaries are unchanged (gSimNameGeneration), and the text is
   /// compared exactly, so a spelling in another case is looked up in full.
   struct NameLookup
   {
      enum { MaxText = 40 };
      char       text[MaxText + 1];   // terminated
      U32        len;
      U32        generation;          // gSimNameGeneration when filled; 0: empty
      SimObject *obj;                 // what the name found, null included
   };
   /// The lookup findObject answered last, tried first; kept here so the
   /// check is made inline, without a call. Never null.
   extern NameLookup *gLastName;

   //--- time and events
   U32  postEvent(SimObject *destObject, SimEvent *event, U32 time);   // its sequence number; 0 for no object
   void cancelEvent(U32 sequence);                                     // remove and destroy; nothing if absent
   void cancelPendingEvents(SimObject *obj);                           // every event aimed at obj
   bool isEventPending(U32 sequence);
   U32  getCurrentTime();
   U32  getTargetTime();
   void advanceClock(U32 targetTime);   // deliver everything due up to targetTime
}

inline SimObject *Sim::findObject(const char *name)
{
   // Repeated use of one name (a loop over an object's fields or methods)
   // is answered here; anything else takes the full lookup.
   // The text is compared a byte at a time: it has most often just been
   // written to the string stack, and wide loads over fresh narrow stores
   // stall.
   const NameLookup *last = gLastName;
   if (name && last->generation == gSimNameGeneration)
   {
      U32 i = 0;
      while (i < last->len && name[i] == last->text[i])
         i++;
      if (i == last->len && name[i] == 0)
         return last->obj;
   }
   return findObjectByText(name);
}

#endif // _EF_SIMMANAGER_H_
