//-----------------------------------------------------------------------------
// PlaneF: a plane as a normal (the inherited x, y, z) and an offset d.
//
// A point p lies on the plane when normal . p + d = 0; with a unit normal,
// normal . p + d is the signed distance of p, positive on the front side.
//-----------------------------------------------------------------------------
#ifndef _EF_MPLANE_H_
#define _EF_MPLANE_H_

#include "math/mPoint.h"

class MatrixF;

class PlaneF : public Point3F
{
 public:
   F32 d = 0;

   enum Side { Front = 1, On = 0, Back = -1 };

   PlaneF() = default;
   PlaneF(F32 in_x, F32 in_y, F32 in_z, F32 in_d) : Point3F(in_x, in_y, in_z), d(in_d) {}
   PlaneF(const Point3F &p, const Point3F &n)       { set(p, n); }
   PlaneF(const Point3F &j, const Point3F &k, const Point3F &l) { set(j, k, l); }

   void set(F32 in_x, F32 in_y, F32 in_z, F32 in_d) { Point3F::set(in_x, in_y, in_z); d = in_d; }
   void set(const Point3F &p, const Point3F &n);                            // through p with normal n (normalised)
   void set(const Point3F &j, const Point3F &k, const Point3F &l);          // through three points, wound j, k, l

   const Point3F &getNormal() const                 { return *this; }
   F32  distToPlane(const Point3F &p) const         { return x * p.x + y * p.y + z * p.z + d; }
   Side whichSide(const Point3F &p, F32 eps = POINT_EPSILON) const;         // On within eps
   F32  intersect(const Point3F &start, const Point3F &end) const;          // segment parameter of the crossing; F32_MAX when parallel
   void neg()                                       { Point3F::neg(); d = -d; }   // same plane, facing the other way

   bool operator==(const PlaneF &p) const           { return Point3F::operator==(p) && d == p.d; }
   bool operator!=(const PlaneF &p) const           { return !(*this == p); }
};

/// The plane p, given in an object space scaled by scale and then transformed
/// by mat, in mat's result space.
void mTransformPlane(const MatrixF &mat, const Point3F &scale, const PlaneF &plane, PlaneF *result);

#endif // _EF_MPLANE_H_
