//-----------------------------------------------------------------------------
// The profiler: nesting, enable and dump at depth 0, the two dump orders, the
// file dump, marker switching and the heap's markers.
//
// Each test drives a private profiler on a counter it sets by hand. The
// process profiler is taken out of gProfiler meanwhile, so the heap's markers
// reach the private one only where a test routes them there.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "fakeConsole.h"
#include "platform/platform.h"
#include "platform/platformMemory.h"
#include "platform/profiler.h"

namespace
{
ProfilerRootData sgA("ptA");
ProfilerRootData sgB("ptB");
ProfilerRootData sgC("ptC");

U64 sgNow = 0;
U64 fakeCounter() { return sgNow; }

ProfilerRootData *findRoot(const char *name)
{
   for (ProfilerRootData *r = ProfilerRootData::sRootList; r; r = r->mNextRoot)
      if (!dStrcmp(r->mName, name))
         return r;
   return nullptr;
}

// Rows of the dump that belong to this test's markers (and the root); every
// other marker of the program prints zeros in an order of its own.
bool keepLine(const std::string &line)
{
   const bool row = line.size() > 26 && (line[3] == '.' || line[2] == '.');
   return !row || line.find("pt") != std::string::npos || line.find("ROOT") != std::string::npos;
}

struct ProfilerTest : ::testing::Test
{
   Profiler *saved = gProfiler;
   FakeConsole console;
   Profiler p;

   void SetUp() override
   {
      gProfiler = nullptr;
      setHighResolutionTimerSource(fakeCounter);
      sgNow = 0;
   }
   void TearDown() override
   {
      gProfiler = saved;
      setHighResolutionTimerSource(nullptr);
      p.enableMarker("*", true);
   }

