//-----------------------------------------------------------------------------
// Sim dictionaries.
//
// The two name dictionaries share one algorithm over different links of the
// object; NameTable below holds it, parameterised by the link member.
//-----------------------------------------------------------------------------
#include "console/simDictionary.h"
#include "console/simObject.h"
#include "console/consoleInternal.h"

namespace
{
// Bucket heads of a name table; linkOf picks the object's chain link.
template <SimObject *SimObject::*Link>
struct NameTable
{
   // Hashes the pointer, not the characters, so names must be interned: equal text at another
   // address would usually pick another bucket, and find's pointer compare would miss it anyway.
   static U32 bucket(StringTableEntry name, S32 size) { return HashPointer(name) % U32(size); }

   static SimObject **makeTable(S32 size)
   {
      SimObject **t = static_cast<SimObject **>(dMalloc(sizeof(SimObject *) * size));
      dMemset(t, 0, sizeof(SimObject *) * size);
      return t;
   }

   // Pushes the object at the head of its chain, so of two objects with one name find returns the
   // later. The name passed must equal obj->getName(), which the rehash and remove use to pick the
   // bucket. Table and size are references because growth replaces both.
   static void insert(SimObject **&table, S32 &size, S32 &count, SimObject *obj, StringTableEntry name)
   {
      U32 idx = bucket(name, size);
      obj->*Link = table[idx];
      table[idx] = obj;
      count++;

      // Growth waits until entries outnumber buckets: a table of 5 takes five entries, and the
      // sixth moves everything to 11 buckets.
      if (count <= size)
         return;

      // Gather every chain into one list, then spread it over a table of
      // twice the size plus one.
      SimObject *all = nullptr;
      for (S32 i = 0; i < size; i++)
         for (SimObject *walk = table[i]; walk;)
         {
            SimObject *next = walk->*Link;
            walk->*Link = all;
            all = walk;
            walk = next;
         }
      dFree(table);
      size  = size * 2 + 1;
      table = makeTable(size);
      // Gathering reversed each chain and pushing at the heads reverses it again, so objects
      // sharing a name keep their order: A, B is gathered as B, A and spread back as A, B.
      while (all)
      {
         SimObject *next = all->*Link;
         U32 b = bucket(all->getName(), size);
         all->*Link = table[b];
         table[b] = all;
         all = next;
      }
   }

   static SimObject *find(SimObject **table, S32 size, StringTableEntry name)
   {
      if (!table || !name)
         return nullptr;
      for (SimObject *walk = table[bucket(name, size)]; walk; walk = walk->*Link)
         if (walk->getName() == name)
            return walk;
      return nullptr;
   }

   // Must run while the object still has the name it was inserted under, since that name picks the
   // chain to search. An object not found there leaves the count and its link untouched.
   static void remove(SimObject **table, S32 size, S32 &count, SimObject *obj)
   {
      if (!table || !obj->getName())
         return;
      // Walks the links rather than the objects, so unlinking the first of a chain needs no
      // special case.
      for (SimObject **walk = &table[bucket(obj->getName(), size)]; *walk; walk = &((*walk)->*Link))
         if (*walk == obj)
         {
            *walk = obj->*Link;
            obj->*Link = SimObject::NotLinked;
            count--;
            return;
         }
   }
};
} // namespace

//-----------------------------------------------------------------------------
// SimNameDictionary
//-----------------------------------------------------------------------------

SimNameDictionary::SimNameDictionary() : hashTable(nullptr), hashTableSize(DefaultTableSize), hashEntryCount(0)
{
}

// Frees only the bucket array; the objects are not owned.
SimNameDictionary::~SimNameDictionary()
{
   dFree(hashTable);
}

void SimNameDictionary::insert(SimObject *obj)
{
   typedef NameTable<&SimObject::nextNameObject> GroupNames;
   if (!obj->getName())
      return;
   // The table is made at the first named insert; until then find and remove meet a null table and
   // return.
   if (!hashTable)
   {
      hashTableSize = DefaultTableSize;
      hashTable = GroupNames::makeTable(hashTableSize);
   }
   GroupNames::insert(hashTable, hashTableSize, hashEntryCount, obj, obj->getName());
}

SimObject *SimNameDictionary::find(StringTableEntry name)
{
   typedef NameTable<&SimObject::nextNameObject> GroupNames;
   return GroupNames::find(hashTable, hashTableSize, name);
}

void SimNameDictionary::remove(SimObject *obj)
{
   typedef NameTable<&SimObject::nextNameObject> GroupNames;
   GroupNames::remove(hashTable, hashTableSize, hashEntryCount, obj);
}

