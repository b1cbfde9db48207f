//-----------------------------------------------------------------------------
// MethodLookup
//-----------------------------------------------------------------------------
#include "console/methodLookup.h"

MethodLookup::Slot MethodLookup::gSlots[MethodLookup::SlotCount];

Namespace::Entry *MethodLookup::findSlow(Namespace *ns, StringTableEntry name)
{
   if (!ns)
      return nullptr;
   const U32 sequence = Namespace::mLookupSequence;
   Namespace::Entry *entry = ns->lookup(name);
   // A lookup that rebuilt a cache may have changed nothing it answers, but
   // the answer is only kept under the sequence it was asked under.
   if (entry && sequence == Namespace::mLookupSequence)
   {
      Slot &slot = gSlots[slotOf(ns, name)];
      slot.ns = ns;
      slot.name = name;
      slot.sequence = sequence;
      slot.entry = entry;
   }
   return entry;
}
