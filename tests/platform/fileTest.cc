//-----------------------------------------------------------------------------
// File: open modes, the end-of-file state machine, refusals, and the
// Platform file services, on files in a private temporary directory.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/platform.h"
#include "platform/platformFile.h"

namespace fs = std::filesystem;

// Exercises File and the Platform file services on real files, giving each fixture test a fresh
// temporary directory that is deleted afterwards. Tests set up files with standard streams, act
// through the engine's calls, then read the result back with standard streams, so the code under
// test is not used to check itself. Counting the process's open descriptors before and after shows
// whether handles are released. Time comparison, the current directory and slash conversion need
// no files and run without the fixture.
class FileTest : public ::testing::Test
{
 protected:
   std::string dir;

   void SetUp() override
   {
      // A writable array, because mkdtemp replaces the X characters in place.
      char tmpl[] = "/tmp/ef_fileXXXXXX";
      ASSERT_NE(mkdtemp(tmpl), nullptr);
      dir = tmpl;
   }
   void TearDown() override { fs::remove_all(dir); }

   std::string path(const std::string &name) const { return dir + "/" + name; }

   void makeFile(const std::string &name, const std::string &contents) const
   {
      // The temporary stream is closed at the end of this statement, so the contents are in the
      // file before the test opens it.
      std::ofstream(path(name), std::ios::binary) << contents;
   }
   std::string contents(const std::string &name) const
   {
      std::ifstream in(path(name), std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
   }
   // The count includes "." and ".." and the descriptor opendir itself uses. These are the same in
   // each call, so compare two counts and don't rely on the number itself.
   static int openDescriptors()
   {
      int n = 0;
      DIR *d = opendir("/proc/self/fd");
      while (readdir(d))
         n++;
      closedir(d);
      return n;
   }
};

TEST_F(FileTest, OpenModesOnMissingAndExistingFiles)
{
   // The rows pair each mode with a missing and an existing ten-byte file. Size after opening
   // tells truncation apart: Write drops the old contents to 0, while ReadWrite and WriteAppend
   // keep all 10 bytes.
   struct Case
   {
      File::AccessMode mode;
      bool exists;
      File::Status status;
      U32 size;            // right after open
      bool canRead, canWrite;
   } cases[] = {
      {File::Read,        false, File::IOError, 0,  false, false},
      {File::Read,        true,  File::Ok,      10, true,  false},
      {File::Write,       false, File::Ok,      0,  false, true},
      {File::Write,       true,  File::Ok,      0,  false, true},
      {File::ReadWrite,   false, File::Ok,      0,  true,  true},
      {File::ReadWrite,   true,  File::Ok,      10, true,  true},
      {File::WriteAppend, false, File::Ok,      0,  false, true},
      {File::WriteAppend, true,  File::Ok,      10, false, true},
   };
   int i = 0;
   for (const Case &c : cases)
   {
      SCOPED_TRACE("case " + std::to_string(i));
      // Each case gets its own file name, so what one mode leaves behind can't turn a later
      // "missing" case into an existing one.
      std::string name = "f" + std::to_string(i++);
      if (c.exists)
         makeFile(name, "0123456789");

      File f;
      EXPECT_EQ(f.open(path(name).c_str(), c.mode), c.status);
      EXPECT_EQ(f.getStatus(), c.status);
      EXPECT_EQ(f.getSize(), c.size);
      if (c.status != File::Ok)
      {
         // A failed Read must not have created the file as a side effect.
         EXPECT_FALSE(fs::exists(path(name)));
         continue;
      }
      EXPECT_EQ(f.getPosition(), 0u);   // every mode starts at 0, WriteAppend too
      EXPECT_EQ(f.hasCapability(File::FileRead), c.canRead);
      EXPECT_EQ(f.hasCapability(File::FileWrite), c.canWrite);
      if (c.canWrite)
      {
         EXPECT_EQ(f.write(2, "AB"), File::Ok);
         // Closed before the contents are read back through another stream, so the check sees the
         // finished file.
         f.close();
         // Two bytes written at position 0 replace "01" and leave the other eight. Where opening
         // left the file empty, they are all there is.
         EXPECT_EQ(contents(name), c.size ? "AB23456789" : "AB");
      }
   }
}

TEST_F(FileTest, EndOfFileStateMachine)
{
   makeFile("hundred", std::string(100, 'x'));
   File f;
   ASSERT_EQ(f.open(path("hundred").c_str(), File::ReadWrite), File::Ok);

   char buf[128];
   // A marker value: if it is still 12345 after a call, the call did not store a byte count.
   U32 got = 12345;

   // Exactly at the size is end of file, and a read there reads nothing.
   EXPECT_EQ(f.setPosition(100, true), File::EOS);
   buf[0] = '?';
   EXPECT_EQ(f.read(1, buf, &got), File::EOS);
   EXPECT_EQ(got, 12345u);
   EXPECT_EQ(buf[0], '?');

   // 99 is the last byte, so this is still inside the file. The relative move that follows gives
   // 99 - 39 = 60.
   EXPECT_EQ(f.setPosition(99, true), File::Ok);
   EXPECT_EQ(f.setPosition(-39, false), File::Ok);
   EXPECT_EQ(f.getPosition(), 60u);

   // A short read gives what was there and end of file.
   EXPECT_EQ(f.read(100, buf, &got), File::EOS);
   // From position 60 in a 100-byte file, 40 bytes remain of the 100 asked for.
   EXPECT_EQ(got, 40u);

   // Zero-byte calls only report the status.
   EXPECT_EQ(f.read(0, buf, &got), File::EOS);
   // Even a write leaves the end-of-file state and the count alone when it has no bytes to store.
   EXPECT_EQ(f.write(0, buf, &got), File::EOS);
   EXPECT_EQ(got, 40u);

   // Writing at end of file appends and recovers the Ok state.
   EXPECT_EQ(f.write(3, "end", &got), File::Ok);
   EXPECT_EQ(got, 3u);
   // The three bytes went in at position 100, so the size grows from 100 to 103.
   EXPECT_EQ(f.getSize(), 103u);

   // Moving back inside the file makes reads possible again.
   EXPECT_EQ(f.setPosition(0, true), File::Ok);
   // Reading exactly the remaining 103 bytes is Ok. End of file is reported by a read that falls
   // short, not by one that finishes at the end.
   EXPECT_EQ(f.read(103, buf, &got), File::Ok);
   EXPECT_EQ(std::string(buf + 100, 3), "end");
}

TEST_F(FileTest, RefusedOpens)
{
   makeFile("f", "data");
   mkdir(path("sub").c_str(), 0777);

   // A name of exactly the longest length opens; one more character is
   // refused even though cutting it would name the existing file "f".
   std::string base = dir + "/";
   std::string pad;
   // Each "./" adds two characters without changing which file is named. base has 19 characters,
   // so with the final name the length runs 20, 22, 24 and so on: an even limit is met exactly, an
   // odd one is passed by one.
   while (base.size() + pad.size() + 1 < File::MaxPathLength)
      pad += "./";
   // Swapping the first "./" for "/" takes off that one extra character.
   if (base.size() + pad.size() + 1 > File::MaxPathLength)
      pad.replace(0, 2, "/");   // keep the exact length: "//" is one separator
   std::string longest = base + pad + "f";
   ASSERT_EQ(longest.size(), File::MaxPathLength);

   // The directory rows matter because POSIX lets a directory be opened for reading, so File has
   // to refuse it itself. A missing parent directory is a different failure and gives IOError.
   struct Case
   {
      std::string name;
      File::AccessMode mode;
      File::Status status;
   } cases[] = {
      {longest,         File::Read,      File::Ok},
      {longest + "g",   File::Read,      File::UnknownError},
      {longest + "g",   File::Write,     File::UnknownError},
      {"",              File::Read,      File::UnknownError},
      {path("sub"),     File::Read,      File::UnknownError},
      {path("sub"),     File::ReadWrite, File::UnknownError},
      {path("nodir/f"), File::Write,     File::IOError},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name.size() > 80 ? "long name of " + std::to_string(c.name.size()) : c.name);
      // Taken before File is constructed, so a descriptor left over from a refused open shows as a
      // difference.
      int before = openDescriptors();
      File f;
      EXPECT_EQ(f.open(c.name.c_str(), c.mode), c.status);
      if (c.status != File::Ok)
      {
         EXPECT_EQ(openDescriptors(), before);   // nothing left open
         EXPECT_EQ(f.getSize(), 0u);
         char b;
         // A refused file keeps the status of its open, and later reads repeat it until close sets
         // Closed.
         EXPECT_EQ(f.read(1, &b), c.status);
         EXPECT_EQ(f.close(), File::Closed);
      }
   }
   // The overlong Write could go wrong in two ways: opened in full it would create "fg", and cut
   // to the limit it would truncate "f". These two checks cover both.
   EXPECT_FALSE(fs::exists(path("fg")));
   EXPECT_EQ(contents("f"), "data");
}

