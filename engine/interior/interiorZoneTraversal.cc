//-----------------------------------------------------------------------------
// Interior zone traversal: from the camera's zone, the walk crosses every
// portal that faces the camera, clips each of the portal's fans to the view,
// projects it, and keeps the screen rectangles that still overlap what was
// visible before; every zone reached collects the bounding rectangle of what
// reached it and ends with a frustum and a whole-pixel viewport.
//
// The zone stack keeps a zone from being entered twice along one path, so the
// walk ends. Rectangle lists live in frame-allocator memory, released after
// each portal; a list that does not fit leaves that portal uncrossed.
//-----------------------------------------------------------------------------
#include "interior/interior.h"
#include "interior/interiorZoneTraversal.h"

#include <cmath>

#include "core/frameAllocator.h"
#include "math/mClipPolygon.h"
#include "math/mMathFn.h"
#include "platform/platformAssert.h"
#include "platform/profiler.h"
#include "sceneGraph/sgUtil.h"

// Works out which zones of an interior can be seen from the camera and through what part of the
// screen. zoneTraversal reads the camera, stored frustum, viewport and matrices below, so they
// have to be set before it runs. It derives the clip planes once, then traverseZone recurses from
// zone to zone, with portalSide judging the direction of a portal and projectClipAndBoundFan
// reducing a fan to screen bounds. Visits merge into sgZoneRects, and only after the walk are
// those rectangles turned into sgZoneRenderInfo. All of this state is shared, so the results of
// one traversal have to be used before the next one starts.
Point3F sgCamPoint(0, 0, 0);
F64     sgStoredFrustum[6] = {-1, 1, -1, 1, 1, 1000};
RectI   sgStoredViewport(0, 0, 640, 480);
MatrixF sgWSToOSMatrix;
MatrixF sgProjMatrix;
Vector<ZoneRect>         sgZoneRects;
Vector<PortalRenderInfo> sgZoneRenderInfo;

namespace
{
   PlaneF sgOSPlaneFar, sgOSPlaneXMin, sgOSPlaneXMax, sgOSPlaneYMin, sgOSPlaneYMax;
   // The zones on the path that led to the zone being visited, without that zone itself. Pushes
   // and pops in traverseZone are paired, so it is empty again after the walk.
   Vector<U32> sgTraversalZoneStack;

