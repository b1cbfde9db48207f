//-----------------------------------------------------------------------------
// SimFieldDictionary
//-----------------------------------------------------------------------------
#include "console/simFieldDictionary.h"
#include "console/simObject.h"
#include "console/simText.h"
#include "console/consoleInternal.h"
#include "core/dataChunker.h"

// Stores an object's dynamic fields as owned text in hash chains, and sets, deletes, copies,
// writes and prints them. Setting looks the name up first: an empty value unlinks the field, an
// existing entry gets new text and keeps its place, and a new entry joins the tail of its bucket.
// Writing and printing both gather their entries through getVisibleEntries. The free list, the
// record pool and the generation counter are shared by all dictionaries, while the chains, count
// and index belong to each one.
SimFieldDictionary::Entry *SimFieldDictionary::mFreeList = nullptr;
U32 gSimFieldGeneration = 1;

namespace
{
// Entry records live for the whole process and are reused through the free
// list.
DataChunker &fieldChunker()
{
   // Made on first use and held by pointer, so no destructor takes the records away from
   // dictionaries that are destroyed during exit.
   static DataChunker *chunker = new (__FILE_NAME__, __LINE__) DataChunker(16376);
   return *chunker;
}

// Bytes asked for a value of size bytes: the engine heap's block for size
// itself (16-byte steps, never under 16), so the whole block is the value's.
dsize_t sizeClass(dsize_t size)
{
   // A size of 16 stays 16, and 17 becomes 32.
   return size <= 16 ? 16 : (size + 15) & ~dsize_t(15);
}
} // namespace

SimFieldDictionary::Entry *SimFieldDictionary::allocEntry()
{
   if (mFreeList)
   {
      Entry *ret = mFreeList;
      mFreeList = ret->next;
      return ret;
   }
   // The record comes back uninitialised, or with old contents when reused, so the caller must
   // fill it in. Clearing numbers is enough to keep stale intValue and floatValue from being read.
   return static_cast<Entry *>(fieldChunker().alloc(sizeof(Entry)));
}

// Overwrites next with the free-list link, so a caller walking a chain must read next beforehand,
// and the entry must already be out of its chain and index.
void SimFieldDictionary::freeEntry(Entry *ent)
{
   gSimFieldGeneration++;
   dFree(ent->value);
   ent->value = nullptr;
   ent->next = mFreeList;
   mFreeList = ent;
}

SimFieldDictionary::SimFieldDictionary() : mCount(0)
{
   for (U32 i = 0; i < HashTableSize; i++)
      mHashTable[i] = mTails[i] = nullptr;
}

SimFieldDictionary::~SimFieldDictionary()
{
   for (U32 i = 0; i < HashTableSize; i++)
      for (Entry *walk = mHashTable[i]; walk;)
      {
         Entry *next = walk->next;
         freeEntry(walk);
         walk = next;
      }
}

SimFieldDictionary::Entry *SimFieldDictionary::findIndexed(StringTableEntry slotName)
{
   Entry **found = mIndex.find(uintptr_t(slotName));
   return found ? *found : nullptr;
}

