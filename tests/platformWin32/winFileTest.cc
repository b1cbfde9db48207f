//-----------------------------------------------------------------------------
// File on Windows: the sharing each mode grants other openers, the modes'
// effect on existing and missing files, positions and end of file, the
// system errors reduced to statuses, and the Platform file services.
//-----------------------------------------------------------------------------
#include <thread>
#include "winTestUtil.h"
#include "platform/platformFile.h"

using wintest::TempDir;

namespace
{
const char *modeName(File::AccessMode m)
{
   static const char *names[] = {"Read", "Write", "ReadWrite", "WriteAppend"};
   return names[m];
}
} // namespace

// Reading lets others read; every writing mode keeps the file to itself. A
// refused second opener sees a sharing violation, which is an I/O error.
TEST(WinFile, SharingBetweenOpeners)
{
   struct Case { File::AccessMode first, second; File::Status expected; };
   const Case cases[] = {
      {File::Read,        File::Read,        File::Ok},
      {File::Read,        File::Write,       File::IOError},
      {File::Read,        File::ReadWrite,   File::IOError},
      {File::Read,        File::WriteAppend, File::IOError},
      {File::Write,       File::Read,        File::IOError},
      {File::Write,       File::Write,       File::IOError},
      {File::ReadWrite,   File::Read,        File::IOError},
      {File::ReadWrite,   File::ReadWrite,   File::IOError},
      {File::WriteAppend, File::Read,        File::IOError},
      {File::WriteAppend, File::WriteAppend, File::IOError},
   };
   TempDir dir;
   const std::string name = dir.file("shared.bin");
   for (const Case &c : cases)
   {
      wintest::writeFile(name, "0123456789");
      File a, b;
      ASSERT_EQ(a.open(name.c_str(), c.first), File::Ok) << modeName(c.first);
      EXPECT_EQ(b.open(name.c_str(), c.second), c.expected) << modeName(c.first) << " then " << modeName(c.second);
      // The refused opener holds nothing; once the first closes, the file opens.
      a.close();
      if (c.expected != File::Ok)
      {
         EXPECT_EQ(b.open(name.c_str(), c.second), File::Ok) << modeName(c.second) << " after close";
      }
   }
}

// A reader outside the engine that shares nothing keeps the engine out too.
TEST(WinFile, OutsideOpenerWithoutSharing)
{
   TempDir dir;
   const std::string name = dir.file("locked.txt");
   wintest::writeFile(name, "abc");
   HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
   ASSERT_NE(h, INVALID_HANDLE_VALUE);
   File f;
   EXPECT_EQ(f.open(name.c_str(), File::Read), File::IOError);
   CloseHandle(h);
   EXPECT_EQ(f.open(name.c_str(), File::Read), File::Ok);
}

TEST(WinFile, ModesOnExistingAndMissingFiles)
{
   TempDir dir;
   File f;
   // Missing: Read fails as file-not-found; the writing modes create.
   EXPECT_EQ(f.open(dir.file("none").c_str(), File::Read), File::IOError);
   for (File::AccessMode m : {File::Write, File::ReadWrite, File::WriteAppend})
   {
      std::string name = dir.file(std::string("new") + modeName(m));
      EXPECT_EQ(f.open(name.c_str(), m), File::Ok) << modeName(m);
      f.close();
      EXPECT_EQ(wintest::readFile(name), "") << modeName(m);
   }
   // Existing: Write truncates; ReadWrite and WriteAppend keep the bytes and start at 0.
   const std::string name = dir.file("existing");
   wintest::writeFile(name, "hello");
   ASSERT_EQ(f.open(name.c_str(), File::WriteAppend), File::Ok);
   EXPECT_EQ(f.getPosition(), 0u);
   EXPECT_EQ(f.getSize(), 5u);
   ASSERT_EQ(f.write(1, "J"), File::Ok);
   f.close();
   EXPECT_EQ(wintest::readFile(name), "Jello");
   ASSERT_EQ(f.open(name.c_str(), File::ReadWrite), File::Ok);
   char c = 0;
   EXPECT_EQ(f.read(1, &c), File::Ok);
   EXPECT_EQ(c, 'J');
   EXPECT_TRUE(f.hasCapability(File::FileRead));
   EXPECT_TRUE(f.hasCapability(File::FileWrite));
   ASSERT_EQ(f.open(name.c_str(), File::Write), File::Ok);   // closes the open one first
   EXPECT_FALSE(f.hasCapability(File::FileRead));
   f.close();
   EXPECT_EQ(wintest::readFile(name), "");

   // A directory is not a file; a device opens but cannot seek.
   EXPECT_EQ(f.open(dir.path.c_str(), File::Read), File::UnknownError);
   EXPECT_EQ(f.getSize(), 0u);
   ASSERT_EQ(f.open("NUL", File::Write), File::Ok);
   EXPECT_EQ(f.write(4, "gone"), File::Ok);
   EXPECT_EQ(f.getPosition(), 4u);
   EXPECT_EQ(f.getSize(), 0u);
   EXPECT_EQ(f.setPosition(4), File::Ok);
   EXPECT_EQ(f.setPosition(-4, false), File::UnknownError);
   f.close();
}

