//-----------------------------------------------------------------------------
// SceneState: zone clip planes and object visibility, the OpenGL projection
// of a zone or an object, filing render images and transform portals, and
// the haze and fog of a point.
//-----------------------------------------------------------------------------
#include "sceneGraph/sceneState.h"
#include "sceneGraph/sgUtil.h"
#include "dgl/dglCaps.h"
#include "dgl/dglMatrix.h"
#include "math/mMathFn.h"
#include "sim/sceneObject.h"
#include <GL/gl.h>

// Decides what one view shows and gathers what its objects hand in for drawing. A zone takes part
// only while its render flag is set; its frustum then feeds both the visibility test and the
// projections, with the base state standing in where no zone applies. Clip planes are built on
// first use and kept, so a frustum changed afterwards needs clipPlanesValid cleared. Objects are
// matched to zones through the reference chain that SceneGraph fills, so they must be filed before
// they are tested.
ZoneState::ZoneState()
{
   render  = false;
   frustum[0] = frustum[1] = frustum[2] = frustum[3] = 0;
   viewport        = RectI(0, 0, 0, 0);
   clipPlanesValid = false;
}

SceneRenderImage::SceneRenderImage()
{
   // A new image counts as opaque, and insertRenderImage ignores sortType until isTranslucent is
   // set.
   obj              = nullptr;
   isTranslucent    = false;
   tieBreaker       = false;
   useSmallTextures = false;
   sortType         = Normal;
   plane.set(0, 0, 1, 0);
   for (Point3F &p : poly)
      p.set(0, 0, 0);
   polyArea       = 0;
   pointDistSq    = 0;
   textureSortKey = 0;
   pNext          = nullptr;
}

SceneState::SceneState(SceneState *parent, U32 numZones, F64 left, F64 right, F64 bottom, F64 top,
                       F64 nearPlane, F64 farPlane, const RectI &viewport, const Point3F &camPos,
                       const MatrixF &modelview, F32 fogDistance, F32 visibleDistance, const ColorF &fogColor)
{
   mZoneStates.setSize(numZones);
   mTerrainOverride = false;
   mBaseZoneState.render     = true;
   mBaseZoneState.frustum[0] = left;
   mBaseZoneState.frustum[1] = right;
   mBaseZoneState.frustum[2] = bottom;
   mBaseZoneState.frustum[3] = top;
   mBaseZoneState.viewport   = viewport;
   mCamPosition     = camPos;
   mNearPlane       = nearPlane;
   mFarPlane        = farPlane;
   mVisFactor       = 1.0f;
   mParent          = parent;
   mPortalOwner     = nullptr;
   mPortalIndex     = 0;
   mFogColor        = fogColor;
   mFogDistance     = fogDistance;
   mVisibleDistance = visibleDistance;
   // Fog from 100 to 500 gives 1/400, or 0.0025. When the visible distance is not the larger, the
   // 0 is never used: any distance past the fog start is then past the visible distance too, and
   // getHazeAndFog returns 1 first.
   mFogScale        = visibleDistance > fogDistance ? 1.0f / (visibleDistance - fogDistance) : 0.0f;
   mNumFogVolumes   = 0;
   mFogVolumes      = nullptr;
   mFlipCull        = false;
   mModelview       = modelview;
}

SceneState::~SceneState()
{
   // The state owns the images filed with it, so each must come from new and be inserted only
   // once. The parent state is not deleted.
   Vector<SceneRenderImage *> *lists[] = { &mRenderImages, &mTranslucentPlaneImages, &mTranslucentPointImages,
                                           &mTranslucentBeginImages, &mTranslucentEndImages };
   for (Vector<SceneRenderImage *> *list : lists)
      for (U32 i = 0; i < list->size(); i++)
         delete (*list)[i];
}

//-----------------------------------------------------------------------------
// setupClipPlanes: the four far corners of the zone's frustum in world space;
// each side plane passes through the camera and two of them.
//-----------------------------------------------------------------------------
void SceneState::setupClipPlanes(ZoneState &rState)
{
   // The frustum edges are measured on the near plane, and this ratio carries them out to the far
   // plane. With near 1 and far 500, a left edge of -0.5 becomes -250. Depth runs along y and
   // height along z.
   const F32 s  = F32(mFarPlane / mNearPlane);
   const F32 xl = s * F32(rState.frustum[0]);
   const F32 xr = s * F32(rState.frustum[1]);
   const F32 zb = s * F32(rState.frustum[2]);
   const F32 zt = s * F32(rState.frustum[3]);
   const F32 y  = F32(mFarPlane);

   // The inverse of the modelview takes camera space to world space; working on a copy leaves
   // mModelview intact.
   MatrixF m = mModelview;
   m_matF_inverse(m.m);
   Point3F a(xl, y, zt), b(xl, y, zb), c(xr, y, zt), d(xr, y, zb);
   m.mulP(a);
   m.mulP(b);
   m.mulP(c);
   m.mulP(d);

   // The corner pairs run one way round the far rectangle, c to a to b to d and back to c.
   // Swapping one pair would break that order and could turn its plane's kept side outward.
   rState.clipPlanes[0] = SGUtil::planeFromCamera(mCamPosition, a, b);
   rState.clipPlanes[1] = SGUtil::planeFromCamera(mCamPosition, c, a);
   rState.clipPlanes[2] = SGUtil::planeFromCamera(mCamPosition, d, c);
   rState.clipPlanes[3] = SGUtil::planeFromCamera(mCamPosition, b, d);

   Point3F n;
   // The edge order points the far plane back at the camera. In camera space, a rectangle 4 wide
   // and 2 high gives (-4, 0, 0) x (0, 0, -2) = (0, -8, 0).
   mCross(a - c, d - c, &n);
   F32 nn = mDot(n, n);
   // A frustum without width or height has no normal; the fixed one avoids dividing by zero.
   if (nn == 0)
      n.set(0, 0, 1);
   else
      n *= 1.0f / mSqrt(nn);
   rState.clipPlanes[4].set(n.x, n.y, n.z, -mDot(c, n));
   rState.clipPlanesValid = true;
}