   // Room for n rectangles of doubles, aligned for them; null when the frame
   // allocator has no room left.
   RectD *allocRects(U32 n)
   {
      // The extra alignof(RectD) bytes pay for the rounding below, which can move the start
      // forward by up to one byte less than that. With an alignment of 8, an address ending in
      // 0x04 moves to 0x08.
      U8 *raw = static_cast<U8 *>(FrameAllocator::alloc(n * U32(sizeof(RectD)) + U32(alignof(RectD))));
      if (!raw)
         return nullptr;
      const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + alignof(RectD) - 1) & ~uintptr_t(alignof(RectD) - 1);
      return reinterpret_cast<RectD *>(at);
   }

   // (min x, min y, max x, max y) in -1 .. 1 of the stored frustum, as a
   // rectangle in frustum units.
   RectD convertToRectD(const F64 *r)
   {
      const F64 l = sgStoredFrustum[0], rt = sgStoredFrustum[1], b = sgStoredFrustum[2], t = sgStoredFrustum[3];
      // Maps -1 .. 1 linearly onto the frustum's sides: with left -2 and right 2, an input of 0.5
      // gives -2 + 0.75 * 4 = 1.
      const F64 x0 = l + (r[0] + 1.0) * 0.5 * (rt - l);
      const F64 x1 = l + (r[2] + 1.0) * 0.5 * (rt - l);
      const F64 y0 = b + (r[1] + 1.0) * 0.5 * (t - b);
      const F64 y1 = b + (r[3] + 1.0) * 0.5 * (t - b);
      RectD rect;
      rect.point.x = x0;
      rect.point.y = y0;
      rect.extent.x = x1 - x0;
      rect.extent.y = y1 - y0;
      return rect;
   }

   // Grows the zone's rectangle to the bounding box of its old area and the new rectangles, so a
   // zone reached by several paths ends with one box that may also cover gaps between them. An
   // empty list leaves the zone untouched and inactive.
   void insertZoneRects(ZoneRect &zoneRect, const RectD *rects, const U32 numRects)
   {
      if (!numRects)
         return;
      F64 minX = 1e10, minY = 1e10, maxX = -1e10, maxY = -1e10;
      for (U32 i = 0; i < numRects; i++)
      {
         minX = rects[i].point.x < minX ? rects[i].point.x : minX;
         minY = rects[i].point.y < minY ? rects[i].point.y : minY;
         const F64 x1 = rects[i].point.x + rects[i].extent.x, y1 = rects[i].point.y + rects[i].extent.y;
         maxX = x1 > maxX ? x1 : maxX;
         maxY = y1 > maxY ? y1 : maxY;
      }
      // The old rectangle counts only when active is set; otherwise it holds leftovers from an
      // earlier traversal, because the reset clears just the flag.
      if (zoneRect.active)
      {
         const RectD &r = zoneRect.rect;
         minX = r.point.x < minX ? r.point.x : minX;
         minY = r.point.y < minY ? r.point.y : minY;
         maxX = r.point.x + r.extent.x > maxX ? r.point.x + r.extent.x : maxX;
         maxY = r.point.y + r.extent.y > maxY ? r.point.y + r.extent.y : maxY;
      }
      zoneRect.rect.point.x = minX;
      zoneRect.rect.point.y = minY;
      zoneRect.rect.extent.x = maxX - minX;
      zoneRect.rect.extent.y = maxY - minY;
      zoneRect.active = true;
   }
}

// The frustum widened to whole pixels of the stored viewport, at least two
// pixels each way.
void itrFixupViewport(PortalRenderInfo &rInfo)
{
   const F64 l = sgStoredFrustum[0], r = sgStoredFrustum[1], b = sgStoredFrustum[2], t = sgStoredFrustum[3];
   const F64 x0 = sgStoredViewport.point.x, y0 = sgStoredViewport.point.y;
   const F64 w = sgStoredViewport.extent.x, h = sgStoredViewport.extent.y;
   // These are references into rInfo, so the assignments further down change the caller's frustum.
   // The pixel edges have to be computed from the old values first.
   F64 &nl = rInfo.frustum[0], &nr = rInfo.frustum[1], &nb = rInfo.frustum[2], &nt = rInfo.frustum[3];

   // Frustum units become pixel columns. With a stored frustum of -1 .. 1 on 640 pixels from 0, a
   // left of -0.5 gives L = 160 and a right of 0.25 gives R = 400. Rounding then goes outward, but
   // not past the stored viewport.
   const F64 L = (nl - l) / (r - l) * w + x0;
   const F64 R = (x0 + w) - (r - nr) / (r - l) * w;
   F64 Lr = std::floor(L) > x0 ? std::floor(L) : x0;
   F64 Rr = std::ceil(R) < x0 + w ? std::ceil(R) : x0 + w;
   // A span of one pixel or less is widened, away from a viewport edge if it touches one. In the
   // middle, columns 100 to 101 become 99 to 102, and an empty span at 100 becomes 99 to 101.
   if (Rr - Lr <= 1.0)
   {
      if (Lr == x0)
         Rr += 2.0;
      else if (Rr == x0 + w)
         Lr -= 2.0;
      else
      {
         Lr -= 1.0;
         Rr += 1.0;
      }
   }
   const F64 xStep = (nr - nl) / w;
   nl = nl - (L - Lr) * xStep;
   nr = nr + (Rr - R) * xStep;
   rInfo.viewport.point.x = S32(Lr);
   rInfo.viewport.extent.x = S32(Rr - Lr);

   // Rows count downward while frustum y goes up, so the top edge gives the smaller row. With -1
   // .. 1 on 480 rows from 0, a top of 0.5 gives T = 120 and a bottom of -0.5 gives B = 360.
   const F64 T = (t - nt) / (t - b) * h + y0;
   const F64 B = (y0 + h) - (nb - b) / (t - b) * h;
   F64 Tr = std::floor(T) > y0 ? std::floor(T) : y0;
   F64 Br = std::ceil(B) < y0 + h ? std::ceil(B) : y0 + h;
   if (Br - Tr <= 1.0)
   {
      if (Tr == y0)
         Br += 2.0;
      else if (Br == y0 + h)
         Tr -= 2.0;
      else
      {
         Tr -= 1.0;
         Br += 1.0;
      }
   }
   const F64 yStep = (nt - nb) / h;
   nb = nb - (Br - B) * yStep;
   nt = nt + (T - Tr) * yStep;
   rInfo.viewport.point.y = S32(Tr);
   rInfo.viewport.extent.y = S32(Br - Tr);
}