//-----------------------------------------------------------------------------
// SimManagerNameDictionary
//-----------------------------------------------------------------------------

SimManagerNameDictionary::SimManagerNameDictionary()
   : hashTableSize(SimNameDictionary::DefaultTableSize), hashEntryCount(0)
{
   // Allocated at once, so insert needs no null check. The separate link member lets an object
   // stand in this dictionary and in a SimNameDictionary together.
   typedef NameTable<&SimObject::nextManagerNameObject> ManagerNames;
   hashTable = ManagerNames::makeTable(hashTableSize);
}

SimManagerNameDictionary::~SimManagerNameDictionary()
{
   dFree(hashTable);
}

void SimManagerNameDictionary::insert(SimObject *obj)
{
   typedef NameTable<&SimObject::nextManagerNameObject> ManagerNames;
   if (!obj->getName())
      return;
   ManagerNames::insert(hashTable, hashTableSize, hashEntryCount, obj, obj->getName());
}

SimObject *SimManagerNameDictionary::find(StringTableEntry name)
{
   typedef NameTable<&SimObject::nextManagerNameObject> ManagerNames;
   return ManagerNames::find(hashTable, hashTableSize, name);
}

void SimManagerNameDictionary::remove(SimObject *obj)
{
   typedef NameTable<&SimObject::nextManagerNameObject> ManagerNames;
   ManagerNames::remove(hashTable, hashTableSize, hashEntryCount, obj);
}

//-----------------------------------------------------------------------------
// SimIdDictionary
//-----------------------------------------------------------------------------

SimIdDictionary::SimIdDictionary() : tableSize(TableSize), count(0)
{
   table = static_cast<SimObject **>(dMalloc(sizeof(SimObject *) * tableSize));
   dMemset(table, 0, sizeof(SimObject *) * tableSize);
}

SimIdDictionary::~SimIdDictionary()
{
   dFree(table);
}

// Doubling keeps the size a power of two, which the id masks need, provided TableSize is one. Each
// chain splits by one more id bit: going from 16 to 32 buckets, ids 5 and 21 leave their shared
// bucket 5 for buckets 5 and 21.
void SimIdDictionary::grow()
{
   U32 newSize = tableSize * 2;
   SimObject **newTable = static_cast<SimObject **>(dMalloc(sizeof(SimObject *) * newSize));
   SimObject ***tails = static_cast<SimObject ***>(dMalloc(sizeof(SimObject **) * newSize));
   for (U32 i = 0; i < newSize; i++)
   {
      newTable[i] = nullptr;
      // Each tail addresses the null link that ends its new chain, so appending needs no walk.
      tails[i] = &newTable[i];
   }
   // Appended in chain order, so objects of one id keep their order.
   for (U32 i = 0; i < tableSize; i++)
      for (SimObject *walk = table[i]; walk;)
      {
         SimObject *next = walk->nextIdObject;
         U32 idx = walk->getId() & (newSize - 1);
         walk->nextIdObject = nullptr;
         *tails[idx] = walk;
         tails[idx] = &walk->nextIdObject;
         walk = next;
      }
   dFree(tails);
   dFree(table);
   table = newTable;
   tableSize = newSize;
}

void SimIdDictionary::insert(SimObject *obj)
{
   // The count already includes the new object, so 16 buckets grow at the 33rd insert. Growing
   // comes before the bucket is chosen, because the mask depends on tableSize.
   if (++count > tableSize * 2)
      grow();
   U32 idx = obj->getId() & (tableSize - 1);
   obj->nextIdObject = table[idx];
   table[idx] = obj;
}

// The id is compared unsigned, so -1 matches only an object whose id is 4294967295. With duplicate
// ids the latest insert wins.
SimObject *SimIdDictionary::find(S32 id)
{
   for (SimObject *walk = table[U32(id) & (tableSize - 1)]; walk; walk = walk->nextIdObject)
      if (walk->getId() == U32(id))
         return walk;
   return nullptr;
}

// The object's id must not have changed since insertion, or the wrong chain is searched. An absent
// object changes nothing, which keeps the count exact.
void SimIdDictionary::remove(SimObject *obj)
{
   for (SimObject **walk = &table[obj->getId() & (tableSize - 1)]; *walk; walk = &(*walk)->nextIdObject)
      if (*walk == obj)
      {
         *walk = obj->nextIdObject;
         obj->nextIdObject = nullptr;
         count--;
         return;
      }
}
