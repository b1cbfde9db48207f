//-----------------------------------------------------------------------------
// Zip volumes: local headers, the inflating member stream, and volumes made
// by the zip program read back through the resource manager.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <zlib.h>
#include <chrono>
#include <string>
#include <vector>
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/zipHeaders.h"
#include "core/zipSubStream.h"
#include "coreTestUtil.h"

using namespace coretest;
typedef std::vector<unsigned char> Bytes;

namespace
{
void put16(Bytes &b, unsigned v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); }
void put32(Bytes &b, unsigned v) { put16(b, v & 0xFFFF); put16(b, v >> 16); }

Bytes rawDeflate(const Bytes &in)
{
   z_stream z = {};
   deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
   Bytes out(deflateBound(&z, in.size()) + 16);
   z.next_in = const_cast<Bytef *>(in.data());
   z.avail_in = uInt(in.size());
   z.next_out = out.data();
   z.avail_out = uInt(out.size());
   deflate(&z, Z_FINISH);
   out.resize(z.total_out);
   deflateEnd(&z);
   return out;
}

/// Appends a local header and data; returns the header's offset.
size_t addMember(Bytes &zip, const std::string &name, unsigned method, const Bytes &data, unsigned uncompressed,
                 unsigned crc = 0)
{
   size_t at = zip.size();
   put32(zip, 0x04034B50);
   put16(zip, 20);
   put16(zip, 0);
   put16(zip, method);
   put16(zip, 0);
   put16(zip, 0);
   put32(zip, crc);
   put32(zip, unsigned(data.size()));
   put32(zip, uncompressed);
   put16(zip, unsigned(name.size()));
   put16(zip, 3);   // an extra field, to be skipped
   zip.insert(zip.end(), name.begin(), name.end());
   zip.push_back(1); zip.push_back(2); zip.push_back(3);
   zip.insert(zip.end(), data.begin(), data.end());
   return at;
}

/// Hand-made archive records served through the resource manager.
class ZipMemberTest : public ::testing::Test
{
 protected:
   TempDir dir;
   Bytes   plain = pattern(1000, 42);
   Bytes   zip;
   size_t  deflatedAt = 0, storedAt = 0, method12At = 0;

   void SetUp() override
   {
      _StringTable::create();
      ResManager::create();
      const unsigned crc = unsigned(crc32(0, plain.data(), uInt(plain.size())));
      deflatedAt = addMember(zip, "d.bin", 8, rawDeflate(plain), 1000, crc);
      storedAt = addMember(zip, "s.bin", 0, plain, 1000, crc);
      method12At = addMember(zip, "b.bin", 12, plain, 1000, crc);
      Bytes tail(64, 0x77);   // stands in for a central directory
      zip.insert(zip.end(), tail.begin(), tail.end());
   }
   void TearDown() override
   {
      ResManager::destroy();
      _StringTable::destroy();
   }

   ResourceObject *record(const std::string &archive, const char *name, size_t offset, int size)
   {
      ResourceObject *obj = ResourceManager->createResource(
         StringTable->insert("vol"), StringTable->insert(name), StringTable->insert(dir.path.c_str()),
         StringTable->insert(archive.c_str()));
      obj->flags = ResourceObject::ResFlagVolume;
      obj->fileOffset = int(offset);
      obj->fileSize = size;
      return obj;
   }
};
} // namespace

TEST_F(ZipMemberTest, DeflatedMemberReadsLikeAFile)
{
   writeFile(dir.file("a.zip"), zip);
   Stream *s = ResourceManager->openStream(record("a.zip", "d.bin", deflatedAt, 1000));
   ASSERT_NE(s, nullptr);
   EXPECT_EQ(s->getStreamSize(), 1000u);
   Bytes buf(1200, 0);
   EXPECT_TRUE(s->read(1000, buf.data()));
   EXPECT_EQ(s->getStatus(), Stream::Ok);
   EXPECT_TRUE(std::equal(plain.begin(), plain.end(), buf.begin()));
   EXPECT_FALSE(s->read(1, buf.data()));
   EXPECT_EQ(s->getStatus(), Stream::EOS);

   EXPECT_FALSE(s->setPosition(10));
   EXPECT_TRUE(s->setPosition(0));
   EXPECT_EQ(s->getStatus(), Stream::Ok);
   EXPECT_TRUE(s->read(600, buf.data()));
   EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 600, buf.begin()));
   std::fill(buf.begin(), buf.end(), 0);
   EXPECT_FALSE(s->read(600, buf.data()));
   EXPECT_EQ(s->getStatus(), Stream::EOS);
   EXPECT_EQ(s->getPosition(), 1000u);
   EXPECT_TRUE(std::equal(plain.begin() + 600, plain.end(), buf.begin()));
   ResourceManager->closeStream(s);
}

