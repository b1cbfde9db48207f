//-----------------------------------------------------------------------------
// ScriptFields
//-----------------------------------------------------------------------------
#include "console/scriptFields.h"
#include "console/consoleObject.h"

// Backs the inline find: a miss there lands in findSlow, which searches the object and overwrites
// the one slot that the pair hashes to, so colliding pairs evict each other.
ScriptFields::Slot ScriptFields::gSlots[ScriptFields::SlotCount];

SimFieldDictionary::Entry *ScriptFields::findSlow(SimObject *obj, StringTableEntry name)
{
   // The order of SimObject::getDataField: a persistent field first, then
   // the dynamic ones.
   const U32 flags = obj->getFlags() & FlagMask;
   SimFieldDictionary *dict = obj->getFieldDictionary();
   if (!(flags & SimObject::ModDynamicFields) || !dict)
      return nullptr;
   if (flags & SimObject::ModStaticFields)
   {
      const AbstractClassRep *rep = obj->getClassRep();
      // Null sends the caller to getDataField or setDataField, so the class's field is not
      // bypassed.
      if (rep && rep->findField(name))
         return nullptr;
   }
   SimFieldDictionary::Entry *field = dict->findEntry(name);
   // A miss is not stored, since the generation tracks freed entries and would not reveal a field
   // added later.
   if (field)
   {
      Slot &slot = gSlots[slotOf(obj, name)];
      slot.obj = obj;
      slot.name = name;
      slot.generation = gSimFieldGeneration;
      slot.flags = flags;
      slot.field = field;
   }
   return field;
}

void ScriptFields::clear()
{
   for (Slot &slot : gSlots)
      slot = Slot{};
}
