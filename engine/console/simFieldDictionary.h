//-----------------------------------------------------------------------------
// SimFieldDictionary: the dynamic fields of one object.
//
// Scripts attach fields to any object by name; the names are interned and
// compared by pointer. The chains of the 19 buckets give the order fields
// are written and listed in; past a few fields an index by name beside them
// finds a field without a walk. Entries come from a shared pool, so adding and
// removing fields does not reach the general allocator after warm-up.
//-----------------------------------------------------------------------------
#ifndef _EF_SIMFIELDDICTIONARY_H_
#define _EF_SIMFIELDDICTIONARY_H_

#include "platform/types.h"
#include "core/tVector.h"
#include "console/wordMap.h"

class SimObject;
class Stream;
typedef const char *StringTableEntry;

class SimFieldDictionary
{
 public:
   struct Entry
   {
      StringTableEntry slotName;   ///< interned field name
      char            *value;      ///< heap copy owned by the entry
      Entry           *next;
      Entry           *prev;       ///< chains are doubly linked, so a field leaves at once
   };

   enum { HashTableSize = 19 };

 private:
   enum { IndexFrom = 16 };        // fields from which the index is kept

   Entry        *mHashTable[HashTableSize];
   Entry        *mTails[HashTableSize];
   U32           mCount;
   WordMap<Entry *> mIndex;        // every field by name, once there are IndexFrom of them

   Entry *find(StringTableEntry slotName);   // the field, or null

   static Entry *mFreeList;
   static Entry *allocEntry();          // from the pool
   static void   freeEntry(Entry *ent); // value freed, record back to the pool

 public:
   SimFieldDictionary();
   ~SimFieldDictionary();

   void        setFieldValue(StringTableEntry slotName, const char *value);  // "" deletes the field
   const char *getFieldValue(StringTableEntry slotName);                     // null when absent
   void        assignFrom(SimFieldDictionary *dict);                         // add every field of dict
   void        writeFields(SimObject *obj, Stream &stream, U32 tabStop);     // as script lines
   void        printFields(SimObject *obj);                                  // to the console, sorted

   /// Fields not shadowed by a persistent field of obj, in bucket and chain
   /// order (obj null: all of them).
   void        getVisibleEntries(SimObject *obj, Vector<Entry *> &out);
   Entry      *getBucket(U32 index) { return mHashTable[index]; }
};

#endif // _EF_SIMFIELDDICTIONARY_H_
