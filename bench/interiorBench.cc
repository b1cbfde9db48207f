//-----------------------------------------------------------------------------
// Interior queries on a built building of 255 rooms (a 15 x 17 grid, most
// neighbours joined by doorways): ray casts per second, point zones,
// polygon queries of player-sized boxes, and loading the file. Queries
// start at random points inside rooms and doorways.
//-----------------------------------------------------------------------------
#include <benchmark/benchmark.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "interiorBuilder.h"
#include "interior/interior.h"
#include "interior/interiorResource.h"
#include "collision/earlyOutPolyList.h"
#include "core/frameAllocator.h"
#include "math/mMatrix.h"
#include "sim/sceneContainer.h"

namespace
{
// Writes the building description as text, all rooms first and then the doors that name them. The
// generator has a fixed seed, so the same doorways appear on every run.
std::string townText()
{
   std::ostringstream s;
   std::mt19937 rng(7);
   const int nx = 15, ny = 17, size = 6;
   // A room is 6 wide on a pitch of 7, which leaves a wall 1 thick between neighbours. Heights
   // cycle through 3, 4 and 5: room r1_0 runs from 7 0 0 to 13 6 4.
   for (int i = 0; i < nx; i++)
      for (int j = 0; j < ny; j++)
         s << "room r" << i << "_" << j << " " << i * (size + 1) << " " << j * (size + 1) << " 0 "
           << i * (size + 1) + size << " " << j * (size + 1) + size << " " << 3 + (i + j) % 3 << "\n";
   for (int i = 0; i < nx; i++)
      for (int j = 0; j < ny; j++)
      {
         const int x1 = i * (size + 1) + size, y1 = j * (size + 1) + size;
         // Three out of four neighbours along x get a door; the last column has no neighbour and
         // draws no number. For r0_0, x1 and y1 are 6, so the door spans 6 2 0 to 7 4 2, just
         // filling the wall's thickness.
         if (i + 1 < nx && rng() % 4)
            s << "door r" << i << "_" << j << " r" << i + 1 << "_" << j << " " << x1 << " " << y1 - 4 << " 0 "
              << x1 + 1 << " " << y1 - 2 << " 2\n";
         // The same along y: for r0_0 the door spans 2 6 0 to 4 7 2.
         if (j + 1 < ny && rng() % 4)
            s << "door r" << i << "_" << j << " r" << i << "_" << j + 1 << " " << x1 - 4 << " " << y1 << " 0 "
              << x1 - 2 << " " << y1 + 1 << " 2\n";
      }
   return s.str();
}

// The built building with the description it came from, which is kept because randomSegments asks
// it for the zone of a point. The interior pointer refers to detail level 0 of the resource. A
// failed parse or build ends the program, as no benchmark could run without it.
struct Town
{
   interiorbuild::Description desc;
   InteriorResource *res = nullptr;
   Interior *it = nullptr;
   Town()
   {
      std::string error;
      if (!interiorbuild::parse(townText(), "town", &desc, &error) || !interiorbuild::build(desc, &res, &error))
      {
         std::fprintf(stderr, "%s\n", error.c_str());
         std::abort();
      }
      it = res->getDetailLevel(0);
   }
};

// Builds on the first call and hands the same building to every later one, so the benchmarks work
// in any order or alone. The frame allocator is set up before the build starts.
Town &town()
{
   static Town *t = [] {
      FrameAllocator::init(0x200000);
      return new Town;
   }();
   return *t;
}

// Six planes with outward normals, one on each face of the box. With a plane taken as normal times
// point plus d, a box starting at x = 2 gives -1 for x = 3, inside, and +1 for x = 1, outside.
void setVolume(EarlyOutPolyList &list, const Box3F &v)
{
   list.mPlaneList.clear();
   list.mPlaneList.push_back(PlaneF(-1, 0, 0, v.min.x));
   list.mPlaneList.push_back(PlaneF(0, 1, 0, -v.max.y));
   list.mPlaneList.push_back(PlaneF(1, 0, 0, -v.max.x));
   list.mPlaneList.push_back(PlaneF(0, -1, 0, v.min.y));
   list.mPlaneList.push_back(PlaneF(0, 0, -1, v.min.z));
   list.mPlaneList.push_back(PlaneF(0, 0, 1, -v.max.z));
}

// Segments of up to about 14 units from random points inside rooms and
// doorways (a start in solid wall would end the walk at once).
std::vector<std::pair<Point3F, Point3F>> randomSegments(const Town &t, U32 n)
{
   const Box3F &shell = t.it->mBoundingBox;
   std::mt19937 rng(11);
   std::uniform_real_distribution<F32> ux(shell.min.x, shell.max.x), uy(shell.min.y, shell.max.y),
      uz(shell.min.z, shell.max.z), step(-10, 10);
   std::vector<std::pair<Point3F, Point3F>> out;
   while (out.size() < n)
   {
      const Point3F s(ux(rng), uy(rng), uz(rng));
      // Points with no positive zone are thrown away and drawn again, so the loop ends with
      // exactly n segments. The height step is scaled to at most 3 units, near the height of a
      // room, which keeps the segments mostly level.
      if (interiorbuild::zoneOf(t.desc, s) > 0)
         out.push_back({ s, s + Point3F(step(rng), step(rng), step(rng) * 0.3f) });
   }
   return out;
}
} // namespace