   // Push and pop one marker with the counter advanced by cycles in between.
   void section(ProfilerRootData *root, U64 cycles)
   {
      p.hashPush(root);
      sgNow += cycles;
      p.hashPop();
   }
   // Switch the profiler on: it takes effect at the next return to depth 0,
   // and the section that returns there is not yet recorded.
   void enableNow()
   {
      p.enable(true);
      section(&sgC, 0);
      ASSERT_TRUE(p.isEnabled());
   }
   std::vector<std::string> consoleLines() const
   {
      std::vector<std::string> out;
      for (const auto &l : console.log)
         if (keepLine(l.text))
            out.push_back(l.text);
      return out;
   }
   ProfilerData *child(ProfilerData *parent, ProfilerRootData *root)
   {
      for (ProfilerData *c = parent->mFirstChild; c; c = c->mNextSibling)
         if (c->mRoot == root)
            return c;
      return nullptr;
   }
};

TEST_F(ProfilerTest, TimerUsesTheLowHalvesOnly)
{
   U32 start[2];
   sgNow = 0x1FFFFFFF0ull;
   startHighResolutionTimer(start);
   EXPECT_EQ(start[0], 0xFFFFFFF0u);
   EXPECT_EQ(start[1], 1u);
   sgNow = 0x200000010ull;
   EXPECT_EQ(endHighResolutionTimer(start), 0x20u);
}

TEST_F(ProfilerTest, DisabledPushAndPopOnlyCountTheDepth)
{
   p.hashPush(&sgA);
   p.hashPush(&sgB);
   EXPECT_EQ(p.getStackDepth(), 2);
   p.hashPop();
   p.hashPop();
   EXPECT_EQ(p.getStackDepth(), 0);
   EXPECT_EQ(p.getRootProfilerData()->mFirstChild, nullptr);
   EXPECT_EQ(sgA.mTotalInvokeCount, 0u);
}

TEST_F(ProfilerTest, EnableTakesEffectOnlyBackAtDepthZero)
{
   p.hashPush(&sgA);
   p.enable(true);
   p.hashPush(&sgB);
   p.hashPop();
   EXPECT_FALSE(p.isEnabled());
   p.hashPop();
   EXPECT_TRUE(p.isEnabled());
   EXPECT_EQ(p.getRootProfilerData()->mFirstChild, nullptr);   // nothing opened while off is recorded

   p.hashPush(&sgA);
   p.enable(false);
   EXPECT_TRUE(p.isEnabled());
   sgNow += 10;
   p.hashPop();
   EXPECT_FALSE(p.isEnabled());
   ProfilerData *a = child(p.getRootProfilerData(), &sgA);
   ASSERT_NE(a, nullptr);
   EXPECT_EQ(a->mInvokeCount, 1u);
   EXPECT_EQ(a->mTotalTime, 10.0);   // the section that was open when switching off is closed whole
}

TEST_F(ProfilerTest, MarkerInsideItselfCountsOnce)
{
   enableNow();
   p.hashPush(&sgA);
   sgNow += 5;
   p.hashPush(&sgA);
   ProfilerData *a = p.getCurrentProfilerData();
   EXPECT_EQ(a->mRoot, &sgA);
   EXPECT_EQ(a->mSubDepth, 1u);
   sgNow += 7;
   p.hashPop();
   EXPECT_EQ(a->mSubDepth, 0u);
   EXPECT_EQ(p.getCurrentProfilerData(), a);
   p.hashPop();
   EXPECT_EQ(a->mInvokeCount, 1u);
   EXPECT_EQ(sgA.mTotalInvokeCount, 1u);
   EXPECT_EQ(a->mTotalTime, 12.0);
   EXPECT_EQ(a->mSubTime, 0.0);
   EXPECT_EQ(a->mFirstChild, nullptr);
}

TEST_F(ProfilerTest, NestedTimesReachNodesAndMarkers)
{
   enableNow();
   for (int i = 0; i < 2; i++)
   {
      p.hashPush(&sgA);
      sgNow += 4;
      section(&sgB, 6);
      p.hashPop();
   }
   ProfilerData *a = child(p.getRootProfilerData(), &sgA);
   ASSERT_NE(a, nullptr);
   ProfilerData *b = child(a, &sgB);
   ASSERT_NE(b, nullptr);
   EXPECT_EQ(a->mInvokeCount, 2u);
   EXPECT_EQ(b->mInvokeCount, 2u);
   EXPECT_EQ(a->mTotalTime, 20.0);
   EXPECT_EQ(a->mSubTime, 12.0);
   EXPECT_EQ(sgA.mSubTime, 12.0);
   EXPECT_EQ(sgB.mTotalTime, 12.0);
   EXPECT_EQ(b->mNextSibling, nullptr);   // found again, not made twice

   // The same marker under another parent is another node of the same marker.
   section(&sgB, 1);
   ProfilerData *topB = child(p.getRootProfilerData(), &sgB);
   ASSERT_NE(topB, nullptr);
   EXPECT_NE(topB, b);
   EXPECT_EQ(sgB.mTotalInvokeCount, 3u);
   EXPECT_EQ(sgB.mTotalTime, 13.0);
}

TEST_F(ProfilerTest, DumpWaitsForDepthZeroAndPrintsBothOrders)
{
   enableNow();
   p.hashPush(&sgA);              // A: 3.5e9 in all, 0.5e9 of it in B
   sgNow += 1000000000;
   section(&sgB, 500000000);
   sgNow += 2000000000;
   p.hashPop();
   p.hashPush(&sgC);              // C: 2e9
   sgNow += 2000000000;
   p.dumpToConsole();
   EXPECT_TRUE(console.log.empty());
   p.hashPop();

   // The root's own row is left out: its 5.5e9 cycles exceed what the 32-bit
   // difference of the counter's low halves can hold.
   std::vector<std::string> lines = consoleLines();
   ASSERT_EQ(lines.size(), 13u);
   EXPECT_NE(lines[9].find("        0 ROOT"), std::string::npos) << lines[9];
   lines.erase(lines.begin() + 9);
   const std::vector<std::string> expected = {
      "Profiler Data Dump:",
      "Ordered by non-sub total time -",
      "%NSTime  % Time  Invoke #  Name",
      " 54.545  63.636        1 ptA",
      " 36.364  36.364        1 ptC",
      "  9.091   9.091        1 ptB",
      "",
      "Ordered by stack trace total time -",
      "% Time  % NSTime  Invoke #  Name",
      " 63.636  54.545        1   ptA",
      "  9.091   9.091        1     ptB",
      " 36.364  36.364        1   ptC",
   };
   EXPECT_EQ(lines, expected);
   EXPECT_TRUE(p.isEnabled());
   EXPECT_EQ(sgA.mTotalTime, 0.0);
   EXPECT_EQ(sgA.mTotalInvokeCount, 0u);

   // Only C runs before the next dump: A and B are neither printed nor walked.
   console.log.clear();
   section(&sgC, 100);
   p.dumpToConsole();
   section(&sgC, 100);
   lines = consoleLines();
   const std::vector<std::string> tree(lines.begin() + 9, lines.end());
   ASSERT_EQ(tree.size(), 2u);
   EXPECT_EQ(tree[0], "100.000   0.000        0 ROOT");
   EXPECT_EQ(tree[1], "100.000 100.000        2   ptC");
}

TEST_F(ProfilerTest, EqualTotalsPutTheLaterVisitedChildFirst)
{
   enableNow();
   section(&sgA, 50);   // made first, so visited last in the newest-first child list
   section(&sgB, 50);
   p.dumpToConsole();
   section(&sgC, 0);
   std::vector<std::string> lines = consoleLines();
   std::vector<std::string> tree(lines.end() - 3, lines.end());
   EXPECT_NE(tree[0].find("   ptA"), std::string::npos) << tree[0];
   EXPECT_NE(tree[1].find("   ptB"), std::string::npos) << tree[1];
   EXPECT_NE(tree[2].find("   ptC"), std::string::npos) << tree[2];
}

TEST_F(ProfilerTest, FileDumpWritesBothOrdersWithNewlines)
{
   char dir[] = "/tmp/ef_profXXXXXX";
   ASSERT_NE(mkdtemp(dir), nullptr);
   const std::string path = std::string(dir) + "/dump.txt";

   enableNow();
   p.hashPush(&sgA);
   sgNow += 3000000000u;
   section(&sgB, 1000000000);
   ASSERT_TRUE(p.dumpToFile(path.c_str()));
   p.hashPop();
   EXPECT_TRUE(console.log.empty());

   std::ifstream in(path);
   std::stringstream text;
   text << in.rdbuf();
   std::string kept;
   std::istringstream rows(text.str());
   for (std::string line; std::getline(rows, line);)
      if (keepLine(line))
         kept += line + "\n";
   EXPECT_EQ(kept, "Profiler Data Dump:\n"
                   "Ordered by non-sub total time -\n"
                   "%NSTime  % Time  Invoke #  Name\n"
                   " 75.000 100.000        1 ptA\n"
                   " 25.000  25.000        1 ptB\n"
                   "  0.000   0.000        0 ptC\n"
                   "\n"
                   "Ordered by stack trace total time -\n"
                   "% Time  % NSTime  Invoke #  Name\n"
                   "100.000   0.000        0 ROOT\n"
                   "100.000  75.000        1   ptA\n"
                   " 25.000  25.000        1     ptB\n");
   EXPECT_EQ(text.str().back(), '\n');
   std::remove(path.c_str());
   rmdir(dir);
}

TEST_F(ProfilerTest, FileDumpRefusalsAndFailures)
{
   // A name too long for the dump's name buffer is refused, never cut.
   const std::string longest(Profiler::DumpFileNameSize - 1, 'x');
   const std::string tooLong(Profiler::DumpFileNameSize, 'x');
   EXPECT_TRUE(p.dumpToFile(longest.c_str()));
   p.dumpToConsole();
   EXPECT_FALSE(p.dumpToFile(tooLong.c_str()));   // the console dump stays asked for
   section(&sgA, 1);
   ASSERT_FALSE(console.log.empty());
   EXPECT_EQ(console.log[0].text, "Profiler Data Dump:");

   // A file that cannot be made writes nothing, says so, and keeps the totals.
   enableNow();
   console.log.clear();
   section(&sgA, 9);
   ASSERT_TRUE(p.dumpToFile("/nonexistent-dir/dump.txt"));
   section(&sgB, 1);
   ASSERT_EQ(console.log.size(), 1u);
   EXPECT_EQ(console.log[0].level, PlatformConsole::Error);
   EXPECT_NE(console.log[0].text.find("/nonexistent-dir/dump.txt"), std::string::npos);
   EXPECT_EQ(sgA.mTotalTime, 9.0);
}

TEST_F(ProfilerTest, ResetWhileMarkersAreOpenForgetsThemSafely)
{
   enableNow();
   p.hashPush(&sgA);
   p.hashPush(&sgB);
   p.reset();
   EXPECT_FALSE(p.isEnabled());
   EXPECT_EQ(p.getCurrentProfilerData(), p.getRootProfilerData());
   p.hashPop();
   p.hashPop();
   EXPECT_EQ(p.getStackDepth(), 0);
   EXPECT_TRUE(p.isEnabled());   // still asked for, so back on at depth 0
   EXPECT_EQ(p.getRootProfilerData()->mFirstChild, nullptr);
   section(&sgA, 2);
   EXPECT_EQ(child(p.getRootProfilerData(), &sgA)->mTotalTime, 2.0);
}

TEST_F(ProfilerTest, EnableMarkerByNameOrPrefix)
{
   struct Case { const char *name; bool a, b, alloc, free, realloc; };
   const Case cases[] = {
      {"Memory*",    true,  true,  false, false, false},
      {"MemoryFree", true,  true,  true,  false, true},
      {"ptB",        true,  false, true,  true,  true},
      {"pt*",        false, false, true,  true,  true},
      {"",           true,  true,  true,  true,  true},
   };
   ProfilerRootData *alloc = findRoot("MemoryAlloc");
   ProfilerRootData *free = findRoot("MemoryFree");
   ProfilerRootData *realloc = findRoot("MemoryRealloc");
   ASSERT_TRUE(alloc && free && realloc);
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      p.enableMarker("*", true);
      enableNow();
      section(&sgA, 3);
      p.enableMarker(c.name, false);
      EXPECT_FALSE(p.isEnabled());
      EXPECT_EQ(p.getRootProfilerData()->mFirstChild, nullptr);
      EXPECT_EQ(sgA.mTotalTime, 0.0);
      EXPECT_EQ(sgA.mFirstProfilerData, nullptr);
      EXPECT_EQ(sgA.mEnabled, c.a);
      EXPECT_EQ(sgB.mEnabled, c.b);
      EXPECT_EQ(alloc->mEnabled, c.alloc);
      EXPECT_EQ(free->mEnabled, c.free);
      EXPECT_EQ(realloc->mEnabled, c.realloc);
   }
}

