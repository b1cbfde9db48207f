//-----------------------------------------------------------------------------
// The polygon clipper.
//
// The walk starts at a front point. Where an edge leaves the front side it
// writes the crossing, skips the points behind, and replaces the last of them
// with the crossing of the edge coming back, which is on the plane by
// construction: it is classed so, since rounding could put it a hair behind.
//-----------------------------------------------------------------------------
#include "math/mClipPolygon.h"
#include "platform/platformAssert.h"

namespace
{
   const F32 PlaneEpsilon = 0.005f;
   const U32 MaxClipPoints = 128;
   enum Side { Back = -1, On = 0, Front = 1 };

   Side sideOf(const PlaneF &plane, const Point3F &p)
   {
      const F32 s = plane.distToPlane(p);
      if (s >= PlaneEpsilon)
         return Front;
      if (s <= -PlaneEpsilon)
         return Back;
      return On;
   }

   Point3F crossing(const PlaneF &plane, const Point3F &start, const Point3F &end)
   {
      const Point3F dir = end - start;
      const F32 t = -plane.distToPlane(start) / mDot(plane.getNormal(), dir);
      return start + dir * t;
   }
}

void mClipPolygonToPlaneFront(Point3F *points, U32 &rNumPoints, const PlaneF &rPlane, U32 maxPoints,
                              const char *overflowMessage, const char *orderMessage)
{
   const U32 n = rNumPoints;
   U32 first = n;
   for (U32 i = 0; i < n && first == n; i++)
      if (sideOf(rPlane, points[i]) == Front)
         first = i;
   if (first == n)
   {
      rNumPoints = 0;
      return;
   }

   if (maxPoints > MaxClipPoints)
      maxPoints = MaxClipPoints;
   Point3F out[MaxClipPoints];
   U32 count = 0;
   S32 forcedOn = -1;
   auto write = [&](const Point3F &p) {
      AssertISV(count < maxPoints, overflowMessage);
      out[count++] = p;
   };
   auto classify = [&](U32 i) { return S32(i) == forcedOn ? On : sideOf(rPlane, points[i]); };

   U32 start = first;
   U32 end = (start + 1) % n;
   while (end != first)
   {
      const Side ss = classify(start);
      const Side es = classify(end);
      AssertISV(ss != Back, orderMessage);
      if (es != Back)
      {
         write(points[start]);
         start = end;
         end = (end + 1) % n;
         continue;
      }
      write(points[start]);
      if (ss == Front)
         write(crossing(rPlane, points[start], points[end]));
      U32 found = end;
      while (classify(found) == Back)
         found = (found + 1) % n;
      const U32 last = (found + n - 1) % n;
      points[last] = crossing(rPlane, points[last], points[found]);
      forcedOn = S32(last);
      start = last;
      end = found;
   }
   write(points[start]);

   for (U32 i = 0; i < count; i++)
      points[i] = out[i];
   rNumPoints = count;
}
