//-----------------------------------------------------------------------------
// ArrayNames: the interned name of an indexed variable, remembered by index.
//-----------------------------------------------------------------------------
#include "console/arrayNames.h"
#include "platform/platform.h"

#include <vector>

namespace
{
   enum
   {
      Bases       = 8,        // base spellings remembered at once
      MaxBaseLen  = 47,       // longer bases are not remembered
      MaxIndex    = 1 << 20,  // numbers past this go to the table
      MaxDigits   = 9,        // so the number fits 32 bits
      GrowthSlack = 4096,     // a slot grows to a number at most this far past twice its size
   };

   // One base spelling and the names of the numbers asked with it.
   struct BaseSlot
   {
      char  text[MaxBaseLen + 1];
      U32   len = 0;
      bool  used = false;
      std::vector<StringTableEntry> names;   // by number; null: not yet asked
   };

   BaseSlot sgSlots[Bases];
   U32      sgNextVictim = 0;
   U32      sgGeneration = 0;   // the string table generation the slots were filled under
   U32      sgLastSlot = 0;     // the slot that answered last, tried first

   bool sameBase(const BaseSlot &slot, const char *text, U32 len)
   {
      return slot.used && slot.len == len && dMemcmp(slot.text, text, len) == 0;
   }

   // The slot of a base, taking the next one round when it is not held.
   BaseSlot &slotFor(const char *text, U32 len)
   {
      if (sameBase(sgSlots[sgLastSlot], text, len))
         return sgSlots[sgLastSlot];
      for (U32 i = 0; i < Bases; i++)
         if (sameBase(sgSlots[i], text, len))
         {
            sgLastSlot = i;
            return sgSlots[i];
         }
      U32 victim = sgNextVictim;
      sgNextVictim = (sgNextVictim + 1) % Bases;
      BaseSlot &slot = sgSlots[victim];
      dMemcpy(slot.text, text, len);
      slot.text[len] = 0;
      slot.len = len;
      slot.used = true;
      slot.names.clear();
      sgLastSlot = victim;
      return slot;
   }
}

void ArrayNames::clear()
{
   for (BaseSlot &slot : sgSlots)
   {
      slot.used = false;
      slot.len = 0;
      std::vector<StringTableEntry>().swap(slot.names);
   }
   sgNextVictim = 0;
   sgLastSlot = 0;
}

StringTableEntry ArrayNames::intern(const char *text, U32 len)
{
   // The common case first: the base that answered last, followed by a
   // number already asked for. The base never ends in a digit, so a text
   // made of it and a run of digits splits there as the full rule would.
   {
      const BaseSlot &last = sgSlots[sgLastSlot];
      const U32 baseLen = last.len;
      const U32 digits = len - baseLen;
      if (last.used && len > baseLen && digits <= MaxDigits && (digits == 1 || text[baseLen] != '0') &&
          sgGeneration == _StringTable::generation())
      {
         // Byte by byte, inline: the base is short, and the text has just
         // been written a byte at a time.
         U32 i = 0;
         while (i < baseLen && text[i] == last.text[i])
            i++;
         U32 index = 0;
         if (i == baseLen)
            for (; i < len && U32(U8(text[i]) - '0') < 10; i++)
               index = index * 10 + U32(text[i] - '0');
         if (i == len && index < last.names.size())
            if (StringTableEntry name = last.names[index])
               return name;
      }
   }

   // The trailing digits: the number, when written without a leading zero.
   U32 digits = 0;
   while (digits < len && digits <= MaxDigits && text[len - 1 - digits] >= '0' && text[len - 1 - digits] <= '9')
      digits++;
   const U32 baseLen = len - digits;
   if (!digits || digits > MaxDigits || baseLen > MaxBaseLen || (digits > 1 && text[baseLen] == '0'))
      return StringTable->insert(text);
   U32 index = 0;
   for (U32 i = baseLen; i < len; i++)
      index = index * 10 + U32(text[i] - '0');
   if (index >= MaxIndex)
      return StringTable->insert(text);

   if (sgGeneration != _StringTable::generation())
   {
      clear();
      sgGeneration = _StringTable::generation();
   }
   BaseSlot &slot = slotFor(text, baseLen);
   std::vector<StringTableEntry> &names = slot.names;
   if (index < names.size())
   {
      if (StringTableEntry name = names[index])
         return name;
   }
   else
   {
      // Grown for a run of numbers, not for one far out (which would fill
      // a long stretch of empty slots for a single name).
      if (index > 2 * names.size() + GrowthSlack)
         return StringTable->insert(text);
      names.resize(index + 1 > 2 * names.size() ? index + 1 : 2 * names.size(), nullptr);
   }
   return names[index] = StringTable->insert(text);
}

StringTableEntry ArrayNames::remembered(const char *base, U32 baseLen, U32 index)
{
   // A held base never ends in a digit, so base and digits split where
   // intern would split their joined text.
   const BaseSlot &last = sgSlots[sgLastSlot];
   if (!last.used || last.len != baseLen || index >= last.names.size() || sgGeneration != _StringTable::generation())
      return nullptr;
   for (U32 i = 0; i < baseLen; i++)
      if (base[i] != last.text[i])
         return nullptr;
   return last.names[index];
}
