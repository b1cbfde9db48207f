//-----------------------------------------------------------------------------
// Thread counts for shared-out work (workerThreads.h).
//-----------------------------------------------------------------------------
#include <cstdlib>
#include <thread>
#ifdef __linux__
#include <sched.h>
#endif
#include "huebake/workerThreads.h"

namespace
{

// The processors this process may run on: the affinity mask where the
// system has one (a process pinned to two cores of many gets two), else
// every processor. More workers than that only take turns on the same
// cores, each with its own search tables.
unsigned usableProcessors()
{
#ifdef __linux__
   cpu_set_t set;
   if (sched_getaffinity(0, sizeof(set), &set) == 0)
   {
      const int n = CPU_COUNT(&set);
      if (n > 0)
         return unsigned(n);
   }
#endif
   return std::thread::hardware_concurrency();
}

} // namespace

int workerThreads(U64 work, U32 pieces)
{
   // 0: not set.
   static const int configured = [] {
      const char *v = getenv("HUEBAKE_THREADS");
      if (!v || !*v)
         return 0;
      const int n = atoi(v);
      return n < 1 ? 1 : (n > 64 ? 64 : n);
   }();
   int threads = configured;
   if (threads == 0)
   {
      static const unsigned hw = usableProcessors();
      threads = work < (U64(1) << 20) || hw == 0 ? 1 : (hw > 4 ? 4 : int(hw));
   }
   if (U32(threads) > pieces)
      threads = pieces < 1 ? 1 : int(pieces);
   return threads;
}
