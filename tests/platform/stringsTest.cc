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