TEST_F(ProfilerTest, DisabledMarkerIsTransparentAndStillEndsAtDepthZero)
{
   p.enableMarker("ptB", false);
   enableNow();
   p.hashPush(&sgA);
   section(&sgB, 4);          // only moves A's sub depth
   section(&sgC, 2);          // a child of A, as if B were not there
   p.hashPop();
   ProfilerData *a = child(p.getRootProfilerData(), &sgA);
   ASSERT_NE(a, nullptr);
   EXPECT_EQ(a->mFirstChild->mRoot, &sgC);
   EXPECT_EQ(a->mFirstChild->mNextSibling, nullptr);
   EXPECT_EQ(a->mSubDepth, 0u);

   // A disabled marker alone at the top still carries out a pending dump.
   p.dumpToConsole();
   section(&sgB, 1);
   EXPECT_FALSE(console.log.empty());
   p.enable(false);
   section(&sgB, 1);
   EXPECT_FALSE(p.isEnabled());
}

void markedSection()
{
   PROFILE_START(ptMacro);
   PROFILE_END();
}

void scopedSection()
{
   PROFILE_SCOPE(ptScoped);
   markedSection();
}

TEST_F(ProfilerTest, MarkerSitesRegisterOnceAndReachTheProcessProfiler)
{
   markedSection();           // no process profiler: the markers only come into being
   enableNow();
   gProfiler = &p;
   markedSection();
   scopedSection();
   gProfiler = nullptr;

   S32 sites = 0;
   for (ProfilerRootData *r = ProfilerRootData::sRootList; r; r = r->mNextRoot)
      sites += !dStrcmp(r->mName, "ptMacro");
   EXPECT_EQ(sites, 1);
   ProfilerRootData *macro = findRoot("ptMacro");
   ProfilerRootData *scoped = findRoot("ptScoped");
   ASSERT_TRUE(macro && scoped);
   EXPECT_EQ(macro->mTotalInvokeCount, 2u);
   EXPECT_EQ(scoped->mTotalInvokeCount, 1u);
   ProfilerData *outer = child(p.getRootProfilerData(), scoped);
   ASSERT_NE(outer, nullptr);
   EXPECT_NE(child(outer, macro), nullptr);
   EXPECT_EQ(p.getStackDepth(), 0);
}

