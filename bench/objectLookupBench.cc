//-----------------------------------------------------------------------------
// The object side of script work, without the interpreter around it:
// finding an object by the text a script hands over (a name, an id), reading
// and writing one of its dynamic fields (from C++ and as compiled code does),
// and interning numbered names as the global arrays do ("$cell" and an index).
//-----------------------------------------------------------------------------
#include <benchmark/benchmark.h>

#include "platform/platform.h"
#include "console/arrayNames.h"
#include "console/console.h"
#include "console/scriptFields.h"
#include "console/simBase.h"
#include "core/stringTable.h"
#include "core/tVector.h"

namespace
{
   SimObject *sgTarget = nullptr;

   void setUpOnce()
   {
      static bool done = false;
      if (done)
         return;
      done = true;
      _StringTable::create();
      Con::init();
      Sim::startManager();
      // A few named objects beside the one asked for, as in a running game.
      for (S32 i = 0; i < 64; i++)
      {
         char name[32];
         dSprintf(name, sizeof(name), "BenchOther%d", i);
         SimObject *other = new SimObject;
         other->registerObject(name);
      }
      sgTarget = new SimObject;
      sgTarget->registerObject("BenchTarget");
      sgTarget->setDataField(StringTable->insert("count"), nullptr, "0");
      sgTarget->setDataField(StringTable->insert("step"), nullptr, "2");
   }
}

// The text arrives in a buffer of its own each time, as it does from a
// script variable.
static void BM_FindObjectByName(benchmark::State &state)
{
   setUpOnce();
   char text[32];
   for (auto _ : state)
   {
      dStrcpy(text, "BenchTarget");
      benchmark::DoNotOptimize(Sim::findObject(text));
   }
}
BENCHMARK(BM_FindObjectByName);

static void BM_FindObjectById(benchmark::State &state)
{
   setUpOnce();
   char text[32];
   dSprintf(text, sizeof(text), "%u", sgTarget->getId());
   for (auto _ : state)
      benchmark::DoNotOptimize(Sim::findObject(text));
}
BENCHMARK(BM_FindObjectById);

// Two names asked in turn: the last-name check misses every time.
static void BM_FindObjectTwoNames(benchmark::State &state)
{
   setUpOnce();
   const char *names[2] = { "BenchTarget", "BenchOther7" };
   U32 i = 0;
   for (auto _ : state)
      benchmark::DoNotOptimize(Sim::findObject(names[i++ & 1]));
}
BENCHMARK(BM_FindObjectTwoNames);

// Two fields read and one written with a value of the same length, the
// work of "%o.count = (%o.count + %o.step) % 1000".
static void BM_DynamicFieldReadWrite(benchmark::State &state)
{
   setUpOnce();
   StringTableEntry count = StringTable->insert("count"), step = StringTable->insert("step");
   const char *values[2] = { "980", "982" };
   U32 i = 0;
   for (auto _ : state)
   {
      benchmark::DoNotOptimize(sgTarget->getDataField(count, "", true));
      benchmark::DoNotOptimize(sgTarget->getDataField(step, "", true));
      sgTarget->setDataField(count, "", values[i++ & 1], true);
   }
}
BENCHMARK(BM_DynamicFieldReadWrite);

// The same work as compiled code does it: both fields read as numbers
// through the remembered entries, the sum's text stored back.
static void BM_ScriptFieldReadWrite(benchmark::State &state)
{
   setUpOnce();
   StringTableEntry count = StringTable->insert("count"), step = StringTable->insert("step");
   const char *values[2] = { "980", "982" };
   U32 i = 0;
   for (auto _ : state)
   {
      benchmark::DoNotOptimize(ScriptFields::loadFloat(sgTarget, count, ""));
      benchmark::DoNotOptimize(ScriptFields::loadFloat(sgTarget, step, ""));
      ScriptFields::storeText(sgTarget, count, "", values[i++ & 1]);
   }
}
BENCHMARK(BM_ScriptFieldReadWrite);

// Interning names that are already there, as reading a global array does.
static void BM_InternNumberedNames(benchmark::State &state)
{
   setUpOnce();
   const S32 count = S32(state.range(0));
   Vector<char> texts;
   texts.setSize(U32(count) * 16);
   for (S32 i = 0; i < count; i++)
   {
      dSprintf(&texts[U32(i) * 16], 16, "$cell%d", i);
      StringTable->insert(&texts[U32(i) * 16]);
   }
   S32 i = 0;
   for (auto _ : state)
   {
      benchmark::DoNotOptimize(StringTable->insert(&texts[U32(i) * 16]));
      if (++i == count)
         i = 0;
   }
}
BENCHMARK(BM_InternNumberedNames)->Arg(100000);

// The same names through the indexed-name cache the interpreter asks.
static void BM_ArrayNameNumbered(benchmark::State &state)
{
   setUpOnce();
   const S32 count = S32(state.range(0));
   Vector<char> texts;
   Vector<U32> lens;
   texts.setSize(U32(count) * 16);
   lens.setSize(U32(count));
   for (S32 i = 0; i < count; i++)
   {
      lens[U32(i)] = U32(dSprintf(&texts[U32(i) * 16], 16, "$cell%d", i));
      ArrayNames::intern(&texts[U32(i) * 16], lens[U32(i)]);
   }
   S32 i = 0;
   for (auto _ : state)
   {
      benchmark::DoNotOptimize(ArrayNames::intern(&texts[U32(i) * 16], lens[U32(i)]));
      if (++i == count)
         i = 0;
   }
}
BENCHMARK(BM_ArrayNameNumbered)->Arg(100000);

BENCHMARK_MAIN();
