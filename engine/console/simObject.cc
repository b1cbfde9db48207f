//-----------------------------------------------------------------------------
// SimObject: registration, deletion, notifications, naming, fields, text
// serialisation, and its console methods.
//-----------------------------------------------------------------------------
#include "console/simObject.h"
#include "console/wordMap.h"
#include "console/simFieldDictionary.h"
#include "console/simDictionary.h"
#include "console/simGroup.h"
#include "console/simManager.h"
#include "console/simText.h"
#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "core/dataChunker.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "platform/platformAssert.h"

// Carries an object through its life in the simulation: registration gives it an id and enters it
// in the dictionaries, and unregistration undoes this, tells its watchers and clears registered
// pointers to it. Watches and references are pooled records linked into each object's mNotifyList,
// a watch being a mirrored pair in two lists. Script fields are looked up among the class's static
// fields first and then in a dictionary made on demand. The same field tables drive copying,
// writing, saving and dumping. Console functions at the end expose these operations to scripts.
IMPLEMENT_CONOBJECT(SimObject);

// Start value of the two name links. It is an address no object can have, so a link that was never
// set can be told apart from a null one.
SimObject *const SimObject::NotLinked = reinterpret_cast<SimObject *>(~uintptr_t(0));

// Head of the spare records, shared by all objects and chained through next.
SimObject::Notify *SimObject::mNotifyFreeList = nullptr;

namespace
{
// Notification records are never given back to the system; the pool only
// grows, so it can live for the whole process.
DataChunker &notifyChunker()
{
   // Held by pointer, so no destructor runs at exit and records stay valid for objects that are
   // torn down late.
   static DataChunker *chunker = new (__FILE_NAME__, __LINE__) DataChunker(128000);
   return *chunker;
}
// Counts records carved from the chunker, not those in use: taking one from the free list leaves
// it unchanged.
U32 sNotifyPoolCount = 0;
} // namespace

//-----------------------------------------------------------------------------
// Construction
//-----------------------------------------------------------------------------

SimObject::SimObject()
   : objectName(nullptr), nextNameObject(NotLinked), nextManagerNameObject(NotLinked),
     nextIdObject(nullptr), mGroup(nullptr), mFlags(ModDynamicFields), mNotifyList(nullptr),
     mId(0), mNameSpace(nullptr), mTypeMask(0), mFieldDictionary(nullptr)
{
}

// Only the dynamic fields are freed here. Leaving the dictionaries, the group and the notification
// lists is the work of unregisterObject, which has to come first for a registered object.
SimObject::~SimObject()
{
   delete mFieldDictionary;
}

// Publishes the type bits as script variables. Each value is a single bit, so scripts can combine
// them with "|", and the highest, 0x40000000, is still positive in an S32.
void SimObject::consoleInit()
{
   static const struct { const char *name; S32 bit; } masks[] = {
      { "$TypeMasks::StaticObjectType",         0x1 },
      { "$TypeMasks::EnvironmentObjectType",    0x2 },
      { "$TypeMasks::TerrainObjectType",        0x4 },
      { "$TypeMasks::InteriorObjectType",       0x8 },
      { "$TypeMasks::WaterObjectType",          0x10 },
      { "$TypeMasks::TriggerObjectType",        0x20 },
      { "$TypeMasks::MarkerObjectType",         0x40 },
      { "$TypeMasks::ForceFieldObjectType",     0x100 },
      { "$TypeMasks::GameBaseObjectType",       0x400 },
      { "$TypeMasks::ShapeBaseObjectType",      0x800 },
      { "$TypeMasks::CameraObjectType",         0x1000 },
      { "$TypeMasks::StaticShapeObjectType",    0x2000 },
      { "$TypeMasks::PlayerObjectType",         0x4000 },
      { "$TypeMasks::ItemObjectType",           0x8000 },
      { "$TypeMasks::VehicleObjectType",        0x10000 },
      { "$TypeMasks::VehicleBlockerObjectType", 0x20000 },
      { "$TypeMasks::ProjectileObjectType",     0x40000 },
      { "$TypeMasks::ExplosionObjectType",      0x80000 },
      { "$TypeMasks::CorpseObjectType",         0x100000 },
      { "$TypeMasks::TurretObjectType",         0x200000 },
      { "$TypeMasks::DebrisObjectType",         0x400000 },
      { "$TypeMasks::PhysicalZoneObjectType",   0x800000 },
      { "$TypeMasks::StaticTSObjectType",       0x1000000 },
      { "$TypeMasks::GuiControlObjectType",     0x2000000 },
      { "$TypeMasks::StaticRenderedObjectType", 0x4000000 },
      { "$TypeMasks::DamagableItemObjectType",  0x8000000 },
      { "$TypeMasks::SensorObjectType",         0x10000000 },
      { "$TypeMasks::StationObjectType",        0x20000000 },
      { "$TypeMasks::GeneratorObjectType",      0x40000000 },
   };
   for (const auto &m : masks)
      Con::setIntVariable(m.name, m.bit);
}

