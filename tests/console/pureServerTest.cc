//-----------------------------------------------------------------------------
// Pure-server verification with its files present: each per-file check with
// its message, the order of the checks, and the built-in's own messages.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "consoleTestEnv.h"
#include "console/console.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/sha1.h"
#include "core/stringTable.h"

using ConsoleTest::Capture;

namespace
{

class PureServer : public ::testing::Test
{
 protected:
   std::string mRoot, mOldDir;

   void SetUp() override
   {
      char buf[4096];
      mOldDir = getcwd(buf, sizeof(buf));
      char dir[] = "/tmp/efPureXXXXXX";
      ASSERT_NE(mkdtemp(dir), nullptr);
      mRoot = dir;
      ASSERT_EQ(chdir(mRoot.c_str()), 0);
      ResManager::create();
   }
   void TearDown() override
   {
      Con::setPureServer(false);
      ResManager::destroy();
      ASSERT_EQ(chdir(mOldDir.c_str()), 0);
      std::string cmd = "rm -rf '" + mRoot + "'";
      ASSERT_EQ(system(cmd.c_str()), 0);
   }

   // A file on disk under the root and its record as (path, name), the
   // volume flag telling a pure one.
   void addFile(const char *path, const char *name, const std::string &bytes, bool pure)
   {
      const std::string onDisk = mRoot + "/" + name;
      FileStream out;
      ASSERT_TRUE(out.open(onDisk.c_str(), FileStream::Write));
      if (!bytes.empty())
      {
         ASSERT_TRUE(out.write(U32(bytes.size()), bytes.data()));
      }
      out.close();
      ResourceObject *obj = ResourceManager->createResource(path ? StringTable->insert(path) : nullptr,
                                                            StringTable->insert(name), StringTable->insert(mRoot.c_str(), true),
                                                            StringTable->insert(name, true));
      obj->flags = ResourceObject::ResFlagFile | (pure ? ResourceObject::ResFlagPure : 0);
      obj->fileOffset = 0;
      obj->fileSize = S32(bytes.size());
   }
};

} // namespace

TEST_F(PureServer, EachFileCheckWithItsMessage)
{
   addFile("other", "elsewhere.mis", "x", true);
   addFile("base", "loose.mis", "x", false);
   addFile("base", "empty.mis", "", true);
   addFile("base", "good.mis", "mission text", true);

   struct Case
   {
      const char *file;
      bool        pureFile, ok;
      std::string says;
   } cases[] = {
      {"base/none.mis", true, false, "Error: Unable to host a PURE server - unable to open file base/none.mis."},
      {"other/elsewhere.mis", true, false,
       "Error: Unable to host a PURE server - filePath for other/elsewhere.mis does not match."},
      {"base/loose.mis", true, false,
       "Error: Unable to host a PURE server - file base/loose.mis found not in a pure volume."},
      {"base/loose.mis", false, true, ""},   // the volume matters only for pure files
      {"base/empty.mis", true, false, "Error: Unable to host a PURE server - file base/empty.mis has no data."},
      {"base/good.mis", true, true, ""},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.file);
      Capture cap;
      SHA1Context sha, expected;
      EXPECT_EQ(Con::validatePureFile(c.file, c.pureFile, &sha), c.ok);
      EXPECT_EQ(cap.all(), c.says);
      // A file that passes feeds all its bytes to the digest; one that fails none.
      const std::string bytes = !c.ok ? "" : dStrcmp(c.file, "base/good.mis") == 0 ? "mission text" : "x";
      expected.hashBytes(bytes.data(), U32(bytes.size()));
      sha.finalize();
      expected.finalize();
      U8 a[20], b[20];
      sha.getHash(a);
      expected.getHash(b);
      EXPECT_EQ(std::string(a, a + 20), std::string(b, b + 20));
   }
}

// The switch stops at the first file that fails, with that file's message
// alone; the mode stays on whatever the result, and the built-in adds its
// own line.
TEST_F(PureServer, SwitchStopsAtTheFirstFailingFile)
{
   {
      FileStream start;
      ASSERT_TRUE(start.open("console_start.cs", FileStream::Write));
      ASSERT_TRUE(start.write(5, "start"));
   }
   {
      Capture cap;
      EXPECT_FALSE(Con::setPureServer(true));
      EXPECT_EQ(cap.all(), "Error: Unable to host a PURE server - unable to open file console_end.cs.");
      EXPECT_TRUE(Con::isPureServer());
   }

   // A name without a folder is found with no path, which is never "base".
   addFile(nullptr, "console_end.cs", "end", true);
   addFile("missions", "a.mis", "m", true);
   {
      Capture cap;
      EXPECT_FALSE(Con::setPureServer(true));
      EXPECT_EQ(cap.all(), "Error: Unable to host a PURE server - filePath for console_end.cs does not match.");
   }
   {
      Capture cap;
      EXPECT_STREQ(Con::evaluate("return setPureServer(true) SPC isPureServer();"), "0 1");
      EXPECT_TRUE(cap.contains("Unable to host a PURE server.")) << cap.all();
      EXPECT_FALSE(cap.contains("PURE hash value:")) << cap.all();
   }
   {
      Capture cap;
      EXPECT_STREQ(Con::evaluate("return setPureServer(false) SPC isPureServer();"), "0 0");
      EXPECT_TRUE(cap.contains("PURE server is disabled.")) << cap.all();
   }
}