//-----------------------------------------------------------------------------
// isObjectRendered: the object's box, turned by its render transform, against
// the five planes of each rendered zone it is in. Zone numbers beyond this
// state's zones are not seen in it.
//-----------------------------------------------------------------------------
bool SceneState::isObjectRendered(const SceneObject *obj)
{
   const Box3F   &box   = obj->mObjBox;
   const Point3F &scale = obj->mObjScale;
   Point3F c = (box.min + box.max) * 0.5f;
   Point3F h = (box.max - box.min) * 0.5f;
   c.set(c.x * scale.x, c.y * scale.y, c.z * scale.z);
   h.set(h.x * scale.x, h.y * scale.y, h.z * scale.z);
   Point3F cw, ax, ay, az;
   // The centre is moved as a point, while the half axes are turned as vectors, without the
   // translation.
   obj->mRenderObjToWorld.mulP(c, &cw);
   obj->mRenderObjToWorld.mulV(Point3F(h.x, 0, 0), &ax);
   obj->mRenderObjToWorld.mulV(Point3F(0, h.y, 0), &ay);
   obj->mRenderObjToWorld.mulV(Point3F(0, 0, h.z), &az);

   // One zone that shows the object is enough. An object filed in no zone is never rendered.
   for (SceneObjectRef *ref = obj->mZoneRefHead; ref; ref = ref->nextInObj)
   {
      if (ref->zone >= mZoneStates.size())
         continue;
      ZoneState &zs = mZoneStates[ref->zone];
      if (!zs.render)
         continue;
      if (!zs.clipPlanesValid)
         setupClipPlanes(zs);
      bool inside = true;
      for (U32 i = 0; i < 5 && inside; i++)
      {
         const PlaneF &p = zs.clipPlanes[i];
         F32 dist   = p.distToPlane(cw);
         // This is the box's reach along the plane normal; mFabs makes the signs of the axes
         // irrelevant. With a normal of (1, 0, 0) and unrotated half sizes 1, 2 and 3 the reach is
         // 1, so a centre at -0.5 passes and one at -1 fails. A box outside near a frustum edge
         // can still pass all five planes, so true means possibly visible.
         F32 radius = mFabs(mDot(p, ay)) + mFabs(mDot(p, ax)) + mFabs(mDot(p, az));
         inside = dist > -radius;
      }
      if (inside)
         return true;
   }
   return false;
}

//-----------------------------------------------------------------------------
// Projection and viewport
//-----------------------------------------------------------------------------
static void setProjection(const F64 *frustum, F64 nearPlane, F64 farPlane, const RectI &viewport)
{
   // The matrix mode is set back to GL_MODELVIEW, so later matrix calls do not alter the
   // projection.
   if (DGLCaps::isReady())
   {
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      dglSetFrustum(frustum[0], frustum[1], frustum[2], frustum[3], nearPlane, farPlane, false);
      glMatrixMode(GL_MODELVIEW);
   }
   dglSetViewport(viewport);
}

void SceneState::setupZoneProjection(const U32 zone)
{
   // A zone number unknown to this state falls back to the whole view.
   const ZoneState &zs = zone < mZoneStates.size() ? mZoneStates[zone] : mBaseZoneState;
   setProjection(zs.frustum, mNearPlane, mFarPlane, zs.viewport);
}

void SceneState::setupBaseProjection()
{
   setProjection(mBaseZoneState.frustum, mNearPlane, mFarPlane, mBaseZoneState.viewport);
}

