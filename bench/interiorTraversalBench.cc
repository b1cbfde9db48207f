//-----------------------------------------------------------------------------
// Interior zone traversal and scoping on a built building of many rooms: a
// grid of rooms, each joined to its neighbours by doorways, seen from a
// corner room looking along the grid (the case that crosses the most
// portals). Reports the time per frame's traversal and per client scoping.
//-----------------------------------------------------------------------------
#include <benchmark/benchmark.h>
#include <string>

#include "interiorBuilder.h"
#include "console/console.h"
#include "core/frameAllocator.h"
#include "core/stringTable.h"
#include "dgl/dglMatrix.h"
#include "interior/interior.h"
#include "interior/interiorResource.h"
#include "interior/interiorZoneTraversal.h"

namespace
{

// A columns x rows grid of 4 x 4 x 3 rooms on a 5-unit pitch, every pair of
// neighbours joined by a doorway.
std::string gridText(int columns, int rows)
{
   std::string text = "wall 1\n";
   auto name = [](int i, int j) { return "r" + std::to_string(i) + "_" + std::to_string(j); };
   for (int j = 0; j < rows; j++)
      for (int i = 0; i < columns; i++)
         text += "room " + name(i, j) + " " + std::to_string(i * 5) + " " + std::to_string(j * 5) + " 0 " +
                 std::to_string(i * 5 + 4) + " " + std::to_string(j * 5 + 4) + " 3\n";
   for (int j = 0; j < rows; j++)
      for (int i = 0; i < columns; i++)
      {
         if (i + 1 < columns)
            text += "door " + name(i, j) + " " + name(i + 1, j) + " " + std::to_string(i * 5 + 4) + " " +
                    std::to_string(j * 5 + 1) + " 0 " + std::to_string(i * 5 + 5) + " " +
                    std::to_string(j * 5 + 3) + " 2\n";
         if (j + 1 < rows)
            text += "door " + name(i, j) + " " + name(i, j + 1) + " " + std::to_string(i * 5 + 1) + " " +
                    std::to_string(j * 5 + 4) + " 0 " + std::to_string(i * 5 + 3) + " " +
                    std::to_string(j * 5 + 5) + " 2\n";
      }
   return text;
}

InteriorResource *gBuilding = nullptr;

Interior *building()
{
   if (!gBuilding)
   {
      if (!StringTable)
         _StringTable::create();
      if (!Con::isActive())
         Con::init();
      FrameAllocator::init(0x400000);
      interiorbuild::Description desc;
      std::string error;
      if (!interiorbuild::parse(gridText(16, 15), "grid", &desc, &error) ||
          !interiorbuild::build(desc, &gBuilding, &error))
      {
         fprintf(stderr, "interiorTraversalBench: %s\n", error.c_str());
         exit(1);
      }
   }
   return gBuilding->getDetailLevel(0);
}

// The camera in the first room looking along +x (right is -y, up is +z).
void setView(const Point3F &eye)
{
   const F64 frustum[6] = {-1, 1, -0.75, 0.75, 1, 1000};
   for (U32 i = 0; i < 6; i++)
      sgStoredFrustum[i] = frustum[i];
   sgStoredViewport = RectI(0, 0, 1024, 768);
   MatrixF cam;
   cam.setColumn(0, Point3F(0, -1, 0));
   cam.setColumn(1, Point3F(1, 0, 0));
   cam.setColumn(2, Point3F(0, 0, 1));
   cam.setColumn(3, eye);
   sgCamPoint = eye;
   sgWSToOSMatrix = cam;
   MatrixF proj, view = cam;
   view.inverse();
   dglFrustumMatrix(-1, 1, -0.75, 0.75, 1, 1000, false, &proj);
   sgProjMatrix.mul(proj, view);
}

void BM_ZoneTraversal(benchmark::State &state)
{
   Interior *it = building();
   setView(Point3F(2, 2, 1));
   const S32 zone = it->getZoneForPoint(sgCamPoint);
   U32 seen = 0;
   for (auto _ : state)
   {
      it->zoneTraversal(zone, false);
      benchmark::ClobberMemory();
   }
   for (U32 z = 0; z < sgZoneRenderInfo.size(); z++)
      seen += sgZoneRenderInfo[z].render;
   state.counters["rooms"] = F64(it->mZones.size() - 1);
   state.counters["seen"] = F64(seen);
}
BENCHMARK(BM_ZoneTraversal)->Unit(benchmark::kMicrosecond);

void BM_ZoneScoping(benchmark::State &state)
{
   Interior *it = building();
   const Point3F root(2, 2, 1);
   const S32 zone = it->getZoneForPoint(root);
   bool flags[Interior::MaxZones];
   U32 seen = 0;
   for (auto _ : state)
   {
      for (U32 z = 0; z < it->mZones.size(); z++)
         flags[z] = false;
      it->scopeZones(zone, root, flags);
      benchmark::DoNotOptimize(flags);
   }
   for (U32 z = 0; z < it->mZones.size(); z++)
      seen += flags[z];
   state.counters["seen"] = F64(seen);
}
BENCHMARK(BM_ZoneScoping)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
