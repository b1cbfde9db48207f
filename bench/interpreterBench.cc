//-----------------------------------------------------------------------------
// Interpreter speed: a recursive script function, a loop that builds a
// string, and field reads and writes on an object. Each iteration is one
// call from native code into the script function under test.
//-----------------------------------------------------------------------------
#include <benchmark/benchmark.h>

#include "platform/platform.h"
#include "console/codeBlock.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/stringTable.h"

namespace
{
   const char *sgScript =
      "function fib(%n) { if (%n < 2) return %n; return fib(%n - 1) + fib(%n - 2); }"
      "function build(%n) { %s = \"\"; for (%i = 0; %i < %n; %i++) %s = %s @ \"x\" @ %i; return strlen(%s); }"
      "function fields(%obj, %n) {"
      "   for (%i = 0; %i < %n; %i++) { %obj.count = %obj.count + 1; %obj.last = %obj.name @ %i; }"
      "   return %obj.count; }"
      "new SimObject(BenchTarget) { count = 0; name = \"target\"; };";

   // The console, the sim manager and the functions above, brought up once.
   void setUpOnce()
   {
      static bool done = false;
      if (done)
         return;
      done = true;
      _StringTable::create();
      Con::init();
      Sim::startManager();
      // Compiled directly, which also links the compiler and the
      // interpreter's built-in functions into this program.
      CodeBlock *block = new CodeBlock;
      block->compileExec(nullptr, sgScript, false, false);
   }
}

static void BM_RecursiveFib(benchmark::State &state)
{
   setUpOnce();
   const char *n = state.range(0) == 15 ? "15" : "20";
   for (auto _ : state)
      benchmark::DoNotOptimize(Con::executef(2, "fib", n));
   // Script calls per iteration: fib(n) makes 2 * fib(n + 1) - 1 calls.
   state.counters["calls"] = benchmark::Counter(state.range(0) == 15 ? 1973 : 21891, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RecursiveFib)->Arg(15)->Arg(20)->Unit(benchmark::kMicrosecond);

static void BM_StringBuildingLoop(benchmark::State &state)
{
   setUpOnce();
   char n[16];
   dSprintf(n, sizeof(n), "%d", S32(state.range(0)));
   for (auto _ : state)
      benchmark::DoNotOptimize(Con::executef(2, "build", n));
   state.counters["appends"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StringBuildingLoop)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

static void BM_FieldAccess(benchmark::State &state)
{
   setUpOnce();
   char n[16];
   dSprintf(n, sizeof(n), "%d", S32(state.range(0)));
   for (auto _ : state)
      benchmark::DoNotOptimize(Con::executef(3, "fields", "BenchTarget", n));
   state.counters["iterations"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FieldAccess)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