//-----------------------------------------------------------------------------
// Registration and deletion
//-----------------------------------------------------------------------------

bool SimObject::registerObject()
{
   AssertFatal(Sim::gIdDictionary && Sim::gNameDictionary,
               "SimObject::registerObject: the sim manager has not been started");
   // A second registration would link the object into its id chain twice
   // and make the chain loop.
   AssertFatal(!mFlags.test(Added), "SimObject::registerObject: object is already registered");

   // An object that was unregistered earlier may be registered again, so the marks of its last
   // departure are wiped.
   mFlags.clear(Deleted | Removed);
   // Zero means that no id was given. An id set by the overload below, or kept from an earlier
   // registration, is used as it is.
   if (mId == 0)
      mId = Sim::gNextObjectId++;

   // The object is entered before onAdd runs, so code called from there can already find it by id
   // or name. If onAdd fails, unregisterObject takes it out again, but the object is not destroyed
   // and still belongs to the caller.
   Sim::gIdDictionary->insert(this);
   Sim::gNameDictionary->insert(this);

   bool ret = onAdd();
   if (!ret)
      unregisterObject();
   return ret;
}

bool SimObject::registerObject(U32 id)
{
   // Passing 0 is the same as giving no id: registerObject then assigns the next free one.
   mId = id;
   return registerObject();
}

bool SimObject::registerObject(const char *name)
{
   // Before registration this only stores the name, plus the index of a group the object may
   // already be in; registerObject then files it in the manager's dictionary.
   assignName(name);
   return registerObject();
}

void SimObject::unregisterObject()
{
   // Set before onRemove, so a group walking its members passes over one that is already on its
   // way out.
   mFlags.set(Removed);
   onRemove();
   finishUnregister();
}

// The part of unregistration that follows onRemove. It is separate because SimGroup::onRemove runs
// it for nested plain groups itself instead of calling unregisterObject on them.
void SimObject::finishUnregister()
{
   // The object's own watches on others go first, and its watchers are told afterwards. At that
   // point it is still in both dictionaries, so a watcher can look it up by id or name.
   clearAllNotifications();
   if (mGroup)
      mGroup->removeObject(this);
   processDeleteNotifies();

   if (Sim::gNameDictionary)
      Sim::gNameDictionary->remove(this);
   if (Sim::gIdDictionary)
      Sim::gIdDictionary->remove(this);
   // Events aimed at this object must go now, or advanceClock would later hand them a pointer to a
   // destroyed object.
   Sim::cancelPendingEvents(this);
   Sim::forgetManagerObject(this);
}

// The object must have been made with new, and the pointer is dead when this returns. Deleted is
// set first, so code run during unregistration can tell deletion from mere removal.
void SimObject::deleteObject()
{
   mFlags.set(Deleted);
   unregisterObject();
   delete this;
}

bool SimObject::processArguments(S32 argc, const char **)
{
   return argc == 0;
}

// Added is set here and nowhere else in this code, so an override has to call up to this method.
// Without the flag, assignName would not move the object in the manager's name dictionary.
bool SimObject::onAdd()
{
   mFlags.set(Added);
   if (getClassRep())
      mNameSpace = getClassRep()->getNameSpace();
   return true;
}

void SimObject::onRemove()
{
   mFlags.clear(Added);
}

// A plain object has no named children, so a path that tries to go on through it ends in null.
// SimGroup overrides this to descend.
SimObject *SimObject::findObject(const char *)
{
   return nullptr;
}

//-----------------------------------------------------------------------------
// Notification records
//-----------------------------------------------------------------------------

