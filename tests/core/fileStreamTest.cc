//-----------------------------------------------------------------------------
// FileStream: end-of-file states, the block boundary, capabilities, string
// and typed encodings, and a randomized run against an in-memory model.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <random>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include "core/fileStream.h"
#include "core/resizeStream.h"
#include "coreTestUtil.h"

using namespace coretest;

// Gives each test its own empty directory and a live string table. The directory outlasts
// TearDown, because gtest destroys the fixture object after calling it.
class FileStreamTest : public ::testing::Test
{
 protected:
   TempDir dir;
   // The table must exist before a test calls readSTString or StringTable->insert, and it is
   // destroyed once the test body, with its local streams, is done.
   void SetUp() override { _StringTable::create(); }
   void TearDown() override { _StringTable::destroy(); }
};

TEST_F(FileStreamTest, ShortReadSucceedsThenReportsEndThenFails)
{
   writeFile(dir.file("ten"), pattern(10));
   FileStream fs;
   ASSERT_TRUE(fs.open(dir.file("ten").c_str(), FileStream::Read));
   unsigned char buf[16] = {};
   // Asking for 16 of 10 bytes is a short read that still counts as success, and the call does not
   // say how many bytes came. The end shows in the status after the next read, and the one after
   // that fails.
   EXPECT_TRUE(fs.read(16, buf));
   EXPECT_EQ(fs.getStatus(), Stream::Ok);
   EXPECT_EQ(std::vector<unsigned char>(buf, buf + 10), pattern(10));
   EXPECT_TRUE(fs.read(1, buf));
   EXPECT_EQ(fs.getStatus(), Stream::EOS);
   EXPECT_FALSE(fs.read(1, buf));
}

// A request larger than a block bypasses the buffer; meeting the end there
// must still lead to EOS instead of endless empty successes.
TEST_F(FileStreamTest, DirectReadPastEndReportsEnd)
{
   writeFile(dir.file("f"), pattern(100));
   FileStream fs;
   ASSERT_TRUE(fs.open(dir.file("f").c_str(), FileStream::Read));
   // 20000 bytes is more than two blocks of 8192, while the file holds just 100.
   std::vector<unsigned char> buf(20000);
   EXPECT_TRUE(fs.read(U32(buf.size()), buf.data()));
   EXPECT_EQ(fs.getStatus(), Stream::Ok);
   EXPECT_TRUE(fs.read(1, buf.data()));
   EXPECT_EQ(fs.getStatus(), Stream::EOS);
   EXPECT_FALSE(fs.read(1, buf.data()));
}

TEST_F(FileStreamTest, SeekToEndThenWriteExtends)
{
   writeFile(dir.file("f"), pattern(10));
   FileStream fs;
   ASSERT_TRUE(fs.open(dir.file("f").c_str(), FileStream::ReadWrite));
   // Seeking to the end reports EOS at once, without a read having to discover it. EOS refuses
   // reads but still allows the write below.
   EXPECT_TRUE(fs.setPosition(10));
   EXPECT_EQ(fs.getStatus(), Stream::EOS);
   U8 b;
   EXPECT_FALSE(fs.read(&b));
   EXPECT_TRUE(fs.write(U32(0xA1B2C3D4)));
   EXPECT_EQ(fs.getStreamSize(), 14u);   // buffered end, before any flush
   // The file is read from disk next, so the buffered bytes have to be written out first.
   fs.close();
   auto bytes = readFile(dir.file("f"));
   ASSERT_EQ(bytes.size(), 14u);
   // Multi-byte values are stored low byte first: 0xA1B2C3D4 becomes D4 C3 B2 A1 at offsets 10 to
   // 13.
   EXPECT_EQ(bytes[10], 0xD4);
   EXPECT_EQ(bytes[13], 0xA1);
}

// Reading to the end and seeking back must read again: the end flag goes
// with the buffer.
TEST_F(FileStreamTest, SeekBackAfterEndReadsAgain)
{
   writeFile(dir.file("f"), pattern(9000));
   FileStream fs;
   ASSERT_TRUE(fs.open(dir.file("f").c_str(), FileStream::Read));
   std::vector<unsigned char> buf(9000);
   // 8192 is the start of the second block, which holds the last 808 bytes. The read of 1000 is
   // therefore short, and the following one meets the end.
   ASSERT_TRUE(fs.setPosition(8192));
   EXPECT_TRUE(fs.read(1000, buf.data()));
   EXPECT_TRUE(fs.read(1, buf.data()));
   EXPECT_EQ(fs.getStatus(), Stream::EOS);
   EXPECT_TRUE(fs.setPosition(0));
   EXPECT_EQ(fs.getStatus(), Stream::Ok);
   EXPECT_TRUE(fs.read(100, buf.data()));
   auto data = pattern(9000);
   EXPECT_TRUE(std::equal(data.begin(), data.begin() + 100, buf.begin()));
}

