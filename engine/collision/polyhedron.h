//-----------------------------------------------------------------------------
// Polyhedron: a convex solid as its corner points, bounding planes and edges.
//
// Each edge names the two faces (indexes into planeList) that meet along it
// and its two end points (indexes into pointList). Planes face outward with
// unit normals.
//-----------------------------------------------------------------------------
#ifndef _EF_POLYHEDRON_H_
#define _EF_POLYHEDRON_H_

#include "core/tVector.h"
#include "math/mPlane.h"

class Box3F;
class MatrixF;

class Polyhedron
{
 public:
   struct Edge
   {
      U32 face[2];                  ///< the planes meeting along the edge
      U32 vertex[2];                ///< its end points
   };

   Vector<Point3F> pointList;
   Vector<PlaneF>  planeList;
   Vector<Edge>    edgeList;

   void buildBox(const MatrixF &mat, const Box3F &box);   // the box carried by mat: 8 points, 6 planes, 12 edges
};

#endif // _EF_POLYHEDRON_H_
