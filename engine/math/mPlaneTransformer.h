//-----------------------------------------------------------------------------
// PlaneTransformer: carries planes from a scaled object space into world space.
//
// Set once per object with its transform and scale, then used for every plane
// of it; the inverse transpose is computed once in set.
//-----------------------------------------------------------------------------
#ifndef _EF_MPLANETRANSFORMER_H_
#define _EF_MPLANETRANSFORMER_H_

#include "math/mMatrix.h"
#include "math/mPlane.h"

class PlaneTransformer
{
 public:
   MatrixF mTransform;                                             // object to world
   Point3F mScale;                                                 // applied before mTransform
   MatrixF mTransposeInverse;                                      // carries normals

   void set(const MatrixF &xform, const Point3F &scale);           // prepare for this transform and scale
   void transform(const PlaneF &plane, PlaneF &result) const;      // plane in world space, unit normal
   void setIdentity();                                             // the identity transform, scale (1, 1, 1)
};

/// Holder of the one identity transformer, built on first use.
struct MakeIdentity
{
   PlaneTransformer transformer;
   MakeIdentity();
};

#endif // _EF_MPLANETRANSFORMER_H_
