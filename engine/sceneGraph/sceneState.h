//-----------------------------------------------------------------------------
// SceneState: what the camera sees while one view is drawn.
//
// For every zone of the scene graph a zone state tells whether the zone is
// seen and through which part of the screen (a frustum on the near plane and
// a viewport); its world-space clip planes are built on the first test that
// needs them. The state also carries the camera, the modelview, the near and
// far planes, the haze and fog settings, and the render images and transform
// portals that objects hand in while they are prepared.
//
// Screen rectangles have their corner at the top left, y counted downward.
//-----------------------------------------------------------------------------
#ifndef _EF_SCENESTATE_H_
#define _EF_SCENESTATE_H_

#include "core/tVector.h"
#include "dgl/gColor.h"
#include "dgl/gTexManager.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mRect.h"

class SceneObject;

/// One zone as this view sees it.
struct ZoneState
{
   bool   render;            ///< the zone is seen in this view
   F64    frustum[4];        ///< left, right, bottom, top on the near plane
   RectI  viewport;          ///< its screen rectangle
   bool   clipPlanesValid;   ///< clipPlanes are up to date
   PlaneF clipPlanes[5];     ///< left, top, right, bottom, far in world space, facing into the view

   ZoneState();              // not rendered, no planes
};

/// One piece of drawing handed in by an object.
class SceneRenderImage
{
 public:
   enum SortType
   {
      Sky       = 0,
      Terrain   = 1,
      Normal    = 2,
      Point     = 3,
      Plane     = 4,
      EndSort   = 5,
      BeginSort = 6,
   };

   SceneObject      *obj;
   bool              isTranslucent;
   bool              tieBreaker;
   bool              useSmallTextures;
   SortType          sortType;
   PlaneF            plane;
   Point3F           poly[4];
   F32               polyArea;
   F32               pointDistSq;
   U32               textureSortKey;
   SceneRenderImage *pNext;

   SceneRenderImage();               // an opaque Normal image of no object
   virtual ~SceneRenderImage() {}
};

/// A portal whose view through it is transformed (a mirror).
struct TransformPortal
{
   SceneObject *owner;
   U32          portalIndex;
   U32          globalZone;
   Point3F      traverseStart;
   bool         flipCull;
};

/// A layer of height above or below the camera and the fog it adds.
struct FogBand
{
   bool   isFog;     ///< the band adds fog
   F32    cap;       ///< its height
   F32    factor;    ///< fog added per unit of distance inside it
   ColorF color;
};

struct FogVolume
{
   F32    visibleDistance;
   F32    minHeight;
   F32    maxHeight;
   F32    percentage;
   ColorF color;
};

class SceneState
{
 public:
   struct RenderBSPNode
   {
      PlaneF            plane;
      SceneRenderImage *riList;
      U16               frontIndex;
      U16               backIndex;
      SceneRenderImage *rimage;
   };

   Vector<RenderBSPNode>      mTranslucentBSP;          ///< sorting tree of translucent images (drawing layer)
   Vector<ZoneState>          mZoneStates;              ///< by zone number
   Vector<SceneRenderImage *> mRenderImages;            ///< opaque images
   Vector<SceneRenderImage *> mTranslucentPlaneImages;  ///< translucent, sorted by plane
   Vector<SceneRenderImage *> mTranslucentPointImages;  ///< translucent, sorted by point distance
   Vector<SceneRenderImage *> mTranslucentBeginImages;  ///< translucent, drawn first
   Vector<SceneRenderImage *> mTranslucentEndImages;    ///< every other translucent image, drawn last
   bool                       mTerrainOverride;
   Vector<SceneState *>       mSubsidiaries;
   Vector<TransformPortal>    mTransformPortals;        ///< filed by mirror sub-objects
   Vector<FogBand>            mPosFogBands;             ///< above the camera, nearest first
   Vector<FogBand>            mNegFogBands;             ///< below the camera, nearest first
   ZoneState                  mBaseZoneState;           ///< the whole view
   Point3F                    mCamPosition;             ///< camera in world space
   F64                        mNearPlane, mFarPlane;
   F32                        mVisFactor;
   SceneState                *mParent;
   SceneObject               *mPortalOwner;
   U32                        mPortalIndex;
   ColorF                     mFogColor;
   F32                        mFogDistance;             ///< haze starts here
   F32                        mVisibleDistance;         ///< haze is total here
   F32                        mFogScale;                ///< applied to the distance beyond mFogDistance
   U32                        mNumFogVolumes;
   FogVolume                 *mFogVolumes;             ///< not owned
   TextureHandle              mEnvironmentMap;
   bool                       mFlipCull;
   MatrixF                    mModelview;               ///< world to camera space

   /// A view of numZones zones, none of them rendered yet; the base zone
   /// state is the whole view. The fog scale follows from the two distances.
   SceneState(SceneState *parent, U32 numZones, F64 left, F64 right, F64 bottom, F64 top,
              F64 nearPlane, F64 farPlane, const RectI &viewport, const Point3F &camPos,
              const MatrixF &modelview, F32 fogDistance, F32 visibleDistance, const ColorF &fogColor);
   ~SceneState();                                    // the images filed are owned and deleted

   //--- zones
   ZoneState &getZoneState(U32 zone)                 { return mZoneStates[zone]; }
   ZoneState &getBaseZoneState()                     { return mBaseZoneState; }
   void setupClipPlanes(ZoneState &rState);          // the zone's five planes in world space
   bool isObjectRendered(const SceneObject *obj);    // the object's box is inside some rendered zone it is in

   //--- OpenGL projection and viewport
   void setupZoneProjection(const U32 zone);         // the zone's frustum and viewport
   void setupObjectProjection(const SceneObject *obj);  // the union of its rendered zones'
   void setupBaseProjection();                       // the whole view's
   bool computeObjectProjection(const SceneObject *obj, F64 *frustum, RectI *viewport);  // that union; false when no zone is rendered

   //--- what objects hand in
   void insertRenderImage(SceneRenderImage *ri);     // filed by translucency and sort type
   void insertTransformPortal(SceneObject *owner, U32 portalIndex, U32 globalZone,
                              const Point3F &traversalStartPoint, const bool flipCull);

   //--- haze and fog
   void setFogBands(const Vector<FogBand> &posBands, const Vector<FogBand> &negBands);
   F32  getHazeAndFog(F32 dist, F32 deltaZ) const;   // 0 .. 1 for a point dist away and deltaZ above the camera

 private:
   SceneState(const SceneState &) = delete;
   SceneState &operator=(const SceneState &) = delete;
};

#endif // _EF_SCENESTATE_H_
