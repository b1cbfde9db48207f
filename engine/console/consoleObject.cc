//-----------------------------------------------------------------------------
// The class registry and the console type table.
//-----------------------------------------------------------------------------
#include "console/consoleObject.h"
#include "console/consoleInternal.h"
#include "core/stringTable.h"

// Keeps a linked list of class records, numbers some of them into an id table, creates objects by
// name or id, and converts typed memory to and from text. Records join the list as they are
// constructed; initialize() then makes the namespaces, runs each record's init() and passes the
// records to assignClassIds(). During init(), addField() appends to one shared scratch list that
// is copied into the record afterwards, so classes are initialised one at a time. Lookup by name
// needs only the list, while lookup by id finds nothing before initialize(). The Con functions
// work apart from the registry, on three arrays indexed by type id.
AbstractClassRep          *AbstractClassRep::classLinkList = nullptr;
AbstractClassRep          *AbstractClassRep::classTable[AbstractClassRep::ClassTableSize];
bool                       AbstractClassRep::initialized = false;
AbstractClassRep::FieldList AbstractClassRep::sg_tempFieldList;

//=============================================================================
// AbstractClassRep

AbstractClassRep::AbstractClassRep()
{
   mClassIdBase = NoClassId;
   mClassVersion = 1;
   mClassNetClass = 0;
   mClassName = nullptr;
   mClassId = -1;
   nextClass = nullptr;
   mNamespace = nullptr;
}

AbstractClassRep::~AbstractClassRep()
{
}

// Runs from the constructors of static records, in whatever order those happen to run. The list
// head is constant-initialised, so it is ready before the first of them.
void AbstractClassRep::registerClassRep(AbstractClassRep *in_pRep)
{
   in_pRep->nextClass = classLinkList;
   classLinkList = in_pRep;
}

// The newest registration comes first, so if two records shared a name the later one would be
// found.
AbstractClassRep *AbstractClassRep::findClassRep(const char *in_pClassName)
{
   if (!in_pClassName)
      return nullptr;
   for (AbstractClassRep *walk = classLinkList; walk; walk = walk->nextClass)
      if (!dStrcmp(walk->mClassName, in_pClassName))
         return walk;
   return nullptr;
}

AbstractClassRep *AbstractClassRep::getClassRep(U32 classId)
{
   // The unsigned compare also turns away the -1 of an unnumbered class, which arrives here as
   // 4294967295.
   return classId < U32(ClassTableSize) ? classTable[classId] : nullptr;
}

ConsoleObject *AbstractClassRep::create(const char *in_pClassName)
{
   AbstractClassRep *rep = findClassRep(in_pClassName);
   return rep ? rep->create() : nullptr;
}

ConsoleObject *AbstractClassRep::create(U32 classId)
{
   AbstractClassRep *rep = getClassRep(classId);
   return rep ? rep->create() : nullptr;
}

// Comparing names last makes the order, and so the ids, independent of the order in which records
// were registered.
static S32 compareClassReps(AbstractClassRep *const *a, AbstractClassRep *const *b)
{
   if ((*a)->mClassIdBase != (*b)->mClassIdBase)
      return (*a)->mClassIdBase < (*b)->mClassIdBase ? -1 : 1;
   if ((*a)->mClassVersion != (*b)->mClassVersion)
      return (*a)->mClassVersion < (*b)->mClassVersion ? -1 : 1;
   return dStrcmp((*a)->mClassName, (*b)->mClassName);
}

// Expects a table whose free slots are null, since a filled slot counts as taken. Two classes with
// base 0 and one with base 128 get ids 0, 1 and 128. If base 0 had 129 classes, the last would
// take slot 128, and the first class of base 128 would then be refused.
void AbstractClassRep::assignClassIds(Vector<AbstractClassRep *> &reps, AbstractClassRep **table, U32 tableSize)
{
   Vector<AbstractClassRep *> numbered;
   for (U32 i = 0; i < reps.size(); i++)
      if (reps[i]->mClassIdBase != NoClassId)
         numbered.push_back(reps[i]);
   if (numbered.size() > 1)
      dQsort(numbered.address(), numbered.size(), sizeof(AbstractClassRep *),
             (S32 (*)(const void *, const void *))compareClassReps);

   // NoClassId was filtered out above, so the first record always differs from it and starts a
   // group.
   S32 lastBase = NoClassId;
   S32 runningId = 0;
   for (U32 i = 0; i < numbered.size(); i++)
   {
      AbstractClassRep *rep = numbered[i];
      if (rep->mClassIdBase != lastBase)
      {
         lastBase = rep->mClassIdBase;
         runningId = lastBase;
      }
      // A group that runs into the next one, or past the table, would give
      // two classes one id: such a class stays unnumbered and says so.
      if (runningId < 0 || U32(runningId) >= tableSize || table[runningId])
      {
         Con::errorf("AbstractClassRep::initialize - no free class id for %s (%d).", rep->mClassName, runningId);
         rep->mClassId = -1;
      }
      else
      {
         rep->mClassId = runningId;
         table[runningId] = rep;
      }
      // Advances after a refusal too, so the next class in the group tries the following slot.
      runningId++;
   }
}

