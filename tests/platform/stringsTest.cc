//-----------------------------------------------------------------------------
// The d-string family where it decides something of its own.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include "platform/platform.h"

TEST(Strings, AtobTable)
{
   struct { const char *text; bool expect; } cases[] = {
      {"TRUE", true}, {"true", true}, {"1", true}, {"2.5", true},
      {"0", false}, {"0.0", false}, {"false", false}, {"yes", false}, {"", false},
   };
   for (auto &c : cases)
      EXPECT_EQ(dAtob(c.text), c.expect) << '"' << c.text << '"';
}

TEST(Strings, SprintfTruncatesAndReportsFullLength)
{
   char buffer[8];
   EXPECT_EQ(dSprintf(buffer, sizeof(buffer), "%s", "01234567890123456789"), 20);
   EXPECT_STREQ(buffer, "0123456");
}

TEST(Strings, CaseFoldingComparesAsciiOnly)
{
   EXPECT_EQ(dStricmp("Hello", "hELLO"), 0);
   EXPECT_LT(dStricmp("abc", "ABD"), 0);
   EXPECT_EQ(dStrnicmp("abcX", "ABCy", 3), 0);
}

TEST(Strings, SprintfTable)
{
   struct { dsize_t size; const char *text; const char *stored; S32 length; } cases[] = {
      {8, "0123456", "0123456", 7},          // exact fit
      {8, "01234567", "0123456", 8},         // one too many
      {1, "abc", "", 3},                     // room for the terminator only
      {64, "", "", 0},
   };
   for (auto &c : cases)
   {
      char buffer[80];
      dMemset(buffer, 'q', sizeof(buffer));
      EXPECT_EQ(dSprintf(buffer, c.size, "%s", c.text), c.length) << c.text;
      EXPECT_STREQ(buffer, c.stored) << c.text;
      EXPECT_EQ(buffer[c.size], 'q') << "wrote past the buffer for " << c.text;
   }
}

TEST(Strings, ForwardsThatDecideSomething)
{
   // A full copy is not terminated.
   char b[4] = {'x', 'x', 'x', 'x'};
   dStrncpy(b, "abcdef", 3);
   EXPECT_EQ(b[3], 'x');

   // Comparison signs follow unsigned bytes, as the C functions do.
   EXPECT_GT(dStricmp("\xE9", "a"), 0);
   EXPECT_LT(dStrcmp("a", "\xE9"), 0);
   EXPECT_GT(dStricmp("abc", "AB"), 0);

   // dAtof narrows to single precision.
   EXPECT_EQ(dAtof("0.1"), 0.1f);

   struct { const char *text; S32 value; } ints[] = {
      {"42", 42}, {"-7x", -7}, {"  12", 12}, {"", 0}, {"abc", 0},
      {"2147483647", S32_MAX}, {"99999999999", S32_MAX}, {"-99999999999", -S32_MAX - 1},
   };
   for (auto &c : ints)
      EXPECT_EQ(dAtoi(c.text), c.value) << c.text;

   char u[] = "MiXeD 1";
   EXPECT_STREQ(dStrupr(u), "MIXED 1");
   EXPECT_STREQ(dStrlwr(u), "mixed 1");

   // Character classes take the byte as unsigned: no fault on high bytes.
   EXPECT_FALSE(dIsalpha('\xE9'));
   EXPECT_TRUE(dIsdigit('7'));
   EXPECT_TRUE(dIsalnum('z'));
}

TEST(Strings, StrdupCopiesIntoTheHeap)
{
   const char *src = "copy me";
   char *copy = dStrdup(src);
   ASSERT_NE(copy, src);
   EXPECT_STREQ(copy, src);
   dFree(copy);
}

static S32 compareInts(const void *a, const void *b)
{
   return *static_cast<const S32 *>(a) - *static_cast<const S32 *>(b);
}

TEST(Strings, QsortOfAnEmptyArrayNeedsNoStorage)
{
   dQsort(nullptr, 0, sizeof(S32), compareInts);   // the sanitizers reject a null base passed on
   S32 values[] = {3, 1, 2};
   dQsort(values, 3, sizeof(S32), compareInts);
   EXPECT_EQ(values[0], 1);
   EXPECT_EQ(values[2], 3);
}
