//-----------------------------------------------------------------------------
// Portal geometry: the smaller frustum and whole-pixel viewport through which
// the next zone is seen, and the object-space planes of a frustum.
//
// Camera space has x to the right, y forward and z up; a frustum is left,
// right, bottom, top on the near plane. sgComputeNewFrustum carries the view
// into the portals' space, clips each portal winding to the view's far and
// four side planes, projects what is left and bounds it, maps the bounds back
// onto the old frustum and widens the result to whole pixels of the old
// viewport.
//
// The computation keeps its matrices, planes and clipping work array in
// module storage, so only one may run at a time; the planes of the last one
// can be read back.
//-----------------------------------------------------------------------------
#ifndef _EF_SGUTIL_H_
#define _EF_SGUTIL_H_

#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint.h"
#include "math/mRect.h"

/// A portal polygon.
struct SGWinding
{
   enum { MaxPoints = 32 };
   Point3F points[MaxPoints];
   U32     numPoints;
};

/// The frustum through the windings (false, and newViewport untouched, when
/// none is visible). modelview takes the windings' space to camera space.
bool sgComputeNewFrustum(const F64 *oldFrustum, const F64 nearPlane, const F64 farPlane,
                         const RectI &oldViewport, const SGWinding *windings, const U32 numWindings,
                         const MatrixF &modelview, F64 *newFrustum, RectI &newViewport,
                         const bool flippedMatrix);

/// The far and four side planes, facing into the view, of the frustum
/// (left, right, bottom, top, near, far) in the space worldSpaceToObjectSpace
/// leads to.
void sgComputeOSFrustumPlanes(const F64 *frustumParameters, const MatrixF &worldSpaceToObjectSpace,
                              const Point3F &wsCamPoint, PlaneF &outFarPlane, PlaneF &outXMinPlane,
                              PlaneF &outXMaxPlane, PlaneF &outYMinPlane, PlaneF &outYMaxPlane);

namespace SGUtil
{
   enum { MaxWindingPoints = 128 };   ///< points a clipped polygon may have

   /// Plane through base and second as seen from cam (normal (0, 0, 1) when
   /// they are in line).
   PlaneF planeFromCamera(const Point3F &cam, const Point3F &base, const Point3F &second);

   /// Keeps, in place, the part of a convex polygon on the plane's front side
   /// (0.005 thick). The array holds MaxWindingPoints points.
   void clipToPlane(Point3F *points, U32 &rNumPoints, const PlaneF &rPlane);

   /// Clip one winding to the view, project it and widen pResult (min x,
   /// max x, min y, max y in -1 .. 1). False when nothing of it is left.
   bool projectClipAndBoundWinding(const SGWinding &rWinding, F64 *pResult);

   /// Widen newFrustum to whole pixels of oldViewport; newViewport covers them.
   void fixupViewport(const F64 *oldFrustum, const RectI &oldViewport, F64 *newFrustum, RectI &newViewport);

   /// The planes the last sgComputeNewFrustum clipped with.
   void getLastPlanes(PlaneF *farPlane, PlaneF *xMin, PlaneF *xMax, PlaneF *yMin, PlaneF *yMax);
}

#endif // _EF_SGUTIL_H_
