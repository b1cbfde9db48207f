//-----------------------------------------------------------------------------
// The engine heap against the system allocator on one mixed-size workload:
// a ring of live blocks, each step freeing the oldest and allocating a new one
// of a size drawn from a fixed, mostly small distribution. Both allocators see
// exactly the same sequence. Prints the engine/system time ratio at the end.
//-----------------------------------------------------------------------------
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>
#include "platform/platform.h"
#include "platform/platformMemory.h"

namespace
{
const size_t LiveBlocks = 4096;
const size_t SequenceLength = 1 << 16;

// Request sizes: mostly small objects, some strings and arrays, a few buffers.
const std::vector<U32> &sizes()
{
   static const std::vector<U32> seq = [] {
      std::mt19937 rng(4242);
      std::vector<U32> v(SequenceLength);
      for (U32 &s : v)
      {
         U32 roll = rng() % 100;
         s = roll < 60 ? 8 + rng() % 56 : roll < 90 ? 64 + rng() % 448 : roll < 99 ? 512 + rng() % 3584 : 4096 + rng() % 61440;
      }
      return v;
   }();
   return seq;
}

template <class Alloc, class Free>
void runRing(benchmark::State &state, Alloc alloc, Free release)
{
   const std::vector<U32> &seq = sizes();
   std::vector<void *> ring(LiveBlocks, nullptr);
   size_t slot = 0, next = 0;
   for (auto _ : state)
   {
      release(ring[slot]);
      void *p = alloc(seq[next]);
      static_cast<U8 *>(p)[0] = 1;   // touch it, as a caller would
      ring[slot] = p;
      benchmark::DoNotOptimize(p);
      slot = (slot + 1) % LiveBlocks;
      next = (next + 1) % SequenceLength;
   }
   for (void *p : ring)
      release(p);
   state.SetItemsProcessed(state.iterations());
}

void BM_EngineHeap(benchmark::State &state)
{
   runRing(state, [](U32 n) { return dMalloc(n); }, [](void *p) { dFree(p); });
}

void BM_PrivateEngineHeap(benchmark::State &state)
{
   static Memory::Heap heap;
   runRing(state, [](U32 n) { return heap.alloc(n, false); }, [](void *p) { heap.free(p); });
}

void BM_SystemAllocator(benchmark::State &state)
{
   runRing(state, [](U32 n) { return malloc(n); }, [](void *p) { free(p); });
}

BENCHMARK(BM_EngineHeap);
BENCHMARK(BM_PrivateEngineHeap);
BENCHMARK(BM_SystemAllocator);

// Keeps each benchmark's time per iteration (the median over repetitions)
// so the ratio can be printed after.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
   RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

   std::map<std::string, std::vector<double>> times;
   std::map<std::string, double> medians;

   void ReportRuns(const std::vector<Run> &runs) override
   {
      for (const Run &r : runs)
      {
         const std::string &name = r.run_name.function_name;
         if (r.run_type == Run::RT_Iteration && r.iterations)
            times[name].push_back(r.GetAdjustedRealTime());
         else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
            medians[name] = r.GetAdjustedRealTime();
      }
      ConsoleReporter::ReportRuns(runs);
   }

   double timeOf(const std::string &name)
   {
      if (medians.count(name))
         return medians[name];
      std::vector<double> &v = times[name];
      if (v.empty())
         return 0;
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
   }
};
} // namespace

int main(int argc, char **argv)
{
   benchmark::Initialize(&argc, argv);
   RatioReporter reporter;
   benchmark::RunSpecifiedBenchmarks(&reporter);
   double sys = reporter.timeOf("BM_SystemAllocator");
   if (sys > 0)
      for (const char *name : {"BM_EngineHeap", "BM_PrivateEngineHeap"})
         if (double t = reporter.timeOf(name))
            printf("%s / BM_SystemAllocator time ratio: %.2f\n", name, t / sys);
   benchmark::Shutdown();
   return 0;
}
