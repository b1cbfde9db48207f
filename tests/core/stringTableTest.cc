//-----------------------------------------------------------------------------
// The string table, the data chunker and the frame allocator.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include "core/dataChunker.h"
#include "core/frameAllocator.h"
#include "core/stringTable.h"

// Checks string interning and two allocators, mostly by comparing the pointers they hand out. The
// fixture creates the global string table before each of its tests and destroys it afterwards, so
// entries and bucket counts start afresh and no entry may be kept beyond a test. The chunker tests
// build their own object. The frame allocator is static state, so its test has to pair init with
// destroy itself.
class StringTableTest : public ::testing::Test
{
 protected:
   void SetUp() override { _StringTable::create(); }
   void TearDown() override { _StringTable::destroy(); }
};

// Caches of entries compare the generation: a table made again, even at the
// same address, must not pass for the one they were filled from.
TEST_F(StringTableTest, EveryNewTableHasANewGeneration)
{
   const U32 first = _StringTable::generation();
   _StringTable::create();   // already there: the same table, the same generation
   EXPECT_EQ(_StringTable::generation(), first);
   _StringTable::destroy();
   const U32 gone = _StringTable::generation();
   EXPECT_NE(gone, first);
   _StringTable::create();
   EXPECT_NE(_StringTable::generation(), gone);
   EXPECT_NE(_StringTable::generation(), first);
}

TEST_F(StringTableTest, InterningByCase)
{
   StringTableEntry a = StringTable->insert("Foo", false);
   EXPECT_EQ(StringTable->insert("FOO", false), a);
   EXPECT_STREQ(StringTable->insert("fOo", false), "Foo");   // the first spelling is kept

   StringTableEntry s1 = StringTable->insert("Bar", true);
   StringTableEntry s2 = StringTable->insert("BAR", true);
   EXPECT_NE(s1, s2);
   // Both spellings match when case is ignored, so the result depends on chain order: the earlier
   // insert wins.
   EXPECT_EQ(StringTable->lookup("bar", false), s1);   // the first in the chain
   EXPECT_EQ(StringTable->lookup("BAR", true), s2);

   // A failed lookup must not add the string it was looking for.
   const U32 before = StringTable->getItemCount();
   EXPECT_EQ(StringTable->lookup("never", false), nullptr);
   EXPECT_EQ(StringTable->getItemCount(), before);

   // The empty string is an ordinary entry with one shared address, distinct from the null that
   // means not found.
   StringTableEntry empty = StringTable->insert("");
   ASSERT_NE(empty, nullptr);
   EXPECT_EQ(*empty, '\0');
   EXPECT_EQ(StringTable->insert(""), empty);
}

// Case folds in ASCII letters only, and a case-sensitive spelling is found
// only by its own text, also after the table has grown around them.
TEST_F(StringTableTest, CaseFoldingIsAsciiOnlyAndSurvivesGrowth)
{
   StringTableEntry upper = StringTable->insert("\xC0name", false);
   StringTableEntry lower = StringTable->insert("\xE0name", false);
   EXPECT_NE(upper, lower);
   StringTableEntry at = StringTable->insert("@x", false);   // '@' and '`' differ by the case bit
   EXPECT_NE(StringTable->insert("`x", false), at);
   StringTableEntry mixed = StringTable->insert("MiXeD", true);
   for (int i = 0; i < 3000; i++)
      StringTable->insert(("grow" + std::to_string(i)).c_str());
   EXPECT_EQ(StringTable->lookup("\xC0NAME", false), upper);
   EXPECT_EQ(StringTable->lookup("\xE0NAME", false), lower);
   EXPECT_EQ(StringTable->lookup("mixed", true), nullptr);
   EXPECT_EQ(StringTable->lookup("mixed", false), mixed);
   EXPECT_EQ(StringTable->insert("MiXeD", true), mixed);
   EXPECT_EQ(StringTable->lookupn("MIXED/rest", 5), mixed);
}

