//-----------------------------------------------------------------------------
// The resource manager: loaders, lookup, lifetimes, writing, wildcard
// matching, checksums and the catalogue built from the path list.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <string>
#include "core/crc.h"
#include "core/fileStream.h"
#include "core/findMatch.h"
#include "core/frameAllocator.h"
#include "core/resManager.h"
#include "coreTestUtil.h"

using namespace coretest;

namespace
{
/// A loaded object that counts how many of it are alive and keeps the bytes.
struct Counted : ResourceInstance
{
   // Counts live instances across the whole process. SetUp zeroes it and TearDown expects zero
   // once the manager is gone, so an instance leaked by a test fails that test.
   static int alive;
   std::string text;
   Resource<Counted> held;   // another record this one keeps locked, if any
   Counted() { alive++; }
   ~Counted() override { alive--; }
};
int Counted::alive = 0;
std::string gHoldName;   // when set, each new instance loads and holds this name

// Reads getStreamSize() bytes from wherever the stream stands, so the text is right only if the
// stream is handed over at its start. ChecksumsThroughFrameAndHeap relies on this to notice a
// checksum pass that did not rewind.
ResourceInstance *loadCounted(Stream &s)
{
   Counted *c = new Counted;
   U32 size = s.getStreamSize();
   c->text.resize(size);
   if (size)
      s.read(size, &c->text[0]);
   if (!gHoldName.empty())
   {
      // The name is copied and cleared before the nested load, because that load can run this same
      // function for the inner record. Were it still set, the inner instance would ask for itself
      // in turn. One assignment therefore affects only the next instance created.
      std::string name = gHoldName;
      gHoldName.clear();
      c->held = ResourceManager->load(name.c_str());
   }
   return c;
}
// Stands for a loader that fails, and doubles as a distinct address for the registration checks.
ResourceInstance *loadNothing(Stream &) { return nullptr; }
// Only its address is compared, to show that a later registration replaced an earlier one.
ResourceInstance *loadOther(Stream &) { return new Counted; }

// The string table is created before the manager and destroyed after it, since records are built
// from interned strings. The instance count is checked between the two destroy calls, when the
// manager has dropped what it still held.
class ResManagerTest : public ::testing::Test
{
 protected:
   // Built before SetUp and destroyed after TearDown, so the directory object outlives the manager
   // whose records point into it.
   TempDir dir;
   void SetUp() override
   {
      _StringTable::create();
      ResManager::create();
      Counted::alive = 0;
      gHoldName.clear();
   }
   void TearDown() override
   {
      ResManager::destroy();
      EXPECT_EQ(Counted::alive, 0);
      _StringTable::destroy();
   }
   /// A record for a file the test wrote.
   ResourceObject *fileRecord(const std::string &name, const std::string &content)
   {
      Bytes bytes(content.begin(), content.end());
      writeFile(dir.file(name), bytes);
      // The first two strings are the name used for lookup, the last two the place on disk. The
      // null directory makes the record answer to the bare file name, while the location is the
      // temporary directory.
      ResourceObject *obj = ResourceManager->createResource(nullptr, StringTable->insert(name.c_str()),
                                                            StringTable->insert(dir.path.c_str()),
                                                            StringTable->insert(name.c_str()));
      // A record straight from createResource opens no stream; this flag makes it readable from
      // disk. It is an assignment, so other flags must be added after this call, as
      // LocksTimeoutListAndPurge does.
      obj->flags = ResourceObject::ResFlagFile;
      return obj;
   }
   // Usable in fileRecord above because member function bodies are compiled as if the class were
   // already complete.
   typedef std::vector<unsigned char> Bytes;
};
} // namespace

TEST_F(ResManagerTest, LoadersByExtension)
{
   ResourceManager->registerExtension(".png", loadNothing);
   // The text after the last dot decides, and case is ignored: "a.b.PNG" finds the loader for
   // ".png".
   EXPECT_EQ(ResourceManager->getCreateFunction("a.b.PNG"), loadNothing);
   EXPECT_EQ(ResourceManager->getCreateFunction("noext"), nullptr);
   EXPECT_EQ(ResourceManager->getCreateFunction("a.jpg"), nullptr);
   // Registering the same extension in another case replaces the entry, so the lookup below must
   // give the new function.
   ResourceManager->registerExtension(".PNG", loadOther);
   EXPECT_EQ(ResourceManager->getCreateFunction("x.png"), loadOther);
   ResourceManager->registerExtension("noDot", loadCounted);   // ignored: it could never match
   EXPECT_EQ(ResourceManager->getCreateFunction("noDot"), nullptr);
}

