//-----------------------------------------------------------------------------
// PlaneTransformer: planes from a scaled object space into world space.
//-----------------------------------------------------------------------------
#include "math/mPlaneTransformer.h"

void PlaneTransformer::set(const MatrixF &xform, const Point3F &scale)
{
   mTransform = xform;
   mScale = scale;

   // Normals transform by the inverse transpose of the whole object-to-world
   // map, scale included.
   mTransposeInverse = xform;
   m_matF_scale(mTransposeInverse.m, &scale.x);
   m_matF_transpose(mTransposeInverse.m);
   m_matF_inverse(mTransposeInverse.m);
}

void PlaneTransformer::transform(const PlaneF &plane, PlaneF &result) const
{
   Point3F n;
   mTransposeInverse.mulV(plane, &n);
   m_point3F_normalize(&n.x);

   Point3F onPlane = Point3F(plane.x, plane.y, plane.z) * -plane.d;
   onPlane.convolve(mScale);
   Point3F moved;
   mTransform.mulP(onPlane, &moved);

   result.set(n.x, n.y, n.z, -mDot(n, moved));
}

MakeIdentity::MakeIdentity()
{
   MatrixF identity;
   transformer.set(identity, Point3F(1.0f, 1.0f, 1.0f));
}

void PlaneTransformer::setIdentity()
{
   static MakeIdentity sgIdentity;   // built once, on first use
   *this = sgIdentity.transformer;
}
