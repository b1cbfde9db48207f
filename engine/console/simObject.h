//-----------------------------------------------------------------------------
// SimObject: the base of every object that lives in the simulation.
//
// A sim object has a numeric id, an optional interned name, an optional
// owning group, a namespace for its script methods, flag bits, a type mask,
// notification records that keep pointers between objects safe, and an
// optional dictionary of dynamic fields that scripts attach by name.
//
// Life: constructed (id 0) -> registerObject (in the id and name
// dictionaries) -> unregisterObject (out of every dictionary, group and
// watcher, its queued events dropped, its references nulled) -> destroyed by
// deleteObject or by its group.
//-----------------------------------------------------------------------------
#ifndef _EF_SIMOBJECT_H_
#define _EF_SIMOBJECT_H_

#include "console/consoleObject.h"
#include "core/bitSet.h"

class Stream;
class SimGroup;
class SimFieldDictionary;
class LightManager;

typedef U32 SimObjectId;

class SimObject : public ConsoleObject
{
   typedef ConsoleObject Parent;

   friend class SimManagerNameDictionary;
   friend class SimNameDictionary;
   friend class SimIdDictionary;
   friend class SimGroup;

 public:
   /// One link between two objects, or a reference from a variable.
   struct Notify
   {
      enum Type
      {
         ClearNotify,    ///< ptr: an object whose deletion this one wants to hear of
         DeleteNotify,   ///< ptr: an object that wants to hear of this one's deletion
         ObjectRef,      ///< ptr: address of a SimObject* variable pointing here
         Invalid         ///< on the free list
      } type;
      void   *ptr;
      Notify *next;
      Notify *prev;     ///< the list is doubly linked, so a record leaves it at once
      Notify *mirror;   ///< the other half of a Clear/Delete pair, in the other object's list
      SimObject *owner; ///< whose list holds an ObjectRef record
   };

   enum
   {
      Deleted          = 0x1,    ///< being destroyed
      Removed          = 0x2,    ///< has left the simulation
      Added            = 0x8,    ///< registered
      Selected         = 0x10,   ///< chosen in an editor; the selected-only save writes these
      ClientGhost      = 0x40,   ///< a network ghost: script access treats it as nonexistent
      ModStaticFields  = 0x80,   ///< field access reaches the persistent fields
      ModDynamicFields = 0x100,  ///< field access reaches the dynamic fields
   };

   /// Marker in a name chain link: the object is in no chain.
   static SimObject *const NotLinked;

 private:
   StringTableEntry    objectName;
   SimObject          *nextNameObject;          ///< chain in the owning group's name dictionary
   SimObject          *nextManagerNameObject;   ///< chain in the global name dictionary
   SimObject          *nextIdObject;            ///< chain in the id dictionary

 protected:
   SimGroup           *mGroup;                  ///< owning group, or null
   BitSet32            mFlags;
   Notify             *mNotifyList;
   SimObjectId         mId;                     ///< 0 until registered
   Namespace          *mNameSpace;              ///< where script methods are looked up
   U32                 mTypeMask;               ///< $TypeMasks:: categories
   SimFieldDictionary *mFieldDictionary;        ///< dynamic fields; null until the first one

   static Notify      *mNotifyFreeList;

   static Notify *allocNotify();                // a record from the pool
   static void    freeNotify(Notify *note);     // back to the pool
   Notify *removeNotify(void *ptr, Notify::Type type);   // unlink the first matching record
   void    pushNotify(Notify *note);            // onto the front of mNotifyList
   void    unlinkNotify(Notify *note);          // out of mNotifyList

 public:
   SimObject();
   ~SimObject() override;

   DECLARE_CONOBJECT(SimObject);
   static void consoleInit();                   // the $TypeMasks:: variables

   //--- lifecycle
   bool registerObject();                       // into the simulation; the onAdd result
   bool registerObject(U32 id);                 // the same with a fixed id
   bool registerObject(const char *name);       // the same under a name
   void unregisterObject();                     // out of the simulation, not destroyed
   void finishUnregister();                     // the steps of unregisterObject after onRemove
   void deleteObject();                         // unregister, then destroy