TEST_F(ResManagerTest, FindIgnoresCaseAndSeparatesDirectories)
{
   ResourceObject *a = ResourceManager->createResource(StringTable->insert("dir"), StringTable->insert("file.ext"),
                                                       nullptr, StringTable->insert("x"));
   // Same file name but no directory, so it is a separate record that only the bare name reaches.
   ResourceObject *b = ResourceManager->createResource(nullptr, StringTable->insert("file.ext"), nullptr,
                                                       StringTable->insert("y"));
   EXPECT_EQ(ResourceManager->find("dir/file.ext"), a);
   EXPECT_EQ(ResourceManager->find("DIR/FILE.EXT"), a);
   EXPECT_EQ(ResourceManager->find("file.ext"), b);
   EXPECT_EQ(ResourceManager->find("other/file.ext"), nullptr);
   EXPECT_EQ(ResourceManager->find(nullptr), nullptr);
   EXPECT_EQ(ResourceManager->find(std::string(2000, 'a').c_str()), nullptr);   // too long: refused, never cut
   // The same four strings give the same record back.
   EXPECT_EQ(ResourceManager->createResource(StringTable->insert("dir"), StringTable->insert("file.ext"), nullptr,
                                             StringTable->insert("x")), a);
}

TEST_F(ResManagerTest, DictionaryGrowsAtTheRecordPastItsSize)
{
   ResDictionary &d = ResourceManager->getDictionary();
   EXPECT_EQ(d.getHashTableSize(), 1023);
   std::vector<std::string> names;
   for (int i = 0; i < 1024; i++)
   {
      names.push_back("r" + std::to_string(i) + ".dat");
      ResourceManager->createResource(StringTable->insert("g"), StringTable->insert(names.back().c_str()), nullptr,
                                      StringTable->insert("f"));
      // At i = 1022 there are 1023 records, as many as the table has slots, and it must not have
      // grown yet. The next record, i = 1023, takes it to 2 * 1023 - 1 = 2045.
      if (i == 1022)
      {
         EXPECT_EQ(d.getHashTableSize(), 1023);
      }
   }
   EXPECT_EQ(d.getHashTableSize(), 2045);
   // A slot depends on the table size, so every name is looked up again to show that growing moved
   // the old records to where a search now looks.
   for (auto &n : names)
      ASSERT_NE(ResourceManager->find(("g/" + n).c_str()), nullptr) << n;
}

TEST_F(ResManagerTest, LocksTimeoutListAndPurge)
{
   ResourceManager->registerExtension(".txt", loadCounted);
   ResourceObject *obj = fileRecord("a.txt", "hello");
   obj->flags |= ResourceObject::ResFlagTransient;
   ResourceObject *first = ResourceManager->load("a.txt");
   ASSERT_EQ(first, obj);
   EXPECT_EQ(static_cast<Counted *>(obj->mInstance)->text, "hello");
   // A second load returns the same record and adds a lock without running the loader again: the
   // count is then 2 with one instance alive. It takes two unlocks to reach 0.
   EXPECT_EQ(ResourceManager->load("a.txt"), obj);
   EXPECT_EQ(Counted::alive, 1);
   ResourceManager->unlock(obj);
   EXPECT_EQ(obj->lockCount, 1);
   // A null prev means the record is not linked into the timeout list; with one lock left it must
   // not be open to purging.
   EXPECT_EQ(obj->prev, nullptr);
   ResourceManager->unlock(obj);
   EXPECT_EQ(obj->lockCount, 0);
   EXPECT_NE(obj->prev, nullptr);   // on the timeout list, still loaded
   EXPECT_EQ(Counted::alive, 1);
   ResourceManager->unlock(obj);    // one unlock too many changes nothing
   EXPECT_EQ(obj->lockCount, 0);
   ResourceManager->purge();
   EXPECT_EQ(Counted::alive, 0);
   EXPECT_EQ(obj->mInstance, nullptr);
   EXPECT_EQ(ResourceManager->find("a.txt"), nullptr);   // a transient record goes entirely

   // A failing loader leaves the record unlocked and empty.
   ResourceManager->registerExtension(".bad", loadNothing);
   // The file exists and opens, so the null result can only come from the loader.
   ResourceObject *bad = fileRecord("x.bad", "zz");
   EXPECT_EQ(ResourceManager->load("x.bad"), nullptr);
   EXPECT_EQ(bad->lockCount, 0);
   EXPECT_EQ(bad->mInstance, nullptr);
   // A record with no bytes behind it loads nothing.
   fileRecord("gone.txt", "x");
   // The file is removed after its record was made and ".txt" still has a loader, so the failure
   // comes from opening the data, not from the lookup.
   unlink(dir.file("gone.txt").c_str());
   EXPECT_EQ(ResourceManager->load("gone.txt"), nullptr);
}