SimObject::Notify *SimObject::allocNotify()
{
   // A record comes back with old or unset contents. The caller fills in ptr and type, and
   // pushNotify sets both links.
   if (mNotifyFreeList)
   {
      Notify *ret = mNotifyFreeList;
      mNotifyFreeList = ret->next;
      return ret;
   }
   sNotifyPoolCount++;
   return static_cast<Notify *>(notifyChunker().alloc(sizeof(Notify)));
}

void SimObject::freeNotify(Notify *note)
{
   if (!note)
      return;
   AssertFatal(note->type != Notify::Invalid, "SimObject::freeNotify: record freed twice");
   // Invalid marks a record as lying on the free list, which is what the assertion above tests. It
   // stays in place until the next user of the record sets a real type.
   note->type = Notify::Invalid;
   note->next = mNotifyFreeList;
   mNotifyFreeList = note;
}

U32 SimObject::getNotifyPoolCount()
{
   return sNotifyPoolCount;
}

void SimObject::pushNotify(Notify *note)
{
   // New records go to the front, so searches from the head meet the newest match first.
   note->prev = nullptr;
   note->next = mNotifyList;
   if (mNotifyList)
      mNotifyList->prev = note;
   mNotifyList = note;
}

void SimObject::unlinkNotify(Notify *note)
{
   // A null prev means the record is the head, so it must really belong to this object's list;
   // otherwise the head of the wrong list would be overwritten.
   if (note->prev)
      note->prev->next = note->next;
   else
      mNotifyList = note->next;
   if (note->next)
      note->next->prev = note->prev;
   note->next = note->prev = nullptr;
}

// Takes out the newest match but does not free it: the record passes to the caller. Null means
// there was none.
SimObject::Notify *SimObject::removeNotify(void *ptr, Notify::Type type)
{
   for (Notify *walk = mNotifyList; walk; walk = walk->next)
      if (walk->ptr == ptr && walk->type == type)
      {
         unlinkNotify(walk);
         return walk;
      }
   return nullptr;
}

// The two records of a watch are made together at the fronts of both lists
// and always leave together, so the first Delete record for a watcher in
// the watched object's list mirrors the first Clear record for that object
// in the watcher's list. A set with many members holds as many Clear
// records; they are reached through their mirrors in the members' short
// lists instead of by a walk of the set's list.
void SimObject::deleteNotify(SimObject *obj)
{
   // After a.deleteNotify(b), b's list holds a DeleteNotify record pointing at a, and a's list
   // holds a ClearNotify record pointing at b. When b goes, a is told; when a goes first, both
   // records are dropped.
   Notify *watched = allocNotify();
   watched->ptr  = this;
   watched->type = Notify::DeleteNotify;
   obj->pushNotify(watched);

   Notify *watcher = allocNotify();
   watcher->ptr  = obj;
   watcher->type = Notify::ClearNotify;
   pushNotify(watcher);

   watched->mirror = watcher;
   watcher->mirror = watched;
}

void SimObject::clearNotify(SimObject *obj)
{
   // One call ends one watch, so an object watched twice has to be cleared twice. If there is no
   // watch nothing happens.
   Notify *watched = obj->removeNotify(this, Notify::DeleteNotify);
   if (!watched)
      return;
   unlinkNotify(watched->mirror);
   freeNotify(watched->mirror);
   freeNotify(watched);
}

// The newest reference record of each variable, so that forgetting one
// does not walk a list that may hold a record per member of a large set.
// A variable refers to one object at a time; a record not found here (an
// older one for the same variable) is searched for as before.
static WordMap<SimObject::Notify *> &referenceRecords()
{
   // One map serves all objects, keyed by the address of the variable rather than by the object it
   // refers to.
   static WordMap<SimObject::Notify *> *records = new (__FILE_NAME__, __LINE__) WordMap<SimObject::Notify *>;
   return *records;
}

void SimObject::registerReference(SimObject **ptr)
{
   Notify *note = allocNotify();
   note->ptr    = ptr;
   note->type   = Notify::ObjectRef;
   note->mirror = nullptr;
   // The owner lets unregisterReference see whether the newest record for a variable sits in this
   // object's list or in another's.
   note->owner  = this;
   pushNotify(note);
   referenceRecords().insert(uintptr_t(ptr), note);
}