void AbstractClassRep::initialize()
{
   for (U32 i = 0; i < U32(ClassTableSize); i++)
      classTable[i] = nullptr;

   // Every namespace exists before any is linked to its parent.
   for (AbstractClassRep *walk = classLinkList; walk; walk = walk->nextClass)
      walk->mNamespace = Con::lookupNamespace(StringTable->insert(walk->mClassName));

   Vector<AbstractClassRep *> reps;
   for (AbstractClassRep *walk = classLinkList; walk; walk = walk->nextClass)
   {
      // Emptied for each class, or the fields of the class before would show up in this one.
      sg_tempFieldList.setSize(0);
      walk->init();
      walk->mFieldList = sg_tempFieldList;
      reps.push_back(walk);
   }
   assignClassIds(reps, classTable, ClassTableSize);

   initialized = true;
   sg_tempFieldList.clear();
}

//=============================================================================
// ConsoleObject

void ConsoleObject::addField(const char *in_pFieldname, const U32 in_fieldType, const dsize_t in_fieldOffset,
                             const U32 in_elementCount, EnumTable *in_table)
{
   AbstractClassRep::Field f;
   f.pFieldname   = StringTable->insert(in_pFieldname);
   f.type         = in_fieldType;
   f.offset       = U32(in_fieldOffset);
   f.elementCount = S32(in_elementCount);
   f.table        = in_table;
   f.flag         = 0;
   AbstractClassRep::sg_tempFieldList.push_back(f);
}

const char *ConsoleObject::getClassName() const
{
   AbstractClassRep *rep = getClassRep();
   return rep && rep->mClassName ? rep->mClassName : "";
}

const AbstractClassRep::FieldList &ConsoleObject::getFieldList() const
{
   static const AbstractClassRep::FieldList sEmpty;
   AbstractClassRep *rep = getClassRep();
   return rep ? rep->mFieldList : sEmpty;
}

//=============================================================================
// The console type table

namespace Con
{
// Static storage starts zeroed, so an id that was never registered has null converters, which is
// what isTypeRegistered() tests.
static S32             typeSizes[MaxDataTypes];
static GetDataFunction fnGetData[MaxDataTypes];
static SetDataFunction fnSetData[MaxDataTypes];

// Registering an id again replaces its earlier entry; an id outside the table is ignored.
void registerType(S32 type, S32 size, GetDataFunction getFn, SetDataFunction setFn)
{
   if (type < 0 || type >= MaxDataTypes)
      return;
   typeSizes[type] = size;
   fnGetData[type] = getFn;
   fnSetData[type] = setFn;
}

bool isTypeRegistered(S32 type)
{
   return type >= 0 && type < MaxDataTypes && fnGetData[type] && fnSetData[type];
}

S32 getTypeSize(S32 type)
{
   return isTypeRegistered(type) ? typeSizes[type] : 0;
}

const char *getData(S32 type, void *dptr, S32 index, EnumTable *tbl, BitSet32 flag)
{
   // An id no module registered reads as nothing rather than calling through
   // an empty slot.
   if (!isTypeRegistered(type) || !dptr)
      return "";
   // The index counts elements, not bytes: with a registered size of 4, index 2 reads 8 bytes past
   // dptr. It is not checked against the element count here, so the caller must keep it in range.
   const char *ret = fnGetData[type](static_cast<U8 *>(dptr) + dsize_t(index) * dsize_t(typeSizes[type]), tbl, flag);
   return ret ? ret : "";
}

void setData(S32 type, void *dptr, S32 index, S32 argc, const char **argv, EnumTable *tbl, BitSet32 flag)
{
   if (!isTypeRegistered(type) || !dptr)
   {
      warnf("Con::setData - console type %d is not registered; nothing stored.", type);
      return;
   }
   fnSetData[type](static_cast<U8 *>(dptr) + dsize_t(index) * dsize_t(typeSizes[type]), argc, argv, tbl, flag);
}
} // namespace Con
