//-----------------------------------------------------------------------------
// The instrumenting profiler: markers, the call tree, dumps and the console
// functions.
//-----------------------------------------------------------------------------
#include "platform/profiler.h"
#include "platform/platform.h"
#include "platform/platformConsole.h"
#include "platform/platformFile.h"
#include "platform/platformMemory.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <ctime>
#endif

Profiler *gProfiler = nullptr;
ProfilerRootData *ProfilerRootData::sRootList = nullptr;

//=============================================================================
// The time-stamp counter
//=============================================================================

static U64 readTimeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
   return __rdtsc();
#else
   timespec ts;
   clock_gettime(CLOCK_MONOTONIC, &ts);
   return U64(ts.tv_sec) * 1000000000ull + U64(ts.tv_nsec);
#endif
}

static CycleCounter sgCycleCounter = readTimeStampCounter;

void setHighResolutionTimerSource(CycleCounter counter)
{
   sgCycleCounter = counter ? counter : readTimeStampCounter;
}

void startHighResolutionTimer(U32 *time)
{
   const U64 now = sgCycleCounter();
   time[0] = U32(now);
   time[1] = U32(now >> 32);
}

// Only the low halves take part: a section longer than 2^32 cycles wraps.
U32 endHighResolutionTimer(U32 *time)
{
   return U32(sgCycleCounter()) - time[0];
}

//=============================================================================
// Markers
//=============================================================================

U32 ProfilerRootData::hashName(const char *name)
{
   U32 h = 2166136261u;
   for (const U8 *p = reinterpret_cast<const U8 *>(name); *p; p++)
      h = (h ^ U8(dToupper(char(*p)))) * 16777619u;
   return h;
}

ProfilerRootData::ProfilerRootData(const char *name)
{
   // Two markers of one name would share their rows in a dump and fight over
   // the same tree nodes' identity; stop where the second one is declared.
   for (ProfilerRootData *walk = sRootList; walk; walk = walk->mNextRoot)
      if (!dStrcmp(walk->mName, name))
         Platform::debugBreak();

   mName = name;
   mNameHash = hashName(name);
   mFirstProfilerData = nullptr;
   mNextRoot = sRootList;
   sRootList = this;
   mTotalTime = 0;
   mSubTime = 0;
   mTotalInvokeCount = 0;
   mEnabled = true;
}

//=============================================================================
// The heap's markers
//
// The heap names its sections by text; these are the markers they stand for.
// They are defined before aProfiler so they exist before the hook is set.
//=============================================================================

static ProfilerRootData sgMemoryAllocRoot("MemoryAlloc");
static ProfilerRootData sgMemoryFreeRoot("MemoryFree");
static ProfilerRootData sgMemoryReallocRoot("MemoryRealloc");

static void memoryProfileHook(const char *section, bool enter)
{
   Profiler *profiler = gProfiler;
   if (!profiler)
      return;
   if (!enter)
   {
      profiler->hashPopInHeap();
      return;
   }
   // The heap's three names differ at their seventh character.
   ProfilerRootData *root = section[6] == 'A'   ? &sgMemoryAllocRoot
                            : section[6] == 'F' ? &sgMemoryFreeRoot
                                                : &sgMemoryReallocRoot;
   profiler->hashPush(root);
}

//=============================================================================
// Nodes
//=============================================================================

// A node with cleared tables and totals, from the system heap.
static ProfilerData *newProfilerData()
{
   ProfilerData *data = static_cast<ProfilerData *>(dRealMalloc(sizeof(ProfilerData)));
   if (!data)
      return nullptr;
   dMemset(data, 0, sizeof(ProfilerData));
   return data;
}

//=============================================================================
// Profiler
//=============================================================================

Profiler aProfiler;

Profiler::Profiler()
{
   mCurrentHash = 0;
   mRootProfilerData = newProfilerData();
   mCurrentProfilerData = mRootProfilerData;
   mProfileList = nullptr;
   mEnabled = false;
   mStackDepth = 0;
   mNextEnable = false;
   mMaxStackDepth = 256;
   mDumpToConsole = false;
   mDumpToFile = false;
   mDumpFileName[0] = 0;
   gProfiler = this;
   updateHeapHook();
}

// The heap's sections matter only while the profiler times them or has an
// enable change waiting for the next return to depth 0; otherwise the heap
// runs with no hook at all. The hook changes only between heap sections (the
// profiler is never called from inside one but through the hook), so every
// section the hook saw open it also sees close.
void Profiler::updateHeapHook()
{
   if (gProfiler == this)
      Memory::setProfileHook((mEnabled || mNextEnable) ? memoryProfileHook : nullptr);
}