void SimObject::unregisterReference(SimObject **ptr)
{
   Notify **newest = referenceRecords().find(uintptr_t(ptr));
   // If the variable was registered with another object in the meantime, the newest record has a
   // different owner, and this object's older one is found by walking its list below.
   if (newest && (*newest)->owner == this && (*newest)->ptr == ptr && (*newest)->type == Notify::ObjectRef)
   {
      Notify *note = *newest;
      // The map entry goes before the record is freed, since the record may be handed out again
      // for something quite different.
      referenceRecords().remove(uintptr_t(ptr));
      unlinkNotify(note);
      freeNotify(note);
      return;
   }
   freeNotify(removeNotify(ptr, Notify::ObjectRef));
}

void SimObject::clearAllNotifications()
{
   // Only the watches this object keeps on others are dropped. DeleteNotify and ObjectRef records
   // stay in the list for processDeleteNotifies, which runs later.
   for (Notify *note = mNotifyList; note;)
   {
      // Read before the record is freed, because freeNotify reuses next for the free list.
      Notify *next = note->next;
      if (note->type == Notify::ClearNotify)
      {
         // An object watching itself holds both halves in this list.
         if (next == note->mirror)
            next = next->next;
         unlinkNotify(note);
         static_cast<SimObject *>(note->ptr)->unlinkNotify(note->mirror);
         freeNotify(note->mirror);
         freeNotify(note);
      }
      note = next;
   }
}

void SimObject::processDeleteNotifies()
{
   // Records are taken from the head one at a time: a watcher's
   // onDeleteNotify may itself remove further records from this list.
   while (mNotifyList)
   {
      Notify *note = mNotifyList;
      unlinkNotify(note);

      if (note->type == Notify::DeleteNotify)
      {
         SimObject *watcher = static_cast<SimObject *>(note->ptr);
         Notify *mirror = note->mirror;
         // Both halves are off their lists before the callback, so a clearNotify made inside it
         // cannot find this pair. They are freed only afterwards, so the callback cannot be given
         // the same memory for a new record.
         watcher->unlinkNotify(mirror);
         watcher->onDeleteNotify(this);
         freeNotify(mirror);
      }
      else if (note->type == Notify::ObjectRef)
      {
         // The entry is dropped only if it names this very record; the entry of a newer record for
         // the same variable stays.
         Notify **newest = referenceRecords().find(uintptr_t(note->ptr));
         if (newest && *newest == note)
            referenceRecords().remove(uintptr_t(note->ptr));
         *static_cast<SimObject **>(note->ptr) = nullptr;
      }

      freeNotify(note);
   }
}

//-----------------------------------------------------------------------------
// Naming
//-----------------------------------------------------------------------------

void SimObject::assignName(const char *name)
{
   // A null or empty name leaves the object without one.
   StringTableEntry newName = (name && *name) ? StringTable->insert(name, false) : nullptr;

   // The object leaves its indexes while it still carries the old name they filed it under, and
   // goes back in once objectName has changed. Changing the name first would make the old entry
   // impossible to find.
   if (mGroup)
      mGroup->nameDictionary.remove(this);
   if (mFlags.test(Added) && Sim::gNameDictionary)
      Sim::gNameDictionary->remove(this);

   objectName = newName;

   if (mGroup)
      mGroup->nameDictionary.insert(this);
   if (mFlags.test(Added) && Sim::gNameDictionary)
      Sim::gNameDictionary->insert(this);
}

// The buffer is shared by all objects, so the text lasts only until the next call. The longest id,
// 4294967295, needs 11 bytes with its terminator.
const char *SimObject::getIdString()
{
   static char idBuffer[16];
   dSprintf(idBuffer, sizeof(idBuffer), "%u", mId);
   return idBuffer;
}

//-----------------------------------------------------------------------------
// Fields
//-----------------------------------------------------------------------------

namespace
{
// The interned name of an indexed dynamic field: foo[3] and foo3 are the
// same field. Long names are built on the heap rather than cut, so two
// long names never collapse into one field.
StringTableEntry indexedFieldName(StringTableEntry slotName, const char *array, bool firstSpelling)
{
   // No index: the name is the slot's own text, found without formatting.
   if (!array[0])
      return firstSpelling ? slotName : StringTable->insert(slotName, false);
   // len counts the terminator: "foo" with "3" needs 5 bytes. Up to 256 bytes are built on the
   // stack.
   char    small[256];
   dsize_t len = dStrlen(slotName) + dStrlen(array) + 1;
   char   *buffer = len <= sizeof(small) ? small : static_cast<char *>(dMalloc(len));
   dSprintf(buffer, len, "%s%s", slotName, array);
   StringTableEntry ret = StringTable->insert(buffer, false);
   if (buffer != small)
      dFree(buffer);
   return ret;
}

// Marks a field without data behind it. Setting one does nothing, reading one gives "", and
// copying, writing and dumping pass over it.
const U32 NoStorageType = U32(-1);
} // namespace