TEST_F(ResManagerTest, HandlesAndChainedPurge)
{
   ResourceManager->registerExtension(".txt", loadCounted);
   ResourceObject *outer = fileRecord("outer.txt", "o");
   ResourceObject *inner = fileRecord("inner.txt", "i");
   {
      gHoldName = "inner.txt";
      Resource<Counted> h = ResourceManager->load("outer.txt");
      ASSERT_FALSE(h.isNull());
      EXPECT_EQ(h->text, "o");
      // This one lock belongs to the handle inside the outer instance, not to anything in the
      // test.
      EXPECT_EQ(inner->lockCount, 1);
      Resource<Counted> copy = h;
      // load() left one lock, which h took over without adding its own; the copy added the second.
      // Had h locked again, this would be 3.
      EXPECT_EQ(outer->lockCount, 2);
   }
   EXPECT_EQ(outer->lockCount, 0);
   // Leaving the scope released both outer locks, but the idle outer instance stays loaded and its
   // handle still locks the inner record.
   EXPECT_EQ(Counted::alive, 2);
   // Purging the outer instance unlocks the inner record, which the same
   // purge then drops as well.
   ResourceManager->purge();
   EXPECT_EQ(Counted::alive, 0);
   (void)outer;
}

TEST_F(ResManagerTest, DestroyReleasesInstancesStillHeld)
{
   ResourceManager->registerExtension(".txt", loadCounted);
   fileRecord("outer.txt", "o");
   fileRecord("inner.txt", "i");
   gHoldName = "inner.txt";
   // The result is kept as a plain pointer and never unlocked, so outer and inner each hold one
   // lock. A purge of the timeout list would not reach them; destroying the manager has to.
   ResourceObject *o = ResourceManager->load("outer.txt");
   ASSERT_NE(o, nullptr);
   EXPECT_EQ(Counted::alive, 2);
   // TearDown destroys the manager with both still loaded and checks none leaks.
}

TEST_F(ResManagerTest, WriteNameRules)
{
   // With an empty list, a name may not start with a slash, hold a colon or have ".." as a whole
   // path part; dots within a part, as in "a..b", are fine. With a list, the directory must equal
   // an entry completely, ignoring case, so "prefs" does not admit "prefs/sub/x.cs". A name
   // without a directory needs an empty entry, which the trailing semicolon of "prefs;" supplies.
   struct { const char *writeable; const char *name; bool ok; } cases[] = {
      {"", "a/b.txt", true},       {"", "/a/b.txt", false},        {"", "c:x", false},
      {"", "a/b", true},           {"", "../x.txt", false},        {"", "a/../../x.txt", false},
      {"", "a/..", false},         {"", "a..b/x.txt", true},       {"", "..x/y.txt", true},
      {"prefs", "a/b", false},     {"prefs;temp", "temp/x.cs", true}, {"prefs;temp", "other/x.cs", false},
      {"prefs;temp", "x.cs", false}, {"prefs;", "x.cs", true},     {"prefs;temp", "TEMP/x.cs", true},
      {"prefs", "prefs/sub/x.cs", false}, {"prefs", "prefs/../x.cs", false},
   };
   for (auto &c : cases)
   {
      ResourceManager->setWriteablePath(c.writeable);
      EXPECT_EQ(ResourceManager->isValidWriteFileName(c.name), c.ok) << '"' << c.writeable << "\" " << c.name;
   }
   // A writable list too long to hold makes nothing writable, top-level names included.
   ResourceManager->setWriteablePath((std::string(1100, 'w') + ";").c_str());
   // The overlong list ends in a semicolon, which by the table's rules would admit this name. The
   // refusal shows the list is dropped whole, not cut or partly used.
   EXPECT_FALSE(ResourceManager->isValidWriteFileName("x.cs"));
   EXPECT_FALSE(ResourceManager->isValidWriteFileName("w/x.cs"));
   // Back to the unrestricted list, so the long name below can fail only for its length.
   ResourceManager->setWriteablePath("");
   EXPECT_FALSE(ResourceManager->isValidWriteFileName(std::string(1100, 'a').c_str()));
   EXPECT_FALSE(ResourceManager->isValidWriteFileName(nullptr));
}