TEST_F(FileStreamTest, BlockBoundaryDecidesBufferedOrDirect)
{
   // The second field is the size seen on disk after the write but before flush, which shows
   // whether the bytes were buffered.
   struct { U32 count; long sizeBeforeFlush; } cases[] = {
      {1, 0},      // 8190 + 1 <= 8191: held in the buffer
      {2, 8192},   // 8190 + 2 > 8191: straight to the file
   };
   for (auto &c : cases)
   {
      std::string name = dir.file("b" + std::to_string(c.count));
      FileStream fs;
      ASSERT_TRUE(fs.open(name.c_str(), FileStream::Write));
      // The file is new and empty, so this seeks past its end. The gap becomes part of the file:
      // its final size is 8190 plus the bytes written.
      ASSERT_TRUE(fs.setPosition(8190));
      U8 data[2] = {1, 2};
      EXPECT_TRUE(fs.write(c.count, data));
      EXPECT_EQ(diskSize(name), c.sizeBeforeFlush) << c.count;
      // The stream size includes buffered bytes, so it is right in both cases while the size on
      // disk may lag behind.
      EXPECT_EQ(fs.getStreamSize(), 8190 + c.count);
      EXPECT_TRUE(fs.flush());
      EXPECT_EQ(diskSize(name), long(8190 + c.count));
   }
}

TEST_F(FileStreamTest, ModesRefuseWhatTheyWereNotOpenedFor)
{
   writeFile(dir.file("f"), pattern(4));
   U8 b = 0;
   {
      FileStream fs;
      ASSERT_TRUE(fs.open(dir.file("f").c_str(), FileStream::Read));
      // A refused call returns false and also replaces the status with IllegalCall, in contrast to
      // the window at the end of this test.
      EXPECT_FALSE(fs.write(b));
      EXPECT_EQ(fs.getStatus(), Stream::IllegalCall);
      EXPECT_TRUE(fs.hasCapability(Stream::StreamRead));
      EXPECT_FALSE(fs.hasCapability(Stream::StreamWrite));
   }
   {
      FileStream fs;
      ASSERT_TRUE(fs.open(dir.file("f").c_str(), FileStream::Write));
      EXPECT_FALSE(fs.read(&b));
      EXPECT_EQ(fs.getStatus(), Stream::IllegalCall);
   }
   {
      FileStream fs;
      // Opening for reading does not create the file, and the stream stays unusable for the read
      // that follows.
      EXPECT_FALSE(fs.open(dir.file("missing").c_str(), FileStream::Read));
      EXPECT_NE(fs.getStatus(), Stream::Ok);
      EXPECT_FALSE(fs.read(&b));
   }
   {
      // A window is read-only and a refused write leaves the status alone.
      writeFile(dir.file("f"), pattern(4));
      FileStream fs;
      ASSERT_TRUE(fs.open(dir.file("f").c_str(), FileStream::Read));
      ResizeFilterStream rs;
      rs.attachStream(&fs);
      // The window covers the whole 4-byte file, so the write is refused for lack of write support
      // and not for lack of room.
      ASSERT_TRUE(rs.setStreamOffset(0, 4));
      EXPECT_FALSE(rs.write(b));
      EXPECT_EQ(rs.getStatus(), Stream::Ok);
   }
}