TEST_F(ZipMemberTest, MethodDecidesTheStream)
{
   writeFile(dir.file("a.zip"), zip);
   Stream *stored = ResourceManager->openStream(record("a.zip", "s.bin", storedAt, 1000));
   ASSERT_NE(stored, nullptr);
   Bytes buf(1000);
   EXPECT_TRUE(stored->read(1000, buf.data()));
   EXPECT_EQ(buf, plain);
   EXPECT_FALSE(stored->read(1, buf.data()));
   ResourceManager->closeStream(stored);

   EXPECT_EQ(ResourceManager->openStream(record("a.zip", "b.bin", method12At, 1000)), nullptr);
   // A window running past the archive's end gives no stream, not the wrong bytes.
   EXPECT_EQ(ResourceManager->openStream(record("a.zip", "s2.bin", storedAt, 100000)), nullptr);
   // A record pointing at anything but a local header gives no stream.
   EXPECT_EQ(ResourceManager->openStream(record("a.zip", "x.bin", storedAt + 5, 10)), nullptr);
}

TEST_F(ZipMemberTest, DamagedAndCutMembersFailWithoutHanging)
{
   Bytes damaged = zip;
   for (size_t i = deflatedAt + 30 + 5 + 3; i < deflatedAt + 30 + 5 + 3 + 40; i++)
      damaged[i] ^= 0xA5;
   writeFile(dir.file("damaged.zip"), damaged);
   Bytes cut(zip.begin(), zip.begin() + deflatedAt + 30 + 5 + 3 + 100);
   writeFile(dir.file("cut.zip"), cut);

   for (const char *archive : {"damaged.zip", "cut.zip"})
   {
      auto started = std::chrono::steady_clock::now();
      Stream *s = ResourceManager->openStream(record(archive, "d.bin", deflatedAt, 1000));
      ASSERT_NE(s, nullptr) << archive;
      Bytes buf(1000);
      EXPECT_FALSE(s->read(1000, buf.data())) << archive;
      EXPECT_EQ(s->getStatus(), Stream::IOError) << archive;
      EXPECT_FALSE(s->read(1000, buf.data())) << archive;
      ResourceManager->closeStream(s);
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << archive;
   }
}

// Deflate data that still decodes but is not what was stored: the member's
// checksum gives it away when its last byte is read.
TEST_F(ZipMemberTest, ChecksumMismatchIsAnError)
{
   Bytes other = plain;
   other[500] ^= 1;
   Bytes wrong;
   const unsigned crc = unsigned(crc32(0, plain.data(), uInt(plain.size())));
   size_t at = addMember(wrong, "w.bin", 8, rawDeflate(other), 1000, crc);
   writeFile(dir.file("w.zip"), wrong);
   Stream *s = ResourceManager->openStream(record("w.zip", "w.bin", at, 1000));
   ASSERT_NE(s, nullptr);
   Bytes buf(1000);
   EXPECT_TRUE(s->read(999, buf.data()));
   EXPECT_FALSE(s->read(1, buf.data()));
   EXPECT_EQ(s->getStatus(), Stream::IOError);
   ResourceManager->closeStream(s);

   // A record claiming more than the member holds: its early end is damage,
   // not an ordinary end of stream.
   writeFile(dir.file("a.zip"), zip);
   s = ResourceManager->openStream(record("a.zip", "long.bin", deflatedAt, 1200));
   ASSERT_NE(s, nullptr);
   buf.resize(1200);
   EXPECT_FALSE(s->read(1200, buf.data()));
   EXPECT_EQ(s->getStatus(), Stream::IOError);
   ResourceManager->closeStream(s);
}

