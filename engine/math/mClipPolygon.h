//-----------------------------------------------------------------------------
// Clipping a convex polygon to the front side of a plane, in place. A point
// within 0.005 of the plane counts as on it.
//-----------------------------------------------------------------------------
#ifndef _EF_MCLIPPOLYGON_H_
#define _EF_MCLIPPOLYGON_H_

#include "math/mPlane.h"
#include "math/mPoint.h"

/// Keeps the part of the convex polygon `points` (rNumPoints of them) on the
/// plane's front side; 0 points when none of it is in front. The result may
/// have more points than the polygon had: it must fit in maxPoints (at most
/// 128), or the fatal assertion `overflowMessage` stops the program.
/// `orderMessage` is the assertion of a winding that is not convex.
void mClipPolygonToPlaneFront(Point3F *points, U32 &rNumPoints, const PlaneF &rPlane, U32 maxPoints,
                              const char *overflowMessage, const char *orderMessage);

#endif // _EF_MCLIPPOLYGON_H_
