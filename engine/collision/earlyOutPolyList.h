//-----------------------------------------------------------------------------
// EarlyOutPolyList: answers whether any geometry reaches into a convex volume,
// and stops collecting at the first yes.
//
// The volume is the set of points whose signed distance to every plane of
// mPlaneList is 0 or less (a point on a plane is inside it); at most the
// first 32 planes are used, one outcode bit each. Each added point carries
// its outcode, so whole polygons are accepted or rejected without clipping;
// only the planes a polygon actually crosses are clipped against. Once the
// answer is yes every further call is a single test.
//-----------------------------------------------------------------------------
#ifndef _EF_EARLYOUTPOLYLIST_H_
#define _EF_EARLYOUTPOLYLIST_H_

#include "collision/abstractPolyList.h"
#include "core/tVector.h"

class EarlyOutPolyList : public AbstractPolyList
{
 public:
   /// One polygon begun; its corners are mIndexList[vertexStart ...].
   struct Poly
   {
      PlaneF       plane;
      SceneObject *object;        ///< mCurrObject at begin
      U32          material;
      U32          vertexStart;   ///< first position in mIndexList
      U32          vertexCount;   ///< set when the polygon is kept
      U32          surfaceKey;
   };

   /// One transformed point and its outcode.
   struct Vertex
   {
      Point3F point;
      U32     mask;               ///< bit i set when the point lies outside plane i
   };

   enum { MaxPlanes = 32 };       ///< one outcode bit per plane

   Vector<Poly>   mPolyList;      ///< polygons begun
   Vector<Vertex> mVertexList;    ///< transformed points
   Vector<U32>    mIndexList;     ///< vertex indexes of all polygons
   bool           mEarlyOut;      ///< something reached the volume
   Vector<PlaneF> mPolyPlaneList; ///< planes added with addPlane, transformed
   Vector<PlaneF> mPlaneList;     ///< the planes bounding the volume; set by the caller before use
   Point3F        mNormal;        ///< polygons whose normal points along it are ignored

   EarlyOutPolyList();

   bool isEmpty() const override;                                   // nothing reached the volume yet
   U32  addPoint(const Point3F &p) override;                        // 0 once the answer is known
   U32  addPlane(const PlaneF &plane) override;
   void begin(U32 material, U32 surfaceKey) override;
   void plane(const U32 v1, const U32 v2, const U32 v3) override;   // (P1 - P2) x (P3 - P2), unit length
   void plane(const PlaneF &p) override;
   void plane(const U32 index) override;
   void vertex(U32 vi) override;
   void end() override;                                             // keep, clip or discard the polygon
   const PlaneF &getIndexedPlane(const U32 index) override;

 private:
   U32  usedPlaneCount() const;                                     // planes that get an outcode bit
   void discardLastPoly();                                          // forget the polygon being ended
};

#endif // _EF_EARLYOUTPOLYLIST_H_