static void BM_InteriorRayCast(benchmark::State &state)
{
   Town &t = town();
   const auto segs = randomSegments(t, 4096);
   // The segments are made before the loop, so drawing them costs no measured time.
   size_t i = 0, hits = 0;
   for (auto _ : state)
   {
      RayInfo info;
      const auto &sg = segs[i++ & 4095];
      // castRay's result adds 1 for a hit and 0 for a miss, which gives the fraction reported
      // below.
      hits += t.it->castRay(sg.first, sg.second, &info);
      benchmark::DoNotOptimize(info);
   }
   state.SetItemsProcessed(state.iterations());
   state.counters["hitFraction"] = double(hits) / double(state.iterations());
   state.counters["bspNodes"] = t.it->mBSPNodes.size();
   state.counters["surfaces"] = t.it->mSurfaces.size();
}
BENCHMARK(BM_InteriorRayCast);

static void BM_InteriorPointZone(benchmark::State &state)
{
   Town &t = town();
   const auto segs = randomSegments(t, 4096);
   size_t i = 0;
   // Only the start points are used here; the mask wraps the index after 4096 queries.
   for (auto _ : state)
      benchmark::DoNotOptimize(t.it->getZoneForPoint(segs[i++ & 4095].first));
   state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InteriorPointZone);

// A player-sized box (1 x 1 x 2) anywhere in the building, against an
// early-out list: the container's "is this box empty" question.
static void BM_InteriorPolygonQuery(benchmark::State &state)
{
   Town &t = town();
   const auto segs = randomSegments(t, 4096);
   const MatrixF identity;
   size_t i = 0, reached = 0;
   for (auto _ : state)
   {
      const Point3F &c = segs[i++ & 4095].first;
      // The start point is the centre of the box, so a box near a wall or floor can reach into it
      // although its centre is in the open.
      const Box3F box(c - Point3F(0.5f, 0.5f, 1), c + Point3F(0.5f, 0.5f, 1));
      // A new list for each query, so that nothing found by one is seen by the next; filling in
      // its planes is part of the measured time.
      EarlyOutPolyList list;
      setVolume(list, box);
      reached += t.it->buildPolyList(&list, box, identity, Point3F(1, 1, 1));
   }
   state.SetItemsProcessed(state.iterations());
   state.counters["reachedFraction"] = double(reached) / double(state.iterations());
   state.counters["hulls"] = t.it->mConvexHulls.size();
}
BENCHMARK(BM_InteriorPolygonQuery);

static void BM_InteriorLoad(benchmark::State &state)
{
   Town &t = town();
   Vector<U8> bytes;
   char error[256];
   // Written once to memory before the loop, so the figure covers reading the format without any
   // disk access.
   t.res->write(bytes, error, sizeof(error));
   for (auto _ : state)
   {
      // A new resource each round, so its destruction is timed along with the read.
      InteriorResource res;
      benchmark::DoNotOptimize(res.read(bytes.address(), bytes.size(), error, sizeof(error)));
   }
   state.SetBytesProcessed(state.iterations() * bytes.size());
   state.counters["fileBytes"] = bytes.size();
}
BENCHMARK(BM_InteriorLoad)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