TEST_F(StringTableTest, GrowthKeepsEveryEntry)
{
   // The table grows once it holds more than two strings per bucket, to four times the buckets
   // less one: 29 buckets hold 58 strings, and the 59th gives 4 * 29 - 1 = 115. Likewise 115
   // buckets hold 230, and the 231st gives 459.
   struct { U32 strings, buckets; } steps[] = {{58, 29}, {59, 115}, {231, 459}, {919, 1835}, {3671, 7339}};
   std::vector<std::pair<std::string, StringTableEntry>> all;
   // The fixed seed yields the same names on every run, so a failure can be repeated.
   std::mt19937 rng(7);
   for (auto &step : steps)
   {
      while (StringTable->getItemCount() < step.strings)
      {
         std::string s = "n" + std::to_string(rng());
         // A repeated name would add no item, so it is skipped and the list holds new entries
         // only.
         if (StringTable->lookup(s.c_str()))
            continue;
         all.emplace_back(s, StringTable->insert(s.c_str()));
      }
      EXPECT_EQ(StringTable->getNumBuckets(), step.buckets) << step.strings;
   }
   // Growth may relink entries but must not move their strings, since callers keep the pointers.
   // Each one is checked both for its text and for being found again.
   for (auto &e : all)
   {
      ASSERT_STREQ(e.second, e.first.c_str());
      ASSERT_EQ(StringTable->lookup(e.first.c_str()), e.second);
   }
}

// Numbered names share buckets with their neighbours; they must still
// intern apart, fold case only in letters, and keep leading zeros apart.
TEST_F(StringTableTest, NumberedNamesStayDistinct)
{
   std::vector<StringTableEntry> cells;
   for (int i = 0; i < 5000; i++)
      cells.push_back(StringTable->insert(("Cell" + std::to_string(i)).c_str()));
   for (int i = 0; i < 5000; i++)
   {
      ASSERT_EQ(StringTable->lookup(("cELL" + std::to_string(i)).c_str()), cells[i]) << i;
      ASSERT_STREQ(cells[i], ("Cell" + std::to_string(i)).c_str());
   }
   const char *distinct[] = {"Cell7", "Cell07", "Cell007", "Cell7x", "Cell7_1", "Cel7", "7", "07",
                             "Cell12345678901234", "Cell12345678901235", "Cell1234567890123"};
   std::vector<StringTableEntry> seen;
   for (const char *d : distinct)
   {
      StringTableEntry e = StringTable->insert(d);
      EXPECT_STREQ(e, d);
      for (StringTableEntry o : seen)
         EXPECT_NE(e, o) << d;
      seen.push_back(e);
   }
   EXPECT_EQ(StringTable->lookupn("cell12345678901234/x", 18), StringTable->lookup("Cell12345678901234"));
   EXPECT_EQ(StringTable->lookupn("cell7/x", 5), cells[7]);
}

TEST_F(StringTableTest, LookupnMatchesWholeSegmentsOnly)
{
   StringTableEntry ab = StringTable->insert("ab");
   StringTableEntry abc = StringTable->insert("abc");
   EXPECT_EQ(StringTable->lookupn("ab/cd", 2), ab);
   EXPECT_EQ(StringTable->lookupn("abc/d", 3), abc);
   EXPECT_EQ(StringTable->lookupn("AB", 2), ab);
   EXPECT_EQ(StringTable->lookupn("ab", 40), ab);   // a length past the terminator stops there

   // A stored string longer than the segment never matches it, even when
   // the two share a bucket.
   StringTable->resize(1);
   StringTable->insert("foobar");
   EXPECT_EQ(StringTable->lookupn("foo/x", 3), nullptr);
   // The exact string is found even though "foobar" sits in the same single bucket.
   StringTableEntry foo = StringTable->insert("foo");
   EXPECT_EQ(StringTable->lookupn("foo/x", 3), foo);
}

TEST_F(StringTableTest, HashFoldsAsciiCaseOnly)
{
   EXPECT_EQ(_StringTable::hashString("Hello"), _StringTable::hashString("hELLO"));
   // A segment cut from a longer string must hash like the same text standing alone, or the two
   // would land in different buckets.
   EXPECT_EQ(_StringTable::hashStringn("Hello there", 5), _StringTable::hashString("hello"));
   // 'h' is 104: 104 * 104 = 10816, low byte 0x40.
   EXPECT_EQ(_StringTable::hashString("h"), 0x40u);
   // The running hash moves left one bit before the second character is mixed in: 0x80 ^ 0x40 =
   // 0xC0.
   EXPECT_EQ(_StringTable::hashString("hh"), (0x40u << 1) ^ 0x40u);
}

TEST_F(StringTableTest, VeryLongStringsGetTheirOwnMemory)
{
   std::string big(40000, 'q');
   StringTableEntry e = StringTable->insert(big.c_str());
   StringTableEntry small = StringTable->insert("after");
   // Copying up to the terminator checks the length too, and doing so after the second insert
   // shows that it did not overwrite the long string.
   EXPECT_EQ(std::string(e), big);
   EXPECT_STREQ(small, "after");
   EXPECT_EQ(StringTable->lookup(big.c_str()), e);
}