TEST(ZipLocalFileHeader, HeaderReadingRules)
{
   TempDir dir;
   _StringTable::create();
   Bytes zip;
   Bytes data = pattern(50);
   std::string name225(225, 'n'), name300(300, 'm');
   size_t at225 = addMember(zip, name225, 0, data, 50);
   size_t at300 = addMember(zip, name300, 0, data, 50);
   size_t atShort = zip.size();
   addMember(zip, "short", 0, {}, 0);
   zip.resize(atShort + 20);   // the last header is cut off inside its fixed part
   writeFile(dir.file("h.zip"), zip);

   FileStream fs;
   ASSERT_TRUE(fs.open(dir.file("h.zip").c_str(), FileStream::Read));
   ZipLocalFileHeader h;
   struct { size_t at; bool ok; std::string name; } cases[] = {
      {at225, true, name225},
      {at300, true, name300.substr(0, 225)},   // cut to the buffer; the data is still found
      {at225 + 1, false, ""},                  // not a signature
      {atShort, false, ""},                    // cut short
   };
   for (auto &c : cases)
   {
      ASSERT_TRUE(fs.setPosition(U32(c.at)));
      EXPECT_EQ(h.readFromStream(fs), c.ok) << c.at;
      if (c.ok)
      {
         EXPECT_EQ(std::string(h.m_pFileName), c.name);
         Bytes got(50);
         EXPECT_TRUE(fs.read(50, got.data()));
         EXPECT_EQ(got, data);
      }
      else
         EXPECT_EQ(fs.getPosition(), U32(c.at));
   }
   fs.close();
   _StringTable::destroy();
}

