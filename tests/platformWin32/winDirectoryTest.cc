//-----------------------------------------------------------------------------
// Directory listing on Windows: name order, recursion, the directory names
// handed back, and what is left out or refused.
//-----------------------------------------------------------------------------
#include <vector>
#include "winTestUtil.h"
#include "platform/platformDirectory.h"
#include "platform/platformFile.h"

using wintest::TempDir;

namespace
{
struct Seen
{
   std::string dir, name;
   U32 size;
   bool operator==(const Seen &o) const { return dir == o.dir && name == o.name && size == o.size; }
};

void collect(void *user, const char *dirPath, const char *fileName, U32 fileSize)
{
   static_cast<std::vector<Seen> *>(user)->push_back({dirPath, fileName, fileSize});
}

std::ostream &operator<<(std::ostream &os, const Seen &s) { return os << s.dir << " | " << s.name << " | " << s.size; }
} // namespace

TEST(WinDirectory, ListsFilesInNameOrderAndRecurses)
{
   TempDir dir;
   ASSERT_TRUE(Platform::createPath((dir.path + "/sub/deeper/").c_str()));
   ASSERT_TRUE(Platform::createPath((dir.path + "/Empty/").c_str()));
   wintest::writeFile(dir.file("b.txt"), "bb");
   wintest::writeFile(dir.file("B2.txt"), "");
   wintest::writeFile(dir.file("a.png"), "aaaa");
   wintest::writeFile(dir.file("sub/z.cs"), "z");
   wintest::writeFile(dir.file("sub/deeper/x"), "xyz");

   std::vector<Seen> all;
   ASSERT_TRUE(Platform::dumpPath(dir.path.c_str(), collect, &all));
   const std::vector<Seen> expected = {
      {dir.path, "B2.txt", 0},
      {dir.path, "a.png", 4},
      {dir.path, "b.txt", 2},
      {dir.path + "/sub/deeper", "x", 3},   // a directory's files come at its name's place
      {dir.path + "/sub", "z.cs", 1},
   };
   EXPECT_EQ(all, expected);

   // Without recursion only the top's files; a trailing slash or backslashes
   // name the same directory, handed back in the canonical form.
   std::vector<Seen> top;
   std::string backslashed = dir.path + "\\";
   for (char &c : backslashed)
      if (c == '/')
         c = '\\';
   ASSERT_TRUE(Platform::dumpPath(backslashed.c_str(), collect, &top, false));
   ASSERT_EQ(top.size(), 3u);
   EXPECT_EQ(top[0].dir, dir.path);

   std::vector<Seen> none;
   EXPECT_TRUE(Platform::dumpPath((dir.path + "/Empty").c_str(), collect, &none));
   EXPECT_TRUE(none.empty());
}

TEST(WinDirectory, RefusesWhatIsNotADirectory)
{
   TempDir dir;
   wintest::writeFile(dir.file("f"), "1");
   std::vector<Seen> seen;
   EXPECT_FALSE(Platform::dumpPath(dir.file("missing").c_str(), collect, &seen));
   EXPECT_FALSE(Platform::dumpPath(dir.file("f").c_str(), collect, &seen));
   // A pattern would widen the search to other names.
   EXPECT_FALSE(Platform::dumpPath((dir.path + "/*").c_str(), collect, &seen));
   EXPECT_FALSE(Platform::dumpPath(std::string(2000, 'a').c_str(), collect, &seen));
   EXPECT_FALSE(Platform::dumpPath(dir.path.c_str(), nullptr, &seen));
   EXPECT_TRUE(seen.empty());
}
