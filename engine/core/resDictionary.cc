//-----------------------------------------------------------------------------
// ResDictionary: records hashed by their interned (path, name) pointers.
//-----------------------------------------------------------------------------
#include "core/resDictionary.h"
#include "core/resManager.h"
#include "platform/platform.h"

// Keeps resource records in a chained hash table keyed by the path and name pointers. Both find
// overloads, insert and remove pick the bucket through hash, which depends on the current table
// size, so grow has to relink every record. Strings are compared by address, so callers must pass
// the same interned pointers that were inserted. Records are linked through their own nextEntry
// and can sit in one chain only.
static bool notPureServer() { return false; }
// Called by each find that does not ask for findPure itself, without a null check, so it must
// point at a function.
bool (*ResDictionary::smIsPureServer)() = notPureServer;

ResDictionary::ResDictionary() : hashTable(nullptr), entryCount(0), hashTableSize(csm_initialSize), memPool(16376)
{
   hashTable = static_cast<ResourceObject **>(dMalloc(hashTableSize * sizeof(ResourceObject *)));
   for (S32 i = 0; i < hashTableSize; i++)
      hashTable[i] = nullptr;
}

ResDictionary::~ResDictionary()
{
   dFree(hashTable);
}

S32 ResDictionary::hash(StringTableEntry path, StringTableEntry name) const
{
   // Addition ignores order, so swapping path and name gives the same bucket; the comparisons in
   // find tell such records apart.
   const uintptr_t h = (reinterpret_cast<uintptr_t>(path) >> 2) + (reinterpret_cast<uintptr_t>(name) >> 2);
   return S32(h % uintptr_t(hashTableSize));
}

void ResDictionary::insert(ResourceObject *obj, StringTableEntry path, StringTableEntry file)
{
   obj->path = path;
   obj->name = file;
   ResourceObject **bucket = &hashTable[hash(path, file)];
   // Duplicates are not looked for. The newest record goes to the front, so a plain find returns
   // it ahead of older ones with the same key.
   obj->nextEntry = *bucket;
   *bucket = obj;
   entryCount++;
   if (entryCount > hashTableSize)
      grow();
}

// Collecting onto the front of one list and pushing back onto the front of
// each new bucket keeps the collection order inside every new bucket.
void ResDictionary::grow()
{
   ResourceObject *head = nullptr;
   for (S32 i = 0; i < hashTableSize; i++)
   {
      ResourceObject *walk = hashTable[i];
      while (walk)
      {
         ResourceObject *next = walk->nextEntry;
         walk->nextEntry = head;
         head = walk;
         walk = next;
      }
   }
   dFree(hashTable);
   // The new size must be set before the relinking below, since hash divides by it. A table of 100
   // buckets becomes 199.
   hashTableSize = 2 * hashTableSize - 1;
   hashTable = static_cast<ResourceObject **>(dMalloc(hashTableSize * sizeof(ResourceObject *)));
   for (S32 i = 0; i < hashTableSize; i++)
      hashTable[i] = nullptr;
   // A chain a, b, c was collected as c, b, a; pushing to the front restores a, b, c, so the
   // newest duplicate still comes first.
   while (head)
   {
      ResourceObject *next = head->nextEntry;
      ResourceObject **bucket = &hashTable[hash(head->path, head->name)];
      head->nextEntry = *bucket;
      *bucket = head;
      head = next;
   }
}

//-----------------------------------------------------------------------------
// Outside pure-server lookups the first match wins. Inside them a record from
// a trusted volume wins; failing that, the last untrusted match.
//-----------------------------------------------------------------------------
ResourceObject *ResDictionary::find(StringTableEntry path, StringTableEntry name, bool findPure)
{
   const bool pure = findPure || smIsPureServer();
   ResourceObject *lastPlain = nullptr;
   for (ResourceObject *walk = hashTable[hash(path, name)]; walk; walk = walk->nextEntry)
   {
      if (walk->path != path || walk->name != name)
         continue;
      if (!pure)
         return walk;
      if (walk->flags & ResourceObject::ResFlagPure)
         return walk;
      lastPlain = walk;
   }
   return lastPlain;
}

ResourceObject *ResDictionary::find(StringTableEntry path, StringTableEntry name, StringTableEntry filePath,
                                    StringTableEntry fileName, bool findPure)
{
   const bool pure = findPure || smIsPureServer();
   ResourceObject *lastPlain = nullptr;
   // The file path and file name only filter within the chain; they take no part in the hash.
   for (ResourceObject *walk = hashTable[hash(path, name)]; walk; walk = walk->nextEntry)
   {
      if (walk->path != path || walk->name != name || walk->filePath != filePath || walk->fileName != fileName)
         continue;
      if (!pure)
         return walk;
      if (walk->flags & ResourceObject::ResFlagPure)
         return walk;
      lastPlain = walk;
   }
   return lastPlain;
}

void ResDictionary::remove(ResourceObject *obj)
{
   // The bucket is recomputed from the record, so its path and name must not have changed since
   // insert. Walking the links themselves lets the first record be unlinked like the others, and a
   // record not found changes nothing.
   for (ResourceObject **walk = &hashTable[hash(obj->path, obj->name)]; *walk; walk = &(*walk)->nextEntry)
   {
      if (*walk == obj)
      {
         *walk = obj->nextEntry;
         obj->nextEntry = nullptr;
         entryCount--;
         return;
      }
   }
}