void SimObject::setDataField(StringTableEntry slotName, const char *array, const char *value, bool firstSpelling)
{
   // The class rep is asked for once: it is a virtual call on every access.
   const AbstractClassRep *rep = mFlags.test(ModStaticFields) ? getClassRep() : nullptr;
   // A static field hides a dynamic one of the same name. While ModStaticFields is clear the class
   // is not asked at all, and the name goes straight to the dynamic fields.
   if (const AbstractClassRep::Field *fld = rep ? rep->findField(slotName) : nullptr)
   {
      if (fld->type == NoStorageType)
         return;
      // No index means element 0. In a field of 4 elements the indexes 0 to 3 are stored, and 4 or
      // a negative one writes nothing.
      S32 index = array ? dAtoi(array) : 0;
      if (index >= 0 && index < fld->elementCount)
         Con::setData(S32(fld->type), reinterpret_cast<U8 *>(this) + fld->offset, index, 1, &value,
                      fld->table, fld->flag);
      onStaticModified(slotName);
      return;
   }

   if (mFlags.test(ModDynamicFields))
   {
      // Made on the first dynamic write, so the other methods take a null dictionary to mean no
      // dynamic fields.
      if (!mFieldDictionary)
         mFieldDictionary = new (__FILE_NAME__, __LINE__) SimFieldDictionary;
      if (!array || (!array[0] && firstSpelling))
         mFieldDictionary->setFieldValue(slotName, value);
      else
         mFieldDictionary->setFieldValue(indexedFieldName(slotName, array, firstSpelling), value);
   }
}

const char *SimObject::getDataField(StringTableEntry slotName, const char *array, bool firstSpelling)
{
   const AbstractClassRep *rep = mFlags.test(ModStaticFields) ? getClassRep() : nullptr;
   if (const AbstractClassRep::Field *fld = rep ? rep->findField(slotName) : nullptr)
   {
      if (fld->type == NoStorageType)
         return "";
      // A missing index becomes -1, which is accepted only for a field of one element. An array
      // field read without an index gives "".
      S32 index = array ? dAtoi(array) : -1;
      U8 *base  = reinterpret_cast<U8 *>(this) + fld->offset;
      const char *ret = nullptr;
      if (index == -1 && fld->elementCount == 1)
         ret = Con::getData(S32(fld->type), base, 0, fld->table, fld->flag);
      else if (index >= 0 && index < fld->elementCount)
         ret = Con::getData(S32(fld->type), base, index, fld->table, fld->flag);
      // Callers get a string in every case; null is turned into "".
      return ret ? ret : "";
   }

   if (mFlags.test(ModDynamicFields) && mFieldDictionary)
   {
      StringTableEntry name = (!array || (!array[0] && firstSpelling)) ? slotName
                                                                       : indexedFieldName(slotName, array, firstSpelling);
      if (const char *ret = mFieldDictionary->getFieldValue(name))
         return ret;
   }
   return "";
}

void SimObject::assignFieldsFrom(SimObject *parent)
{
   // Offsets are valid only within one class, so static fields are copied just between objects of
   // the same class. Dynamic fields, below, are copied whatever the classes are.
   if (getClassRep() && getClassRep() == parent->getClassRep())
   {
      const AbstractClassRep::FieldList &list = getClassRep()->mFieldList;
      for (U32 i = 0; i < list.size(); i++)
      {
         const AbstractClassRep::Field &f = list[i];
         if (f.type == NoStorageType)
            continue;
         for (S32 j = 0; j < f.elementCount; j++)
         {
            // Values travel as text through the console types instead of as raw memory. setData is
            // called directly, so onStaticModified is not run for copied fields.
            const char *value = Con::getData(S32(f.type), reinterpret_cast<U8 *>(parent) + f.offset, j, f.table, f.flag);
            if (value)
               Con::setData(S32(f.type), reinterpret_cast<U8 *>(this) + f.offset, j, 1, &value, f.table, f.flag);
         }
      }
   }

   // The parent's dynamic fields replace this object's instead of being merged with them. If the
   // parent has none, this object keeps its own.
   if (parent->mFieldDictionary)
   {
      delete mFieldDictionary;
      mFieldDictionary = new (__FILE_NAME__, __LINE__) SimFieldDictionary;
      mFieldDictionary->assignFrom(parent->mFieldDictionary);
   }
}

