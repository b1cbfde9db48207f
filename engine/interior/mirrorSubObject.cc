//-----------------------------------------------------------------------------
// MirrorSubObject (mirrorSubObject.h).
//-----------------------------------------------------------------------------
#include "interior/mirrorSubObject.h"

#include <cmath>
#include <GL/gl.h>

#include "core/stream.h"
#include "dgl/gTexManager.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"
#include "sceneGraph/sceneState.h"
#include "sceneGraph/sgUtil.h"

// Reflects the view in an interior's surfaces and hands that view to the scene as a portal.
// setupTransforms builds the world-space reflection from the mirror's plane and the instance's
// placement, and has to run again whenever that placement changes. getRenderImage decides whether
// the camera sees the mirror and files the portal. The transform methods then apply the stored
// reflection, and computeNewFrustum narrows the view to the surfaces.
IMPLEMENT_CONOBJECT(MirrorSubObject);

namespace
{
   /// The mirror's image in a scene's drawing list.
   class MirrorRenderImage : public SceneRenderImage
   {
   };

   // The current OpenGL modelview, row-major; the identity without a context.
   MatrixF currentModelview()
   {
      F32 gl[16];
      // Indices 0, 5, 10 and 15 form the diagonal. The identity is what remains if the query below
      // writes nothing.
      for (U32 i = 0; i < 16; i++)
         gl[i] = (i % 5 == 0) ? 1.0f : 0.0f;
      glGetFloatv(GL_MODELVIEW_MATRIX, gl);
      MatrixF m;
      // OpenGL stores columns one after another, so the translation in gl[12], gl[13] and gl[14]
      // moves to m[3], m[7] and m[11].
      for (U32 r = 0; r < 4; r++)
         for (U32 c = 0; c < 4; c++)
            m.m[r * 4 + c] = gl[c * 4 + r];
      return m;
   }

   // The windings of the mirror's surfaces, kept for the process and grown
   // as needed.
   Vector<SGWinding> sgMirrorWindings;
}

MirrorSubObject::MirrorSubObject()
   : mDetailLevel(0), mZone(0), mAlphaLevel(1.0f), mCentroid(0, 0, 0), surfaceCount(0), surfaceStart(0),
     mInitialized(false), mWhite(nullptr)
{
}

MirrorSubObject::~MirrorSubObject()
{
   delete mWhite;
}

// The order and types have to match _writeISO, since the fields carry no tags. The stream status
// is checked once, after the last read.
bool MirrorSubObject::_readISO(Stream &stream)
{
   if (!Parent::_readISO(stream))
      return false;
   stream.read(&mDetailLevel);
   stream.read(&mZone);
   stream.read(&mAlphaLevel);
   stream.read(&surfaceCount);
   stream.read(&surfaceStart);
   stream.read(&mCentroid.x);
   stream.read(&mCentroid.y);
   stream.read(&mCentroid.z);
   return stream.getStatus() == Stream::Ok;
}

bool MirrorSubObject::_writeISO(Stream &stream) const
{
   if (!Parent::_writeISO(stream))
      return false;
   stream.write(mDetailLevel);
   stream.write(mZone);
   stream.write(mAlphaLevel);
   stream.write(surfaceCount);
   stream.write(surfaceStart);
   stream.write(mCentroid.x);
   stream.write(mCentroid.y);
   stream.write(mCentroid.z);
   return stream.getStatus() == Stream::Ok;
}

// The reflection, mInitialized and mWhite are not copied: the matrix depends on the new instance's
// placement, and a shared mWhite would be deleted by both destructors.
InteriorSubObject *MirrorSubObject::clone(InteriorInstance *instance) const
{
   MirrorSubObject *copy = new MirrorSubObject;
   copy->mDetailLevel = mDetailLevel;
   copy->mZone = mZone;
   copy->mAlphaLevel = mAlphaLevel;
   copy->mCentroid = mCentroid;
   copy->surfaceCount = surfaceCount;
   copy->surfaceStart = surfaceStart;
   copy->mInteriorInstance = instance;
   return copy;
}

