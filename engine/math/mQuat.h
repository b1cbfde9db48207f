//-----------------------------------------------------------------------------
// QuatF: a rotation quaternion, w the scalar part.
//-----------------------------------------------------------------------------
#ifndef _EF_MQUAT_H_
#define _EF_MQUAT_H_

#include "math/mPoint.h"

class MatrixF;
class AngAxisF;

class QuatF
{
 public:
   F32 x = 0, y = 0, z = 0, w = 1;

   QuatF() = default;                                              // the identity rotation
   QuatF(F32 in_x, F32 in_y, F32 in_z, F32 in_w) : x(in_x), y(in_y), z(in_z), w(in_w) {}
   explicit QuatF(const AngAxisF &a)                { set(a); }
   explicit QuatF(const MatrixF &m)                 { set(m); }

   QuatF &set(F32 in_x, F32 in_y, F32 in_z, F32 in_w) { x = in_x; y = in_y; z = in_z; w = in_w; return *this; }
   QuatF &set(const AngAxisF &a);                                  // from an angle about an axis
   QuatF &set(const MatrixF &m);                                   // from the rotation part of m
   MatrixF *setMatrix(MatrixF *m) const;                           // the rotation matrix; identity for a null vector part
   QuatF &identity()                                { return set(0.0f, 0.0f, 0.0f, 1.0f); }
   QuatF &normalize();                                             // to unit length
   QuatF &neg()                                     { return set(-x, -y, -z, -w); }   // same rotation

   bool operator==(const QuatF &q) const            { return x == q.x && y == q.y && z == q.z && w == q.w; }
   bool operator!=(const QuatF &q) const            { return !(*this == q); }
};

#endif // _EF_MQUAT_H_
