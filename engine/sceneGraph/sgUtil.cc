//-----------------------------------------------------------------------------
// Portal geometry: clipping portal windings to the view, the frustum and
// whole-pixel viewport through them, and the object-space frustum planes.
//
// All plane arithmetic is single precision; frustum values are doubles.
// The clipper works in place on arrays of MaxWindingPoints points; a convex
// polygon gains at most one point per plane, so a winding of at most
// SGWinding::MaxPoints points clipped by the five view planes always fits.
//-----------------------------------------------------------------------------
#include "sceneGraph/sgUtil.h"
#include "dgl/dglMatrix.h"
#include "math/mClipPolygon.h"
#include "math/mMathFn.h"
#include "platform/platformAssert.h"
#include <cmath>

namespace
{
// Module state of the last sgComputeNewFrustum.
Point3F sgCamPoint;
MatrixF sgWSToOSMatrix;
MatrixF sgProjMatrix;
PlaneF  sgOSPlaneFar;
PlaneF  sgOSPlaneXMin;
PlaneF  sgOSPlaneXMax;
PlaneF  sgOSPlaneYMin;
PlaneF  sgOSPlaneYMax;
Point3F sgWorkPoints[SGUtil::MaxWindingPoints];

Point3F mulPoint(const MatrixF &m, F32 x, F32 y, F32 z)
{
   Point3F p(x, y, z);
   m.mulP(p);
   return p;
}

void makeFarPlane(const Point3F &cam, const Point3F &farPoint, PlaneF *plane)
{
   Point3F n = cam - farPoint;
   m_point3F_normalize(&n.x);
   plane->set(n.x, n.y, n.z, -mDot(farPoint, n));
}
}

//-----------------------------------------------------------------------------
PlaneF SGUtil::planeFromCamera(const Point3F &cam, const Point3F &base, const Point3F &second)
{
   Point3F n;
   mCross(cam - base, second - base, &n);
   F32 nn = mDot(n, n);
   if (nn == 0)
      n.set(0, 0, 1);
   else
      n *= 1.0f / mSqrt(nn);
   return PlaneF(n.x, n.y, n.z, -mDot(base, n));
}

//-----------------------------------------------------------------------------
void SGUtil::clipToPlane(Point3F *points, U32 &rNumPoints, const PlaneF &rPlane)
{
   mClipPolygonToPlaneFront(points, rNumPoints, rPlane, MaxWindingPoints,
                            "MaxWindingPoints exceeded in scenegraph.  Fatal error.",
                            "SGUtil::clipToPlane: error in polygon clipper");
}

//-----------------------------------------------------------------------------
// projectClipAndBoundWinding: a winding claiming more points than it holds
// is refused (seen through nowhere) rather than read past its array.
//-----------------------------------------------------------------------------
bool SGUtil::projectClipAndBoundWinding(const SGWinding &rWinding, F64 *pResult)
{
   if (rWinding.numPoints > SGWinding::MaxPoints)
      return false;
   U32 numPoints = rWinding.numPoints;
   for (U32 i = 0; i < numPoints; i++)
      sgWorkPoints[i] = rWinding.points[i];

   const PlaneF *planes[5] = { &sgOSPlaneFar, &sgOSPlaneXMin, &sgOSPlaneXMax, &sgOSPlaneYMin, &sgOSPlaneYMax };
   for (U32 i = 0; i < 5 && numPoints != 0; i++)
      clipToPlane(sgWorkPoints, numPoints, *planes[i]);
   if (numPoints == 0)
      return false;

   for (U32 i = 0; i < numPoints; i++)
   {
      const Point3F &p = sgWorkPoints[i];
      F32 in[4] = { p.x, p.y, p.z, 1.0f };
      F32 r[4];
      m_matF_x_point4F(sgProjMatrix.m, in, r);
      F32 px = r[0] / r[3];
      F32 py = r[1] / r[3];
      if (px < pResult[0])
         pResult[0] = px;
      if (py < pResult[2])
         pResult[2] = py;
      if (px > pResult[1])
         pResult[1] = px;
      if (py > pResult[3])
         pResult[3] = py;
   }
   if (pResult[0] < -1.0)
      pResult[0] = -1.0;
   if (pResult[2] < -1.0)
      pResult[2] = -1.0;
   if (pResult[1] > 1.0)
      pResult[1] = 1.0;
   if (pResult[3] > 1.0)
      pResult[3] = 1.0;
   return true;
}