// Null counts as empty, and deleting an absent field does nothing. Replacing a value does not bump
// gSimFieldGeneration: a remembered entry stays good, but a remembered value pointer may not,
// because the block can change.
void SimFieldDictionary::setFieldValue(StringTableEntry slotName, const char *value)
{
   if (!value)
      value = "";
   Entry *field = find(slotName);
   U32 bucket = bucketOf(slotName);
   if (!*value)
   {
      if (field)
      {
         if (field->prev)
            field->prev->next = field->next;
         else
            mHashTable[bucket] = field->next;
         if (field->next)
            field->next->prev = field->prev;
         else
            mTails[bucket] = field->prev;
         // The index exists only from 16 fields up. Going from 16 to 15 empties it, and find walks
         // the chains again, so no entry is left there to go stale.
         if (mCount >= IndexFrom)
            mIndex.remove(uintptr_t(slotName));
         if (--mCount < IndexFrom)
            mIndex.clear();
         freeEntry(field);
      }
      return;
   }

   const dsize_t size = dStrlen(value) + 1;
   if (field)
   {
      field->numbers = 0;
      // A new value that a fresh copy would give a block of the same size
      // (heap blocks come in 16-byte steps) is written over the old one.
      // The new value may be a piece of the old one: then it is copied out
      // before the old block goes.
      if (sizeClass(size) != field->valueSize)
      {
         // If the old text is "hello world, again" (19 bytes, a 32-byte block) and value points at
         // its "again" (6 bytes, a 16-byte block), the old block must outlive the copy.
         const uintptr_t at = uintptr_t(value), from = uintptr_t(field->value);
         const bool inside = at >= from && at < from + field->valueSize;
         char *old = field->value;
         if (!inside)
            dFree(old);
         field->valueSize = U32(sizeClass(size));
         field->value = static_cast<char *>(dMalloc(field->valueSize));
         dMemcpy(field->value, value, size);
         if (inside)
            dFree(old);
         return;
      }
      // The new text may overlap the old within the same block, which memmove allows and memcpy
      // does not.
      dMemmove(field->value, value, size);
      return;
   }

   field = allocEntry();
   field->slotName = slotName;
   field->numbers  = 0;
   field->valueSize = U32(sizeClass(size));
   field->value    = static_cast<char *>(dMalloc(field->valueSize));
   dMemcpy(field->value, value, size);
   field->next     = nullptr;
   field->prev     = mTails[bucket];
   if (mTails[bucket])
      mTails[bucket]->next = field;
   else
      mHashTable[bucket] = field;
   mTails[bucket] = field;

   // The 16th field puts all the entries into the index, itself included; from the 17th on, only
   // the new one has to be added.
   if (++mCount == IndexFrom)
   {
      for (U32 i = 0; i < HashTableSize; i++)
         for (Entry *walk = mHashTable[i]; walk; walk = walk->next)
            mIndex.insert(uintptr_t(walk->slotName), walk);
   }
   else if (mCount > IndexFrom)
      mIndex.insert(uintptr_t(slotName), field);
}

// Copies len + 1 bytes, so text[len] must be the terminator. The old block may be freed before the
// copy, so text must not point into it. The number flags are cleared here, so storeInt and
// storeNumberOrText set theirs after this call.
void SimFieldDictionary::storeText(Entry *field, const char *text, U32 len)
{
   // The text comes from outside the entry (the script's string stack).
   const dsize_t size = dsize_t(len) + 1;
   field->numbers = 0;
   if (sizeClass(size) != field->valueSize)
   {
      dFree(field->value);
      field->valueSize = U32(sizeClass(size));
      field->value = static_cast<char *>(dMalloc(field->valueSize));
   }
   dMemcpy(field->value, text, size);
}

// Fields that dict lacks are kept, and those of the same name take its value. A name has the same
// bucket in both dictionaries, so newly added fields keep their relative order.
void SimFieldDictionary::assignFrom(SimFieldDictionary *dict)
{
   for (U32 i = 0; i < HashTableSize; i++)
      for (Entry *walk = dict->mHashTable[i]; walk; walk = walk->next)
         setFieldValue(walk->slotName, walk->value);
}

// Appends to out without clearing it. The pointers are to the live entries, so they hold only
// until a field is deleted.
void SimFieldDictionary::getVisibleEntries(SimObject *obj, Vector<Entry *> &out)
{
   const AbstractClassRep *rep = obj ? obj->getClassRep() : nullptr;
   for (U32 i = 0; i < HashTableSize; i++)
      for (Entry *walk = mHashTable[i]; walk; walk = walk->next)
         if (!rep || !rep->findField(walk->slotName))
            out.push_back(walk);
}

void SimFieldDictionary::writeFields(SimObject *obj, Stream &stream, U32 tabStop)
{
   Vector<Entry *> entries;
   getVisibleEntries(obj, entries);
   for (U32 i = 0; i < entries.size(); i++)
      SimText::writeFieldLine(stream, tabStop + 1, entries[i]->slotName, -1, entries[i]->value);
}

namespace
{
S32 compareEntries(SimFieldDictionary::Entry *const *a, SimFieldDictionary::Entry *const *b)
{
   // The sort hands over pointers to the vector's elements, which are themselves pointers, hence
   // the double step.
   return dStricmp((*a)->slotName, (*b)->slotName);
}
} // namespace

void SimFieldDictionary::printFields(SimObject *obj)
{
   Vector<Entry *> entries;
   getVisibleEntries(obj, entries);
   if (entries.size() > 1)
      entries.sort(compareEntries);
   for (U32 i = 0; i < entries.size(); i++)
   {
      // The text is a heap block that is freed here after printing. It goes through "%s", so
      // percent signs in a value are not taken as formats.
      char *line = SimText::buildFieldText(entries[i]->slotName, -1, entries[i]->value);
      Con::printf("%s\"", line);
      dFree(line);
   }
}