TEST_F(FileTest, ReopenAndCloseReleaseTheHandle)
{
   makeFile("a", "aaaa");
   makeFile("b", "bb");
   int before = openDescriptors();

   File f;
   // A File that was not opened yet reports size 0 and can be closed.
   EXPECT_EQ(f.getSize(), 0u);
   EXPECT_EQ(f.close(), File::Closed);
   ASSERT_EQ(f.open(path("a").c_str(), File::Read), File::Ok);
   ASSERT_EQ(f.open(path("b").c_str(), File::Read), File::Ok);
   // The second open must release the first handle: one descriptor more than before, not two.
   EXPECT_EQ(openDescriptors(), before + 1);
   EXPECT_EQ(f.getSize(), 2u);

   EXPECT_EQ(f.close(), File::Closed);
   EXPECT_EQ(openDescriptors(), before);
   EXPECT_EQ(f.getSize(), 0u);
   char b;
   // After close, each operation reports Closed, and closing again does no harm.
   EXPECT_EQ(f.read(1, &b), File::Closed);
   EXPECT_EQ(f.write(1, "x"), File::Closed);
   EXPECT_EQ(f.setPosition(0, true), File::Closed);
   EXPECT_EQ(f.close(), File::Closed);

   {
      // g goes out of scope without a close call, leaving the release to its destructor.
      File g;
      ASSERT_EQ(g.open(path("a").c_str(), File::Read), File::Ok);
   }
   EXPECT_EQ(openDescriptors(), before);   // the destructor closes
}