Profiler::~Profiler()
{
   reset();
   dRealFree(mRootProfilerData);
   mRootProfilerData = mCurrentProfilerData = nullptr;
   if (gProfiler == this)
   {
      Memory::setProfileHook(nullptr);
      gProfiler = nullptr;
   }
}

//-----------------------------------------------------------------------------
// Entering a marker
//-----------------------------------------------------------------------------
void Profiler::hashPush(ProfilerRootData *root)
{
   mStackDepth++;
   if (!mEnabled)
      return;

   ProfilerData *parent = mCurrentProfilerData;
   if (!root->mEnabled || parent->mRoot == root)
   {
      parent->mSubDepth++;
      return;
   }

   ProfilerData *data = parent->mLastSeenProfiler;
   if (!data || data->mRoot != root)
   {
      const U32 index = root->mNameHash & (ProfilerData::ChildHashSize - 1);
      data = parent->mChildHash[index];
      while (data && data->mRoot != root)
         data = data->mNextHash;
      if (!data)
      {
         data = newProfilerData();
         if (!data)
         {
            // No memory for the node: the section is left out, not lost track of.
            parent->mSubDepth++;
            return;
         }
         data->mRoot = root;
         data->mHash = root->mNameHash;
         data->mParent = parent;
         data->mNextForRoot = root->mFirstProfilerData;
         root->mFirstProfilerData = data;
         data->mNextProfilerData = mProfileList;
         mProfileList = data;
         data->mNextHash = parent->mChildHash[index];
         parent->mChildHash[index] = data;
         data->mNextSibling = parent->mFirstChild;
         parent->mFirstChild = data;
      }
   }

   root->mTotalInvokeCount++;
   data->mInvokeCount++;
   startHighResolutionTimer(data->mStartTime);
   parent->mLastSeenProfiler = data;
   mCurrentProfilerData = data;
   mCurrentHash = data->mHash;
}

//-----------------------------------------------------------------------------
// Leaving a marker. Back at depth 0 a change of enable takes effect, whatever
// kind of marker closed last, and the pending dump runs unless the marker
// was the heap's.
//-----------------------------------------------------------------------------
void Profiler::hashPop()
{
   pop(true);
}

void Profiler::hashPopInHeap()
{
   pop(false);
}

void Profiler::dumpIfIdle()
{
   if (mStackDepth == 0 && (mDumpToConsole || mDumpToFile))
   {
      dump();
      startHighResolutionTimer(mCurrentProfilerData->mStartTime);
   }
}

void Profiler::pop(bool mayDump)
{
   mStackDepth--;

   if (mEnabled)
   {
      ProfilerData *data = mCurrentProfilerData;
      if (data->mSubDepth)
         data->mSubDepth--;
      else if (data->mParent)
      {
         const F64 t = endHighResolutionTimer(data->mStartTime);
         ProfilerData *parent = data->mParent;
         data->mTotalTime += t;
         parent->mSubTime += t;
         data->mRoot->mTotalTime += t;
         if (parent->mRoot)
            parent->mRoot->mSubTime += t;
         mCurrentProfilerData = parent;
         mCurrentHash = parent->mHash;
      }
   }

   if (mStackDepth == 0)
   {
      if (mayDump && (mDumpToConsole || mDumpToFile))
      {
         dump();
         startHighResolutionTimer(mCurrentProfilerData->mStartTime);
      }
      if (!mEnabled && mNextEnable)
         startHighResolutionTimer(mCurrentProfilerData->mStartTime);
      mEnabled = mNextEnable;
      updateHeapHook();
   }
}

void Profiler::enable(bool enabled)
{
   mNextEnable = enabled;
   updateHeapHook();
}

void Profiler::dumpToConsole()
{
   mDumpToConsole = true;
   mDumpToFile = false;
   mDumpFileName[0] = 0;
}

// A name that does not fit is refused rather than cut: a cut name would
// write a different file.
bool Profiler::dumpToFile(const char *fileName)
{
   if (dStrlen(fileName) >= DumpFileNameSize)
      return false;
   dStrcpy(mDumpFileName, fileName);
   mDumpToFile = true;
   mDumpToConsole = false;
   return true;
}