//-----------------------------------------------------------------------------
// fixupViewport: each edge moves out to the pixel boundary beyond it, and the
// frustum by the same part of a pixel. The step is the new width (or height)
// per old pixel.
//-----------------------------------------------------------------------------
static S32 pixel(F64 v)
{
   // The bounds lie on the old frustum; anything else is kept in range.
   if (!(v > -1.0e9))
      return -1000000000;
   if (v > 1.0e9)
      return 1000000000;
   return S32(v);
}

void SGUtil::fixupViewport(const F64 *oldFrustum, const RectI &oldViewport, F64 *newFrustum, RectI &newViewport)
{
   const F64 l = oldFrustum[0], r = oldFrustum[1], b = oldFrustum[2], t = oldFrustum[3];
   const F64 x0 = oldViewport.point.x, y0 = oldViewport.point.y;
   const F64 w = oldViewport.extent.x, h = oldViewport.extent.y;
   const F64 nl = newFrustum[0], nr = newFrustum[1], nb = newFrustum[2], nt = newFrustum[3];

   F32 L  = F32((nl - l) / (r - l) * w + x0);
   F32 R  = F32((x0 + w) - (r - nr) / (r - l) * w);
   F64 Lr = mFloor(L);
   F64 Rr = mCeil(R);
   F64 step = (nr - nl) / w;
   newFrustum[0] = nl - (L - Lr) * step;
   newFrustum[1] = nr + (Rr - R) * step;
   newViewport.point.x  = pixel(Lr);
   newViewport.extent.x = pixel(Rr) - pixel(Lr);

   F32 T  = F32((t - nt) / (t - b) * h + y0);
   F32 B  = F32((y0 + h) - (nb - b) / (t - b) * h);
   F64 Tr = mFloor(T);
   F64 Br = mCeil(B);
   step = (nt - nb) / h;
   newFrustum[2] = nb - (Br - B) * step;
   newFrustum[3] = nt + (T - Tr) * step;
   newViewport.point.y  = pixel(Tr);
   newViewport.extent.y = pixel(Br) - pixel(Tr);
}

void SGUtil::getLastPlanes(PlaneF *farP, PlaneF *xMin, PlaneF *xMax, PlaneF *yMin, PlaneF *yMax)
{
   *farP = sgOSPlaneFar;
   *xMin = sgOSPlaneXMin;
   *xMax = sgOSPlaneXMax;
   *yMin = sgOSPlaneYMin;
   *yMax = sgOSPlaneYMax;
}