TEST_F(ResManagerTest, OpenFileForWriteMakesAReadableRecord)
{
   FileStream fs;
   // No primary path is set yet, so there is nowhere to write. The failed call must not leave a
   // record behind either.
   EXPECT_FALSE(ResourceManager->openFileForWrite(fs, "prefs/out.txt"));
   EXPECT_EQ(ResourceManager->find("prefs/out.txt"), nullptr);

   ResourceManager->setPrimaryPath(dir.path.c_str());
   EXPECT_FALSE(ResourceManager->openFileForWrite(fs, "../escape.txt"));
   // Neither "prefs" nor "prefs/deep" exists at this point; the call has to create both.
   ASSERT_TRUE(ResourceManager->openFileForWrite(fs, "prefs/deep/out.txt", FileStream::Write));
   fs.writeString("written");
   fs.close();
   // Seven characters and one more byte for the stored string. The size is taken after close, when
   // the data has reached the disk.
   EXPECT_EQ(diskSize(dir.file("prefs/deep/out.txt")), 8);

   ResourceObject *obj = ResourceManager->find("prefs/deep/out.txt");
   ASSERT_NE(obj, nullptr);
   EXPECT_EQ(obj->flags, ResourceObject::ResFlagFile);
   Stream *s = ResourceManager->openStream(obj);
   ASSERT_NE(s, nullptr);
   char buf[256];
   s->readString(buf);
   EXPECT_STREQ(buf, "written");
   EXPECT_EQ(obj->fileSize, 8);
   ResourceManager->closeStream(s);

   // Sized against the temporary directory so that directory, separator, name and ".txt" total
   // 1035 characters wherever the test runs. The name alone is shorter; it is the joined path that
   // is too long.
   std::string longName(1030 - dir.path.size(), 'n');
   EXPECT_FALSE(ResourceManager->openFileForWrite(fs, (longName + ".txt").c_str()));
}

TEST(FindMatch, PatternTable)
{
   // Two rules differ from usual wildcards. A star needs at least one character, so "*" rejects
   // the empty string and "a*" rejects "a". A question mark right after a star stands for itself,
   // so "*?" takes "a?" but not "a?b".
   struct { const char *exp, *str; bool caseSens, match; } cases[] = {
      {"*.cs", "main.cs", false, true},  {"*.cs", "main.csx", false, false}, {"a?c", "abc", false, true},
      {"A*", "apple", false, true},      {"A*", "apple", true, false},       {"*", "", false, false},
      {"a*", "a", false, false},         {"*?", "a?", false, true},          {"*?", "a?b", false, false},
      {"*", "anything", false, true},    {"*S", "mains", false, true},       {"*S", "mains", true, false},
      {"d*/*.cs", "dir/x.cs", false, true}, {"abc", "ab", false, false},     {"", "", false, true},
   };
   for (auto &c : cases)
      EXPECT_EQ(FindMatch::isMatch(c.exp, c.str, c.caseSens), c.match) << c.exp << " ~ " << c.str << " " << c.caseSens;
}

TEST_F(ResManagerTest, FindMatchWalksNewestFirst)
{
   ResourceManager->createResource(StringTable->insert("s"), StringTable->insert("a.cs"), nullptr, StringTable->insert("1"));
   ResourceManager->createResource(StringTable->insert("s"), StringTable->insert("b.txt"), nullptr, StringTable->insert("2"));
   ResourceManager->createResource(StringTable->insert("s"), StringTable->insert("c.cs"), nullptr, StringTable->insert("3"));
   const char *fn = nullptr;
   ResourceObject *hit = ResourceManager->findMatch("*.cs", &fn);
   ASSERT_NE(hit, nullptr);
   EXPECT_STREQ(fn, "s/c.cs");
   // Passing the previous hit resumes the walk after it: c.cs came first, b.txt is skipped, and
   // a.cs, the oldest, is last.
   hit = ResourceManager->findMatch("*.cs", &fn, hit);
   ASSERT_NE(hit, nullptr);
   EXPECT_STREQ(fn, "s/a.cs");
   EXPECT_EQ(ResourceManager->findMatch("*.cs", &fn, hit), nullptr);
}

