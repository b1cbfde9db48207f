//-----------------------------------------------------------------------------
// AbstractPolyList: the sink that collision and spatial queries describe
// world geometry to.
//
// An object near a query hands its polygons to the list one by one: begin,
// one vertex call per corner in order and one of the plane calls (before or
// after the corners), then end. A point is added with addPoint before the
// vertex call that refers to it, a plane with addPlane before the plane call
// that refers to it. Points arrive in the object's space and are carried
// into the query's space by the current scale and transform; the concrete
// list decides what to keep.
//-----------------------------------------------------------------------------
#ifndef _EF_ABSTRACTPOLYLIST_H_
#define _EF_ABSTRACTPOLYLIST_H_

#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPlaneTransformer.h"

class Box3F;
class SceneObject;

class AbstractPolyList
{
 protected:
   SceneObject     *mCurrObject;                  ///< object whose polygons are being added
   MatrixF          mBaseMatrix;                  ///< transform of the query's own space
   MatrixF          mMatrix;                      ///< applied to added points, after mScale
   Point3F          mScale;                       ///< applied to added points first
   PlaneTransformer mPlaneTransformer;            ///< carries planes as mScale and mMatrix carry points
   bool             mInterestNormalRegistered;    ///< whether mInterestNormal filters planes
   Point3F          mInterestNormal;              ///< direction of interest

   void doConstruct();                            // identity transforms, unit scale, no interest normal

 public:
   AbstractPolyList();
   virtual ~AbstractPolyList();

   // Set up by the caller and by each object before it adds its polygons.
   void setBaseTransform(const MatrixF &mat)      { mBaseMatrix = mat; }
   void getBaseTransform(MatrixF *mat) const      { *mat = mBaseMatrix; }
   void setTransform(const MatrixF *mat, const Point3F &scale);     // current transform and scale; planes follow
   void getTransform(MatrixF *mat, Point3F *scale) const;
   void setObject(SceneObject *obj)               { mCurrObject = obj; }
   SceneObject *getObject() const                 { return mCurrObject; }
   void setInterestNormal(const Point3F &normal);                   // planes facing against it are of interest
   void clearInterestNormal()                     { mInterestNormalRegistered = false; }

   // The geometry interface, in slot order.
   virtual bool isEmpty() const = 0;                                // nothing kept yet
   virtual U32  addPoint(const Point3F &p) = 0;                     // a point in object space; its vertex index
   virtual U32  addPlane(const PlaneF &plane) = 0;                  // a plane in object space; its plane index
   virtual void begin(U32 material, U32 surfaceKey) = 0;            // start a polygon
   virtual void plane(const U32 v1, const U32 v2, const U32 v3) = 0; // its plane through three vertices
   virtual void plane(const PlaneF &p) = 0;                         // its plane, given in object space
   virtual void plane(const U32 index) = 0;                         // its plane, one added with addPlane
   virtual void vertex(U32 vi) = 0;                                 // its next corner
   virtual void end() = 0;                                          // the polygon is complete
   virtual bool getMapping(MatrixF *mat, Box3F *box);               // the list's own query space; false when none
   virtual bool isInterestedInPlane(const PlaneF &plane);           // object-space plane faces against the interest normal
   virtual bool isInterestedInPlane(const U32 index);               // the same for an added plane
   virtual const PlaneF &getIndexedPlane(const U32 index) = 0;      // a plane added with addPlane
};

#endif // _EF_ABSTRACTPOLYLIST_H_
