//-----------------------------------------------------------------------------
// The class registry: every class whose objects scripts can create, name and
// inspect derives from ConsoleObject and owns one static class record, a
// ConcreteClassRep<T>. Records register themselves before main; at console
// start-up AbstractClassRep::initialize gives each class its namespace,
// links it below its parent class's namespace, collects its persistent
// fields and numbers the classes that need a compact id (networked objects,
// data blocks, network events). Objects are created by class name or by id.
//-----------------------------------------------------------------------------
#ifndef _EF_CONSOLEOBJECT_H_
#define _EF_CONSOLEOBJECT_H_

#include "console/console.h"
#include "core/tVector.h"
#include "core/bitSet.h"

class ConsoleObject;

/// Value names of an enumerated field.
struct EnumTable
{
   struct Enums
   {
      S32         index;
      const char *label;
   };

   S32    size;
   Enums *table;

   EnumTable(S32 sSize, Enums *sTable) : size(sSize), table(sTable) {}
};

//------------------------------------------------------------------------------
class AbstractClassRep
{
 public:
   enum
   {
      NetClassGroupObject = 0,     ///< id base of objects replicated to clients
      NetClassGroupDataBlock = 128, ///< id base of data blocks
      NetClassGroupEvent = 255,    ///< id base of network event classes
      NoClassId = -1,              ///< classes that get no numeric id
      ClassTableSize = 319,
   };

   /// One persistent field: a named, typed member scripts can read and write.
   struct Field
   {
      StringTableEntry pFieldname;    ///< interned without regard to case
      U32              type;          ///< console type id
      U32              offset;        ///< byte offset of the member in the object
      S32              elementCount;  ///< consecutive elements; 1 for a scalar
      EnumTable       *table;         ///< value names of an enumerated field
      BitSet32         flag;
   };
   typedef Vector<Field> FieldList;

   FieldList        mFieldList;       ///< this class's fields, declaration order
   S32              mClassIdBase;     ///< first id of the class's group, or -1
   S32              mClassVersion;    ///< sort key inside a group
   S32              mClassNetClass;
   const char      *mClassName;
   S32              mClassId;         ///< -1 until numbered
   AbstractClassRep *nextClass;       ///< registration list
   Namespace       *mNamespace;       ///< the namespace of the class name

   AbstractClassRep();
   virtual ~AbstractClassRep();
   virtual ConsoleObject *create() const = 0;   // a new default-constructed object
   virtual void           init() const = 0;     // link namespaces, fields, console set-up

   const char  *getClassName() const { return mClassName; }
   S32          getClassId() const   { return mClassId; }
   Namespace   *getNameSpace() const { return mNamespace; }
   /// By interned pointer; inline, as every script field access asks.
   const Field *findField(StringTableEntry fieldName) const
   {
      for (const Field *f = mFieldList.begin(), *end = mFieldList.end(); f != end; f++)
         if (f->pFieldname == fieldName)
            return f;
      return nullptr;
   }

   static void           registerClassRep(AbstractClassRep *rep);  // push on the list
   static void           initialize();                             // namespaces, fields, ids
   static ConsoleObject *create(const char *className);            // exact-case name; null if none
   static ConsoleObject *create(U32 classId);                      // null for an empty slot
   static AbstractClassRep *findClassRep(const char *className);   // exact-case name; null if none
   static AbstractClassRep *getClassRep(U32 classId);              // null for an empty slot
   static AbstractClassRep *getClassList()  { return classLinkList; }
   static bool              isInitialized() { return initialized; }

   /// The numbering rule alone, over any set of records: sort by id base,
   /// version and byte-wise name, restart the running id at each base.
   /// Records with base -1 are ignored; `table` receives each numbered one.
   static void assignClassIds(Vector<AbstractClassRep *> &reps, AbstractClassRep **table, U32 tableSize);

 protected:
   static AbstractClassRep *classLinkList;
   static AbstractClassRep *classTable[ClassTableSize];
   static bool              initialized;
   static FieldList         sg_tempFieldList;   ///< collected while one class initialises

   friend class ConsoleObject;
};

