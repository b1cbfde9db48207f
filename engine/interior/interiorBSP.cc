//-----------------------------------------------------------------------------
// The interior's BSP walks: the zone of a point and the first entry of a
// segment into solid space.
//
// Relies on Interior::validate: node planes carry no flip bit and index
// mPlanes, every child names a later node or an existing leaf or zone, and
// the solid leaves' surface lists name existing surfaces.
//-----------------------------------------------------------------------------
#include "interior/interior.h"
#include "sim/sceneContainer.h"

namespace
{
const F32 PlaneEpsilon = 0.005f;

enum Side { Back = -1, On = 0, Front = 1 };

Side classify(F32 s)
{
   if (s >= PlaneEpsilon)
      return Front;
   if (s <= -PlaneEpsilon)
      return Back;
   return On;
}

bool isLeaf(U16 child)      { return (child & Interior::LeafBit) != 0; }
bool isSolidLeaf(U16 child) { return (child & (Interior::LeafBit | Interior::SolidLeafBit)) ==
                                     (Interior::LeafBit | Interior::SolidLeafBit); }
} // namespace

S32 Interior::getZoneForPoint(const Point3F &p) const
{
   U16 node = 0;
   while (!isLeaf(node))
   {
      const IBSPNode &n = mBSPNodes[node];
      F32 dist = getPlane(n.planeIndex).distToPlane(p);
      if (planeIsFlipped(n.planeIndex))
         dist = -dist;
      node = dist >= 0 ? n.frontIndex : n.backIndex;
   }
   if (node & SolidLeafBit)
      return -1;
   const U16 zone = node & LeafIndexMask;
   return zone == OutsideZone ? -1 : S32(zone);
}

bool Interior::castRay_r(U16 node, U16 planeIndex, const Point3F &start, const Point3F &end, RayInfo *info)
{
   if (!isLeaf(node))
   {
      const IBSPNode &n = mBSPNodes[node];
      const PlaneF &plane = getPlane(n.planeIndex);
      const F32 sStart = plane.distToPlane(start);
      const Side a = classify(sStart), b = classify(plane.distToPlane(end));

      if ((a == Back && b != Front) || (b == Back && a == On))
         return castRay_r(n.backIndex, planeIndex, start, end, info);
      if ((a == Front && b != Back) || (b == Front && a == On))
         return castRay_r(n.frontIndex, planeIndex, start, end, info);
      if (a == On && b == On)
      {
         bool hit = false;
         if (!isLeaf(n.backIndex))
            hit = castRay_r(n.backIndex, planeIndex, start, end, info);
         if (!hit && !isLeaf(n.frontIndex))
            hit = castRay_r(n.frontIndex, planeIndex, start, end, info);
         return hit;
      }

      const F32 den = mDot(plane, end - start);
      const F32 t = den == 0.0f ? 1e20f : -sStart / den;
      Point3F mid;
      m_point3F_interpolate(&start.x, &end.x, t, &mid.x);
      const U16 nearChild = a == Back ? n.backIndex : n.frontIndex;
      const U16 farChild = a == Back ? n.frontIndex : n.backIndex;
      if (castRay_r(nearChild, planeIndex, start, mid, info))
         return true;
      return castRay_r(farChild, n.planeIndex, mid, end, info);
   }

   if (!isSolidLeaf(node))
      return false;

   info->point = start;
   if (planeIndex == NoPlane)
   {
      // The segment starts inside solid space.
      Point3F n = start - end;
      if (n.isZero())
         n.set(0, 0, 1);
      else
         n.normalize();
      info->normal = n;
   }
   else
   {
      // The side of the end decides; an end within the tolerance of the
      // plane (a segment that crossed it at a grazing angle and left this
      // leaf soon after) is on the side the segment runs to.
      const PlaneF &plane = getPlane(planeIndex);
      Side endSide = classify(plane.distToPlane(end));
      if (endSide == On)
         endSide = mDot(plane, end - start) >= 0 ? Front : Back;
      Point3F n = plane;
      if (!planeIsFlipped(planeIndex))
         info->normal = endSide == Front ? -n : n;
      else
         info->normal = endSide == Back ? n : -n;
   }

   info->face = 0xFFFFFFFFu;
   const IBSPLeafSolid &leaf = mBSPSolidLeaves[node & LeafIndexMask];
   U32 outline[MaxSurfacePoints];
   for (U32 i = leaf.surfaceIndex; i < leaf.surfaceIndex + leaf.surfaceCount; i++)
   {
      const U32 ref = mSolidLeafSurfaces[i];
      if (ref & NullSurfaceBit)
         continue;
      const Surface &surf = mSurfaces[ref];
      if ((surf.planeIndex & PlaneIndexMask) != (planeIndex & PlaneIndexMask))
         continue;
      const Point3F m = getFlippedPlane(surf.planeIndex);
      U32 count = 0;
      collisionFanFromSurface(surf, outline, &count);
      bool inside = true;
      for (U32 k = 0; k < count && inside; k++)
      {
         const Point3F &pa = mPoints[outline[k]].point;
         const Point3F &pb = mPoints[outline[(k + 1) % count]].point;
         inside = mDot(mCross(info->point - pa, pb - pa), m) >= 0.0f;
      }
      if (inside)
      {
         info->face = ref;
         break;
      }
   }
   return true;
}

bool Interior::castRay(const Point3F &start, const Point3F &end, RayInfo *info)
{
   if (!castRay_r(0, NoPlane, start, end, info))
      return false;
   const Point3F seg = end - start;
   const F32 len = seg.len();
   info->t = len < 0.000001f ? 0.0f : (mDot(info->point - start, seg) / len) / len;
   return true;
}
