//-----------------------------------------------------------------------------
// Dynamic fields past the point where the name index is kept: lookups,
// deletions and the bucket-then-insertion order fields are written in.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/simFieldDictionary.h"
#include "console/consoleInternal.h"
#include "core/stringTable.h"

// Runs one dictionary through adds, deletions, re-adds and an in-place change while a plain model
// of its buckets follows along, then compares values and write order with the model. The same
// dictionary is then shrunk to a handful of fields and grown again, so the later lookups depend on
// the state the earlier steps left.
TEST(FieldDictionary, ManyFieldsKeepTheirValuesAndWriteOrder)
{
   if (!StringTable)
      _StringTable::create();
   SimFieldDictionary dict;
   // The model: per bucket, names in the order they were (re)added.
   std::vector<std::vector<std::string>> buckets(SimFieldDictionary::HashTableSize);
   // The bucket comes from the name's pointer, not its text, so the expected order has to be
   // worked out at run time from the interned names.
   auto bucketOf = [](StringTableEntry name) { return HashPointer(name) % SimFieldDictionary::HashTableSize; };
   auto name = [](int i) { return StringTable->insert(("fld" + std::to_string(i)).c_str()); };
   auto drop = [&](int i) {
      std::vector<std::string> &b = buckets[bucketOf(name(i))];
      for (size_t k = 0; k < b.size(); k++)
         if (b[k] == name(i))
         {
            b.erase(b.begin() + long(k));
            break;
         }
   };

   for (int i = 0; i < 200; i++)
   {
      dict.setFieldValue(name(i), std::to_string(i).c_str());
      buckets[bucketOf(name(i))].push_back(name(i));
   }
   for (int i = 0; i < 200; i += 3)
   {
      // An empty value deletes the field; this takes out 67 of the 200.
      dict.setFieldValue(name(i), "");
      drop(i);
   }
   for (int i = 0; i < 200; i += 9)
   {
      dict.setFieldValue(name(i), "back");
      // A re-added field goes to the end of its bucket, not back to its old place.
      buckets[bucketOf(name(i))].push_back(name(i));
   }
   dict.setFieldValue(name(1), "changed");   // in place: keeps its position

   for (int i = 0; i < 200; i++)
   {
      const char *value = dict.getFieldValue(name(i));
      // Multiples of 9 are also multiples of 3, so they must be tested first: 9 gives "back", 3
      // gives "", 10 gives "10".
      std::string expected = i == 1 ? "changed" : i % 9 == 0 ? "back" : i % 3 == 0 ? "" : std::to_string(i);
      EXPECT_STREQ(value ? value : "", expected.c_str()) << i;
   }

   Vector<SimFieldDictionary::Entry *> entries;
   dict.getVisibleEntries(nullptr, entries);
   std::vector<std::string> expected, actual;
   for (const auto &b : buckets)
      expected.insert(expected.end(), b.begin(), b.end());
   for (U32 i = 0; i < entries.size(); i++)
      actual.push_back(entries[i]->slotName);
   EXPECT_EQ(actual, expected);

   // Down below the index and back: still every field found.
   for (int i = 0; i < 200; i++)
      if (i > 5)
         dict.setFieldValue(name(i), "");
   // Only fields 0, 1, 2, 4 and 5 are left here, as 3 was deleted earlier and never re-added.
   EXPECT_STREQ(dict.getFieldValue(name(2)), "2");
   for (int i = 6; i < 60; i++)
      dict.setFieldValue(name(i), "again");
   EXPECT_STREQ(dict.getFieldValue(name(59)), "again");
   EXPECT_STREQ(dict.getFieldValue(name(4)), "4");
   // A deleted field must read as null here, whereas the loop above also accepts an empty string.
   EXPECT_EQ(dict.getFieldValue(name(60)), nullptr);
}
