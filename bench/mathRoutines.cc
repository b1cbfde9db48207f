//-----------------------------------------------------------------------------
// Speed of the math library's innermost routines: the matrix product
// variants, bulk dot products over padded points, box transforms and the
// segment-box test.
//-----------------------------------------------------------------------------
#include <benchmark/benchmark.h>
#include <random>
#include <vector>
#include "math/mBox.h"
#include "math/mMathRoutines.h"
#include "math/mMatrix.h"

namespace
{
// Times matrix products, bulk dot products, box transforms and segment-box tests on small
// in-memory inputs. Random inputs come from generators with fixed seeds and are filled before
// timing starts, so runs with the same library repeat the same work.
MatrixF randomMatrix(std::mt19937 &rng)
{
   std::uniform_real_distribution<float> v(-2, 2);
   MatrixF m;
   for (F32 &e : m.m)
      e = v(rng);
   return m;
}

// The routine is a template argument, so the variants share one loop and, through the same seed,
// the same two matrices.
template <void (*Product)(const F32 *, const F32 *, F32 *)>
void BM_MatrixProduct(benchmark::State &state)
{
   std::mt19937 rng(1);
   MatrixF a = randomMatrix(rng), b = randomMatrix(rng), r;
   for (auto _ : state)
   {
      Product(a.m, b.m, r.m);
      benchmark::DoNotOptimize(r.m);
      // Makes the compiler treat the stored product as observed, so the repeated writes are not
      // dropped.
      benchmark::ClobberMemory();
   }
}
BENCHMARK(BM_MatrixProduct<default_matF_x_matF_C>)->Name("MatrixProduct/portable");
BENCHMARK(BM_MatrixProduct<SSE_MatrixF_x_MatrixF>)->Name("MatrixProduct/four-lane");
BENCHMARK(BM_MatrixProduct<Athlon_MatrixF_x_MatrixF>)->Name("MatrixProduct/two-lane");

void BM_BulkDot(benchmark::State &state)
{
   struct Padded { F32 p[3]; F32 pad; };
   std::vector<Padded> pts(state.range(0));
   std::mt19937 rng(2);
   std::uniform_real_distribution<float> v(-100, 100);
   for (Padded &p : pts)
      p = { { v(rng), v(rng), v(rng) }, 0 };
   std::vector<F32> out(pts.size());
   F32 ref[3] = { 0.3f, -0.5f, 0.8f };
   for (auto _ : state)
   {
      // The stride is 16 bytes, three floats and the pad, so 4096 points span 64 KiB.
      m_point3F_bulk_dot(ref, pts[0].p, U32(pts.size()), sizeof(Padded), out.data());
      benchmark::ClobberMemory();
   }
   state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BulkDot)->Arg(64)->Arg(4096);

void BM_BoxTransform(benchmark::State &state)
{
   MatrixF m(EulerF(0.3f, 0.2f, 1.1f), Point3F(4, 5, 6));
   for (auto _ : state)
   {
      // Rebuilt each time because the transform overwrites the box; otherwise its result would
      // feed the next iteration.
      Box3F b(-1, -2, -3, 1, 2, 3);
      m.mul(b);
      benchmark::DoNotOptimize(b);
   }
}
BENCHMARK(BM_BoxTransform);

void BM_CollideLine(benchmark::State &state)
{
   std::mt19937 rng(3);
   std::uniform_real_distribution<float> v(-4, 4);
   std::vector<Point3F> ends(2048);
   for (Point3F &p : ends)
      p.set(v(rng), v(rng), v(rng));
   Box3F box(-1, -1, -1, 1, 1, 1);
   size_t i = 0, hits = 0;
   for (auto _ : state)
   {
      F32 t;
      Point3F n;
      hits += box.collideLine(ends[i], ends[i + 1], &t, &n);
      // Takes the end points in pairs, giving 1024 segments. The index stays even, so i + 1 is at
      // most 2047, and 2046 + 2 wraps to 0.
      i = (i + 2) & 2047;
   }
   benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_CollideLine);
} // namespace

BENCHMARK_MAIN();
