//-----------------------------------------------------------------------------
// Compiled files stay byte for byte what they were: the constant tables keep
// their order and offsets whatever index finds their entries. Each script
// (a frozen copy, beside its compiled file: copies of the script tests and
// fuzz seeds, and one made to exercise the tables) is compiled and compared
// with the file kept; a run with EF_WRITE_DSO_IMAGES set writes those files
// instead.
//-----------------------------------------------------------------------------
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/compilerHarness.h"
#include "console/codeBlock.h"
#include "core/stringTable.h"
#include "platform/platform.h"

namespace
{
   std::string readFile(const std::string &path, bool *ok)
   {
      std::string text;
      FILE *f = fopen(path.c_str(), "rb");
      *ok = f != nullptr;
      if (!f)
         return text;
      char chunk[65536];
      size_t n;
      while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
         text.append(chunk, n);
      fclose(f);
      return text;
   }

   // Many functions whose constants repeat across and within them, enough
   // entries that any index over the tables must grow several times.
   std::string generatedScript(int functions)
   {
      std::string text;
      char line[512];
      for (int i = 0; i < functions; i++)
      {
         snprintf(line, sizeof(line),
                  "function gen%d(%%a, %%b)\n{\n"
                  "   %%x = \"str%d\" @ \"STR%d\" @ 'tag%d' @ \"shared\" @ %%a;\n"
                  "   %%y = %d.5 + %d + %g + 1.25 * %%b;\n"
                  "   $Gen%d::value%d = name%d @ Name%d @ gen%d;\n"
                  "   return gen%d(%%x, %%y) @ %%obj.field%d[%d, \"k\"];\n}\n",
                  i, i % 397, i % 211, i % 53, i, i % 1000, i * 0.001, i % 17, i % 5, i % 301, i % 301,
                  (i + 1) % functions, (i * 7) % functions, i % 13, i % 89);
         text += line;
         if (i % 50 == 0)
         {
            snprintf(line, sizeof(line), "$top%d = \"str%d\" @ %d.75 @ gen%d;\n", i, i % 397, i, i);
            text += line;
         }
      }
      return text;
   }

   struct Case
   {
      const char *name;   // name of the kept compiled file
      const char *script; // path below the source folder; null: generated
   };

   const Case cases[] = {
      {"tables", "tests/console/dsoImages/tables.cs"},
      {"generated", nullptr},
      {"hello", "tests/console/dsoImages/hello.cs"},
      {"builtins", "tests/console/dsoImages/builtins.cs"},
      {"exec", "tests/console/dsoImages/exec.cs"},
      {"fileobject", "tests/console/dsoImages/fileobject.cs"},
      {"functions", "tests/console/dsoImages/functions.cs"},
      {"limits", "tests/console/dsoImages/limits.cs"},
      {"looseFiles", "tests/console/dsoImages/looseFiles.cs"},
      {"objects", "tests/console/dsoImages/objects.cs"},
      {"operators", "tests/console/dsoImages/operators.cs"},
      {"packages", "tests/console/dsoImages/packages.cs"},
      {"schedule", "tests/console/dsoImages/schedule.cs"},
      {"trace", "tests/console/dsoImages/trace.cs"},
      {"typed", "tests/console/dsoImages/typed.cs"},
      {"variables", "tests/console/dsoImages/variables.cs"},
      {"parse-expr", "tests/console/dsoImages/parse-expr.cs"},
      {"parse-function", "tests/console/dsoImages/parse-function.cs"},
      {"parse-statements", "tests/console/dsoImages/parse-statements.cs"},
   };
}

class CompiledBytesTest : public ScriptTest
{
};

TEST_F(CompiledBytesTest, FilesMatchTheKeptImages)
{
   const std::string root = EF_SOURCE_DIR;
   const bool write = getenv("EF_WRITE_DSO_IMAGES") != nullptr;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      std::string script;
      if (c.script)
      {
         bool ok;
         script = readFile(root + "/" + c.script, &ok);
         ASSERT_TRUE(ok) << c.script;
      }
      else
         script = generatedScript(3000);

      U8 *data = nullptr;
      U32 size = 0;
      ASSERT_TRUE(CodeBlock::compileToImage(StringTable->insert(c.script ? c.script : "generated.cs"), script.c_str(),
                                            false, data, size));
      std::string image((const char *) data, size);
      dFree(data);

      const std::string kept = root + "/tests/console/dsoImages/" + c.name + ".dso";
      if (write)
      {
         FILE *f = fopen(kept.c_str(), "wb");
         ASSERT_NE(f, nullptr);
         fwrite(image.data(), 1, image.size(), f);
         fclose(f);
         continue;
      }
      bool ok;
      std::string expected = readFile(kept, &ok);
      ASSERT_TRUE(ok) << kept;
      ASSERT_EQ(image.size(), expected.size());
      size_t at = 0;
      while (at < image.size() && image[at] == expected[at])
         at++;
      EXPECT_EQ(at, image.size()) << "first differing byte";
   }
}
