//-----------------------------------------------------------------------------
// PlaneF construction and queries, and plane transformation.
//-----------------------------------------------------------------------------
#include "math/mPlane.h"
#include "math/mMatrix.h"

void PlaneF::set(const Point3F &p, const Point3F &n)
{
   Point3F::set(n.x, n.y, n.z);
   normalize();
   d = -mDot(p, *this);
}

// The normal follows the right-hand rule: j, k, l run counter-clockwise when
// seen from the front.
void PlaneF::set(const Point3F &j, const Point3F &k, const Point3F &l)
{
   Point3F n = mCross(k - j, l - j);
   set(j, n);
}

PlaneF::Side PlaneF::whichSide(const Point3F &p, F32 eps) const
{
   F32 dist = distToPlane(p);
   if (dist > eps)
      return Front;
   if (dist < -eps)
      return Back;
   return On;
}

F32 PlaneF::intersect(const Point3F &start, const Point3F &end) const
{
   F32 den = mDot(end - start, *this);
   if (den == 0.0f)
      return F32_MAX;
   return -distToPlane(start) / den;
}

void mTransformPlane(const MatrixF &mat, const Point3F &scale, const PlaneF &plane, PlaneF *result)
{
   m_matF_x_scale_x_planeF(mat.m, &scale.x, &plane.x, &result->x);
}
