//-----------------------------------------------------------------------------
// SphereF: a centre and a radius.
//-----------------------------------------------------------------------------
#ifndef _EF_MSPHERE_H_
#define _EF_MSPHERE_H_

#include "math/mPoint.h"

class SphereF
{
 public:
   Point3F center;
   F32     radius = 0;

   SphereF() = default;
   SphereF(const Point3F &c, F32 r) : center(c), radius(r) {}

   bool isContained(const Point3F &p) const           // inside or on the surface
   {
      return (p - center).lenSquared() <= radius * radius;
   }
   bool isIntersecting(const SphereF &s) const        // touching counts
   {
      F32 r = radius + s.radius;
      return (s.center - center).lenSquared() <= r * r;
   }
};

#endif // _EF_MSPHERE_H_