bool SimObject::isHidden()
{
   // Only a dynamic field named "hidden" counts here; static fields are not consulted.
   if (!mFieldDictionary)
      return false;
   const char *value = mFieldDictionary->getFieldValue(StringTable->insert("hidden", false));
   return value && dAtob(value);
}

//-----------------------------------------------------------------------------
// Text serialisation
//
// Lines are written piece by piece, so a value of any length comes out
// whole; a cut line would no longer parse.
//-----------------------------------------------------------------------------

void SimObject::writeFields(Stream &stream, U32 tabStop)
{
   if (getClassRep())
   {
      const AbstractClassRep::FieldList &list = getClassRep()->mFieldList;
      for (U32 i = 0; i < list.size(); i++)
      {
         const AbstractClassRep::Field &f = list[i];
         if (f.type == NoStorageType)
            continue;
         // Empty elements are left out while the others keep their index: with only elements 0 and
         // 2 filled, lines for 0 and 2 are written. A field of one element is passed as -1,
         // meaning no index.
         for (S32 j = 0; j < f.elementCount; j++)
         {
            const char *value = Con::getData(S32(f.type), reinterpret_cast<U8 *>(this) + f.offset, j, f.table, f.flag);
            if (!value || !*value)
               continue;
            SimText::writeFieldLine(stream, tabStop, f.pFieldname, f.elementCount == 1 ? -1 : j, value);
         }
      }
   }
   if (mFieldDictionary)
      mFieldDictionary->writeFields(this, stream, tabStop);
}

void SimObject::write(Stream &stream, U32 tabStop, U32 flags)
{
   // Bit 0 of flags limits output to selected objects; an object that is not selected writes
   // nothing, not even its head.
   if ((flags & 1) && !isSelected())
      return;
   SimText::writeObjectHead(stream, tabStop, getClassName(), getName());
   writeFields(stream, tabStop + 1);
   SimText::writeObjectTail(stream, tabStop);
}

namespace
{
// save compares whole lines with these exactly, so changing either text would leave blocks in
// existing files unrecognised.
const char *const sBeginMarker = "//--- OBJECT WRITE BEGIN ---";
const char *const sEndMarker   = "//--- OBJECT WRITE END ---";

// Splits text into lines; a line ends at LF, CR LF or a lone CR, and a
// final line without an end still counts.
void splitLines(char *text, U32 size, Vector<const char *> &lines)
{
   // The text is cut in place and the lines point into it, so it must outlive them. "a\r\nb" gives
   // "a" and "b"; the last line needs a zero byte after the text, which save provides.
   U32 start = 0;
   for (U32 i = 0; i < size; i++)
   {
      if (text[i] != '\n' && text[i] != '\r')
         continue;
      // Tested before the CR is overwritten, so that CR LF counts as one line end and does not add
      // an empty line.
      bool crlf = text[i] == '\r' && i + 1 < size && text[i + 1] == '\n';
      text[i] = '\0';
      lines.push_back(text + start);
      if (crlf)
         i++;
      start = i + 1;
   }
   if (start < size)
      lines.push_back(text + start);
}

// A name with a ".." segment would reach outside the directories the write
// rules allow.
bool climbsUp(const char *fileName)
{
   // "a/../b" is caught at its second segment, while "a..b" and "..." pass, as only a segment of
   // exactly two dots counts.
   for (const char *seg = fileName; seg; )
   {
      const char *end = dStrchr(seg, '/');
      dsize_t len = end ? dsize_t(end - seg) : dStrlen(seg);
      if (len == 2 && seg[0] == '.' && seg[1] == '.')
         return true;
      seg = end ? end + 1 : nullptr;
   }
   return false;
}

void writeLine(Stream &stream, const char *line)
{
   // Every line gets CR LF, so kept lines that ended otherwise change their ending when the file
   // is saved.
   stream.write(U32(dStrlen(line)), line);
   stream.write(2, "\r\n");
}
} // namespace

