//-----------------------------------------------------------------------------
// ResDictionary: the resource manager's hash of records by (path, name).
//
// Records are keyed by interned strings, and the bucket comes from the
// pointers, never the text. A new record goes to the front of its bucket, so
// among records of the same identity the newest is found first.
//-----------------------------------------------------------------------------
#ifndef _EF_RESDICTIONARY_H_
#define _EF_RESDICTIONARY_H_

#include "core/stringTable.h"
#include "core/dataChunker.h"

class ResourceObject;

class ResDictionary
{
 public:
   static const S32 csm_initialSize = 1023;   ///< buckets at construction

   ResDictionary();
   ~ResDictionary();

   void insert(ResourceObject *obj, StringTableEntry path, StringTableEntry file);   // store the identity, add at the bucket's front
   ResourceObject *find(StringTableEntry path, StringTableEntry name, bool findPure = false);  // the record of this identity
   ResourceObject *find(StringTableEntry path, StringTableEntry name,
                        StringTableEntry filePath, StringTableEntry fileName, bool findPure = false); // ... at this location
   void remove(ResourceObject *obj);   // unlink; a record not present changes nothing

   S32 getEntryCount() const    { return entryCount; }      // records held
   S32 getHashTableSize() const { return hashTableSize; }   // bucket count

   /// Whether pure-server lookups apply; the console installs the real answer.
   static bool (*smIsPureServer)();

 private:
   ResourceObject **hashTable;       ///< hashTableSize bucket heads
   S32              entryCount;      ///< records held
   S32              hashTableSize;   ///< bucket count
   DataChunker      memPool;         ///< block pool kept for records that never come back

   S32  hash(StringTableEntry path, StringTableEntry name) const;   // bucket of an identity
   void grow();                                                     // 2n - 1 buckets, order kept

   ResDictionary(const ResDictionary &) = delete;
   ResDictionary &operator=(const ResDictionary &) = delete;
};

#endif // _EF_RESDICTIONARY_H_