//------------------------------------------------------------------------------
template <class T>
class ConcreteClassRep : public AbstractClassRep
{
 public:
   ConcreteClassRep(const char *name, S32 netClassGroup, S32 netClassType, S32 netEventDir, AbstractClassRep *parent);

   ConsoleObject *create() const override { return new (__FILE_NAME__, __LINE__) T; }
   void init() const override;
};

template <class T>
ConcreteClassRep<T>::ConcreteClassRep(const char *name, S32 netClassGroup, S32 netClassType,
                                      S32 /*netEventDir*/, AbstractClassRep * /*parent*/)
{
   mClassName     = name;
   mClassIdBase   = netClassGroup;
   mClassVersion  = netClassType;
   mClassNetClass = 0;
   mClassId       = -1;
   registerClassRep(this);
}

template <class T>
void ConcreteClassRep<T>::init() const
{
   AbstractClassRep *parent = T::getParentStaticClassRep();
   AbstractClassRep *child  = T::getStaticClassRep();
   if (parent && child)
      Con::classLinkNamespaces(parent->getNameSpace(), child->getNameSpace());
   T::initPersistFields();
   T::consoleInit();
}

//------------------------------------------------------------------------------
/// Base of every console class; no data of its own.
class ConsoleObject
{
 protected:
   ConsoleObject() {}

   /// Adds a persistent field to the class being initialised.
   static void addField(const char *in_pFieldname, const U32 in_fieldType, const dsize_t in_fieldOffset,
                        const U32 in_elementCount = 1, EnumTable *in_table = nullptr);

 public:
   virtual AbstractClassRep *getClassRep() const { return nullptr; }
   virtual ~ConsoleObject() {}

   static void initPersistFields() {}       // a class's fields; each calls its parent's first
   static void consoleInit() {}             // a class's console set-up
   static AbstractClassRep *getStaticClassRep() { return nullptr; }
   static AbstractClassRep *getParentStaticClassRep() { return nullptr; }

   const char *getClassName() const;        // the record's name, "" without one
   const AbstractClassRep::FieldList &getFieldList() const;   // the record's fields (empty without one)
};

/// Byte offset of a member, for addField. Field classes have no virtual
/// bases, so the compiler's offsetof is exact for them; it never touches an
/// object, which keeps the sanitizers' type checks quiet.
#define Offset(m, T)                                                   \
   ([]() constexpr -> dsize_t {                                        \
      _Pragma("GCC diagnostic push")                                   \
      _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")         \
      return __builtin_offsetof(T, m);                                 \
      _Pragma("GCC diagnostic pop")                                    \
   }())

// Declares the class record of `className`, whose direct base is `Parent`
// (each class typedefs its base as Parent).
#define DECLARE_CONOBJECT(className)                                                           \
   static ConcreteClassRep<className> dynClassRep;                                            \
   static AbstractClassRep *getParentStaticClassRep() { return Parent::getStaticClassRep(); } \
   static AbstractClassRep *getStaticClassRep() { return &dynClassRep; }                      \
   AbstractClassRep *getClassRep() const override { return &className::dynClassRep; }

// Defines the record of a class that gets no numeric id.
#define IMPLEMENT_CONOBJECT(className) \
   ConcreteClassRep<className> className::dynClassRep(#className, AbstractClassRep::NoClassId, 1, 0, className::getParentStaticClassRep())

// Defines the record of a class replicated to clients (id group 0).
#define IMPLEMENT_CO_NETOBJECT_V1(className) \
   ConcreteClassRep<className> className::dynClassRep(#className, AbstractClassRep::NetClassGroupObject, 1, 0, className::getParentStaticClassRep())

// Defines the record of a data-block class (id group 128).
#define IMPLEMENT_CO_DATABLOCK_V1(className) \
   ConcreteClassRep<className> className::dynClassRep(#className, AbstractClassRep::NetClassGroupDataBlock, 1, 0, className::getParentStaticClassRep())

// Defines the record of a network event class (id group 255).
#define IMPLEMENT_CO_NETEVENT_V1(className) \
   ConcreteClassRep<className> className::dynClassRep(#className, AbstractClassRep::NetClassGroupEvent, 1, 0, className::getParentStaticClassRep())

#endif // _EF_CONSOLEOBJECT_H_