TEST_F(FileTest, ReadingAWriteOnlyFileFails)
{
   File f;
   ASSERT_EQ(f.open(path("w").c_str(), File::Write), File::Ok);
   char b;
   // The file is empty as well, yet the missing read capability takes precedence over end of file.
   EXPECT_EQ(f.read(1, &b), File::IOError);
}

TEST(FileTimes, CompareHighHalfFirstUnsigned)
{
   // v1 is the low half and v2 the high one. In the fourth row the larger low half must not
   // outweigh the smaller high half, so the result is -1.
   struct { FileTime a, b; S32 expect; } cases[] = {
      {{5, 1}, {7, 1}, -1},
      {{7, 1}, {5, 1}, 1},
      {{7, 1}, {7, 1}, 0},
      {{0xFFFFFFFF, 1}, {0, 2}, -1},
      {{0, 0x80000000u}, {0, 1}, 1},   // the high half is unsigned
   };
   for (auto &c : cases)
      EXPECT_EQ(Platform::compareFileTimes(c.a, c.b), c.expect) << c.a.v1 << "/" << c.a.v2;
}

TEST_F(FileTest, GetFileTimes)
{
   // Recognisable values, to show that a failed call leaves both outputs as they were.
   FileTime create = {11, 22}, modify = {33, 44};
   EXPECT_FALSE(Platform::getFileTimes(path("missing").c_str(), &create, &modify));
   EXPECT_EQ(create.v1, 11u);
   EXPECT_EQ(modify.v2, 44u);

   makeFile("old", "1");
   makeFile("new", "2");
   // The first entry sets the access time and the second the modification time. The files differ
   // by 500 nanoseconds within the same second, so a conversion that kept whole seconds would
   // compare them as equal.
   struct timespec oldT[2] = {{1000000000, 0}, {1000000000, 0}};
   struct timespec newT[2] = {{1000000000, 500}, {1000000000, 500}};
   ASSERT_EQ(utimensat(AT_FDCWD, path("old").c_str(), oldT, 0), 0);
   ASSERT_EQ(utimensat(AT_FDCWD, path("new").c_str(), newT, 0), 0);

   FileTime oldMod, newMod;
   // Null for the creation time means the caller doesn't want it.
   ASSERT_TRUE(Platform::getFileTimes(path("old").c_str(), nullptr, &oldMod));
   ASSERT_TRUE(Platform::getFileTimes(path("new").c_str(), &create, &newMod));
   EXPECT_EQ(Platform::compareFileTimes(oldMod, newMod), -1);
   EXPECT_EQ(Platform::compareFileTimes(newMod, oldMod), 1);
}