bool SceneState::computeObjectProjection(const SceneObject *obj, F64 *frustum, RectI *viewport)
{
   // The bounds start inside out so that the first rendered zone replaces them all. If there is
   // none, they stay that way, the viewport is not written, and the false result tells the caller
   // to use neither.
   frustum[0] = 10000000000.0;
   frustum[1] = -10000000000.0;
   frustum[2] = 10000000000.0;
   frustum[3] = -10000000000.0;
   bool any = false;
   for (SceneObjectRef *ref = obj->mZoneRefHead; ref; ref = ref->nextInObj)
   {
      if (ref->zone >= mZoneStates.size() || !mZoneStates[ref->zone].render)
         continue;
      const ZoneState &zs = mZoneStates[ref->zone];
      frustum[0] = getMin(frustum[0], zs.frustum[0]);
      frustum[1] = getMax(frustum[1], zs.frustum[1]);
      frustum[2] = getMin(frustum[2], zs.frustum[2]);
      frustum[3] = getMax(frustum[3], zs.frustum[3]);
      if (!any)
         *viewport = zs.viewport;
      else
      {
         // Far edges are compared rather than extents, and all four values are taken before the
         // viewport is overwritten. Merging (0, 0, 100, 100) with (50, 20, 100, 50) gives (0, 0,
         // 150, 100).
         S32 x0 = getMin(viewport->point.x, zs.viewport.point.x);
         S32 y0 = getMin(viewport->point.y, zs.viewport.point.y);
         S32 x1 = getMax(viewport->point.x + viewport->extent.x, zs.viewport.point.x + zs.viewport.extent.x);
         S32 y1 = getMax(viewport->point.y + viewport->extent.y, zs.viewport.point.y + zs.viewport.extent.y);
         *viewport = RectI(x0, y0, x1 - x0, y1 - y0);
      }
      any = true;
   }
   return any;
}

// An object seen in none of its zones is drawn with the whole view's
// projection rather than an undefined one.
void SceneState::setupObjectProjection(const SceneObject *obj)
{
   F64   frustum[4];
   RectI viewport;
   if (computeObjectProjection(obj, frustum, &viewport))
      setProjection(frustum, mNearPlane, mFarPlane, viewport);
   else
      setupBaseProjection();
}

//-----------------------------------------------------------------------------
// What objects hand in
//-----------------------------------------------------------------------------
void SceneState::insertRenderImage(SceneRenderImage *ri)
{
   // Filing passes ownership to the state, whose destructor deletes the image. A translucent image
   // of any sort type not named here, Normal included, goes on the end list.
   if (!ri->isTranslucent)
      mRenderImages.push_back(ri);
   else if (ri->sortType == SceneRenderImage::Plane)
      mTranslucentPlaneImages.push_back(ri);
   else if (ri->sortType == SceneRenderImage::Point)
      mTranslucentPointImages.push_back(ri);
   else if (ri->sortType == SceneRenderImage::BeginSort)
      mTranslucentBeginImages.push_back(ri);
   else
      mTranslucentEndImages.push_back(ri);
}

void SceneState::insertTransformPortal(SceneObject *owner, U32 portalIndex, U32 globalZone,
                                       const Point3F &traversalStartPoint, const bool flipCull)
{
   TransformPortal tp;
   tp.owner         = owner;
   tp.portalIndex   = portalIndex;
   tp.globalZone    = globalZone;
   tp.traverseStart = traversalStartPoint;
   tp.flipCull      = flipCull;
   mTransformPortals.push_back(tp);
}

//-----------------------------------------------------------------------------
// Haze and fog
//
// Haze grows as a parabola from mFogDistance to mVisibleDistance. The bands
// add fog for the part of the path inside each, in proportion to its height.
// A level path (no height to share out) lies wholly in the first band.
//-----------------------------------------------------------------------------
void SceneState::setFogBands(const Vector<FogBand> &posBands, const Vector<FogBand> &negBands)
{
   mPosFogBands = posBands;
   mNegFogBands = negBands;
}

F32 SceneState::getHazeAndFog(F32 dist, F32 deltaZ) const
{
   F32 haze = 0;
   if (dist > mFogDistance)
   {
      // Past the visible distance nothing shows through, so the bands need not be added.
      if (dist > mVisibleDistance)
         return 1.0f;
      // f runs from -1 at the fog distance to 0 at the visible distance, so haze rises quickly and
      // then levels off. With limits 100 and 500, a distance of 300 gives f = -0.5 and haze 0.75.
      F32 f = (dist - mFogDistance) * mFogScale - 1.0f;
      haze  = 1.0f - f * f;
   }
   F32 ht = deltaZ;
   // Upward and downward paths use separate lists, both walked from index 0 with a positive
   // height.
   const Vector<FogBand> *bands = &mPosFogBands;
   if (deltaZ < 0)
   {
      ht    = -deltaZ;
      bands = &mNegFogBands;
   }
   for (U32 i = 0; i < bands->size(); i++)
   {
      const FogBand &band = (*bands)[i];
      // The remaining height ends in this band, so all the remaining distance belongs to it. The
      // zero test also keeps a level path away from the division below.
      if (ht < band.cap || ht <= 0)
      {
         if (band.isFog)
            haze += dist * band.factor;
         break;
      }
      // A cap is the band's thickness, not an absolute height. For a distance of 100 over height
      // 50, a first band of 20 takes 40 and leaves 60 over 30; a next band of 40 takes all 60.
      // Height beyond the last band adds no fog.
      F32 sub = dist * band.cap / ht;
      if (band.isFog)
         haze += sub * band.factor;
      dist -= sub;
      ht -= band.cap;
   }
   // Haze and bands are summed, so the total can pass 1 and is capped.
   return haze > 1.0f ? 1.0f : haze;
}
