//-----------------------------------------------------------------------------
// InteriorConvex: one convex collision hull of an interior as a convex
// shape: its bounding box, its support point in a direction and the features
// around that point, read from the hull's emit strings.
//
// hullId 0 and above names mConvexHulls[hullId]; a negative h names the
// vehicle hull ~h (that is -h - 1) of mVehicleConvexHulls, whose vertices
// are in mVehiclePoints. Emit strings are in the hull's own vertex numbering
// (0 to hullCount - 1); Interior::validate has checked every byte of them.
//-----------------------------------------------------------------------------
#ifndef _EF_INTERIORCONVEX_H_
#define _EF_INTERIORCONVEX_H_

#include "math/mBox.h"
#include "math/mMatrix.h"

class Interior;
class SceneObject;
struct ConvexFeature;

class InteriorConvex
{
 public:
   SceneObject *mObject = nullptr;     ///< the instance the shape belongs to
   Interior    *pInterior = nullptr;
   S32          hullId = 0;            ///< hull index, or ~vehicle hull index
   Box3F        box;                   ///< the hull's bounds, interior space

   Box3F   getBoundingBox() const;                                       // world space, from mObject
   Box3F   getBoundingBox(const MatrixF &mat, const Point3F &scale) const; // box scaled, then carried by mat
   Point3F support(const Point3F &v) const;                              // the hull vertex furthest along v
   void    getFeatures(const MatrixF &mat, const Point3F &n, ConvexFeature *cf);  // features around support(n)

 private:
   U32 supportIndex(const Point3F &v) const;                             // its position in the hull's vertex list
};

#endif // _EF_INTERIORCONVEX_H_