   //--- virtual interface
   virtual bool processArguments(S32 argc, const char **argv);   // creation arguments; base accepts none
   virtual bool onAdd();                        // registered: Added, the class namespace
   virtual void onRemove();                     // leaving: clears Added
   virtual void onGroupAdd() {}
   virtual void onGroupRemove() {}
   virtual void onNameChange(const char *name) { (void)name; }
   virtual void onStaticModified(const char *slotName) { (void)slotName; }  // after a persistent field write
   virtual void inspectPreApply() {}
   virtual void inspectPostApply() {}
   virtual void onDeleteNotify(SimObject *object) { (void)object; }         // a watched object left
   virtual void onEditorEnable() {}
   virtual void onEditorDisable() {}
   virtual SimObject *findObject(const char *name);          // by path below this object; base: none
   virtual void write(Stream &stream, U32 tabStop, U32 flags = 0);   // as script text
   virtual void registerLights(LightManager *lm, bool lightingScene) { (void)lm; (void)lightingScene; }

   //--- notifications
   void deleteNotify(SimObject *obj);           // hear (onDeleteNotify) when obj is unregistered
   void clearNotify(SimObject *obj);            // stop hearing of obj
   void registerReference(SimObject **ptr);     // *ptr is nulled when this object is unregistered
   void unregisterReference(SimObject **ptr);   // forget such a variable
   void processDeleteNotifies();                // tell watchers, null references
   void clearAllNotifications();                // drop every watch this object holds

   //--- naming and identity
   void             assignName(const char *name);   // "" removes the name
   StringTableEntry getName() const      { return objectName; }
   SimObjectId      getId() const        { return mId; }
   const char      *getIdString();               // the id as text (shared buffer)
   SimGroup        *getGroup() const     { return mGroup; }
   Namespace       *getNamespace() const { return mNameSpace; }
   U32              getType() const      { return mTypeMask; }
   bool             isProperlyAdded() const { return mFlags.test(Added); }
   bool             isDeleted() const    { return mFlags.test(Deleted); }
   bool             isRemoved() const    { return mFlags.test(Deleted | Removed); }
   bool             isSelected() const   { return mFlags.test(Selected); }
   void             setSelected(bool sel) { mFlags.set(Selected, sel); }
   bool             isClientGhost() const { return mFlags.test(ClientGhost); }
   void             setClientGhost()     { mFlags.set(ClientGhost); }
   void             setModStaticFields(bool on)  { mFlags.set(ModStaticFields, on); }
   void             setModDynamicFields(bool on) { mFlags.set(ModDynamicFields, on); }
   U32              getFlags() const     { return mFlags; }

   //--- fields
   void        setDataField(StringTableEntry slotName, const char *array, const char *value);  // persistent or dynamic
   const char *getDataField(StringTableEntry slotName, const char *array);                     // never null
   SimFieldDictionary *getFieldDictionary() { return mFieldDictionary; }
   void        assignFieldsFrom(SimObject *parent);   // copy persistent (same class) and dynamic fields
   bool        isHidden();                             // dynamic field "hidden" reads true
   void        writeFields(Stream &stream, U32 tabStop);  // persistent, then dynamic fields, as script
   bool        save(const char *fileName, bool selectedOnly);  // the object block between the markers
   void        dump();                                 // fields and methods to the console

   static U32  getNotifyPoolCount();           // records ever taken from the pool (for tests)
};

/// A pointer to a sim object that reads null once the object has left the
/// simulation. The reference record points at this pointer's own storage,
/// so it must live at a fixed address: never move one with a raw copy (keep
/// pointers to SimObjectPtr in growable arrays, not SimObjectPtr values).
template <class T>
class SimObjectPtr
{
   // Held as the base pointer, which is what the target nulls; with multiple
   // inheritance a T* and its SimObject* may differ, so the base pointer is
   // the one that must be registered.
   SimObject *mObj;

   void set(SimObject *obj)
   {
      if (mObj == obj)
         return;
      if (mObj)
         mObj->unregisterReference(&mObj);
      mObj = obj;
      if (mObj)
         mObj->registerReference(&mObj);
   }

 public:
   SimObjectPtr() : mObj(nullptr) {}
   SimObjectPtr(T *ptr) : mObj(nullptr) { set(ptr); }
   SimObjectPtr(const SimObjectPtr &rhs) : mObj(nullptr) { set(rhs.mObj); }
   ~SimObjectPtr() { set(nullptr); }

   SimObjectPtr &operator=(const SimObjectPtr &rhs) { set(rhs.mObj); return *this; }
   SimObjectPtr &operator=(T *ptr)                  { set(ptr); return *this; }

   bool isNull() const    { return mObj == nullptr; }
   T   *getObject() const { return static_cast<T *>(mObj); }
   T   *operator->() const { return getObject(); }
   T   &operator*() const  { return *getObject(); }
   operator T *() const    { return getObject(); }
};

#endif // _EF_SIMOBJECT_H_
