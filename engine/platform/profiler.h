//-----------------------------------------------------------------------------
// The instrumenting profiler.
//
// Code brackets a section with PROFILE_START(name) and PROFILE_END(). While
// the profiler is enabled, each (enclosing path, marker) pair becomes a node
// of a call tree that accumulates its invocations, its total cycles and the
// cycles spent in markers nested inside it, timed with the processor's
// time-stamp counter. Switching the profiler on or off, and dumping what it
// gathered, wait until no marker is open, so every section is measured whole.
//
// The heap's own sections ("MemoryAlloc", "MemoryFree", "MemoryRealloc") are
// markers too, so the profiler keeps its records in the system heap
// (dRealMalloc): an allocation from the engine heap here would re-enter it.
// For the same reason a dump never runs from inside the heap, whose lock is
// held and whose caller is half-way through a change: it waits for the next
// code marker to close at depth 0, and the console's dump functions run it
// at once when no marker is open.
//
// One profiler serves the process: the static aProfiler, reached through
// gProfiler. It starts disabled; script switches it on with profilerEnable.
//-----------------------------------------------------------------------------
#ifndef _EF_PROFILER_H_
#define _EF_PROFILER_H_

#include "platform/types.h"

//------------------------------------------------------------------------------
// The time-stamp counter

void startHighResolutionTimer(U32 *time);   // store the counter: time[0] low half, time[1] high half
U32  endHighResolutionTimer(U32 *time);     // cycles since, as the 32-bit difference of the low halves

/// Tests replace the counter with a source of their own; null restores it.
typedef U64 (*CycleCounter)();
void setHighResolutionTimerSource(CycleCounter counter);

//------------------------------------------------------------------------------
/// One marker, by name: created once, as a function-local static at its site.
struct ProfilerRootData
{
   const char             *mName;               ///< the marker's name, not copied
   U32                     mNameHash;           ///< picks the chain in a parent's child table
   struct ProfilerData    *mFirstProfilerData;  ///< this marker's tree nodes, through mNextForRoot
   ProfilerRootData       *mNextRoot;           ///< next marker of sRootList
   F64                     mTotalTime;          ///< cycles inside the marker
   F64                     mSubTime;            ///< of those, cycles inside nested markers
   U32                     mTotalInvokeCount;   ///< entries since the last dump
   bool                    mEnabled;            ///< false: the marker is transparent

   static ProfilerRootData *sRootList;          ///< every marker, newest first

   ProfilerRootData(const char *name);          // join sRootList; a name already there breaks into the debugger
   static U32 hashName(const char *name);       // case-folding hash of a marker name
};

//------------------------------------------------------------------------------
/// One node of the call tree: a marker entered along one path of markers.
struct ProfilerData
{
   enum { ChildHashSize = 32 };

   ProfilerRootData *mRoot;                 ///< its marker; null for the tree's root
   ProfilerData     *mNextForRoot;          ///< next node of the same marker
   ProfilerData     *mNextProfilerData;     ///< next node of the profiler's list of all nodes
   ProfilerData     *mNextHash;             ///< next node of the same chain in the parent's table
   ProfilerData     *mParent;
   ProfilerData     *mNextSibling;
   ProfilerData     *mFirstChild;           ///< children, newest first until a dump sorts them
   ProfilerData     *mChildHash[ChildHashSize]; ///< chains by the child marker's mNameHash & 31
   ProfilerData     *mLastSeenProfiler;     ///< the child entered last, looked at first
   U32               mHash;                 ///< the marker's name hash
   U32               mSubDepth;             ///< re-entries of the same marker directly inside itself
   U32               mInvokeCount;          ///< entries since the last dump
   U32               mStartTime[2];         ///< counter at entry, low half first
   F64               mTotalTime;            ///< cycles inside this node
   F64               mSubTime;              ///< of those, cycles inside its children
};

//------------------------------------------------------------------------------
class Profiler
{
 public:
   enum { DumpFileNameSize = 256 };

   Profiler();                                   // disabled; makes the root node, sets gProfiler
   ~Profiler();                                  // resets, frees the root node, clears gProfiler

   void hashPush(ProfilerRootData *root);        // enter a marker
   void hashPop();                               // leave the innermost marker
   void hashPopInHeap();                         // leave a heap marker: as hashPop, but a pending dump waits
   void dumpIfIdle();                            // run a pending dump now if no marker is open
   void enable(bool enabled);                    // takes effect when no marker is open
   void dumpToConsole();                         // dump when no marker is open (drops a pending file dump)
   bool dumpToFile(const char *fileName);        // the same to a file; false (nothing asked) for a name too long
   void reset();                                 // disable and forget everything gathered
   void enableMarker(const char *name, bool enable); // reset, then switch markers by name or "prefix*"

   bool isEnabled() const { return mEnabled; }   // markers are being timed now
   S32  getStackDepth() const { return mStackDepth; } // markers open now
   ProfilerData *getRootProfilerData() const { return mRootProfilerData; }
   ProfilerData *getCurrentProfilerData() const { return mCurrentProfilerData; }

 private:
   Profiler(const Profiler &) = delete;
   Profiler &operator=(const Profiler &) = delete;

   void pop(bool mayDump);                       // hashPop, with the dump at depth 0 allowed or not
   void updateHeapHook();                        // the heap's hook set only while it can matter
   void dump();                                  // write what is pending, then clear the requests

   U32           mCurrentHash;                   ///< name hash of the innermost open marker
   ProfilerData *mCurrentProfilerData;           ///< node of the innermost open marker
   ProfilerData *mProfileList;                   ///< every node but the root
   ProfilerData *mRootProfilerData;              ///< the tree's root
   bool          mEnabled;
   S32           mStackDepth;                    ///< open markers, counted even while disabled
   bool          mNextEnable;                    ///< mEnabled once no marker is open
   U32           mMaxStackDepth;                 ///< 256; recorded only
   bool          mDumpToConsole;                 ///< a console dump is pending
   bool          mDumpToFile;                    ///< a file dump is pending
   char          mDumpFileName[DumpFileNameSize];
};

/// The process's profiler: aProfiler while it exists, otherwise null.
extern Profiler *gProfiler;

//------------------------------------------------------------------------------
// Markers. The names are bare identifiers, one site per name; PROFILE_START
// and PROFILE_END must pair. PROFILE_SCOPE closes itself on leaving its scope.

#define PROFILE_START(name)                                       \
   do                                                             \
   {                                                              \
      static ProfilerRootData pdata##name##obj(#name);            \
      if (gProfiler)                                              \
         gProfiler->hashPush(&pdata##name##obj);                  \
   } while (0)

#define PROFILE_END()                                             \
   do                                                             \
   {                                                              \
      if (gProfiler)                                              \
         gProfiler->hashPop();                                    \
   } while (0)

/// Closes on the profiler it opened on, so a push and its pop always pair.
struct ScopedProfiler
{
   Profiler *mProfiler;
   explicit ScopedProfiler(ProfilerRootData *root) : mProfiler(gProfiler) { if (mProfiler) mProfiler->hashPush(root); }
   ~ScopedProfiler() { if (mProfiler) mProfiler->hashPop(); }
};

#define PROFILE_SCOPE(name)                                       \
   static ProfilerRootData pdata##name##obj(#name);               \
   ScopedProfiler scopedProfiler##name##obj(&pdata##name##obj)

#endif // _EF_PROFILER_H_