bool SimObject::save(const char *fileName, bool selectedOnly)
{
   // Files are written only where the resource manager allows, below its
   // primary path. The old text is read from exactly the file about to be
   // replaced there, so whatever stands outside the markers is kept.
   if (!ResourceManager || !*ResourceManager->getPrimaryPath() || !ResourceManager->isValidWriteFileName(fileName) ||
       climbsUp(fileName))
      return false;

   const char *primary = ResourceManager->getPrimaryPath();
   dsize_t pathLen = dStrlen(primary) + 1 + dStrlen(fileName) + 1;
   char *fullPath = static_cast<char *>(dMalloc(pathLen));
   dSprintf(fullPath, pathLen, "%s/%s", primary, fileName);

   // The old file is read in full and closed before the same file is opened for writing. If it
   // cannot be opened, lines stays empty and the result holds just the marked block.
   char *oldText = nullptr;
   Vector<const char *> lines;
   {
      FileStream in;
      if (in.open(fullPath, FileStream::Read))
      {
         U32 size = in.getStreamSize();
         // The extra zero byte ends a last line that has no line end of its own.
         oldText = static_cast<char *>(dMalloc(size + 1));
         dMemset(oldText, 0, size + 1);
         in.read(size, oldText);
         in.close();
         splitLines(oldText, size, lines);
      }
   }
   dFree(fullPath);

   FileStream out;
   if (!ResourceManager->openFileForWrite(out, fileName, FileStream::Write))
   {
      dFree(oldText);
      return false;
   }

   // For the lines h, BEGIN, x, END, t this copies h and stops at 1. The loop after the new block
   // then skips to 4, and t is copied last. A file without a begin marker is copied whole and gets
   // the block at its end.
   U32 i = 0;
   for (; i < lines.size() && dStrcmp(lines[i], sBeginMarker) != 0; i++)
      writeLine(out, lines[i]);

   writeLine(out, sBeginMarker);
   write(out, 0, selectedOnly ? 1 : 0);
   writeLine(out, sEndMarker);

   for (; i < lines.size(); i++)
      if (dStrcmp(lines[i], sEndMarker) == 0)
      {
         i++;
         break;
      }
   for (; i < lines.size(); i++)
      writeLine(out, lines[i]);

   // Freed only now, because the entries of lines point into this text.
   dFree(oldText);
   // A full disk shows only when the last buffered bytes go out.
   bool ok = out.flush() && out.getStatus() == Stream::Ok;
   out.close();
   if (!ok)
      Con::errorf(ConsoleLogEntry::General, "Unable to write to file '%s'.", fileName);
   return ok;
}

namespace
{
// The sort passes pointers to the elements, which are pointers themselves, hence the double
// indirection. Case is ignored.
S32 compareFieldNames(const AbstractClassRep::Field *const *a, const AbstractClassRep::Field *const *b)
{
   return dStricmp((*a)->pFieldname, (*b)->pFieldname);
}

S32 compareEntryNames(Namespace::Entry *const *a, Namespace::Entry *const *b)
{
   return dStricmp((*a)->mFunctionName, (*b)->mFunctionName);
}
} // namespace

void SimObject::dump()
{
   Con::printf("Member Fields:");
   if (getClassRep())
   {
      const AbstractClassRep::FieldList &list = getClassRep()->mFieldList;
      // Pointers are sorted instead of the fields, so the class's own list keeps its order.
      Vector<const AbstractClassRep::Field *> sorted;
      for (U32 i = 0; i < list.size(); i++)
         sorted.push_back(&list[i]);
      if (sorted.size() > 1)
         sorted.sort(compareFieldNames);
      for (U32 i = 0; i < sorted.size(); i++)
      {
         const AbstractClassRep::Field &f = *sorted[i];
         if (f.type == NoStorageType)
            continue;
         for (S32 j = 0; j < f.elementCount; j++)
         {
            const char *value = Con::getData(S32(f.type), reinterpret_cast<U8 *>(this) + f.offset, j, f.table, f.flag);
            if (!value || !*value)
               continue;
            // The text comes back on the heap without its closing quote: the format below adds the
            // quote, and the caller frees the text.
            char *line = SimText::buildFieldText(f.pFieldname, f.elementCount == 1 ? -1 : j, value);
            Con::printf("%s\"", line);
            dFree(line);
         }
      }
   }

   Con::printf("Tagged Fields:");
   if (mFieldDictionary)
      mFieldDictionary->printFields(this);

   Con::printf("Methods:");
   // The namespace is set in onAdd, so an object that was never registered lists no methods.
   if (mNameSpace)
   {
      Vector<Namespace::Entry *> entries;
      mNameSpace->getEntryList(&entries);
      if (entries.size() > 1)
         entries.sort(compareEntryNames);
      for (U32 i = 0; i < entries.size(); i++)
         Con::printf("  %s() - %s", entries[i]->mFunctionName, entries[i]->mUsage ? entries[i]->mUsage : "");
   }
}