Interior *MirrorSubObject::getInterior() const
{
   return mInteriorInstance ? mInteriorInstance->getInterior(mDetailLevel) : nullptr;
}

// The first surface stands for all of them, which holds because they are coplanar.
bool MirrorSubObject::getMirrorPlane(PlaneF *plane) const
{
   const Interior *interior = getInterior();
   if (!interior || surfaceStart >= interior->mSurfaces.size())
      return false;
   *plane = interior->getFlippedPlane(interior->mSurfaces[surfaceStart].planeIndex);
   return true;
}

void MirrorSubObject::noteTransformChange()
{
   setupTransforms();
   Parent::noteTransformChange();
}

// The reflection in the mirror's plane carried into world space. The
// instance's scale is applied before its transform, as everywhere else the
// instance places its interior, and the world normal is made unit length, so
// the matrix is a true reflection at any scale.
void MirrorSubObject::setupTransforms()
{
   // Set ahead of the early returns, so a mirror without a plane keeps the identity and
   // getRenderImage does not call this again.
   mInitialized = true;
   // The test on mWhite keeps repeated transform changes from allocating the texture again.
   if (mInteriorInstance && mInteriorInstance->isGhost() && !mWhite)
      mWhite = new TextureHandle("special/whiteAlpha0", MeshTexture, false);

   PlaneF plane;
   mReflectionMatrix.identity();
   if (!getMirrorPlane(&plane))
      return;
   const MatrixF &xf = getSOTransform();
   const Point3F scale = getSOScale();

   // A point of the plane, and the normal as the scaled transform carries it.
   Point3F p(plane.x * -plane.d, plane.y * -plane.d, plane.z * -plane.d);
   Point3F sp(p.x * scale.x, p.y * scale.y, p.z * scale.z);
   Point3F q;
   xf.mulP(sp, &q);
   // Normals are divided by the scale where points are multiplied, which keeps them perpendicular
   // to the stretched surface. With scale (2, 1, 1), the normal (0.6, 0.8, 0) becomes (0.3, 0.8,
   // 0) before it is made unit length.
   Point3F sn(plane.x / scale.x, plane.y / scale.y, plane.z / scale.z);
   Point3F m;
   xf.mulV(sn, &m);
   const F64 len = std::sqrt(F64(m.x) * m.x + F64(m.y) * m.y + F64(m.z) * m.z);
   if (len == 0.0)
      return;
   const F64 n[3] = {m.x / len, m.y / len, m.z / len};
   // The plane's signed distance from the world origin, along the unit normal.
   const F64 dist = n[0] * q.x + n[1] * q.y + n[2] * q.z;
   // Each point moves by twice its distance to the plane, against the normal. With n = (0, 0, 1)
   // and dist = 5, z becomes 10 - z, so a point at height 7 goes to 3.
   for (U32 r = 0; r < 3; r++)
   {
      for (U32 c = 0; c < 3; c++)
         mReflectionMatrix.m[r * 4 + c] = F32((r == c ? 1.0 : 0.0) - 2.0 * n[r] * n[c]);
      mReflectionMatrix.m[r * 4 + 3] = F32(2.0 * dist * n[r]);
   }
}

void MirrorSubObject::transformModelview(U32, const MatrixF &oldMV, MatrixF *pNewMV)
{
   // World points are reflected first and then taken through the old modelview.
   pNewMV->mul(oldMV, mReflectionMatrix);
}

void MirrorSubObject::transformPosition(U32, Point3F &point)
{
   Point3F out;
   mReflectionMatrix.mulP(point, &out);
   point = out;
}

