//-----------------------------------------------------------------------------
// Thread counts for shared-out work (workerThreads.h).
//-----------------------------------------------------------------------------
#include <cstdlib>
#include <thread>
#include "huebake/workerThreads.h"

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
      const unsigned hw = std::thread::hardware_concurrency();
      threads = work < (U64(1) << 20) || hw == 0 ? 1 : (hw > 4 ? 4 : int(hw));
   }
   if (U32(threads) > pieces)
      threads = pieces < 1 ? 1 : int(pieces);
   return threads;
}