//-----------------------------------------------------------------------------
// Forgetting everything. Markers still open keep counting the depth, but
// their pops no longer find nodes to close, since the profiler is off until
// the next return to depth 0.
//-----------------------------------------------------------------------------
void Profiler::reset()
{
   mEnabled = false;
   for (ProfilerData *walk = mProfileList; walk;)
   {
      ProfilerData *next = walk->mNextProfilerData;
      dRealFree(walk);
      walk = next;
   }
   mProfileList = nullptr;

   for (ProfilerRootData *root = ProfilerRootData::sRootList; root; root = root->mNextRoot)
   {
      root->mFirstProfilerData = nullptr;
      root->mTotalTime = 0;
      root->mSubTime = 0;
      root->mTotalInvokeCount = 0;
   }

   ProfilerData *top = mRootProfilerData;
   top->mFirstChild = nullptr;
   for (U32 i = 0; i < ProfilerData::ChildHashSize; i++)
      top->mChildHash[i] = nullptr;
   top->mLastSeenProfiler = nullptr;
   top->mSubDepth = 0;
   top->mInvokeCount = 0;
   top->mTotalTime = 0;
   top->mSubTime = 0;
   mCurrentProfilerData = top;
   mCurrentHash = 0;
   updateHeapHook();
}

void Profiler::enableMarker(const char *name, bool enable)
{
   reset();
   const dsize_t len = dStrlen(name);
   if (!len)
      return;
   const bool prefix = name[len - 1] == '*';
   for (ProfilerRootData *root = ProfilerRootData::sRootList; root; root = root->mNextRoot)
   {
      const bool match = prefix ? !dStrncmp(root->mName, name, len - 1) : !dStrcmp(root->mName, name);
      if (match)
         root->mEnabled = enable;
   }
}

//=============================================================================
// Dumps
//=============================================================================

namespace
{
/// Where the rows of a dump go: the console, or an open file with each row
/// ended by a newline and cut to the room the file rows have.
struct DumpWriter
{
   File *file;          // null: the console
   F64   grandTotal;    // sum of every marker's self time
   char  indent[512];   // the tree walk's indent; stops growing when full
   U32   indentLen;
   char  line[1024];

   void text(const char *t)
   {
      if (file)
      {
         file->write(U32(dStrlen(t)), t);
         file->write(1, "\n");
      }
      else
         PlatformConsole::printf("%s", t);
   }

   // One row formatted into room characters; a file row cut short still
   // ends its line.
   __attribute__((format(printf, 3, 4))) void row(U32 room, const char *fmt, ...)
   {
      va_list args;
      va_start(args, fmt);
      dVsprintf(line, file ? room : sizeof(line), fmt, args);
      va_end(args);
      text(line);
   }

   F64 percent(F64 cycles) const { return 100.0 * cycles / grandTotal; }

   void markers(ProfilerRootData **sorted, U32 count)
   {
      text("Profiler Data Dump:");
      text("Ordered by non-sub total time -");
      text("%NSTime  % Time  Invoke #  Name");
      for (U32 i = 0; i < count; i++)
      {
         ProfilerRootData *root = sorted[i];
         row(1023, "%7.3f %7.3f %8d %s", percent(root->mTotalTime - root->mSubTime), percent(root->mTotalTime),
             S32(root->mTotalInvokeCount), root->mName);
         root->mTotalTime = 0;
         root->mSubTime = 0;
         root->mTotalInvokeCount = 0;
      }
      text("");
      text("Ordered by stack trace total time -");
      text("% Time  % NSTime  Invoke #  Name");
   }

   void tree(ProfilerData *data)
   {
      row(255, "%7.3f %7.3f %8d %s%s", percent(data->mTotalTime), percent(data->mTotalTime - data->mSubTime),
          S32(data->mInvokeCount), indent, data->mRoot ? data->mRoot->mName : "ROOT");
      data->mTotalTime = 0;
      data->mSubTime = 0;
      data->mInvokeCount = 0;

      const U32 savedLen = indentLen;
      if (indentLen + 2 < sizeof(indent))
      {
         indent[indentLen++] = ' ';
         indent[indentLen++] = ' ';
         indent[indentLen] = 0;
      }

      // Largest total first; a child goes before the first one whose total
      // is not larger, so among equals the later-visited child leads.
      ProfilerData *sorted = nullptr;
      for (ProfilerData *child = data->mFirstChild; child;)
      {
         ProfilerData *next = child->mNextSibling;
         ProfilerData **walk = &sorted;
         while (*walk && (*walk)->mTotalTime > child->mTotalTime)
            walk = &(*walk)->mNextSibling;
         child->mNextSibling = *walk;
         *walk = child;
         child = next;
      }
      data->mFirstChild = sorted;

      for (ProfilerData *child = data->mFirstChild; child; child = child->mNextSibling)
         if (child->mInvokeCount)
            tree(child);

      indentLen = savedLen;
      indent[indentLen] = 0;
   }
};
} // namespace

