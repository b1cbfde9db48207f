//-----------------------------------------------------------------------------
// The engine heap against the system allocator on one mixed-size workload:
// a ring of live blocks, each step freeing the oldest and allocating a new one
// of a size drawn from a fixed, mostly small distribution. Both allocators see
// exactly the same sequence. Prints the engine/system time ratio at the end.
//-----------------------------------------------------------------------------
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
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

// Keeps each run's time per iteration so the ratio can be printed after.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
   std::map<std::string, double> perItem;
   void ReportRuns(const std::vector<Run> &runs) override
   {
      for (const Run &r : runs)
         if (r.iterations)
            perItem[r.benchmark_name()] = r.GetAdjustedRealTime();
      ConsoleReporter::ReportRuns(runs);
   }
};
} // namespace

int main(int argc, char **argv)
{
   benchmark::Initialize(&argc, argv);
   RatioReporter reporter;
   benchmark::RunSpecifiedBenchmarks(&reporter);
   auto sys = reporter.perItem.find("BM_SystemAllocator");
   if (sys != reporter.perItem.end() && sys->second > 0)
      for (const char *name : {"BM_EngineHeap", "BM_PrivateEngineHeap"})
      {
         auto it = reporter.perItem.find(name);
         if (it != reporter.perItem.end())
            printf("%s / BM_SystemAllocator time ratio: %.2f\n", name, it->second / sys->second);
      }
   benchmark::Shutdown();
   return 0;
}
