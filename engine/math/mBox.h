//-----------------------------------------------------------------------------
// Box3F: an axis-aligned box, valid when min <= max on every axis.
//
// Besides the containment tests it answers the two queries that reject
// candidates early: a segment against the box (a slab test, no square roots)
// and an oriented box against it (separating axes).
//-----------------------------------------------------------------------------
#ifndef _EF_MBOX_H_
#define _EF_MBOX_H_

#include "math/mPoint.h"

class MatrixF;

class Box3F
{
 public:
   Point3F min;
   Point3F max;

   Box3F() = default;
   Box3F(const Point3F &in_min, const Point3F &in_max) : min(in_min), max(in_max) {}
   Box3F(F32 xmin, F32 ymin, F32 zmin, F32 xmax, F32 ymax, F32 zmax)
      : min(xmin, ymin, zmin), max(xmax, ymax, zmax) {}

   bool isValidBox() const       { return min.x <= max.x && min.y <= max.y && min.z <= max.z; }
   F32  len_x() const            { return max.x - min.x; }
   F32  len_y() const            { return max.y - min.y; }
   F32  len_z() const            { return max.z - min.z; }
   void getCenter(Point3F *c) const { *c = (min + max) * 0.5f; }
   Point3F getCenter() const     { return (min + max) * 0.5f; }

   bool isContained(const Point3F &p) const;                       // inside or on the faces
   bool isContained(const Box3F &b) const;                         // b lies wholly inside
   bool isOverlapped(const Box3F &b) const;                        // touching counts
   void extend(const Point3F &p);                                  // grow to hold p
   void extend(const Box3F &b);                                    // grow to hold b as well

   /// Does the segment start-end meet the box? On a hit, *t is the segment
   /// parameter where it enters (0 at start) and *normal the outward normal of
   /// the face it enters through (zero when it starts inside).
   bool collideLine(const Point3F &start, const Point3F &end, F32 *t, Point3F *normal) const;
   bool collideLine(const Point3F &start, const Point3F &end) const;

   /// Does an oriented box overlap this one? It has half extents bRadii along
   /// its own axes, which are the columns of toA's 3x3; toA's translation is
   /// its centre in this box's frame. Touching counts as overlap.
   bool collideOrientedBox(const Point3F &bRadii, const MatrixF &toA) const;

   bool operator==(const Box3F &b) const { return min == b.min && max == b.max; }
   bool operator!=(const Box3F &b) const { return !(*this == b); }
};

#endif // _EF_MBOX_H_