//-----------------------------------------------------------------------------
// sgComputeNewFrustum
//
// The projection is the frustum matrix OpenGL would hold after dglSetFrustum
// on an identity projection, computed without a context (the same matrix a
// read-back gives), so the result does not depend on a context being there.
//-----------------------------------------------------------------------------
bool sgComputeNewFrustum(const F64 *oldFrustum, const F64 nearPlane, const F64 farPlane,
                         const RectI &oldViewport, const SGWinding *windings, const U32 numWindings,
                         const MatrixF &modelview, F64 *newFrustum, RectI &newViewport,
                         const bool flippedMatrix)
{
   dglFrustumMatrix(oldFrustum[0], oldFrustum[1], oldFrustum[2], oldFrustum[3], nearPlane, farPlane, false,
                    &sgProjMatrix);
   sgProjMatrix.mul(modelview);

   sgWSToOSMatrix = modelview;
   sgWSToOSMatrix.inverse();
   sgCamPoint = mulPoint(sgWSToOSMatrix, 0, 0, 0);

   const F32 left = F32(oldFrustum[0]), right = F32(oldFrustum[1]);
   const F32 bottom = F32(oldFrustum[2]), top = F32(oldFrustum[3]);
   const F32 nearF = F32(nearPlane);
   Point3F plt = mulPoint(sgWSToOSMatrix, left, nearF, top);
   Point3F prt = mulPoint(sgWSToOSMatrix, right, nearF, top);
   Point3F plb = mulPoint(sgWSToOSMatrix, left, nearF, bottom);
   Point3F prb = mulPoint(sgWSToOSMatrix, right, nearF, bottom);
   Point3F farPoint = mulPoint(sgWSToOSMatrix, 0, F32(farPlane), 0);

   makeFarPlane(sgCamPoint, farPoint, &sgOSPlaneFar);
   sgOSPlaneXMin = SGUtil::planeFromCamera(sgCamPoint, plt, plb);
   sgOSPlaneXMax = SGUtil::planeFromCamera(sgCamPoint, prb, prt);
   sgOSPlaneYMin = SGUtil::planeFromCamera(sgCamPoint, prt, plt);
   sgOSPlaneYMax = SGUtil::planeFromCamera(sgCamPoint, plb, prb);
   if (flippedMatrix)
   {
      sgOSPlaneXMin.neg();
      sgOSPlaneXMax.neg();
      sgOSPlaneYMin.neg();
      sgOSPlaneYMax.neg();
   }

   newFrustum[0] = 10000000000.0;
   newFrustum[1] = -10000000000.0;
   newFrustum[2] = 10000000000.0;
   newFrustum[3] = -10000000000.0;
   bool any = false;
   for (U32 i = 0; i < numWindings; i++)
      any |= SGUtil::projectClipAndBoundWinding(windings[i], newFrustum);
   if (!any)
      return false;

   const F64 w = oldFrustum[1] - oldFrustum[0];
   const F64 h = oldFrustum[3] - oldFrustum[2];
   const F64 minx = newFrustum[0], maxx = newFrustum[1], miny = newFrustum[2], maxy = newFrustum[3];
   newFrustum[0] = oldFrustum[0] + (minx + 1) * 0.5 * w;
   newFrustum[1] = oldFrustum[0] + (maxx + 1) * 0.5 * w;
   newFrustum[2] = oldFrustum[2] + (miny + 1) * 0.5 * h;
   newFrustum[3] = oldFrustum[2] + (maxy + 1) * 0.5 * h;
   SGUtil::fixupViewport(oldFrustum, oldViewport, newFrustum, newViewport);
   return true;
}

//-----------------------------------------------------------------------------
// sgComputeOSFrustumPlanes: the corners 1000 times farther out than the near
// plane, so the side planes are well conditioned.
//-----------------------------------------------------------------------------
void sgComputeOSFrustumPlanes(const F64 *fp, const MatrixF &m, const Point3F &wsCamPoint, PlaneF &outFarPlane,
                              PlaneF &outXMinPlane, PlaneF &outXMaxPlane, PlaneF &outYMinPlane,
                              PlaneF &outYMaxPlane)
{
   const F32 l = F32(1000.0 * fp[0]), r = F32(1000.0 * fp[1]);
   const F32 b = F32(1000.0 * fp[2]), t = F32(1000.0 * fp[3]);
   const F32 n = F32(1000.0 * fp[4]);
   Point3F p1 = mulPoint(m, l, n, t);
   Point3F p2 = mulPoint(m, r, n, t);
   Point3F p3 = mulPoint(m, l, n, b);
   Point3F p4 = mulPoint(m, r, n, b);
   Point3F f  = mulPoint(m, 0, F32(fp[5]), 0);
   makeFarPlane(wsCamPoint, f, &outFarPlane);
   outXMinPlane = SGUtil::planeFromCamera(wsCamPoint, p1, p3);
   outXMaxPlane = SGUtil::planeFromCamera(wsCamPoint, p4, p2);
   outYMinPlane = SGUtil::planeFromCamera(wsCamPoint, p2, p1);
   outYMaxPlane = SGUtil::planeFromCamera(wsCamPoint, p3, p4);
}
