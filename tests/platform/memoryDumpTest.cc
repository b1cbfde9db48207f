//-----------------------------------------------------------------------------
// The free-block statistics and their console command, read back through a
// captured console.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "platform/platform.h"
#include "platform/platformConsole.h"
#include "platform/platformMemory.h"

namespace
{
// The console hooks are plain functions without a context argument, so the captured lines live at
// file scope. Each line is copied into a string of its own.
std::vector<std::string> sgLines;

bool captureActive() { return true; }
void captureLog(S32, S32, const char *text) { sgLines.push_back(text); }

// Installs a console that records every line for the test's duration.
class MemoryDump : public ::testing::Test
{
protected:
   PlatformConsole::Hooks hooks = {captureActive, captureLog, nullptr, nullptr, nullptr, nullptr};
   void SetUp() override { sgLines.clear(); PlatformConsole::install(&hooks); }
   // The hooks structure is a member of the fixture, so the console must let go of it before the
   // fixture is destroyed.
   void TearDown() override { PlatformConsole::install(nullptr); }
};
} // namespace

TEST_F(MemoryDump, EmptyTreePrintsOnlyTheTotalLine)
{
   Memory::Heap heap(4096);
   heap.freeMemoryDump();
   ASSERT_EQ(1u, sgLines.size());
   // 1000 is the starting value for the minimum, left as it is when no block lowers it. The
   // average is 0 instead of a division by zero blocks.
   EXPECT_EQ("Total free blocks: 0  Max Depth: 0  Min Depth: 1000  Average Depth: 0.000000", sgLines[0]);
}

TEST_F(MemoryDump, BucketsCountBlocksByNodeSizeAndDepth)
{
   Memory::Heap heap(4096);
   // The 16-byte blocks that stay allocated separate the ones freed below. Without them, freed
   // neighbours could merge into larger blocks and change the tree.
   void *a = heap.alloc(16, false);
   heap.alloc(16, false);
   void *b = heap.alloc(48, false);
   heap.alloc(16, false);
   void *c = heap.alloc(48, false);
   heap.alloc(16, false);
   heap.free(a);
   heap.free(b);
   heap.free(c);   // two 48-byte blocks share one node
   heap.freeMemoryDump();
   // Tree: 48 at the root, 16 and the page's 3824-byte tail below it.
   const char *expected[] = {
      "Size: 16 - Free blocks: 1  Max Depth: 2  Min Depth: 2  Average Depth: 2.000000",
      "Size: 64 - Free blocks: 2  Max Depth: 1  Min Depth: 1  Average Depth: 1.000000",
      "Size: 4096 - Free blocks: 1  Max Depth: 2  Min Depth: 2  Average Depth: 2.000000",
      "Total free blocks: 4  Max Depth: 2  Min Depth: 1  Average Depth: 1.500000",
   };
   // A block counts in the first bucket that holds its size, so 48 goes to 64 and 3824 to 4096.
   // The average is taken over blocks, not nodes: (2 + 1 + 1 + 2) / 4 = 1.5.
   ASSERT_EQ(dArraySize(expected), sgLines.size());
   for (size_t i = 0; i < sgLines.size(); i++)
      EXPECT_EQ(expected[i], sgLines[i]);
   heap.releaseAll();
}

TEST_F(MemoryDump, SizesBeyondTheLastBucketGoToTheCatchAll)
{
   Memory::Heap heap;   // 8 MiB pages: the free tail is larger than 16 << 18
   heap.alloc(16, false);
   heap.freeMemoryDump();
   ASSERT_EQ(2u, sgLines.size());
   // The last regular bucket ends at 16 << 18, which is 4 MiB. Larger blocks are gathered under
   // the size -1.
   EXPECT_EQ("Size: -1 - Free blocks: 1  Max Depth: 1  Min Depth: 1  Average Depth: 1.000000", sgLines[0]);
   heap.releaseAll();
}

TEST_F(MemoryDump, CommandIsRegisteredForTheConsole)
{
   const PlatformConsole::Command *cmd = PlatformConsole::Command::first;
   while (cmd && std::string(cmd->name) != "FreeMemoryDump")
      cmd = cmd->next;
   ASSERT_NE(nullptr, cmd);
   EXPECT_STREQ("FreeMemoryDump();", cmd->usage);
   EXPECT_EQ(1, cmd->minArgs);
   EXPECT_EQ(1, cmd->maxArgs);
   ASSERT_NE(nullptr, cmd->vc);
   const char *argv[] = {"FreeMemoryDump"};
   cmd->vc(nullptr, 1, argv);
   ASSERT_FALSE(sgLines.empty());
   // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
   // The process heap's contents vary, so the figures aren't compared.
   EXPECT_EQ(0u, sgLines.back().rfind("Total free blocks: ", 0)) << sgLines.back();
}

// Once a second thread has run the heap takes its lock; the dump, which
// allocates as it prints, must not wait on the lock it holds itself.
TEST_F(MemoryDump, CommandAfterASecondThreadHasRun)
{
   std::thread([] { delete new int(1); }).join();
   const PlatformConsole::Command *cmd = PlatformConsole::Command::first;
   while (cmd && std::string(cmd->name) != "FreeMemoryDump")
      cmd = cmd->next;
   ASSERT_NE(nullptr, cmd);
   const char *argv[] = {"FreeMemoryDump"};
   cmd->vc(nullptr, 1, argv);
   ASSERT_FALSE(sgLines.empty());
   EXPECT_EQ(0u, sgLines.back().rfind("Total free blocks: ", 0)) << sgLines.back();
}
