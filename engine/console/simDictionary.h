//-----------------------------------------------------------------------------
// The dictionaries that find sim objects: by id (SimIdDictionary), by name
// among all registered objects (SimManagerNameDictionary) and by name among
// the members of one group (SimNameDictionary).
//
// Chains are intrusive: each object carries one link per dictionary, so
// entering and leaving costs no allocation. Names are interned without
// regard to case and hashed by address; duplicates may coexist, and a
// lookup returns the first in chain order (the most recently linked one
// until the table is rebuilt).
//-----------------------------------------------------------------------------
#ifndef _EF_SIMDICTIONARY_H_
#define _EF_SIMDICTIONARY_H_

#include "platform/types.h"

class SimObject;
typedef const char *StringTableEntry;

/// Named members of one group; the bucket array is made on the first insert.
class SimNameDictionary
{
   SimObject **hashTable;
   S32         hashTableSize;
   S32         hashEntryCount;

 public:
   enum { DefaultTableSize = 29 };

   SimNameDictionary();
   ~SimNameDictionary();

   void       insert(SimObject *obj);          // unnamed objects are ignored
   SimObject *find(StringTableEntry name);     // first object with that name pointer, or null
   void       remove(SimObject *obj);          // nothing when absent
   S32        getTableSize() const { return hashTableSize; }
   S32        getCount() const     { return hashEntryCount; }
};

/// Every registered named object; its bucket array is made by the manager's
/// start-up.
class SimManagerNameDictionary
{
   SimObject **hashTable;
   S32         hashTableSize;
   S32         hashEntryCount;

 public:
   SimManagerNameDictionary();
   ~SimManagerNameDictionary();

   void       insert(SimObject *obj);
   SimObject *find(StringTableEntry name);
   void       remove(SimObject *obj);
   S32        getTableSize() const { return hashTableSize; }
   S32        getCount() const     { return hashEntryCount; }
};

/// Every registered object by id: at first 4096 buckets on the low 12 bits,
/// doubled whenever the objects outnumber the buckets twice over, so a
/// chain stays short however many objects there are.
class SimIdDictionary
{
 public:
   enum { TableSize = 4096 };

 private:
   SimObject **table;
   U32         tableSize;    // a power of two
   U32         count;

   void grow();              // twice the buckets, each chain's order kept

 public:
   SimIdDictionary();
   ~SimIdDictionary();

   void       insert(SimObject *obj);
   SimObject *find(S32 id);
   void       remove(SimObject *obj);   // by object pointer; nothing when absent
};

#endif // _EF_SIMDICTIONARY_H_
