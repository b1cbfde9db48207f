//-----------------------------------------------------------------------------
// Interior zone scoping: which zones can be seen from a client's viewpoint,
// without any screen. From the viewpoint's zone the walk crosses the portals
// facing it and narrows a view volume at each: planes through the viewpoint
// and the edges of the portal openings seen so far, all facing into the
// volume. Every zone reached is marked.
//
// Also the zones an object's box overlaps, by walking the box down the BSP to
// the empty leaves it meets.
//-----------------------------------------------------------------------------
#include "interior/interior.h"
#include "interior/interiorZoneTraversal.h"

#include <cmath>

namespace
{
   bool onStack(const Vector<U32> &stack, U32 zone)
   {
      for (U32 i = 0; i < stack.size(); i++)
         if (stack[i] == zone)
            return true;
      return false;
   }

   // The plane through root and the opening's edge from a to b.
   PlaneF edgePlane(const Point3F &root, const Point3F &a, const Point3F &b)
   {
      Point3F n;
      mCross(root - b, a - b, &n);
      const F32 len = mSqrt(mDot(n, n));
      if (len == 0.0f)
         n.set(0, 0, 1);
      else
         n *= 1.0f / len;
      return PlaneF(n.x, n.y, n.z, -mDot(b, n));
   }
}

bool Interior::scopeZones(const S32 baseZone, const Point3F &interiorRoot, bool *interiorScopingState)
{
   if (baseZone < 0 || U32(baseZone) >= mZones.size())
   {
      for (U32 i = 0; i < mZones.size(); i++)
         interiorScopingState[i] = true;
      return true;
   }
   Vector<U32> zoneStack;
   Vector<PlaneF> planeStack;
   Vector<PlaneRange> rangeStack;
   zoneStack.reserve(64);
   planeStack.reserve(1024);
   rangeStack.reserve(64);
   rangeStack.push_back(PlaneRange{0, 0});
   scopeZone(U32(baseZone), interiorScopingState, interiorRoot, zoneStack, planeStack, rangeStack);
   return mZones.size() ? interiorScopingState[0] : false;
}

void Interior::scopeZone(const U32 currZone, bool *interiorScopingState, const Point3F &interiorRoot,
                         Vector<U32> &zoneStack, Vector<PlaneF> &planeStack, Vector<PlaneRange> &planeRangeStack)
{
   interiorScopingState[currZone] = true;
   const Zone &zone = mZones[currZone];
   for (U32 p = zone.portalStart; p < U32(zone.portalStart) + zone.portalCount; p++)
   {
      const Portal &portal = mPortals[mZonePortalList[p]];
      U32 other;
      const S32 side = portalSide(portal, currZone, interiorRoot, other);
      if (other == currZone || onStack(zoneStack, other) || side < 0)
         continue;

      if (side > 0)
      {
         const bool thisIsBack = portal.zoneFront != currZone;
         zoneStack.push_back(currZone);
         for (U32 f = 0; f < portal.triFanCount; f++)
         {
            const TriFan &fan = mWindingIndices[portal.triFanStart + f];
            Point3F work[MaxFanPoints];
            U32 n = fan.windingCount <= MaxFanPoints ? fan.windingCount : MaxFanPoints;
            for (U32 k = 0; k < n; k++)
               work[k] = mPoints[mWindings[fan.windingStart + k]].point;
            const PlaneRange top = planeRangeStack.last();
            for (U32 i = 0; i < top.count && n; i++)
               itrClipToPlane(work, n, planeStack[top.start + i]);
            if (!n)
               continue;

            planeRangeStack.push_back(PlaneRange{planeStack.size(), n});
            for (U32 i = 0; i < n; i++)
            {
               PlaneF plane = edgePlane(interiorRoot, work[i], work[(i + 1) % n]);
               if (thisIsBack)
                  plane.neg();
               planeStack.push_back(plane);
            }
            scopeZone(other, interiorScopingState, interiorRoot, zoneStack, planeStack, planeRangeStack);
            planeStack.setSize(planeStack.size() >= n ? planeStack.size() - n : 0);
            planeRangeStack.pop_back();
         }
         zoneStack.pop_back();
      }
      else
      {
         // The root in the portal's plane: the view volume passes unchanged.
         const PlaneRange top = planeRangeStack.last();
         planeRangeStack.push_back(PlaneRange{top.start + top.count, top.count});
         for (U32 i = 0; i < top.count; i++)
         {
            const PlaneF copy = planeStack[top.start + i];
            planeStack.push_back(copy);
         }
         zoneStack.push_back(currZone);
         scopeZone(other, interiorScopingState, interiorRoot, zoneStack, planeStack, planeRangeStack);
         planeStack.setSize(planeStack.size() >= top.count ? planeStack.size() - top.count : 0);
         planeRangeStack.pop_back();
         zoneStack.pop_back();
      }
   }
}

bool Interior::getZonesForBox(const Box3F &box, bool *overlapped) const
{
   if (mBSPNodes.size() == 0)
      return true;
   bool outside = false;
   const Point3F centre((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                        (box.min.z + box.max.z) * 0.5f);
   const Point3F half((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f,
                      (box.max.z - box.min.z) * 0.5f);

   // An explicit stack: the loader holds trees to MaxBSPDepth, which bounds it.
   U16 stack[MaxBSPDepth * 2 + 2];
   U32 top = 0;
   stack[top++] = 0;
   while (top)
   {
      const U16 child = stack[--top];
      if (child & LeafBit)
      {
         if (child & SolidLeafBit)
            continue;
         const U32 zone = child & LeafIndexMask;
         if (zone == OutsideZone || zone == 0 || zone >= mZones.size())
            outside = true;
         else
            overlapped[zone] = true;
         continue;
      }
      const IBSPNode &node = mBSPNodes[child];
      const PlaneF &plane = getPlane(node.planeIndex);
      const F32 d = plane.distToPlane(centre);
      const F32 r = std::fabs(plane.x) * half.x + std::fabs(plane.y) * half.y + std::fabs(plane.z) * half.z;
      if (top + 2 > sizeof(stack) / sizeof(stack[0]))
      {
         outside = true;   // cannot happen within the loader's limits; answer conservatively
         break;
      }
      if (d + r >= 0.0f)
         stack[top++] = node.frontIndex;
      if (d - r < 0.0f)
         stack[top++] = node.backIndex;
   }
   return outside;
}