bool MirrorSubObject::computeNewFrustum(U32, const F64 *oldFrustum, F64 nearPlane, F64 farPlane,
                                        const RectI &oldViewport, F64 *newFrustum, RectI &newViewport,
                                        bool flippedMatrix)
{
   const Interior *interior = getInterior();
   if (!interior || surfaceCount == 0)
      return false;
   // The list grows but does not shrink, so it may hold windings left by a larger mirror; the call
   // at the end therefore passes surfaceCount and not the list's size.
   if (sgMirrorWindings.size() < surfaceCount)
      sgMirrorWindings.setSize(surfaceCount);
   for (U32 s = 0; s < surfaceCount; s++)
   {
      const Interior::Surface &surface = interior->mSurfaces[surfaceStart + s];
      U32 fan[Interior::MaxSurfacePoints];
      U32 numIndices = 0;
      interior->collisionFanFromSurface(surface, fan, &numIndices);
      SGWinding &w = sgMirrorWindings[s];
      // A winding has a fixed capacity, so further points of a surface are left out.
      w.numPoints = numIndices <= U32(SGWinding::MaxPoints) ? numIndices : U32(SGWinding::MaxPoints);
      for (U32 i = 0; i < w.numPoints; i++)
         w.points[i] = interior->mPoints[fan[i]].point;
   }
   MatrixF modelview;
   // The windings are in interior space, so the matrix has to apply scale, then the instance's
   // transform, then the view. It depends on OpenGL's modelview holding the current view at the
   // time of the call.
   modelview.mul(currentModelview(), getSOTransform());
   modelview.scale(getSOScale());
   return sgComputeNewFrustum(oldFrustum, nearPlane, farPlane, oldViewport, sgMirrorWindings.address(),
                              surfaceCount, modelview, newFrustum, newViewport, flippedMatrix);
}

// The drawing layer's state changes around the view through the mirror; a
// view without drawing needs none.
void MirrorSubObject::openPortal(U32, SceneState *, SceneState *)
{
}

void MirrorSubObject::closePortal(U32, SceneState *, SceneState *)
{
}

void MirrorSubObject::getWSPortalPlane(U32, PlaneF *plane)
{
   PlaneF osPlane;
   // The caller gets a usable plane in either case; without a mirror plane it is the horizontal
   // one through the origin.
   if (!getMirrorPlane(&osPlane))
   {
      *plane = PlaneF(0, 0, 1, 0);
      return;
   }
   mTransformPlane(getSOTransform(), getSOScale(), osPlane, plane);
}

SceneRenderImage *MirrorSubObject::getRenderImage(SceneState *state, const Point3F &osPoint)
{
   if (!mInitialized)
      setupTransforms();
   PlaneF plane;
   // A camera behind the mirror, or closer than 0.005 to its plane, gets no image. Passing this
   // test also proves that mInteriorInstance is set, which the code below relies on.
   if (!getMirrorPlane(&plane) || plane.distToPlane(osPoint) < 0.005f)
      return nullptr;

   // The portal's zone in the scene graph.
   U32 globalZone;
   // The outside zone, or an instance that manages no zones, uses the first zone the instance
   // itself is in. Otherwise interior zone 1 maps to mZoneRangeStart, so zone 3 with a range
   // starting at 10 gives 12.
   if (!mInteriorInstance->isZoneManager() || mZone == 0)
   {
      // An instance in no zone has no place to file the portal.
      if (!mInteriorInstance->mZoneRefHead)
         return nullptr;
      globalZone = mInteriorInstance->mZoneRefHead->zone;
   }
   else
      globalZone = mZone + mInteriorInstance->mZoneRangeStart - 1;

   // Allocated only after the last early return, so no path drops it.
   MirrorRenderImage *image = new MirrorRenderImage;
   image->obj = this;
   image->isTranslucent = false;
   image->tieBreaker = false;
   image->useSmallTextures = false;
   image->sortType = SceneRenderImage::Normal;

   const Point3F scale = getSOScale();
   // The centroid is moved 0.01 along the normal, to the side the camera is on, and scaled only
   // afterwards, so the offset is in interior units.
   Point3F start(mCentroid.x + plane.x * 0.01f, mCentroid.y + plane.y * 0.01f, mCentroid.z + plane.z * 0.01f);
   start.set(start.x * scale.x, start.y * scale.y, start.z * scale.z);
   state->insertTransformPortal(this, 0, globalZone, start, true);
   return image;
}
