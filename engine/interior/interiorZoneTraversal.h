//-----------------------------------------------------------------------------
// The interior renderer's view state for zone traversal: what the render
// preparation fills in before Interior::zoneTraversal (the camera in
// interior space, the stored frustum and viewport, the matrices) and what the
// traversal leaves for drawing (a rectangle and a frustum and viewport per
// zone). One set per process; the results stay until the next traversal.
//
// Rectangles are in frustum units: x from left to right and y from bottom to
// top of the near-plane frustum.
//-----------------------------------------------------------------------------
#ifndef _EF_INTERIORZONETRAVERSAL_H_
#define _EF_INTERIORZONETRAVERSAL_H_

#include "platform/types.h"
#include "core/tVector.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint.h"
#include "math/mRect.h"

struct ZoneRect
{
   RectD rect;
   bool  active;
};

struct PortalRenderInfo
{
   bool  render;
   F64   frustum[4];   ///< left, right, bottom, top
   RectI viewport;
};

extern Point3F sgCamPoint;           ///< the camera, interior space
extern F64     sgStoredFrustum[6];   ///< left, right, bottom, top, near, far
extern RectI   sgStoredViewport;
extern MatrixF sgWSToOSMatrix;
extern MatrixF sgProjMatrix;
extern Vector<ZoneRect>         sgZoneRects;
extern Vector<PortalRenderInfo> sgZoneRenderInfo;

/// Widens a zone's frustum to whole pixels of the stored viewport (at least
/// two each way) and sets its viewport to them.
void itrFixupViewport(PortalRenderInfo &rInfo);

/// The part of a convex polygon on the plane's front side (0.005 thick), in
/// place; points holds Interior::MaxFanPoints.
void itrClipToPlane(Point3F *points, U32 &rNumPoints, const PlaneF &rPlane);

#endif // _EF_INTERIORZONETRAVERSAL_H_
