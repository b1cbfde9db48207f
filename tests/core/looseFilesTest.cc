//-----------------------------------------------------------------------------
// The name a script host runs a script under: relative to the current
// directory, or refused when the path lies outside it.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include "core/looseFiles.h"

TEST(LooseFiles, ScriptNamesAreRelativeToTheCurrentDirectory)
{
   struct Case
   {
      const char *arg;
      const char *name;   // null: refused
   };
   const Case cases[] = {
      {"main.cs", "main.cs"},
      {"./main.cs", "main.cs"},
      {"././game/main.cs", "game/main.cs"},
      {"/work/game/main.cs", "game/main.cs"},
      {"/work/main.cs", "main.cs"},
      {"/workshop/main.cs", nullptr},   // shares the prefix, not the folder
      {"/work", nullptr},
      {"/other/main.cs", nullptr},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.arg);
      const char *got = LooseFiles::scriptName(c.arg, "/work");
      if (!c.name)
         EXPECT_EQ(got, nullptr);
      else
      {
         ASSERT_NE(got, nullptr);
         EXPECT_STREQ(got, c.name);
      }
   }
}
