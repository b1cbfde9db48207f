//-----------------------------------------------------------------------------
// Fuzz target: the interior file loader, then every query over whatever it
// accepts (each detail level: point zones, ray casts, polygon queries and
// the convex hulls' support points and features).
//-----------------------------------------------------------------------------
#include <cstdint>

#include "interior/interior.h"
#include "interior/interiorConvex.h"
#include "interior/convexFeature.h"
#include "interior/interiorResource.h"
#include "collision/earlyOutPolyList.h"
#include "console/console.h"
#include "core/frameAllocator.h"
#include "core/stringTable.h"
#include "math/mMatrix.h"
#include "sim/sceneContainer.h"
#include "fuzzMemStream.h"

namespace
{
void exercise(Interior *it)
{
   const Box3F &b = it->mBoundingBox;
   const Point3F c = b.getCenter();
   const Point3F probes[4] = { b.min, b.max, c, c + Point3F(0.37f, -0.21f, 0.13f) };
   for (const Point3F &p : probes)
      (void)it->getZoneForPoint(p);
   RayInfo info;
   // Crosses the whole box from one unit outside each corner; the next two rays start at the
   // centre and on a face.
   it->castRay(b.min - Point3F(1, 1, 1), b.max + Point3F(1, 1, 1), &info);
   it->castRay(c, b.min, &info);
   it->castRay(Point3F(b.min.x, c.y, c.z), Point3F(b.max.x, c.y, c.z), &info);

   EarlyOutPolyList list;
   const Box3F q(c - Point3F(0.5f, 0.5f, 0.5f), c + Point3F(0.5f, 0.5f, 0.5f));
   // Normals point out of q, so a point inside is negative on all six planes: with q.min.x = 2 and
   // q.max.x = 3, x = 2.5 gives -2.5 + 2 = -0.5 here and 2.5 - 3 = -0.5 on the next.
   list.mPlaneList.push_back(PlaneF(-1, 0, 0, q.min.x));
   list.mPlaneList.push_back(PlaneF(1, 0, 0, -q.max.x));
   list.mPlaneList.push_back(PlaneF(0, -1, 0, q.min.y));
   list.mPlaneList.push_back(PlaneF(0, 1, 0, -q.max.y));
   list.mPlaneList.push_back(PlaneF(0, 0, -1, q.min.z));
   list.mPlaneList.push_back(PlaneF(0, 0, 1, -q.max.z));
   const MatrixF identity;
   it->buildPolyList(&list, q, identity, Point3F(1, 1, 1));
   // The list still holds q's planes and whatever the first query added; only the query box grows
   // to the whole interior.
   it->buildPolyList(&list, b, identity, Point3F(1, 1, 1));

   // Vehicle hulls take the negative ids: 2 of them and 3 ordinary hulls give h from -2 to 2. The
   // casts keep both bounds signed, since negating an unsigned count would wrap.
   for (S32 h = -S32(it->mVehicleConvexHulls.size()); h < S32(it->mConvexHulls.size()); h++)
   {
      InteriorConvex cv;
      cv.pInterior = it;
      cv.hullId = h;
      ConvexFeature cf;
      cv.getFeatures(identity, Point3F(0.3f, -0.6f, 0.7f), &cf);
      (void)cv.support(Point3F(-1, 0.5f, 0.25f));
   }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool started = false;
   if (!started)
   {
      _StringTable::create();
      Con::init();
      Con::setVariable("$Con::logBufferEnabled", "0");   // refusals would pile up in the log
      FrameAllocator::init(0x100000);
      started = true;
   }
   FuzzMemStream in(data, size);
   ResourceInstance *inst = constructInteriorResource(in);
   // A null result passes through the cast, so a refused file skips the queries and the delete; an
   // accepted one is owned here.
   if (InteriorResource *res = static_cast<InteriorResource *>(inst))
   {
      for (U32 i = 0; i < res->getNumDetailLevels(); i++)
         exercise(res->getDetailLevel(i));
      delete res;
   }
   return 0;
}