// Parses a marker row of a dump: its invocation count, or -1.
S32 invocations(const std::vector<FakeConsole::Line> &log, const char *name)
{
   for (const auto &l : log)
   {
      double self, total;
      int count;
      char rowName[64];
      if (sscanf(l.text.c_str(), "%lf %lf %d %63s", &self, &total, &count, rowName) == 4 && !dStrcmp(rowName, name))
         return count;
   }
   return -1;
}

void callCommand(const char *name, S32 argc, const char **argv)
{
   FakeConsole::command(name)->vc(nullptr, argc, argv);
}

TEST_F(ProfilerTest, HeapMarkersFeedTheProfilerButNeverDumpFromInsideTheHeap)
{
#ifdef EMBERFALL_SYSTEM_HEAP
   GTEST_SKIP() << "the system heap has no markers";
#endif
   gProfiler = &p;
   p.enable(true);
   dFree(dMalloc(32));
   ASSERT_TRUE(p.isEnabled());
   void *block = dMalloc(64);
   block = dRealloc(block, 4096);
   dFree(block);

   p.dumpToConsole();
   dFree(dMalloc(16));        // the heap's lock is held and its caller mid-way: no dump here
   EXPECT_TRUE(console.log.empty());
   EXPECT_EQ(p.getStackDepth(), 0);

   const char *argv[] = {"profilerDump"};
   callCommand("profilerDump", 1, argv);   // no marker open: the dump runs at once
   gProfiler = nullptr;

   S32 titles = 0;
   for (const auto &l : console.log)
      titles += l.text == "Profiler Data Dump:";
   EXPECT_EQ(titles, 1);      // the dump's own console lines allocate without recursing into it
   EXPECT_GE(invocations(console.log, "MemoryAlloc"), 2);
   EXPECT_GE(invocations(console.log, "MemoryFree"), 2);
   EXPECT_EQ(invocations(console.log, "MemoryRealloc"), 1);
   EXPECT_EQ(p.getStackDepth(), 0);
   EXPECT_TRUE(p.isEnabled());
}

