//-----------------------------------------------------------------------------
// NetStringTable and the per-connection string id maps.
//-----------------------------------------------------------------------------
#include "sim/netStringTable.h"
#include "sim/netConnection.h"
#include "sim/netEvent.h"
#include "core/dataChunker.h"
#include "core/stringTable.h"
#include "platform/platform.h"

// Stores shared strings under small reference-counted ids and tracks, per connection, which ids
// the other end has been told about. Adding text finds an existing entry through the hash chains
// or takes an id off the free list; the last removal returns it. Before sending an id, checkString
// posts the text once as an event, and mapString records which local id a remote one stands for.
// Ids get reused, so addString clears the sent bits of each newly assigned one on every
// connection.
NetStringTable *gNetStringTable = nullptr;

NetStringTable::NetStringTable()
{
   // Entry 0 stands for none: the free list runs over 1..4095 and ends in 0.
   for (U32 i = 0; i < MaxStrings; i++)
   {
      table[i].string = nullptr;
      table[i].refCount = 0;
      table[i].next = U16(i + 1 < MaxStrings ? i + 1 : 0);
      table[i].link = table[i].prevLink = 0;
      table[i].seq = 0;
   }
   // The loop left 1 here; zero keeps the reserved entry out of every chain.
   table[0].next = 0;
   firstFree = 1;
   firstValid = 0;
   sequenceCount = 0;
   for (U32 i = 0; i < HashTableSize; i++)
      hashTable[i] = 0;
   allocator = new DataChunker(16384);
}

NetStringTable::~NetStringTable()
{
   delete allocator;
}

void NetStringTable::create()
{
   if (!gNetStringTable)
      gNetStringTable = new NetStringTable;
}

void NetStringTable::destroy()
{
   delete gNetStringTable;
   gNetStringTable = nullptr;
}

U32 NetStringTable::addString(const char *string)
{
   // Null shares one entry with the empty string.
   if (!string)
      string = "";
   U32 bucket = _StringTable::hashString(string) % HashTableSize;
   for (U16 walk = hashTable[bucket]; walk; walk = table[walk].next)
      if (!dStrcmp(table[walk].string, string))
      {
         // Stops at 0xFFFF, since wrapping to 0 would make a live entry look free.
         if (table[walk].refCount < 0xFFFF)
            table[walk].refCount++;
         return walk;
      }

   U16 id = firstFree;
   if (!id)
      return 0;   // every id is in use
   // Read the free link now: next is reused below for the hash chain.
   firstFree = table[id].next;

   Entry &e = table[id];
   e.refCount = 1;
   U32 len = U32(dStrlen(string)) + 1;
   e.string = static_cast<char *>(allocator->alloc(S32(len)));
   dMemcpy(e.string, string, len);
   e.seq = sequenceCount++;
   e.next = hashTable[bucket];
   hashTable[bucket] = id;
   e.link = firstValid;
   e.prevLink = 0;
   if (firstValid)
      table[firstValid].prevLink = id;
   firstValid = id;
   // A recycled id may still be marked as sent for its former text, and checkString would then
   // skip sending the new one.
   clearSentBit(id);
   return id;
}

const char *NetStringTable::lookupString(U32 id)
{
   // A freed entry keeps its old string pointer, so the count decides whether the id is valid.
   if (!id || id >= MaxStrings || !table[id].refCount)
      return nullptr;
   return table[id].string;
}

void NetStringTable::removeString(U32 id)
{
   if (!id || id >= MaxStrings || !table[id].refCount)
      return;
   Entry &e = table[id];
   if (--e.refCount)
      return;

   if (e.prevLink)
      table[e.prevLink].link = e.link;
   else
      firstValid = e.link;
   if (e.link)
      table[e.link].prevLink = e.prevLink;

   U32 bucket = _StringTable::hashString(e.string) % HashTableSize;
   // Walking the links rather than the entries lets the bucket head and later positions be
   // unhooked alike. This must precede the reuse of e.next for the free list.
   for (U16 *walk = &hashTable[bucket]; *walk; walk = &table[*walk].next)
      if (*walk == id)
      {
         *walk = e.next;
         break;
      }

   // The text's storage stays with the allocator until the table goes.
   e.next = firstFree;
   // Freed ids go to the front, so the latest one released is the next handed out.
   firstFree = U16(id);
}

void NetStringTable::clearSentBit(U32 id)
{
   for (NetConnection *c = NetConnection::getConnectionList(); c; c = c->getNext())
      c->clearString(id);
}

U32 GameAddTaggedString(const char *string)
{
   NetStringTable::create();
   return gNetStringTable->addString(string);
}

//-----------------------------------------------------------------------------
// Per-connection maps
//-----------------------------------------------------------------------------

void NetConnection::mapString(U32 netId, U32 stringId)
{
   if (netId >= StringTableSize)
      return;
   // Remapping a slot releases the string it held. No reference is added for stringId, so the
   // caller must hand one over.
   if (mStringXLTable[netId] && gNetStringTable)
      gNetStringTable->removeString(mStringXLTable[netId]);
   mStringXLTable[netId] = U16(stringId);
}

void NetConnection::clearString(U32 stringId)
{
   // One bit per id: 13 is byte 1, bit 5, cleared with mask 0xDF.
   if (stringId < StringTableSize)
      mStringSentBitArray[stringId >> 3] &= U8(~(1u << (stringId & 7)));
}

bool NetConnection::isStringSent(U32 stringId) const
{
   return stringId < StringTableSize && (mStringSentBitArray[stringId >> 3] & (1u << (stringId & 7)));
}

void NetConnection::setStringSent(U32 stringId)
{
   if (stringId < StringTableSize)
      mStringSentBitArray[stringId >> 3] |= U8(1u << (stringId & 7));
}

bool NetConnection::checkString(U32 stringId)
{
   if (!gNetStringTable || !gNetStringTable->lookupString(stringId))
      return false;
   if (isStringSent(stringId))
      return true;
   // The bit is set only after posting succeeds, so a failed post is tried again on the next call.
   if (!postNetEvent(new NetStringEvent(stringId)))
      return false;
   setStringSent(stringId);
   return true;
}
