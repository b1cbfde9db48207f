//-----------------------------------------------------------------------------
// MirrorSubObject: coplanar surfaces of an interior that show the scene
// reflected in their plane. A mirror is a transform portal: with the camera
// in front of it, it files a render image and a portal, and the view through
// it is reflected by mReflectionMatrix and narrowed to its surfaces.
//
// Stored form (32 bytes, little-endian): detail level, zone, alpha level,
// surface count, first surface (four bytes each), then the centroid's x, y, z.
//-----------------------------------------------------------------------------
#ifndef _EF_MIRRORSUBOBJECT_H_
#define _EF_MIRRORSUBOBJECT_H_

#include "interior/interiorSubObject.h"

class Interior;
class TextureHandle;

class MirrorSubObject : public InteriorSubObject
{
   typedef InteriorSubObject Parent;

 public:
   U32            mDetailLevel;      ///< the instance's detail level whose surfaces form the mirror
   U32            mZone;             ///< interior zone it lies in; 0 for the outside
   F32            mAlphaLevel;       ///< opacity for drawing
   Point3F        mCentroid;         ///< centre of its surfaces, interior space
   U32            surfaceCount;
   U32            surfaceStart;      ///< its plane is this surface's
   bool           mInitialized;      ///< mReflectionMatrix is set up
   TextureHandle *mWhite;            ///< drawing on clients; owned
   MatrixF        mReflectionMatrix; ///< reflection in the mirror's plane, world space

   MirrorSubObject();
   ~MirrorSubObject() override;
   DECLARE_CONOBJECT(MirrorSubObject);

   bool _readISO(Stream &stream) override;
   bool _writeISO(Stream &stream) const override;
   U32  getSubObjectKey() const override { return 1; }
   InteriorSubObject *clone(InteriorInstance *instance) const override;   // the stored values, for instance
   bool renderDetailDependant() const override { return true; }
   U32  getZone() const override { return mZone; }
   void noteTransformChange() override;                                 // rebuilds the reflection

   bool   getMirrorPlane(PlaneF *plane) const;   // object space; false without the interior or surface
   void   setupTransforms();                     // mReflectionMatrix (and mWhite on a ghost)

   //--- the transform portal (its index is always 0)
   void transformModelview(U32 portalIndex, const MatrixF &oldMV, MatrixF *pNewMV) override;
   void transformPosition(U32 portalIndex, Point3F &point) override;
   bool computeNewFrustum(U32 portalIndex, const F64 *oldFrustum, F64 nearPlane, F64 farPlane,
                          const RectI &oldViewport, F64 *newFrustum, RectI &newViewport,
                          bool flippedMatrix) override;
   void openPortal(U32 portalIndex, SceneState *pCurrState, SceneState *pParentState) override;
   void closePortal(U32 portalIndex, SceneState *pCurrState, SceneState *pParentState) override;
   void getWSPortalPlane(U32 portalIndex, PlaneF *plane) override;

   /// With the camera (osPoint, interior space) in front of the mirror: a new
   /// render image for it, after filing the portal on state; else null.
   SceneRenderImage *getRenderImage(SceneState *state, const Point3F &osPoint);

 private:
   Interior *getInterior() const;
};

#endif // _EF_MIRRORSUBOBJECT_H_
