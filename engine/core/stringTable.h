//-----------------------------------------------------------------------------
// The global string table: interns strings so that names compare and hash by
// pointer.
//
// Equal strings (equal by text, or equal ignoring ASCII case when interned
// case-insensitively) come back as the same StringTableEntry. Interned
// strings live until the table is destroyed; the table only grows.
//-----------------------------------------------------------------------------
#ifndef _EF_STRINGTABLE_H_
#define _EF_STRINGTABLE_H_

#include "platform/types.h"
#include "core/dataChunker.h"

/// Pointer to interned, zero-terminated characters (read-only for users).
typedef const char *StringTableEntry;

class _StringTable
{
 public:
   /// One interned string in a bucket chain.
   struct Node
   {
      char *val;    ///< the interned characters
      Node *next;   ///< next node of the same bucket
      U32   hash;   ///< bucketHash of val: most mismatches are told by it, and a resize needs no rehash
      U32   len;    ///< characters of val, without the terminator
   };

   static const U32 csm_stInitSize = 29;   ///< initial number of buckets

   static void create();    // make the one table and store it in StringTable
   static void destroy();   // delete it; every StringTableEntry becomes invalid
   static U32  generation() { return sGeneration; } // changes at every create and destroy: caches of entries compare it

   StringTableEntry insert(const char *val, const bool caseSens = false);     // the interned copy, added if absent
   StringTableEntry lookup(const char *val, const bool caseSens = false);     // the interned copy, or null
   StringTableEntry lookupn(const char *val, S32 len, const bool caseSens = false); // lookup of val's first len characters

   static U32 hashString(const char *str);             // case-folding hash of a whole string
   static U32 hashStringn(const char *str, S32 len);   // the same over at most len characters

   /// The hash that picks a string's bucket: folds ASCII case like
   /// hashString, but spreads names that differ in a character or two (a
   /// run of numbered names) over all the buckets.
   static U32 bucketHash(const char *str);
   static U32 bucketHashn(const char *str, S32 len);

   void resize(const U32 newSize);   // rehash into newSize buckets; no string moves

   U32 getNumBuckets() const { return numBuckets; }   // current bucket count
   U32 getItemCount() const  { return itemCount; }    // interned strings

   _StringTable();
   ~_StringTable();

 private:
   static U32  sGeneration;  ///< creations and destructions of the table so far, from 1
   Node      **buckets;      ///< numBuckets chain heads
   U32         numBuckets;   ///< bucket count
   U64         bucketMagic;  ///< 2^64 / numBuckets rounded up: the bucket of a hash without a division
   U32         itemCount;    ///< interned strings
   DataChunker mempool;      ///< holds the nodes and the characters

   U32 bucketOf(U32 hash) const
   {
      return U32((static_cast<unsigned __int128>(bucketMagic * hash) * numBuckets) >> 64);
   }

   _StringTable(const _StringTable &) = delete;
   _StringTable &operator=(const _StringTable &) = delete;
};

/// The one table: null before _StringTable::create and after destroy.
extern _StringTable *StringTable;

#endif // _EF_STRINGTABLE_H_
