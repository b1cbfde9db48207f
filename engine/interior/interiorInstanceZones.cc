//-----------------------------------------------------------------------------
// InteriorInstance's answers in world terms: the zones an object overlaps,
// the zone of a point, ray casts and polygon queries against the first
// detail level, and the zones seen from a client's viewpoint. World points
// come into interior space through mWorldToObj and the inverse scale.
//-----------------------------------------------------------------------------
#include "interior/interiorInstance.h"

#include "collision/abstractPolyList.h"
#include "interior/interior.h"

namespace
{
   // The flags of one scoping query (the interior's zones; the loader holds
   // interiors to Interior::MaxZones).
   bool sgScopeBoolArray[Interior::MaxZones];

   Point3F toInterior(const InteriorInstance &inst, const Point3F &world)
   {
      Point3F p;
      inst.mWorldToObj.mulP(world, &p);
      p.x /= inst.mObjScale.x;
      p.y /= inst.mObjScale.y;
      p.z /= inst.mObjScale.z;
      return p;
   }
}

// An object is listed in each interior zone its box overlaps: its world box
// carried into interior space and walked down the BSP. It reaches outside
// the instance when the walk meets the outside or an empty leaf of no zone,
// or when it meets no zone at all.
bool InteriorInstance::getOverlappingZones(SceneObject *obj, U32 *zones, U32 *numZones)
{
   *numZones = 0;
   Interior *interior = getInterior(0);
   if (!interior || !isZoneManager())
      return true;

   // The box around the eight corners of the object's world box.
   const Box3F &wb = obj->mWorldBox;
   Box3F box(Point3F(1e30f, 1e30f, 1e30f), Point3F(-1e30f, -1e30f, -1e30f));
   for (U32 c = 0; c < 8; c++)
   {
      const Point3F corner((c & 1) ? wb.max.x : wb.min.x, (c & 2) ? wb.max.y : wb.min.y,
                           (c & 4) ? wb.max.z : wb.min.z);
      const Point3F p = toInterior(*this, corner);
      box.min.set(p.x < box.min.x ? p.x : box.min.x, p.y < box.min.y ? p.y : box.min.y, p.z < box.min.z ? p.z : box.min.z);
      box.max.set(p.x > box.max.x ? p.x : box.max.x, p.y > box.max.y ? p.y : box.max.y, p.z > box.max.z ? p.z : box.max.z);
   }

   bool overlapped[Interior::MaxZones] = {};
   bool outside = interior->getZonesForBox(box, overlapped);
   if (!interior->mBoundingBox.isContained(box))
      outside = true;
   for (U32 z = 1; z < interior->mZones.size(); z++)
      if (overlapped[z])
         zones[(*numZones)++] = z + mZoneRangeStart - 1;
   // A box wholly inside the walls meets no zone: the enclosing managers
   // place it, so it is never left in none.
   return outside || *numZones == 0;
}

U32 InteriorInstance::getPointZone(const Point3F &p)
{
   Interior *interior = getInterior(0);
   if (!interior)
      return 0;
   const S32 z = interior->getZoneForPoint(toInterior(*this, p));
   if (z <= 0 || !isZoneManager())
      return 0;
   return U32(z) + mZoneRangeStart - 1;
}

bool InteriorInstance::castRay(const Point3F &start, const Point3F &end, RayInfo *info)
{
   Interior *interior = getInterior(0);
   if (!interior)
      return false;
   info->object = this;
   if (!interior->castRay(start, end, info))
      return false;
   PlaneF plane(info->normal.x, info->normal.y, info->normal.z, 0.0f);
   PlaneF world;
   mTransformPlane(mObjToWorld, mObjScale, plane, &world);
   info->normal = world.getNormal();
   return true;
}

bool InteriorInstance::buildPolyList(AbstractPolyList *list, const Box3F &box, const SphereF &)
{
   Interior *interior = getInterior(0);
   if (!interior)
      return false;
   MatrixF base;
   list->getBaseTransform(&base);
   MatrixF mat;
   mat.mul(base, mObjToWorld);
   list->setTransform(&mat, mObjScale);
   list->setObject(this);
   return interior->buildPolyList(list, box, mWorldToObj, mObjScale);
}

bool InteriorInstance::scopeObject(const Point3F &rootPosition, F32, bool *zoneScopeState)
{
   Interior *interior = getInterior(0);
   if (!interior)
      return false;
   const U32 numZones = interior->mZones.size();
   for (U32 i = 0; i < numZones; i++)
      sgScopeBoolArray[i] = false;
   const Point3F root = toInterior(*this, rootPosition);
   U32 zone = getPointZone(rootPosition);
   if (zone != 0)
      zone = zone + 1 - mZoneRangeStart;
   const bool result = interior->scopeZones(S32(zone), root, sgScopeBoolArray);
   if (isZoneManager())
      for (U32 i = 1; i < numZones; i++)
         zoneScopeState[i + mZoneRangeStart - 1] = sgScopeBoolArray[i];
   return result;
}