namespace
{
   // A rectangle's point is its left bottom corner, so adding the extent gives right and top. The
   // near and far distances are not stored per zone.
   void convertToFrustum(PortalRenderInfo &zrInfo, const RectD &finalRect)
   {
      zrInfo.frustum[0] = finalRect.point.x;
      zrInfo.frustum[1] = finalRect.point.x + finalRect.extent.x;
      zrInfo.frustum[2] = finalRect.point.y;
      zrInfo.frustum[3] = finalRect.point.y + finalRect.extent.y;
      itrFixupViewport(zrInfo);
   }

   bool onStack(const Vector<U32> &stack, U32 zone)
   {
      for (U32 i = 0; i < stack.size(); i++)
         if (stack[i] == zone)
            return true;
      return false;
   }
}

void itrClipToPlane(Point3F *points, U32 &rNumPoints, const PlaneF &rPlane)
{
   mClipPolygonToPlaneFront(points, rNumPoints, rPlane, Interior::MaxFanPoints,
                            "Increase maxWindingPoints.  Talk to JPell",
                            "CSGPlane::clipWindingToPlaneFront: error in polygon clipper");
}

//-----------------------------------------------------------------------------
// Interior
//-----------------------------------------------------------------------------

S32 Interior::portalSide(const Portal &portal, U32 currZone, const Point3F &point, U32 &otherZone) const
{
   // The sign is turned for a flipped plane index, so that a positive distance means the zoneFront
   // side.
   F32 d = getPlane(portal.planeIndex).distToPlane(point);
   if (planeIsFlipped(portal.planeIndex))
      d = -d;
   const S32 side = d >= 0.005f ? 1 : (d <= -0.005f ? -1 : 0);   // 1 front, -1 back
   S32 thisSide;
   // otherZone is set on every path, even when the result is 0, and the caller relies on that. A
   // zone that is not zoneFront is taken to be zoneBack.
   if (portal.zoneFront == currZone)
   {
      thisSide = 1;
      otherZone = portal.zoneBack;
   }
   else
   {
      thisSide = -1;
      otherZone = portal.zoneFront;
   }
   if (side == 0)
      return 0;
   // The answer is relative to currZone: 1 when the camera is on that zone's side, -1 when it is
   // beyond the portal. A distance of -0.3 seen from the back zone gives side -1 and thisSide -1,
   // hence 1.
   return side == thisSide ? 1 : -1;
}

void Interior::createZoneRectVectors()
{
   // Keeps at least one entry even for an interior without zones.
   sgZoneRects.setSize(mZones.size() ? mZones.size() : 1);
   for (U32 i = 0; i < sgZoneRects.size(); i++)
      sgZoneRects[i].active = false;
}

