//-----------------------------------------------------------------------------
// Namespace lookup after a definition: every definition invalidates the
// lookup caches, so a script that declares a function and then calls one
// rebuilds the cache of the namespace it calls through each time. The
// benchmark holds a namespace of a given number of functions and, per
// iteration, redefines one and looks one up.
//-----------------------------------------------------------------------------
#include <benchmark/benchmark.h>

#include "platform/platform.h"
#include "console/console.h"
#include "console/consoleInternal.h"
#include "core/stringTable.h"

namespace
{
   const char *cbenchFn(SimObject *, S32, const char **) { return ""; }

   void setUpOnce()
   {
      static bool done = false;
      if (done)
         return;
      done = true;
      _StringTable::create();
      Con::init();
   }

   // A namespace of its own holding `count` functions.
   Namespace *namespaceOf(S32 count)
   {
      char name[64];
      dSprintf(name, sizeof(name), "NamespaceBench%d", count);
      Namespace *ns = Con::lookupNamespace(name);
      for (S32 i = 0; i < count; i++)
      {
         dSprintf(name, sizeof(name), "benchFn%d", i);
         ns->addCommand(StringTable->insert(name), cbenchFn, "benchFn()", 0, 0);
      }
      return ns;
   }
}

static void BM_DefineThenLookUp(benchmark::State &state)
{
   setUpOnce();
   const S32  count = S32(state.range(0));
   Namespace *ns = namespaceOf(count);
   StringTableEntry redefined = StringTable->insert("benchFn0");
   StringTableEntry called = StringTable->insert("benchFn1");
   for (auto _ : state)
   {
      ns->addCommand(redefined, cbenchFn, "benchFn()", 0, 0);
      benchmark::DoNotOptimize(ns->lookup(called));
   }
   state.counters["functions"] = double(count);
}
BENCHMARK(BM_DefineThenLookUp)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
