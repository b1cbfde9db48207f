//-----------------------------------------------------------------------------
// ResizeFilterStream: a window onto another stream.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include "core/fileStream.h"
#include "core/resizeStream.h"
#include "coreTestUtil.h"

using namespace coretest;

// Lays a window over part of a file holding a known byte pattern and checks what reads, seeks and
// status report through it. The window keeps a position of its own, so the file's position is
// checked separately. Attaching has to come before a window is set, and detaching closes the
// filter again.
TEST(ResizeFilterStream, WindowCutsReadsAndKeepsInnerPosition)
{
   TempDir dir;
   auto data = pattern(200);
   writeFile(dir.file("f"), data);
   FileStream fs;
   ASSERT_TRUE(fs.open(dir.file("f").c_str(), FileStream::Read));
   ASSERT_TRUE(fs.setPosition(7));

   ResizeFilterStream rs;
   EXPECT_EQ(rs.getStatus(), Stream::Closed);
   ASSERT_TRUE(rs.attachStream(&fs));
   EXPECT_EQ(rs.getStatus(), Stream::EOS);
   EXPECT_EQ(rs.getStreamSize(), 200u);
   ASSERT_TRUE(rs.setStreamOffset(100, 50));
   EXPECT_EQ(rs.getStatus(), Stream::Ok);

   unsigned char buf[60] = {};
   // A read that crosses the window's end still succeeds: 60 bytes are asked for and 50 arrive.
   // The next read finds nothing left and fails.
   EXPECT_TRUE(rs.read(60, buf));
   EXPECT_EQ(std::vector<unsigned char>(buf, buf + 50), std::vector<unsigned char>(data.begin() + 100, data.begin() + 150));
   EXPECT_EQ(fs.getPosition(), 7u);
   EXPECT_FALSE(rs.read(1, buf));
   EXPECT_EQ(rs.getStatus(), Stream::EOS);
   EXPECT_EQ(fs.getPosition(), 7u);

   EXPECT_TRUE(rs.setPosition(49));
   EXPECT_FALSE(rs.setPosition(50));
   // The refused seek still moves the position off 49.
   EXPECT_EQ(rs.getPosition(), 50u);
}

TEST(ResizeFilterStream, WindowsThatDoNotFitAreRefused)
{
   TempDir dir;
   writeFile(dir.file("f"), pattern(200));
   FileStream fs;
   ASSERT_TRUE(fs.open(dir.file("f").c_str(), FileStream::Read));
   ResizeFilterStream rs;
   EXPECT_FALSE(rs.setStreamOffset(0, 1));   // nothing attached
   rs.attachStream(&fs);
   // The offset must lie below 200 even for an empty window, so 100+0 passes and 200+0 does not.
   // In 32 bits 100 + 0xFFFFFFF0 comes to 84, which would seem to fit.
   struct { U32 offset, len; bool ok; } cases[] = {
      {0, 200, true}, {199, 1, true}, {100, 0, true},
      {200, 0, false}, {199, 2, false}, {100, 0xFFFFFFF0u, false},   // the last would wrap offset + len
   };
   for (auto &c : cases)
      EXPECT_EQ(rs.setStreamOffset(c.offset, c.len), c.ok) << c.offset << "+" << c.len;
   rs.detachStream();
   EXPECT_EQ(rs.getStatus(), Stream::Closed);
   U8 b;
   EXPECT_FALSE(rs.read(&b));
}