// Engine names use forward slashes; the caller's text is left as it was.
TEST(WinFile, ForwardSlashNamesAreConvertedOnACopy)
{
   TempDir dir;
   ASSERT_TRUE(CreateDirectoryA((dir.path + "/sub").c_str(), nullptr));
   std::string name = dir.file("sub/f.txt");
   const std::string before = name;
   File f;
   ASSERT_EQ(f.open(name.c_str(), File::Write), File::Ok);
   EXPECT_EQ(name, before);
   ASSERT_EQ(f.write(2, "ok"), File::Ok);
   f.close();
   std::string back = name;
   for (char &c : back)
      if (c == '/')
         c = '\\';
   EXPECT_EQ(wintest::readFile(back), "ok");

   std::string tooLong(File::MaxPathLength + 1, 'a');
   EXPECT_EQ(f.open(tooLong.c_str(), File::Write), File::UnknownError);
}

TEST(WinFile, PositionsAndEndOfFile)
{
   TempDir dir;
   const std::string name = dir.file("data");
   wintest::writeFile(name, std::string(100, 'x'));
   File f;
   ASSERT_EQ(f.open(name.c_str(), File::Read), File::Ok);
   EXPECT_EQ(f.setPosition(99), File::Ok);
   EXPECT_EQ(f.setPosition(100), File::EOS);
   char buf[100];
   U32 got = 7;
   EXPECT_EQ(f.read(10, buf, &got), File::EOS);   // EOS: nothing is read
   EXPECT_EQ(got, 7u);
   EXPECT_EQ(f.setPosition(60), File::Ok);
   EXPECT_EQ(f.read(100, buf, &got), File::EOS);
   EXPECT_EQ(got, 40u);
   EXPECT_EQ(f.setPosition(-10, false), File::Ok);
   EXPECT_EQ(f.getPosition(), 90u);
   EXPECT_EQ(f.read(0, buf), File::Ok);            // no call, status kept
   f.close();
   EXPECT_EQ(f.getStatus(), File::Closed);
   EXPECT_EQ(f.setPosition(0), File::Closed);
   EXPECT_EQ(f.read(1, buf), File::Closed);

   // Writing at the end appends and gives Ok.
   ASSERT_EQ(f.open(name.c_str(), File::ReadWrite), File::Ok);
   EXPECT_EQ(f.setPosition(100), File::EOS);
   U32 put = 0;
   EXPECT_EQ(f.write(3, "end", &put), File::Ok);
   EXPECT_EQ(put, 3u);
   EXPECT_EQ(f.getSize(), 103u);
   // Writing to a file opened for reading is refused by the system.
   File r;
   f.close();
   ASSERT_EQ(r.open(name.c_str(), File::Read), File::Ok);
   EXPECT_EQ(r.write(1, "x"), File::UnknownError);
}