TEST_F(FileStreamTest, TypedValuesAndStringsRoundTrip)
{
   std::string name = dir.file("typed");
   // One string exactly fills the largest length a single byte can hold; the other goes beyond it
   // and must be cut.
   std::string s255(255, 'x'), s300(300, 'y');
   {
      // The inner scope destroys the stream, so its data is on disk before the file is read back
      // raw.
      FileStream fs;
      ASSERT_TRUE(fs.open(name.c_str(), FileStream::Write));
      fs.write(U8(0x11));
      fs.write(U16(0x2233));
      fs.write(S32(-2));
      fs.write(F32(1.5f));
      fs.write(F64(-0.25));
      fs.writeString(nullptr);
      fs.writeString("Hi");
      fs.writeString(s255.c_str());
      fs.writeString(s300.c_str());
      EXPECT_EQ(fs.getStatus(), Stream::Ok);
   }
   auto bytes = readFile(name);
   // Little-endian forms of the first four values: 0x2233 is 33 22, -2 is FE and three FF, and
   // 1.5f is 0x3FC00000, stored as 00 00 C0 3F.
   const unsigned char head[] = {0x11, 0x33, 0x22, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F};
   ASSERT_GE(bytes.size(), sizeof(head));
   EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + sizeof(head)),
             std::vector<unsigned char>(head, head + sizeof(head)));
   // After the 11 checked bytes come 8 for the F64, then strings with a length byte each: 1 for
   // null, 1 + 2 for Hi, and 1 + 255 for both long ones.
   EXPECT_EQ(bytes.size(), 11u + 8 + 1 + 3 + 256 + 256);

   FileStream fs;
   ASSERT_TRUE(fs.open(name.c_str(), FileStream::Read));
   U8 a; U16 b; S32 c; F32 d; F64 e;
   // The file has no type marks, so the reads must follow the order and the types of the writes.
   fs.read(&a); fs.read(&b); fs.read(&c); fs.read(&d); fs.read(&e);
   EXPECT_EQ(a, 0x11); EXPECT_EQ(b, 0x2233); EXPECT_EQ(c, -2); EXPECT_EQ(d, 1.5f); EXPECT_EQ(e, -0.25);
   char buf[256];
   fs.readString(buf);
   EXPECT_STREQ(buf, "");
   StringTableEntry hi = fs.readSTString();
   EXPECT_STREQ(hi, "Hi");
   // Compares pointers, not text: the table ignores case here, so inserting HI returns the entry
   // already made for Hi.
   EXPECT_EQ(hi, StringTable->insert("HI"));
   fs.readString(buf);
   EXPECT_EQ(std::string(buf), s255);
   fs.readString(buf);
   EXPECT_EQ(std::string(buf), s300.substr(0, 255));
   fs.readString(buf);   // past the end: an empty string, never garbage
   EXPECT_STREQ(buf, "");
}

// Random reads, writes, seeks and flushes around the block size against a
// byte vector; every read's bytes and the final file must match the model.
TEST_F(FileStreamTest, RandomizedAgainstModel)
{
   for (unsigned seed = 1; seed <= 12; seed++)
   {
      // The seed drives every choice of the run, and the trace names the seed and the operation,
      // so a failure can be replayed.
      std::mt19937 rng(seed);
      std::string name = dir.file("model" + std::to_string(seed));
      // The starting length runs from 0 to 29999 bytes, from an empty file to one of several
      // blocks.
      std::vector<unsigned char> model = pattern(rng() % 30000, seed);
      writeFile(name, model);
      FileStream fs;
      ASSERT_TRUE(fs.open(name.c_str(), FileStream::ReadWrite));
      // The expected position, kept apart from the stream's own so that the two can be compared.
      U32 pos = 0;
      std::string log;
      // Mixes tiny, small, near-block and large sizes. The third choice gives 8184 to 8199, on
      // both sides of the 8192-byte block.
      auto pickSize = [&]() -> U32 {
         switch (rng() % 4)
         {
            case 0: return rng() % 16;
            case 1: return rng() % 300;
            case 2: return 8192 - 8 + rng() % 16;
            default: return rng() % 20000;
         }
      };
      for (int op = 0; op < 3000; op++)
      {
         SCOPED_TRACE("seed " + std::to_string(seed) + " op " + std::to_string(op));
         switch (rng() % 10)
         {
            case 0: case 1: case 2:
            {
               // A third of the seeks go exactly to the end, the others up to 8999 bytes past it.
               // Adding 9000 also keeps the modulus above zero for an empty model. The alignment
               // step then turns a target such as 10000 into 8192 or 16383.
               U32 target = (rng() % 3 == 0) ? U32(model.size()) : U32(rng() % (model.size() + 9000));
               // An 8 KiB-aligned target often, to land on block edges.
               if (rng() % 3 == 0)
                  target = (target & ~8191u) + (rng() % 2 ? 0 : 8191);
               bool ok = fs.setPosition(target);
               log += " seek" + std::to_string(target);
               ASSERT_TRUE(ok);
               pos = target;
               // A position with a byte behind it reads; the end does not.
               ASSERT_EQ(fs.getStatus(), target < model.size() ? Stream::Ok : Stream::EOS) << log;
               break;
            }
            case 3: case 4: case 5:
            {
               U32 n = pickSize();
               // The extra byte keeps the buffer from being empty when n is 0.
               std::vector<unsigned char> buf(n + 1, 0xEE);
               // Only a stream that is not at its end reads; the model says
               // how many bytes exist from here.
               bool wasOk = fs.getStatus() == Stream::Ok;
               bool ok = fs.read(n, buf.data());
               log += " read" + std::to_string(n);
               // A seek may have left pos beyond the model, where an unguarded unsigned
               // subtraction would wrap to a huge count.
               size_t avail = pos < model.size() ? model.size() - pos : 0;
               size_t got = std::min<size_t>(n, avail);
               if (!wasOk)
               {
                  EXPECT_FALSE(ok);
               }
               else if (n == 0 || avail > 0)
               {
                  // A nonzero read right at the end with the status still Ok is left out of this
                  // check, because the stream may report success once before it switches to EOS.
                  ASSERT_TRUE(ok) << log;
               }
               // A successful read at the end has got equal to 0, so the comparison is empty and
               // the position must not move.
               if (ok && wasOk && n)
               {
                  ASSERT_TRUE(std::equal(buf.begin(), buf.begin() + got, model.begin() + pos));
                  pos += U32(got);
                  EXPECT_EQ(fs.getPosition(), pos);
               }
               break;
            }
            case 6: case 7: case 8:
            {
               U32 n = pickSize();
               std::vector<unsigned char> data = pattern(n, rng());
               ASSERT_TRUE(fs.write(n, data.data()));
               log += " write" + std::to_string(n) + "@" + std::to_string(pos);
               // A write beyond the end fills the gap with zeros, and the model does the same. A
               // write of zero bytes does not extend the file, even after a seek past the end.
               if (n && model.size() < pos + n)
                  model.resize(pos + n, 0);
               std::copy(data.begin(), data.end(), model.begin() + pos);
               pos += n;
               EXPECT_EQ(fs.getPosition(), pos);
               break;
            }
            default:
               ASSERT_TRUE(fs.flush());
               break;
         }
         // Checked after every operation, so the size must be right while data is still waiting in
         // the buffer.
         ASSERT_EQ(fs.getStreamSize(), model.size()) << log;
      }
      fs.close();
      ASSERT_EQ(readFile(name), model) << "seed " << seed;

      // Reopened, the whole file reads back in pieces across blocks.
      ASSERT_TRUE(fs.open(name.c_str(), FileStream::Read));
      std::vector<unsigned char> back;
      // 777 does not divide 8192, so pieces straddle the block edges at changing offsets.
      unsigned char piece[777];
      while (fs.getStatus() == Stream::Ok && fs.read(sizeof(piece), piece))
      {
         // The last read is usually short and the stream does not return a count, so the number of
         // valid bytes comes from the model.
         size_t have = std::min(sizeof(piece), model.size() - back.size());
         back.insert(back.end(), piece, piece + have);
         if (back.size() == model.size())
            break;
      }
      EXPECT_EQ(back, model) << "seed " << seed;
   }
}

