//-----------------------------------------------------------------------------
// SimFieldDictionary: the dynamic fields of one object.
//
// Scripts attach fields to any object by name; the names are interned and
// compared by pointer. The chains of the 19 buckets give the order fields
// are written and listed in; past a few fields an index by name beside them
// finds a field without a walk. Entries come from a shared pool, so adding and
// removing fields does not reach the general allocator after warm-up.
//-----------------------------------------------------------------------------
#ifndef _EF_SIMFIELDDICTIONARY_H_
#define _EF_SIMFIELDDICTIONARY_H_

#include "platform/types.h"
#include "core/tVector.h"
#include "console/wordMap.h"
#include "console/numberText.h"

class SimObject;
class Stream;
typedef const char *StringTableEntry;

/// Bumped whenever a dynamic field's entry is freed (the field deleted or
/// its dictionary destroyed), so a remembered entry is known to be stale.
extern U32 gSimFieldGeneration;

class SimFieldDictionary
{
 public:
   struct Entry
   {
      StringTableEntry slotName;   ///< interned field name
      char            *value;      ///< heap copy owned by the entry
      U32              valueSize;  ///< bytes allocated for value: its text and terminator rounded up to 16
      Entry           *next;
      Entry           *prev;       ///< chains are doubly linked, so a field leaves at once

      // The text read as numbers, kept beside it so a script's numeric
      // loads need no parse. Each is exactly what NumberText reads from the
      // text; every write of the text clears them.
      enum { IntKnown = 1, FloatKnown = 2, IntText = 4 };   // IntText: value is "%d" of intValue
      U32              numbers;
      S32              intValue;
      F32              floatValue;

      S32 asInt()       // NumberText::toInt(value)
      {
         if (!(numbers & IntKnown))
         {
            intValue = NumberText::toInt(value);
            numbers |= IntKnown;
         }
         return intValue;
      }
      F32 asFloat()     // NumberText::toFloat(value)
      {
         if (!(numbers & FloatKnown))
         {
            floatValue = NumberText::toFloat(value);
            numbers |= FloatKnown;
         }
         return floatValue;
      }
   };

   enum { HashTableSize = 19 };

 private:
   enum { IndexFrom = 16 };        // fields from which the index is kept

   Entry        *mHashTable[HashTableSize];
   Entry        *mTails[HashTableSize];
   U32           mCount;
   WordMap<Entry *> mIndex;        // every field by name, once there are IndexFrom of them

   /// The bucket of a name: its address hash modulo the table size. The
   /// buckets give the order fields are listed and written in.
   static U32 bucketOf(StringTableEntry slotName)
   {
      return U32((uintptr_t(slotName) >> 2) & 0xFFFFFFFFu) % HashTableSize;
   }

   /// The field, or null. Inline, as every script field access asks; past
   /// IndexFrom fields the index answers.
   Entry *find(StringTableEntry slotName)
   {
      if (mCount >= IndexFrom)
         return findIndexed(slotName);
      for (Entry *walk = mHashTable[bucketOf(slotName)]; walk; walk = walk->next)
         if (walk->slotName == slotName)
            return walk;
      return nullptr;
   }
   Entry *findIndexed(StringTableEntry slotName);

   static Entry *mFreeList;
   static Entry *allocEntry();          // from the pool
   static void   freeEntry(Entry *ent); // value freed, record back to the pool

 public:
   SimFieldDictionary();
   ~SimFieldDictionary();

   void        setFieldValue(StringTableEntry slotName, const char *value);  // "" deletes the field
   /// The field's entry, or null. An entry stays where it is until its
   /// field is deleted or the dictionary goes (both bump
   /// gSimFieldGeneration), so a caller may keep it while that is unchanged.
   Entry      *findEntry(StringTableEntry slotName) { return find(slotName); }
   /// Writes into an entry that exists: `text` (len characters, not empty)
   /// is what NumberText::formatInt gives for `value`, or for storeText any
   /// text at all. An equal "%d" text already there is left as it is.
   static void storeInt(Entry *field, S32 value, const char *text, U32 len)
   {
      if ((field->numbers & Entry::IntText) && field->intValue == value)
         return;
      storeText(field, text, len);
      field->intValue = value;
      field->numbers = Entry::IntKnown | Entry::IntText;
      // Up to nine digits the text reads back through the plain-integer
      // path, which gives exactly the float of the value.
      if (value > -1000000000 && value < 1000000000)
      {
         field->floatValue = F32(value);
         field->numbers |= Entry::FloatKnown;
      }
   }
   static void storeText(Entry *field, const char *text, U32 len);
   /// storeText of a terminated text; a plain integer's numbers are kept
   /// as it is measured, and an unchanged text is not written again.
   static void storeNumberOrText(Entry *field, const char *text)
   {
      S32 value;
      U32 len;
      if (NumberText::plainInteger(text, value, len))
      {
         storeText(field, text, len);
         // What toInt and toFloat read from such a text.
         field->intValue = value;
         field->floatValue = (value == 0 && text[0] == '-') ? -0.0f : F32(value);
         field->numbers = Entry::IntKnown | Entry::FloatKnown;
      }
      else
      {
         // The same text again (a number that prints as it did) leaves the
         // entry, and the numbers read from it, as they are.
         U32 i = 0;
         while (text[i] && text[i] == field->value[i])
            i++;
         if (!text[i] && !field->value[i])
            return;
         storeText(field, text, i + U32(dStrlen(text + i)));
      }
   }
   const char *getFieldValue(StringTableEntry slotName)                      // null when absent
   {
      Entry *field = find(slotName);
      return field ? field->value : nullptr;
   }
   void        assignFrom(SimFieldDictionary *dict);                         // add every field of dict
   void        writeFields(SimObject *obj, Stream &stream, U32 tabStop);     // as script lines
   void        printFields(SimObject *obj);                                  // to the console, sorted

   /// Fields not shadowed by a persistent field of obj, in bucket and chain
   /// order (obj null: all of them).
   void        getVisibleEntries(SimObject *obj, Vector<Entry *> &out);
   Entry      *getBucket(U32 index) { return mHashTable[index]; }
};

#endif // _EF_SIMFIELDDICTIONARY_H_
