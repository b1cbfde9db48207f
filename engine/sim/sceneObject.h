//-----------------------------------------------------------------------------
// SceneObject: the base of everything that has a place in the world.
//
// It holds the object-to-world transform, a per-axis scale, an object-space
// box and the world box and sphere derived from them, plus render copies of
// the transform and boxes that drawing may interpolate on its own. It is
// filed in a Container (its Link puts it in the container's object list, its
// bin references in the grid) and gives the base collision by box.
//
// Objects owned by this process go to the server container and scene graph,
// ghosts to the client ones. In the graph an object is filed in every zone it
// overlaps (its zone references); objects that hold zones themselves (zone
// managers) answer getOverlappingZones and the portal operations.
//-----------------------------------------------------------------------------
#ifndef _EF_SCENEOBJECT_H_
#define _EF_SCENEOBJECT_H_

#include "sim/netObject.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "math/mBox.h"
#include "math/mSphere.h"
#include "math/mPlane.h"
#include "math/mRect.h"
#include "sim/sceneContainer.h"
#include "sim/sceneGraphCalls.h"

class AbstractPolyList;
class SceneGraph;
class SceneState;
class SceneRenderImage;
class Convex;
struct BSPNode;
template <class T> class Chunker;

class SceneObject : public NetObject, public Container::Link
{
   typedef NetObject Parent;
   friend class Container;

 public:
   Container      *mContainer;          ///< container holding the object; null when in none
   MatrixF         mObjToWorld;         ///< object to world; identity
   MatrixF         mWorldToObj;         ///< its affine inverse
   Point3F         mObjScale;           ///< applied in object space; (1, 1, 1)
   Box3F           mObjBox;             ///< object-space bounds, unscaled
   Box3F           mWorldBox;           ///< world-space axis-aligned bounds
   SphereF         mWorldSphere;        ///< around mWorldBox
   MatrixF         mRenderObjToWorld;   ///< render copies
   MatrixF         mRenderWorldToObj;
   Box3F           mRenderWorldBox;
   SphereF         mRenderWorldSphere;
   SceneObjectRef *mZoneRefHead;        ///< zone references (scene graph)
   SceneObjectRef *mBinRefHead;         ///< first bin reference; null when not binned
   U32             mBinMinX, mBinMaxX;  ///< bin range filed under; all bits set when none
   U32             mBinMinY, mBinMaxY;
   U32             mContainerSeqKey;    ///< stamp of the last query that met the object
   S32             mCollisionCount;     ///< outstanding disableCollision calls; queries skip while not 0
   SceneGraph     *mSceneManager;       ///< scene graph holding the object; null
   U32             mZoneRangeStart;     ///< first zone this object holds; all bits set when none
   U32             mNumCurrZones;       ///< zones the object is in
   enum TraverseColor { White = 0, Grey = 1, Black = 2 };
   TraverseColor   mTraverseColor;      ///< scene traversal marker
   SceneState     *mLastState;
   U32             mLastStateKey;

   SceneObject();
   ~SceneObject() override;              // out of the container's object list

   DECLARE_CONOBJECT(SceneObject);
   static void initPersistFields();      // position, rotation, scale

   bool onAdd() override;                // inverse transform and world boxes
   void inspectPostApply() override;     // a field write moves a non-ghost

   //--- collision
   virtual void    disableCollision();                        // queries skip the object
   virtual void    enableCollision();                         // undoes one disableCollision
   virtual bool    isDisplacable() const        { return false; }
   virtual Point3F getMomentum() const          { return Point3F(0, 0, 0); }
   virtual void    setMomentum(const Point3F &) {}
   virtual F32     getMass() const              { return 1.0f; }
   virtual bool    displaceObject(const Point3F &) { return false; }

   //--- placement
   virtual void setTransform(const MatrixF &mat);             // world box, bins, render copy
   virtual void setScale(const Point3F &scale);               // then setTransform of the current matrix
   virtual void setRenderTransform(const MatrixF &mat);       // render copy only

   //--- geometry queries (object space)
   virtual bool buildPolyList(AbstractPolyList *list, const Box3F &box, const SphereF &sphere);   // base: none
   virtual bool castRay(const Point3F &start, const Point3F &end, RayInfo *info);                 // base: no hit
   virtual bool collideBox(const Point3F &start, const Point3F &end, RayInfo *info);              // segment against mObjBox

   virtual void     buildConvex(const Box3F &box, Convex *convex);                                  // base: none
   virtual BSPNode *buildCollisionBSP(Chunker<BSPNode> *chunker, const Box3F &box, const SphereF &sphere); // base: none

   //--- zones, for objects that hold zones (zone managers)
   /// Writes the numbers of this manager's zones that obj overlaps (at most
   /// as many as the manager holds) and returns true when obj also reaches
   /// outside the manager. Base: no zones, true (let the enclosing managers
   /// place it).
   virtual bool getOverlappingZones(SceneObject *obj, U32 *zones, U32 *numZones);
   virtual U32  getPointZone(const Point3F &p);                // base: fatal, zone managers override

   //--- drawing and scoping
   virtual void renderObject(SceneState *state, SceneRenderImage *image);                  // base: nothing
   virtual bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseZoneState); // base: false
   virtual bool scopeObject(const Point3F &rootPosition, F32 rootDistance, bool *zoneScopeState);        // base: false

   //--- scene graph membership
   virtual bool onSceneAdd(SceneGraph *graph);                 // remember the graph, file in zones; true
   virtual void onSceneRemove();                               // out of every zone, forget the graph

   //--- portals whose view is transformed (mirrors); the base must never be called
   virtual void transformModelview(U32 portalIndex, const MatrixF &oldMV, MatrixF *pNewMV);
   virtual void transformPosition(U32 portalIndex, Point3F &point);
   virtual bool computeNewFrustum(U32 portalIndex, const F64 *oldFrustum, F64 nearPlane, F64 farPlane,
                                  const RectI &oldViewport, F64 *newFrustum, RectI &newViewport,
                                  bool flippedMatrix);
   virtual void openPortal(U32 portalIndex, SceneState *pCurrState, SceneState *pParentState);
   virtual void closePortal(U32 portalIndex, SceneState *pCurrState, SceneState *pParentState);
   virtual void getWSPortalPlane(U32 portalIndex, PlaneF *plane);

   //--- the world
   void addToScene();                    // into the container and scene graph of its side
   void removeFromScene();               // out of the graph, then the container
   void resetWorldBox();                 // mWorldBox and mWorldSphere from the box, scale, transform
   void resetRenderWorldBox();           // the same for the render copy

   const MatrixF &getTransform() const   { return mObjToWorld; }
   const Box3F   &getWorldBox() const    { return mWorldBox; }
   Point3F        getPosition() const    { Point3F p; mObjToWorld.getColumn(3, &p); return p; }
   SceneGraph    *getSceneManager() const { return mSceneManager; }
   bool           isZoneManager() const  { return mZoneRangeStart != 0xFFFFFFFF; }
};

#endif // _EF_SCENEOBJECT_H_