// A device that refuses every write: the failure shows in flush's result and
// the status, and the bytes stay pending instead of being dropped silently.
TEST_F(FileStreamTest, FlushFailureIsReported)
{
   FileStream fs;
   if (!fs.open("/dev/full", FileStream::ReadWrite))
      GTEST_SKIP() << "no /dev/full on this host";
   EXPECT_TRUE(fs.write(U32(7)));
   EXPECT_FALSE(fs.flush());
   EXPECT_EQ(fs.getStatus(), Stream::IOError);
   EXPECT_EQ(fs.getStreamSize(), 4u);
   EXPECT_FALSE(fs.flush());
}

#ifndef _WIN32   // the Windows suite reads a named pipe in its own tests
// A pipe cannot seek: the stream reads it through the same buffer, small
// reads and reads past a block alike, its position is the count of bytes
// read, a move to that position succeeds and any other fails.
TEST_F(FileStreamTest, PipesReadInOrderWithoutSeeking)
{
   const std::vector<unsigned char> bytes = pattern(3 * FileStream::BUFFER_SIZE + 123);
   int fds[2];
   ASSERT_EQ(pipe(fds), 0);
   pid_t writer = fork();
   if (writer == 0)
   {
      close(fds[0]);
      size_t done = 0;
      while (done < bytes.size())
      {
         ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
         if (n <= 0)
            _exit(1);
         done += size_t(n);
      }
      _exit(0);
   }
   close(fds[1]);
   FileStream fs;
   ASSERT_TRUE(fs.open(("/dev/fd/" + std::to_string(fds[0])).c_str(), FileStream::Read));
   close(fds[0]);
   std::vector<unsigned char> got(bytes.size());
   ASSERT_TRUE(fs.read(7, got.data()));
   EXPECT_EQ(fs.getPosition(), 7u);
   EXPECT_TRUE(fs.setPosition(7));
   ASSERT_TRUE(fs.read(U32(2 * FileStream::BUFFER_SIZE), got.data() + 7));
   const U32 at = 7 + 2 * FileStream::BUFFER_SIZE;
   EXPECT_EQ(fs.getPosition(), at);
   ASSERT_TRUE(fs.read(U32(bytes.size()) - at, got.data() + at));
   EXPECT_EQ(got, bytes);
   EXPECT_EQ(fs.getPosition(), U32(bytes.size()));
   EXPECT_FALSE(fs.setPosition(0));
   EXPECT_EQ(waitpid(writer, nullptr, 0), writer);
}
#endif