// Volumes written by the zip program: stored (-0) and deflated members, in
// a nested directory, found by name and read back byte for byte.
TEST(ZipVolume, MadeByZipProgramReadsBackExactly)
{
   if (system("command -v zip >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "the zip program is not installed";
   TempDir dir;
   std::string src = dir.file("src");
   mkdir(src.c_str(), 0777);
   mkdir((src + "/sub").c_str(), 0777);
   Bytes text;
   for (int i = 0; i < 4000; i++)
      for (char c : std::string("line ") + std::to_string(i) + "\n")
         text.push_back((unsigned char)c);
   Bytes noise = pattern(70000, 9);
   writeFile(src + "/readme.txt", text);
   writeFile(src + "/sub/noise.bin", noise);
   writeFile(src + "/empty.txt", {});
   std::string base = dir.file("base");
   mkdir(base.c_str(), 0777);
   std::string cmd = "cd '" + src + "' && zip -q -r '" + base + "/deflated.zip' readme.txt sub empty.txt && zip -q -0 -r '" +
                     base + "/stored.zip' readme.txt sub empty.txt";
   ASSERT_EQ(system(cmd.c_str()), 0);
   // The stored volume lives one level down, so its members appear there.
   mkdir((base + "/st").c_str(), 0777);
   ASSERT_EQ(rename((base + "/stored.zip").c_str(), (base + "/st/stored.zip").c_str()), 0);

   _StringTable::create();
   ResManager::create();
   ResourceManager->setModPaths(base.c_str());

   struct { std::string name; const Bytes *data; } cases[] = {
      {base + "/readme.txt", &text},        {base + "/sub/noise.bin", &noise},    {base + "/empty.txt", nullptr},
      {base + "/st/readme.txt", &text},     {base + "/st/sub/noise.bin", &noise}, {base + "/st/empty.txt", nullptr},
   };
   Bytes none;
   for (auto &c : cases)
   {
      const Bytes &expect = c.data ? *c.data : none;
      ResourceObject *obj = ResourceManager->find(c.name.c_str());
      ASSERT_NE(obj, nullptr) << c.name;
      EXPECT_EQ(obj->flags & ResourceObject::ResFlagVolume, ResourceObject::ResFlagVolume);
      EXPECT_EQ(ResourceManager->getSize(c.name.c_str()), S32(expect.size()));
      Stream *s = ResourceManager->openStream(obj);
      ASSERT_NE(s, nullptr) << c.name;
      Bytes got(expect.size() + 1, 0);
      // Odd-sized pieces cross the inflater's 4096-byte input refills.
      size_t have = 0;
      while (have < expect.size())
      {
         U32 n = U32(std::min<size_t>(3001, expect.size() - have));
         ASSERT_TRUE(s->read(n, got.data() + have)) << c.name << " at " << have;
         have += n;
      }
      got.resize(expect.size());
      EXPECT_EQ(got, expect) << c.name;
      U8 extra;
      EXPECT_FALSE(s->read(1, &extra));
      ResourceManager->closeStream(s);

      U32 crc = 0;
      ASSERT_TRUE(ResourceManager->getCrc(c.name.c_str(), crc));
      EXPECT_EQ(~crc, U32(crc32(0, expect.data(), uInt(expect.size())))) << c.name;
   }
   EXPECT_EQ(ResourceManager->find((base + "/sub").c_str()), nullptr);   // directory entries make no record

   // A loose file beside the volume shadows the member of the same name.
   writeFile(base + "/readme.txt", {'L'});
   ResourceManager->setModPaths(base.c_str());
   ResourceObject *loose = ResourceManager->find((base + "/readme.txt").c_str());
   ASSERT_NE(loose, nullptr);
   EXPECT_EQ(loose->flags, ResourceObject::ResFlagFile);
   EXPECT_EQ(ResourceManager->getSize((base + "/readme.txt").c_str()), 1);

   ResManager::destroy();
   _StringTable::destroy();
}

TEST(ZipVolume, DamagedVolumesAreRefusedOrFailCleanly)
{
   if (system("command -v zip >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "the zip program is not installed";
   TempDir dir;
   Bytes noise = pattern(50000, 3);
   writeFile(dir.file("noise.bin"), noise);
   std::string cmd = "cd '" + dir.path + "' && zip -q good.zip noise.bin";
   ASSERT_EQ(system(cmd.c_str()), 0);
   Bytes good = readFile(dir.file("good.zip"));
   ASSERT_GT(good.size(), 1000u);

   std::string base = dir.file("base");
   mkdir(base.c_str(), 0777);
   Bytes damaged = good;
   for (size_t i = 200; i < 400; i++)
      damaged[i] = (unsigned char)(damaged[i] * 7 + 1);
   writeFile(base + "/damaged.zip", damaged);
   Bytes truncated(good.begin(), good.begin() + good.size() / 2);
   writeFile(base + "/truncated.zip", truncated);
   Bytes method = good;
   // Method field of the central directory entry and of the local header.
   method[8] = 14;
   for (size_t i = 0; i + 4 < method.size(); i++)
      if (method[i] == 'P' && method[i + 1] == 'K' && method[i + 2] == 1 && method[i + 3] == 2)
         method[i + 10] = 14;
   mkdir((base + "/m").c_str(), 0777);
   writeFile(base + "/m/method.zip", method);

   _StringTable::create();
   ResManager::create();
   ResourceManager->setModPaths(base.c_str());

   // The cut volume has lost its directory: nothing of it is catalogued.
   // The damaged member is found but cannot be read back as it was.
   ResourceObject *obj = ResourceManager->find((base + "/noise.bin").c_str());
   ASSERT_NE(obj, nullptr);
   EXPECT_EQ(obj->fileName, StringTable->insert("damaged.zip"));
   auto started = std::chrono::steady_clock::now();
   Stream *s = ResourceManager->openStream(obj);
   ASSERT_NE(s, nullptr);
   Bytes got(noise.size());
   EXPECT_FALSE(s->read(U32(got.size()), got.data()));
   EXPECT_EQ(s->getStatus(), Stream::IOError);
   ResourceManager->closeStream(s);
   EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

   // A method other than stored or deflated is refused.
   ResourceObject *m = ResourceManager->find((base + "/m/noise.bin").c_str());
   ASSERT_NE(m, nullptr);
   EXPECT_EQ(ResourceManager->openStream(m), nullptr);

   // Reading a volume that is cut short or not a zip at all fails.
   EXPECT_FALSE(ResourceManager->addVolume((base + "/truncated.zip").c_str()));
   writeFile(base + "/junk.zip", pattern(100));
   EXPECT_FALSE(ResourceManager->addVolume((base + "/junk.zip").c_str()));

   ResManager::destroy();
   _StringTable::destroy();
}