void Interior::zoneTraversal(S32 baseZone, const bool flipClip)
{
   PROFILE_START(InteriorZoneTraversal);
   sgZoneRenderInfo.setSize(mZones.size());
   // Without a valid starting zone nothing can be ruled out, so each zone is marked for rendering
   // with the full stored view. sgZoneRects is not touched on this path.
   if (baseZone < 0 || U32(baseZone) >= mZones.size())
   {
      for (U32 i = 0; i < sgZoneRenderInfo.size(); i++)
      {
         PortalRenderInfo &info = sgZoneRenderInfo[i];
         info.render = true;
         for (U32 k = 0; k < 4; k++)
            info.frustum[k] = sgStoredFrustum[k];
         info.viewport = sgStoredViewport;
      }
      PROFILE_END();
      return;
   }

   // Both resets must come before the walk: insertZoneRects merges into active rectangles, and
   // zones the walk doesn't reach keep render false.
   createZoneRectVectors();
   for (U32 i = 0; i < sgZoneRenderInfo.size(); i++)
      sgZoneRenderInfo[i].render = false;

   sgComputeOSFrustumPlanes(sgStoredFrustum, sgWSToOSMatrix, sgCamPoint, sgOSPlaneFar, sgOSPlaneXMin,
                            sgOSPlaneXMax, sgOSPlaneYMin, sgOSPlaneYMax);
   // Clipping keeps what is in front of a plane, so negating the four side planes swaps the side
   // that survives. The far plane keeps its direction.
   if (flipClip)
   {
      sgOSPlaneXMin.neg();
      sgOSPlaneXMax.neg();
      sgOSPlaneYMin.neg();
      sgOSPlaneYMax.neg();
   }

   sgTraversalZoneStack.clear();
   // The whole view in -1 .. 1 becomes the single rectangle the walk starts with.
   const F64 whole[4] = {-1, -1, 1, 1};
   const RectD start = convertToRectD(whole);
   traverseZone(&start, 1, U32(baseZone), sgTraversalZoneStack);

   for (U32 i = 0; i < mZones.size(); i++)
      if (sgZoneRects[i].active)
      {
         sgZoneRenderInfo[i].render = true;
         convertToFrustum(sgZoneRenderInfo[i], sgZoneRects[i].rect);
      }
   PROFILE_END();
}

// Records what reached currZone, then recurses through its portals. inputRects has to stay valid
// until the call returns, since it is read again for each portal; callers allocate it below the
// water mark taken here.
void Interior::traverseZone(const RectD *inputRects, const U32 numInputRects, U32 currZone, Vector<U32> &zoneStack)
{
   PROFILE_START(InteriorTraverseZone);
   insertZoneRects(sgZoneRects[currZone], inputRects, numInputRects);

   const Zone &zone = mZones[currZone];
   for (U32 p = zone.portalStart; p < U32(zone.portalStart) + zone.portalCount; p++)
   {
      const Portal &portal = mPortals[mZonePortalList[p]];
      U32 other;
      const S32 side = portalSide(portal, currZone, sgCamPoint, other);
      // The stack does not hold currZone yet, so a portal that leads back into the same zone needs
      // its own test.
      if (other == currZone || onStack(zoneStack, other) || side < 0)
         continue;

      // Taken before either allocation, so that resetting to it frees this portal's list together
      // with whatever deeper calls left.
      const U32 mark = FrameAllocator::getWaterMark();
      if (side > 0)
      {
         // Each pair of fan and input rectangle yields at most one result, so 2 fans and 3 inputs
         // need room for 6.
         RectD *out = allocRects(U32(portal.triFanCount) * numInputRects);
         U32 numOut = 0;
         if (out)
            for (U32 f = 0; f < portal.triFanCount; f++)
            {
               F64 bounds[4];
               if (!projectClipAndBoundFan(portal.triFanStart + f, bounds))
                  continue;
               const RectD fanRect = convertToRectD(bounds);
               for (U32 r = 0; r < numInputRects; r++)
               {
                  const RectD &in = inputRects[r];
                  // The overlap runs from the larger minimum to the smaller maximum: x ranges 0 ..
                  // 4 and 3 .. 6 leave 3 .. 4. Rectangles that only touch have zero width or
                  // height and are dropped.
                  const F64 x0 = fanRect.point.x > in.point.x ? fanRect.point.x : in.point.x;
                  const F64 y0 = fanRect.point.y > in.point.y ? fanRect.point.y : in.point.y;
                  const F64 fx1 = fanRect.point.x + fanRect.extent.x, ix1 = in.point.x + in.extent.x;
                  const F64 fy1 = fanRect.point.y + fanRect.extent.y, iy1 = in.point.y + in.extent.y;
                  const F64 x1 = fx1 < ix1 ? fx1 : ix1, y1 = fy1 < iy1 ? fy1 : iy1;
                  if (x1 - x0 > 0.0 && y1 - y0 > 0.0)
                  {
                     out[numOut].point.x = x0;
                     out[numOut].point.y = y0;
                     out[numOut].extent.x = x1 - x0;
                     out[numOut].extent.y = y1 - y0;
                     numOut++;
                  }
               }
            }
         if (numOut)
         {
            // The zone being left is pushed, not the one being entered. On the path 0, 1, 2 the
            // stack holds 0 and 1 while zone 2 is visited, yet zone 2 may still be reached again
            // by another route.
            zoneStack.push_back(currZone);
            traverseZone(out, numOut, other, zoneStack);
            zoneStack.pop_back();
         }
      }
      else
      {
         // The camera in the portal's plane: what is visible passes unchanged.
         RectD *copy = allocRects(numInputRects);
         if (copy)
         {
            for (U32 r = 0; r < numInputRects; r++)
               copy[r] = inputRects[r];
            zoneStack.push_back(currZone);
            traverseZone(copy, numInputRects, other, zoneStack);
            zoneStack.pop_back();
         }
      }
      FrameAllocator::setWaterMark(mark);
   }
   PROFILE_END();
}