TEST(Crc, KnownValues)
{
   // With a length of zero or less, the starting value comes back unchanged.
   EXPECT_EQ(calculateCRC("", 0, 0x1234u), 0x1234u);
   EXPECT_EQ(calculateCRC("abc", -1, 7u), 7u);
   // The standard CRC-32 check value for this text is 0xCBF43926, and this is its bitwise
   // complement: the function does no final inversion. That is what lets a result be passed on as
   // the starting value for the next piece.
   EXPECT_EQ(calculateCRC("123456789", 9, 0xFFFFFFFF), 0x340BC6D9u);
   // Carried across pieces.
   EXPECT_EQ(calculateCRC("6789", 4, calculateCRC("12345", 5, 0xFFFFFFFF)), 0x340BC6D9u);
}

TEST_F(ResManagerTest, ChecksumsThroughFrameAndHeap)
{
   std::string text(5000, 'c');
   // One odd byte keeps the data from being uniform, so the checksum depends on position as well
   // as length.
   text[17] = 'x';
   fileRecord("data.bin", text);
   const U32 expect = calculateCRC(text.data(), S32(text.size()), 0xFFFFFFFF);
   for (U32 frameSize : {0x10000u, 100u})   // room for the data, then too little
   {
      FrameAllocator::init(frameSize);
      U32 crc = 0;
      EXPECT_TRUE(ResourceManager->getCrc("data.bin", crc));
      EXPECT_EQ(crc, expect) << frameSize;
      // The frame memory borrowed for the data must be given back, whichever way the buffer was
      // obtained.
      EXPECT_EQ(FrameAllocator::getWaterMark(), 0u);
      FrameAllocator::destroy();
   }
   U32 crc = 0;
   EXPECT_FALSE(ResourceManager->getCrc("missing.bin", crc));

   // A loader for an extension on the always-checksummed list computes it.
   ResourceManager->registerExtension(".dts", loadCounted);
   ResourceObject *shape = fileRecord("m.dts", text);
   ASSERT_NE(ResourceManager->load("m.dts"), nullptr);
   EXPECT_EQ(shape->crc, expect);
   EXPECT_EQ(static_cast<Counted *>(shape->mInstance)->text, text);   // the loader still reads from the start
   // A locked record is refused even though its checksum was computed during the load.
   EXPECT_FALSE(ResourceManager->getCrc("m.dts", crc));               // locked
   ResourceManager->unlock(shape);
}

TEST_F(ResManagerTest, PathListCataloguesFilesFirstListedWins)
{
   // The two contents differ so that the byte read back tells which tree the opened file came
   // from.
   Bytes a = {'A'}, b = {'B'};
   mkdir(dir.file("mod").c_str(), 0777);
   mkdir(dir.file("base").c_str(), 0777);
   mkdir(dir.file("base/scripts").c_str(), 0777);
   writeFile(dir.file("base/scripts/main.cs"), a);
   writeFile(dir.file("base/only.txt"), a);
   ResourceManager->setModPaths((dir.file("base")).c_str());
   ResourceObject *obj = ResourceManager->find(dir.file("base/scripts/main.cs").c_str());
   ASSERT_NE(obj, nullptr);
   EXPECT_EQ(obj->flags, ResourceObject::ResFlagFile);
   // The size is known from cataloguing alone; nothing has opened the file yet.
   EXPECT_EQ(obj->fileSize, 1);
   EXPECT_NE(ResourceManager->find(dir.file("base/only.txt").c_str()), nullptr);
   EXPECT_STREQ(ResourceManager->getModPaths(), dir.file("base").c_str());

   // Identities are the paths as catalogued, so the same name in two listed
   // trees gives two records; both are found by their own names.
   writeFile(dir.file("mod/only.txt"), b);
   // mod/only.txt was written after the first call, so it can be found only because setting the
   // list scans the trees again.
   ResourceManager->setModPaths((dir.file("mod") + ";" + dir.file("base")).c_str());
   ResourceObject *modRec = ResourceManager->find(dir.file("mod/only.txt").c_str());
   ASSERT_NE(modRec, nullptr);
   Stream *s = ResourceManager->openStream(modRec);
   ASSERT_NE(s, nullptr);
   U8 c = 0;
   s->read(&c);
   EXPECT_EQ(c, 'B');
   ResourceManager->closeStream(s);
   ResourceManager->purge();   // catalogued records are not transient: they stay
   EXPECT_NE(ResourceManager->find(dir.file("mod/only.txt").c_str()), nullptr);
}

