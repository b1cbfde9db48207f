//-----------------------------------------------------------------------------
// Screen and image rectangles: a corner point and an extent.
//
// RectI covers the pixels point .. point + extent - 1; the floating-point
// forms cover point .. point + extent.
//-----------------------------------------------------------------------------
#ifndef _EF_MRECT_H_
#define _EF_MRECT_H_

#include "math/mPoint.h"

class RectI
{
 public:
   Point2I point;
   Point2I extent;

   RectI() = default;
   RectI(const Point2I &p, const Point2I &e) : point(p), extent(e) {}
   RectI(S32 x, S32 y, S32 w, S32 h) : point(x, y), extent(w, h) {}

   bool isValidRect() const                  { return extent.x > 0 && extent.y > 0; }
   bool pointInRect(const Point2I &p) const  // p is one of the covered pixels
   {
      return p.x >= point.x && p.x < point.x + extent.x && p.y >= point.y && p.y < point.y + extent.y;
   }
   bool intersect(const RectI &r);           // clip to r; false (and unchanged) when they share no pixel
   bool overlaps(const RectI &r) const       // they share at least one pixel
   {
      RectI c = *this;
      return c.intersect(r);
   }

   bool operator==(const RectI &r) const     { return point == r.point && extent == r.extent; }
   bool operator!=(const RectI &r) const     { return !(*this == r); }
};

inline bool RectI::intersect(const RectI &r)
{
   S32 x0 = getMax(point.x, r.point.x), y0 = getMax(point.y, r.point.y);
   S32 x1 = getMin(point.x + extent.x, r.point.x + r.extent.x);
   S32 y1 = getMin(point.y + extent.y, r.point.y + r.extent.y);
   if (x1 <= x0 || y1 <= y0)
      return false;
   point.set(x0, y0);
   extent.set(x1 - x0, y1 - y0);
   return true;
}

class RectF
{
 public:
   Point2F point;
   Point2F extent;

   RectF() = default;
   RectF(const Point2F &p, const Point2F &e) : point(p), extent(e) {}
   RectF(F32 x, F32 y, F32 w, F32 h) : point(x, y), extent(w, h) {}
   bool isValidRect() const                  { return extent.x > 0.0f && extent.y > 0.0f; }
};

class RectD
{
 public:
   Point2D point;
   Point2D extent;

   RectD() = default;
   RectD(const Point2D &p, const Point2D &e) : point(p), extent(e) {}
   RectD(F64 x, F64 y, F64 w, F64 h) : point(x, y), extent(w, h) {}
   bool isValidRect() const                  { return extent.x > 0.0 && extent.y > 0.0; }
};

#endif // _EF_MRECT_H_