// Writes the fan's bounds as min x, min y, max x, max y in -1 .. 1. When clipping leaves nothing
// it writes zeros and returns false, and the caller then skips the fan.
bool Interior::projectClipAndBoundFan(U32 fanIndex, F64 *pResult)
{
   const TriFan &fan = mWindingIndices[fanIndex];
   Point3F work[MaxFanPoints];
   // Points beyond MaxFanPoints are ignored, as the work buffer has no room for them.
   U32 n = fan.windingCount <= MaxFanPoints ? fan.windingCount : MaxFanPoints;
   for (U32 k = 0; k < n; k++)
      work[k] = mPoints[mWindings[fan.windingStart + k]].point;

   const PlaneF *planes[5] = {&sgOSPlaneFar, &sgOSPlaneXMin, &sgOSPlaneXMax, &sgOSPlaneYMin, &sgOSPlaneYMax};
   // Each plane clips what the previous one left, in place, and the loop stops once no points
   // remain.
   for (U32 i = 0; i < 5 && n; i++)
      itrClipToPlane(work, n, *planes[i]);
   if (!n)
   {
      pResult[0] = pResult[1] = pResult[2] = pResult[3] = 0;
      return false;
   }

   F64 minX = 1e10, minY = 1e10, maxX = -1e10, maxY = -1e10;
   for (U32 k = 0; k < n; k++)
   {
      const F32 in[4] = {work[k].x, work[k].y, work[k].z, 1.0f};
      F32 out[4];
      m_matF_x_point4F(sgProjMatrix.m, in, out);
      // Dividing by the fourth component completes the perspective projection.
      const F64 x = F64(out[0]) / F64(out[3]), y = F64(out[1]) / F64(out[3]);
      minX = x < minX ? x : minX;
      maxX = x > maxX ? x : maxX;
      minY = y < minY ? y : minY;
      maxY = y > maxY ? y : maxY;
   }
   // Clipping tolerates a small distance from the planes, so a projected point can land just
   // outside the view; a maximum of 1.003 is cut back to 1.
   pResult[0] = minX < -1.0 ? -1.0 : minX;
   pResult[1] = minY < -1.0 ? -1.0 : minY;
   pResult[2] = maxX > 1.0 ? 1.0 : maxX;
   pResult[3] = maxY > 1.0 ? 1.0 : maxY;
   return true;
}