TEST(DataChunker, BlockFillingAndRounding)
{
   // 16376 is 4094 * 4, so the first piece and the 4093 from the loop fill the block exactly; the
   // piece after them needs a new block.
   DataChunker chunker(16376);
   DataChunker::DataBlock *first = chunker.getCurBlock();
   U8 *base = static_cast<U8 *>(chunker.alloc(4));
   for (int i = 1; i < 4094; i++)
      ASSERT_EQ(chunker.alloc(4), base + 4 * i);
   EXPECT_EQ(chunker.getCurBlock(), first);
   EXPECT_EQ(first->curIndex, 16376);
   chunker.alloc(4);
   EXPECT_NE(chunker.getCurBlock(), first);
   EXPECT_EQ(chunker.getCurBlock()->next, first);

   U8 *one = static_cast<U8 *>(chunker.alloc(1));
   // Even one byte takes up four: this block's index goes from 4 to 8 and then to 12.
   EXPECT_EQ(chunker.alloc(1), one + 4);
   // A piece that can hold a pointer starts 8-aligned within the block.
   U8 *wide = static_cast<U8 *>(chunker.alloc(16));
   EXPECT_EQ(wide, one + 12);   // index 12 rounds up to 16
   EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 8, 0u);
   EXPECT_EQ(chunker.alloc(4), wide + 16);

   chunker.freeBlocks();
   EXPECT_EQ(chunker.getCurBlock(), nullptr);
   // Freeing leaves the chunker usable; an index of 8 shows that the new block starts from empty.
   EXPECT_NE(chunker.alloc(8), nullptr);
   EXPECT_EQ(chunker.getCurBlock()->curIndex, 8);
}

TEST(DataChunker, OversizedRequestKeepsTheCurrentBlock)
{
   DataChunker chunker(64);
   U8 *a = static_cast<U8 *>(chunker.alloc(8));
   DataChunker::DataBlock *cur = chunker.getCurBlock();
   U8 *big = static_cast<U8 *>(chunker.alloc(1000));
   memset(big, 0x5A, 1000);   // the whole piece is ours (ASan checks the bounds)
   EXPECT_EQ(chunker.getCurBlock(), cur);
   // The small pieces carry on where they left off, so the big request cost the current block no
   // space.
   EXPECT_EQ(chunker.alloc(8), a + 8);

   chunker.freeBlocks();
   // Here the oversized request comes when there is no current block to keep, and a small one must
   // still work after it.
   U8 *alone = static_cast<U8 *>(chunker.alloc(500));
   memset(alone, 1, 500);
   EXPECT_NE(chunker.alloc(4), nullptr);
}

TEST(FrameAllocator, StackAndLimit)
{
   FrameAllocator::init(64);
   U8 *a = static_cast<U8 *>(FrameAllocator::alloc(10));
   U8 *b = static_cast<U8 *>(FrameAllocator::alloc(6));
   // Pieces are packed without rounding, so the second starts right at byte 10.
   EXPECT_EQ(b, a + 10);
   EXPECT_EQ(FrameAllocator::getWaterMark(), 16u);
   // This is the size given to init, not the peak use, which is 16 so far.
   EXPECT_EQ(FrameAllocator::getHighWaterMark(), 64u);
   FrameAllocator::setWaterMark(0);
   EXPECT_EQ(FrameAllocator::alloc(1), a);

   // Past the end: refused, the mark unchanged; a request that fits exactly works.
   EXPECT_EQ(FrameAllocator::alloc(64), nullptr);
   // With the mark at 1, adding this size in 32 bits wraps to 0, so a plain sum would seem to fit.
   EXPECT_EQ(FrameAllocator::alloc(0xFFFFFFFFu), nullptr);
   EXPECT_EQ(FrameAllocator::getWaterMark(), 1u);
   EXPECT_EQ(FrameAllocator::alloc(63), a + 1);
   EXPECT_EQ(FrameAllocator::alloc(1), nullptr);
   {
      // The marker remembers the mark of 64 and puts it back when the scope ends, whatever was set
      // or allocated in between.
      FrameAllocatorMarker marker;
      FrameAllocator::setWaterMark(0);
      EXPECT_NE(marker.alloc(10), nullptr);
   }
   EXPECT_EQ(FrameAllocator::getWaterMark(), 64u);

   FrameAllocator::destroy();
   EXPECT_EQ(FrameAllocator::getHighWaterMark(), 0u);
   EXPECT_EQ(FrameAllocator::alloc(1), nullptr);
}