TEST_F(ProfilerTest, ConsoleFunctionsActOnTheProcessProfiler)
{
   struct Entry { const char *name; const char *usage; S32 args; };
   const Entry entries[] = {
      {"profilerMarkerEnable", "profilerEnable(markerName, true/false);", 3},
      {"profilerEnable",       "profilerEnable(true/false);",             2},
      {"profilerDump",         "profilerDump();",                         1},
      {"profilerDumpToFile",   "profilerDumpToFile(filename);",           2},
   };
   for (const Entry &e : entries)
   {
      const PlatformConsole::Command *c = FakeConsole::command(e.name);
      ASSERT_NE(c, nullptr) << e.name;
      EXPECT_STREQ(c->usage, e.usage);
      EXPECT_EQ(c->minArgs, e.args);
      EXPECT_EQ(c->maxArgs, e.args);
      ASSERT_NE(c->vc, nullptr);
   }

   const std::string tooLong(Profiler::DumpFileNameSize, 'x');
   const char *enableOn[] = {"profilerEnable", "true"};
   const char *markerOff[] = {"profilerMarkerEnable", "ptA", "false"};
   const char *markerOn[] = {"profilerMarkerEnable", "ptA", "1"};
   const char *dump[] = {"profilerDump"};
   const char *dumpLong[] = {"profilerDumpToFile", tooLong.c_str()};

   // With no profiler every one of them does nothing.
   callCommand("profilerEnable", 2, enableOn);
   callCommand("profilerMarkerEnable", 3, markerOff);
   callCommand("profilerDump", 1, dump);
   callCommand("profilerDumpToFile", 2, dumpLong);
   EXPECT_TRUE(sgA.mEnabled);
   EXPECT_TRUE(console.log.empty());

   gProfiler = &p;
   callCommand("profilerEnable", 2, enableOn);
   callCommand("profilerMarkerEnable", 3, markerOff);
   const bool offSeen = !sgA.mEnabled;
   callCommand("profilerMarkerEnable", 3, markerOn);
   callCommand("profilerDumpToFile", 2, dumpLong);
   callCommand("profilerDump", 1, dump);
   gProfiler = nullptr;

   EXPECT_TRUE(offSeen);
   EXPECT_TRUE(sgA.mEnabled);
   ASSERT_GE(console.log.size(), 2u);
   EXPECT_EQ(console.log[0].level, PlatformConsole::Error);
   EXPECT_NE(console.log[0].text.find("profilerDumpToFile"), std::string::npos);
   EXPECT_EQ(console.log[1].text, "Profiler Data Dump:");
   section(&sgA, 1);
   EXPECT_TRUE(p.isEnabled());
}
} // namespace
