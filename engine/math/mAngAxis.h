//-----------------------------------------------------------------------------
// AngAxisF: a rotation as an angle (radians) about an axis.
//-----------------------------------------------------------------------------
#ifndef _EF_MANGAXIS_H_
#define _EF_MANGAXIS_H_

#include "math/mPoint.h"

class MatrixF;
class QuatF;

class AngAxisF
{
 public:
   Point3F axis;
   F32     angle = 0;

   AngAxisF() = default;
   AngAxisF(const Point3F &in_axis, F32 in_angle) : axis(in_axis), angle(in_angle) {}
   explicit AngAxisF(const QuatF &q)                { set(q); }
   explicit AngAxisF(const MatrixF &m)              { set(m); }

   AngAxisF &set(const Point3F &in_axis, F32 in_angle) { axis = in_axis; angle = in_angle; return *this; }
   AngAxisF &set(const QuatF &q);                                  // q must be normalised; identity gives axis (1, 0, 0)
   AngAxisF &set(const MatrixF &m);                                // from the rotation part of m
   MatrixF  *setMatrix(MatrixF *m) const;                          // the rotation matrix
};

#endif // _EF_MANGAXIS_H_
