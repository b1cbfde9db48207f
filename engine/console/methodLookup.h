//-----------------------------------------------------------------------------
// MethodLookup: the entry a method call reaches, remembered by namespace and
// name.
//
// A loop calling one method on an object asks its namespace for the same
// name each time. The answers found are kept in a small table, good while
// Namespace::mLookupSequence is unchanged: every change that can alter any
// namespace's answer (a new function, a package, a class link) bumps it.
// Only found entries are kept; entries live as long as their namespace, and
// a redefinition reuses its entry.
//-----------------------------------------------------------------------------
#ifndef _EF_METHODLOOKUP_H_
#define _EF_METHODLOOKUP_H_

#include "console/consoleInternal.h"

namespace MethodLookup
{
   struct Slot
   {
      Namespace        *ns;
      StringTableEntry  name;
      U32               sequence;
      Namespace::Entry *entry;
   };

   enum { SlotCount = 64 };
   extern Slot gSlots[SlotCount];

   inline U32 slotOf(const Namespace *ns, StringTableEntry name)
   {
      uintptr_t h = (uintptr_t(ns) >> 4) ^ (uintptr_t(name) >> 3) ^ (uintptr_t(name) >> 9);
      return U32(h) & (SlotCount - 1);
   }

   Namespace::Entry *findSlow(Namespace *ns, StringTableEntry name);

   /// ns->lookup(name); null for a null namespace.
   inline Namespace::Entry *find(Namespace *ns, StringTableEntry name)
   {
      const Slot &slot = gSlots[slotOf(ns, name)];
      if (slot.ns == ns && slot.name == name && slot.sequence == Namespace::mLookupSequence && ns)
         return slot.entry;
      return findSlow(ns, name);
   }
}

#endif // _EF_METHODLOOKUP_H_
