//-----------------------------------------------------------------------------
// ConvexFeature: the vertices, edges and triangles of a convex shape around
// one of its support points, in the space the caller asked for.
//
// Edge and face corners index mVertexList; a feature may be filled by several
// shapes in turn, each appending to the lists.
//-----------------------------------------------------------------------------
#ifndef _EF_CONVEXFEATURE_H_
#define _EF_CONVEXFEATURE_H_

#include "core/tVector.h"
#include "math/mPoint.h"

class SceneObject;

struct ConvexFeature
{
   struct Edge
   {
      S32 vertex[2];
   };
   struct Face
   {
      Point3F normal;
      S32     vertex[3];
   };

   Vector<Point3F> mVertexList;
   Vector<Edge>    mEdgeList;
   Vector<Face>    mFaceList;
   S32             material = 0;
   SceneObject    *object = nullptr;
};

#endif // _EF_CONVEXFEATURE_H_