TEST_F(ResManagerTest, EchoAndRecordsWithoutData)
{
   // No flag is set after creation, so the record has a name but no source of data.
   ResourceObject *empty = ResourceManager->createResource(nullptr, StringTable->insert("nothing.txt"), nullptr,
                                                           StringTable->insert("nothing.txt"));
   ResourceManager->setFileNameEcho(true);
   EXPECT_EQ(ResourceManager->openStream(empty), nullptr);   // neither file nor volume
   ResourceManager->setFileNameEcho(false);
   // The cast picks the overload: openStream also takes a file name, and a bare nullptr would fit
   // both.
   EXPECT_EQ(ResourceManager->openStream((ResourceObject *)nullptr), nullptr);
   U32 crc;
   EXPECT_FALSE(ResourceManager->getCrc("nothing.txt", crc));
   EXPECT_EQ(ResourceManager->getSize("nothing.txt"), 0);
   ResourceManager->freeResource(empty);
   // Checked by name, since the pointer must not be used once the record is freed.
   EXPECT_EQ(ResourceManager->find("nothing.txt"), nullptr);
}

// Cataloguing the current directory names files without a "./" prefix, and
// top-level files have no directory part.
TEST_F(ResManagerTest, CurrentDirectoryNamesCarryNoDotPrefix)
{
   // The working directory belongs to the whole process, so it is saved here and restored at the
   // end for the tests that follow.
   char cwd[4096];
   ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
   ASSERT_EQ(chdir(dir.path.c_str()), 0);
   mkdir("scripts", 0777);
   writeFile("scripts/main.cs", {'e', 'c', 'h', 'o'});
   writeFile("top.txt", {'t'});
   ResourceManager->setModPaths(".");
   ResourceObject *top = ResourceManager->find("top.txt");
   ResourceObject *script = ResourceManager->find("scripts/main.cs");
   EXPECT_EQ(ResourceManager->find("./top.txt"), nullptr);
   ASSERT_NE(top, nullptr);
   ASSERT_NE(script, nullptr);
   // A top-level file has a null directory, not an empty string or ".".
   EXPECT_EQ(top->path, nullptr);
   EXPECT_EQ(ResourceManager->getSize("scripts/main.cs"), 4);
   Stream *s = ResourceManager->openStream(script);
   EXPECT_NE(s, nullptr);
   ResourceManager->closeStream(s);
   ASSERT_EQ(chdir(cwd), 0);
}

// Lookups ignore case, but the files are opened where they lie: a location
// must keep the spelling it has on disk even when the same text was interned
// earlier in another case (a script name, say).
TEST_F(ResManagerTest, LocationsKeepTheirSpellingOnDisk)
{
   char cwd[4096];
   ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
   ASSERT_EQ(chdir(dir.path.c_str()), 0);
   // Interned first in capitals: a case-blind insert of "scripts" would later return this
   // spelling, and on a case-sensitive file system the open below would then fail.
   StringTable->insert("SCRIPTS");
   StringTable->insert("MAIN.CS");
   mkdir("scripts", 0777);
   writeFile("scripts/main.cs", {'e', 'c', 'h', 'o'});
   ResourceManager->setModPaths(".");
   Stream *s = ResourceManager->openStream("Scripts/Main.cs");
   ASSERT_NE(s, nullptr);
   U8 c = 0;
   EXPECT_TRUE(s->read(&c));
   EXPECT_EQ(c, 'e');
   ResourceManager->closeStream(s);

   // Relative, so the output lands in the temporary directory that is now current.
   ResourceManager->setPrimaryPath("out");
   FileStream fs;
   // The same trap for the write side: the location "out/prefs" must not take over this spelling.
   StringTable->insert("OUT/PREFS");
   ASSERT_TRUE(ResourceManager->openFileForWrite(fs, "prefs/p.cs", FileStream::Write));
   fs.write(U8('p'));
   fs.close();
   // Opens through the record that the write created, so the stored location has to match the
   // directory actually made on disk.
   s = ResourceManager->openStream("prefs/p.cs");
   EXPECT_NE(s, nullptr);
   ResourceManager->closeStream(s);
   ASSERT_EQ(chdir(cwd), 0);
}