TEST_F(FileTest, CreatePathMakesOnlyTheDirectories)
{
   // What follows the last slash is taken as a file name and not created, so "x/y/" makes y but
   // "a/b/c.txt" stops at b. The rows share one directory and run in order: the last relies on a/b
   // from the second.
   struct
   {
      std::string name;
      bool result;
      std::vector<std::string> dirs, absent;
   } cases[] = {
      {"x/y/", true, {"x", "x/y"}, {}},
      {"a/b/c.txt", true, {"a", "a/b"}, {"a/b/c.txt"}},
      {"c.txt", true, {}, {"c.txt"}},
      {"a/b/again", true, {"a/b"}, {"a/b/again"}},   // existing directories are fine
   };
   for (auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(Platform::createPath(path(c.name).c_str()), c.result);
      for (auto &d : c.dirs)
         EXPECT_TRUE(fs::is_directory(path(d))) << d;
      for (auto &a : c.absent)
         EXPECT_FALSE(fs::exists(path(a))) << a;
   }

   // A name over the limit creates nothing at all.
   std::string tooLong = path("long/") + std::string(Platform::MaxCreatePathLength, 'z') + "/f";
   EXPECT_FALSE(Platform::createPath(tooLong.c_str()));
   EXPECT_FALSE(fs::exists(path("long")));
}

TEST(CurrentDirectory, FitsOrIsEmpty)
{
   char expect[4096];
   ASSERT_NE(getcwd(expect, sizeof(expect)), nullptr);

   char buf[4096];
   Platform::getCurrentDirectory(buf, sizeof(buf));
   EXPECT_STREQ(buf, expect);

   // Too small: the result is empty, never an unterminated part.
   dsize_t len = dStrlen(expect);
   // Filled with q, so that an empty string afterwards must have been written by the call and
   // isn't left from before.
   dMemset(buf, 'q', sizeof(buf));
   // The buffer must be one byte larger than the path and its terminator. For a path of 10
   // characters, a size of 11 gives an empty result and 12 is the first that works.
   Platform::getCurrentDirectory(buf, U32(len + 1));
   EXPECT_STREQ(buf, "");
   Platform::getCurrentDirectory(buf, U32(len + 2));
   EXPECT_STREQ(buf, expect);
}

TEST(Slashes, ConvertInPlace)
{
   char a[] = "a\\b/c\\";
   forwardslash(a);
   EXPECT_STREQ(a, "a/b/c/");
   backslash(a);
   EXPECT_STREQ(a, "a\\b\\c\\");
}
