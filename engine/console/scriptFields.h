//-----------------------------------------------------------------------------
// ScriptFields: compiled code's reads and writes of an object's fields.
//
// A script names a field by its interned name on an object it has just
// selected; most such accesses reach a dynamic field that already exists.
// The entry of each (object, name) met recently is remembered in a small
// table, good while no dynamic field entry anywhere has been freed
// (gSimFieldGeneration) and the object's field flags are those it was
// found under. A persistent field of the class is never remembered, so it
// keeps going through the class's own reader and writer; an indexed field
// name, a missing field and every miss take the general path of SimObject.
//
// The numbers of an entry are read from its text once and kept beside it
// (SimFieldDictionary::Entry), so a numeric load parses nothing, and an
// integer store whose text is already there writes nothing.
//-----------------------------------------------------------------------------
#ifndef _EF_SCRIPTFIELDS_H_
#define _EF_SCRIPTFIELDS_H_

#include "console/simObject.h"
#include "console/simFieldDictionary.h"

namespace ScriptFields
{
   struct Slot
   {
      SimObject               *obj;
      StringTableEntry         name;
      U32                      generation;   // gSimFieldGeneration when filled
      U32                      flags;        // the object's field flags then
      SimFieldDictionary::Entry *field;
   };

   enum { SlotCount = 64, FlagMask = SimObject::ModStaticFields | SimObject::ModDynamicFields };
   extern Slot gSlots[SlotCount];

   inline U32 slotOf(const SimObject *obj, StringTableEntry name)
   {
      uintptr_t h = (uintptr_t(obj) >> 4) ^ (uintptr_t(name) >> 3) ^ (uintptr_t(name) >> 9);
      return U32(h) & (SlotCount - 1);
   }

   /// The full search, remembering what it finds.
   SimFieldDictionary::Entry *findSlow(SimObject *obj, StringTableEntry name);

   /// The existing dynamic field `name` (first spelling) of obj, or null
   /// when there is none or a persistent field of that name comes first.
   inline SimFieldDictionary::Entry *find(SimObject *obj, StringTableEntry name)
   {
      const Slot &slot = gSlots[slotOf(obj, name)];
      if (slot.obj == obj && slot.name == name && slot.generation == gSimFieldGeneration &&
          slot.flags == (obj->getFlags() & FlagMask))
         return slot.field;
      return findSlow(obj, name);
   }

   /// Forget everything remembered (for tests; staleness is noticed alone).
   void clear();

   // The field reads of compiled code: NumberText::toInt / toFloat of
   // getDataField(name, array, true), and its text.
   inline S32 loadInt(SimObject *obj, StringTableEntry name, const char *array)
   {
      if (!array[0])
         if (SimFieldDictionary::Entry *field = find(obj, name))
            return field->asInt();
      return NumberText::toInt(obj->getDataField(name, array, true));
   }
   inline F32 loadFloat(SimObject *obj, StringTableEntry name, const char *array)
   {
      if (!array[0])
         if (SimFieldDictionary::Entry *field = find(obj, name))
            return field->asFloat();
      return NumberText::toFloat(obj->getDataField(name, array, true));
   }
   inline const char *loadText(SimObject *obj, StringTableEntry name, const char *array)
   {
      if (!array[0])
         if (SimFieldDictionary::Entry *field = find(obj, name))
            return field->value;
      return obj->getDataField(name, array, true);
   }

   /// setDataField(name, array, text, true), where text (len characters)
   /// is NumberText::formatInt of value.
   inline void storeInt(SimObject *obj, StringTableEntry name, const char *array, S32 value, const char *text,
                        U32 len)
   {
      if (!array[0])
         if (SimFieldDictionary::Entry *field = find(obj, name))
         {
            SimFieldDictionary::storeInt(field, value, text, len);
            return;
         }
      obj->setDataField(name, array, text, true);
   }
   /// setDataField(name, array, text, true) for any text.
   inline void storeText(SimObject *obj, StringTableEntry name, const char *array, const char *text)
   {
      if (!array[0] && text[0])
         if (SimFieldDictionary::Entry *field = find(obj, name))
         {
            SimFieldDictionary::storeNumberOrText(field, text);
            return;
         }
      obj->setDataField(name, array, text, true);
   }
}

#endif // _EF_SCRIPTFIELDS_H_
