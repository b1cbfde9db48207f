//-----------------------------------------------------------------------------
// NetStringTable: the process-wide table of reference-counted strings that
// connections exchange by 12-bit ids (tagged strings). Id 0 means none and is
// never handed out; texts are compared case-sensitively.
//-----------------------------------------------------------------------------
#ifndef _EF_NETSTRINGTABLE_H_
#define _EF_NETSTRINGTABLE_H_

#include "platform/types.h"

class DataChunker;

class NetStringTable
{
 public:
   enum { MaxStrings = 4096, HashTableSize = 1287 };

   struct Entry
   {
      char *string;
      U16   refCount;
      U16   next;       ///< hash chain, or the free list
      U16   link;       ///< list of entries in use
      U16   prevLink;
      U32   seq;
   };

 private:
   U16          firstFree;
   U16          firstValid;
   U32          sequenceCount;
   Entry        table[MaxStrings];
   U16          hashTable[HashTableSize];
   DataChunker *allocator;

 public:
   NetStringTable();
   ~NetStringTable();

   U32         addString(const char *string);   // id with one more reference; 0 when the table is full
   const char *lookupString(U32 id);            // the text, or null for an id not in use
   void        removeString(U32 id);            // one reference fewer; freed at zero
   U32         getRefCount(U32 id) const { return id && id < MaxStrings ? table[id].refCount : 0; }
   static void clearSentBit(U32 id);            // every connection must be told the id again

   static void create();                        // make gNetStringTable
   static void destroy();
};

extern NetStringTable *gNetStringTable;

/// Tags a string for sending: its id in gNetStringTable.
U32 GameAddTaggedString(const char *string);

#endif // _EF_NETSTRINGTABLE_H_