void Profiler::dump()
{
   const bool wasEnabled = mEnabled;
   mEnabled = false;
   mStackDepth++;

   U32 count = 0;
   for (ProfilerRootData *root = ProfilerRootData::sRootList; root; root = root->mNextRoot)
      count++;
   ProfilerRootData **sorted = static_cast<ProfilerRootData **>(dRealMalloc(sizeof(ProfilerRootData *) * (count + 1)));
   DumpWriter *writer = static_cast<DumpWriter *>(dRealMalloc(sizeof(DumpWriter)));

   if (sorted && writer)
   {
      // Largest self time first; equal self times keep the list's order.
      F64 grandTotal = 0;
      U32 n = 0;
      for (ProfilerRootData *root = ProfilerRootData::sRootList; root; root = root->mNextRoot)
      {
         const F64 self = root->mTotalTime - root->mSubTime;
         grandTotal += self;
         U32 at = n++;
         while (at > 0 && sorted[at - 1]->mTotalTime - sorted[at - 1]->mSubTime < self)
         {
            sorted[at] = sorted[at - 1];
            at--;
         }
         sorted[at] = root;
      }

      writer->grandTotal = grandTotal;
      writer->indent[0] = 0;
      writer->indentLen = 0;

      if (mDumpToConsole)
      {
         writer->file = nullptr;
         writer->markers(sorted, count);
         mCurrentProfilerData->mTotalTime = endHighResolutionTimer(mCurrentProfilerData->mStartTime);
         writer->tree(mCurrentProfilerData);
      }
      if (mDumpToFile && mDumpFileName[0])
      {
         File file;
         if (file.open(mDumpFileName, File::Write) == File::Ok)
         {
            writer->file = &file;
            writer->markers(sorted, count);
            mCurrentProfilerData->mTotalTime = endHighResolutionTimer(mCurrentProfilerData->mStartTime);
            writer->tree(mCurrentProfilerData);
            file.close();
         }
         else
            PlatformConsole::errorf(PlatformConsole::General, "Profiler: could not open %s for writing",
                                    mDumpFileName);
      }
   }
   dRealFree(sorted);
   dRealFree(writer);

   mDumpToConsole = false;
   mDumpToFile = false;
   mDumpFileName[0] = 0;
   mStackDepth--;
   mEnabled = wasEnabled;
}

//=============================================================================
// Console functions
//=============================================================================

static void cprofilerMarkerEnable(SimObject *, S32, const char **argv)
{
   if (gProfiler)
      gProfiler->enableMarker(argv[1], dAtob(argv[2]));
}
static PlatformConsole::Command gprofilerMarkerEnableobj("profilerMarkerEnable", cprofilerMarkerEnable,
                                                         "profilerEnable(markerName, true/false);", 3, 3);

static void cprofilerEnable(SimObject *, S32, const char **argv)
{
   if (gProfiler)
      gProfiler->enable(dAtob(argv[1]));
}
static PlatformConsole::Command gprofilerEnableobj("profilerEnable", cprofilerEnable, "profilerEnable(true/false);",
                                                   2, 2);

// The dump functions run from script, where no heap operation is under
// way: with no marker open that is as good a place for the dump as any, and
// in a program whose only markers are the heap's the only one.
static void cprofilerDump(SimObject *, S32, const char **)
{
   if (!gProfiler)
      return;
   gProfiler->dumpToConsole();
   gProfiler->dumpIfIdle();
}
static PlatformConsole::Command gprofilerDumpobj("profilerDump", cprofilerDump, "profilerDump();", 1, 1);

static void cprofilerDumpToFile(SimObject *, S32, const char **argv)
{
   if (!gProfiler)
      return;
   if (!gProfiler->dumpToFile(argv[1]))
      PlatformConsole::errorf(PlatformConsole::General, "profilerDumpToFile: file name longer than %d characters",
                              Profiler::DumpFileNameSize - 1);
   else
      gProfiler->dumpIfIdle();
}
static PlatformConsole::Command gprofilerDumpToFileobj("profilerDumpToFile", cprofilerDumpToFile,
                                                       "profilerDumpToFile(filename);", 2, 2);