//-----------------------------------------------------------------------------
// Console functions and methods
//-----------------------------------------------------------------------------

static S32 cnameToID(SimObject *, S32, const char *argv[])
{
   SimObject *obj = Sim::findObject(argv[1]);
   return obj ? S32(obj->getId()) : -1;
}
// A null class name makes this a global function; the methods below name their class. The two
// numbers limit argc, which includes the function name, so 2, 2 means exactly one argument.
static ConsoleConstructor gnameToIDobj(nullptr, "nameToID", cnameToID, "nameToID(object)", 2, 2);

static bool cisObject(SimObject *, S32, const char *argv[])
{
   // "0" and the empty string stand for no object and are answered without a lookup.
   if (!dStrcmp(argv[1], "0") || !dStrcmp(argv[1], ""))
      return false;
   return Sim::findObject(argv[1]) != nullptr;
}
static ConsoleConstructor gisObjectobj(nullptr, "isObject", cisObject, "isObject(object)", 2, 2);

static bool cSimObjectsave(SimObject *obj, S32 argc, const char *argv[])
{
   // For methods argv[1] is the object, so real arguments start at argv[2]. The optional one is
   // read only when argc shows it was passed.
   bool selectedOnly = argc > 3 && dAtob(argv[3]);
   return obj->save(argv[2], selectedOnly);
}
static ConsoleConstructor gSimObjectsaveobj("SimObject", "save", cSimObjectsave, "obj.save(fileName, <selectedOnly>)", 3, 4);

static void cSimObjectsetName(SimObject *obj, S32, const char *argv[])
{
   obj->assignName(argv[2]);
}
static ConsoleConstructor gSimObjectsetNameobj("SimObject", "setName", cSimObjectsetName, "obj.setName(newName)", 3, 3);

static const char *cSimObjectgetName(SimObject *obj, S32, const char **)
{
   const char *name = obj->getName();
   // An unnamed object has a null name, which scripts receive as "".
   return name ? name : "";
}
static ConsoleConstructor gSimObjectgetNameobj("SimObject", "getName", cSimObjectgetName, "obj.getName()", 2, 2);

static const char *cSimObjectgetClassName(SimObject *obj, S32, const char **)
{
   return obj->getClassName();
}
static ConsoleConstructor gSimObjectgetClassNameobj("SimObject", "getClassName", cSimObjectgetClassName, "obj.getClassName()", 2, 2);

static S32 cSimObjectgetId(SimObject *obj, S32, const char **)
{
   return S32(obj->getId());
}
static ConsoleConstructor gSimObjectgetIdobj("SimObject", "getId", cSimObjectgetId, "obj.getId()", 2, 2);

static S32 cSimObjectgetGroup(SimObject *obj, S32, const char **)
{
   SimGroup *grp = obj->getGroup();
   // An object in no group, such as the root, gives -1.
   return grp ? S32(grp->getId()) : -1;
}
static ConsoleConstructor gSimObjectgetGroupobj("SimObject", "getGroup", cSimObjectgetGroup, "obj.getGroup()", 2, 2);

static void cSimObjectdelete(SimObject *obj, S32, const char **)
{
   // obj is destroyed by this call, so nothing may use it afterwards.
   obj->deleteObject();
}
static ConsoleConstructor gSimObjectdeleteobj("SimObject", "delete", cSimObjectdelete, "obj.delete()", 2, 2);

static void cSimObjectdump(SimObject *obj, S32, const char **)
{
   obj->dump();
}
static ConsoleConstructor gSimObjectdumpobj("SimObject", "dump", cSimObjectdump, "obj.dump()", 2, 2);

static S32 cSimObjectgetType(SimObject *obj, S32, const char **)
{
   return S32(obj->getType());
}
static ConsoleConstructor gSimObjectgetTypeobj("SimObject", "getType", cSimObjectgetType, "obj.getType()", 2, 2);