TEST(WinFile, FileTimesAndDirectories)
{
   TempDir dir;
   const std::string older = dir.file("old"), newer = dir.file("new");
   wintest::writeFile(older, "o");
   wintest::writeFile(newer, "n");
   // Modification times set apart by a second, through the system.
   HANDLE h = CreateFileA(older.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
   ASSERT_NE(h, INVALID_HANDLE_VALUE);
   FILETIME ft = {0x10000000u, 0x01D00000u};
   SetFileTime(h, nullptr, nullptr, &ft);
   CloseHandle(h);
   FileTime createTime = {1, 1}, oldMod, newMod;
   ASSERT_TRUE(Platform::getFileTimes(older.c_str(), &createTime, &oldMod));
   EXPECT_EQ(oldMod.v1, 0x10000000u);
   EXPECT_EQ(oldMod.v2, 0x01D00000u);
   EXPECT_NE(createTime.v2, 1u);
   ASSERT_TRUE(Platform::getFileTimes(newer.c_str(), nullptr, &newMod));
   EXPECT_EQ(Platform::compareFileTimes(newMod, oldMod), 1);
   EXPECT_EQ(Platform::compareFileTimes(oldMod, newMod), -1);
   EXPECT_EQ(Platform::compareFileTimes({5, 9}, {7, 9}), -1);
   EXPECT_EQ(Platform::compareFileTimes({0xFFFFFFFFu, 1}, {0, 2}), -1);
   EXPECT_EQ(Platform::compareFileTimes(oldMod, oldMod), 0);
   FileTime untouched = {3, 4};
   EXPECT_FALSE(Platform::getFileTimes(dir.file("missing").c_str(), &untouched, nullptr));
   EXPECT_FALSE(Platform::getFileTimes(dir.file("o*").c_str(), &untouched, nullptr));   // never a pattern
   EXPECT_EQ(untouched.v1, 3u);

   // createPath makes each directory before the last slash, not the last part.
   EXPECT_TRUE(Platform::createPath((dir.path + "/x/y/").c_str()));
   EXPECT_TRUE(GetFileAttributesA((dir.path + "/x/y").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
   EXPECT_TRUE(Platform::createPath((dir.path + "/a/b/c.txt").c_str()));
   EXPECT_NE(GetFileAttributesA((dir.path + "/a/b").c_str()), INVALID_FILE_ATTRIBUTES);
   EXPECT_EQ(GetFileAttributesA((dir.path + "/a/b/c.txt").c_str()), INVALID_FILE_ATTRIBUTES);

   // The current directory comes back with forward slashes, "" when it does not fit.
   char saved[MAX_PATH];
   GetCurrentDirectoryA(sizeof(saved), saved);
   ASSERT_TRUE(SetCurrentDirectoryA((dir.path + "/x/y").c_str()));
   char cwd[1024];
   Platform::getCurrentDirectory(cwd, sizeof(cwd));
   EXPECT_EQ(std::string(cwd).find('\\'), std::string::npos) << cwd;
   EXPECT_NE(std::string(cwd).find("/x/y"), std::string::npos) << cwd;
   char tiny[4] = "zz";
   Platform::getCurrentDirectory(tiny, sizeof(tiny));
   EXPECT_STREQ(tiny, "");
   SetCurrentDirectoryA(saved);
}

// A pipe cannot seek: its position is the count of bytes moved, a move to
// that position succeeds and any other fails; the writer closing its end is
// the end of file.
TEST(WinFile, PipesAreReadInOrderWithoutSeeking)
{
   char name[64];
   snprintf(name, sizeof(name), "\\\\.\\pipe\\efFileTest%lu", GetCurrentProcessId());
   HANDLE server = CreateNamedPipeA(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
   ASSERT_NE(server, INVALID_HANDLE_VALUE);
   std::string bytes;
   for (int i = 0; i < 10000; i++)
      bytes += char('a' + i % 26);
   std::thread writer([&] {
      ConnectNamedPipe(server, nullptr);
      DWORD n = 0;
      WriteFile(server, bytes.data(), DWORD(bytes.size()), &n, nullptr);
      FlushFileBuffers(server);
      DisconnectNamedPipe(server);
      CloseHandle(server);
   });
   File f;
   ASSERT_EQ(f.open(name, File::Read), File::Ok);
   std::string got(bytes.size(), '\0');
   U32 n = 0;
   EXPECT_EQ(f.read(7, &got[0], &n), File::Ok);
   EXPECT_EQ(f.getPosition(), 7u);
   EXPECT_EQ(f.setPosition(7), File::Ok);
   EXPECT_EQ(f.getSize(), 0u);
   U32 at = 7;
   while (at < bytes.size() && f.read(U32(bytes.size()) - at, &got[at], &n) == File::Ok)
      at += n;
   at += f.getStatus() == File::EOS ? n : 0;
   EXPECT_EQ(at, U32(bytes.size()));
   EXPECT_EQ(got, bytes);
   writer.join();
   char more;
   f.setPosition(at);   // where it is: allowed
   EXPECT_NE(f.read(1, &more), File::Ok);
   EXPECT_EQ(f.setPosition(0), File::UnknownError);
}
