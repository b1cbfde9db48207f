//-----------------------------------------------------------------------------
// Polyhedron: the oriented-box builder.
//-----------------------------------------------------------------------------
#include "collision/polyhedron.h"
#include "math/mBox.h"
#include "math/mMatrix.h"

//------------------------------------------------------------------------------
// Points 0-3 go round the bottom face (min, +Y, +X+Y, +X) and 4-7 lie above
// them. Planes 0-3 are the sides -X, +Y, +X, -Y, then bottom and top; side i
// holds bottom edge (i, i+1), so each edge's faces follow from its position.
// The face normals come from the matrix's axes rather than the box's edges,
// so a box flat along one axis still gets true normals.

void Polyhedron::buildBox(const MatrixF &mat, const Box3F &box)
{
   Point3F xAxis, yAxis, zAxis;
   mat.getColumn(0, &xAxis);
   mat.getColumn(1, &yAxis);
   mat.getColumn(2, &zAxis);

   const Point3F xEdge = xAxis * (box.max.x - box.min.x);
   const Point3F yEdge = yAxis * (box.max.y - box.min.y);
   const Point3F zEdge = zAxis * (box.max.z - box.min.z);

   Point3F origin;
   mat.mulP(box.min, &origin);

   pointList.setSize(8);
   pointList[0] = origin;
   pointList[1] = origin + yEdge;
   pointList[2] = origin + xEdge + yEdge;
   pointList[3] = origin + xEdge;
   for (U32 i = 0; i < 4; i++)
      pointList[i + 4] = pointList[i] + zEdge;

   planeList.setSize(6);
   planeList[0] = PlaneF(pointList[0], -xAxis);
   planeList[1] = PlaneF(pointList[2], yAxis);
   planeList[2] = PlaneF(pointList[2], xAxis);
   planeList[3] = PlaneF(pointList[0], -yAxis);
   planeList[4] = PlaneF(pointList[0], -zAxis);
   planeList[5] = PlaneF(pointList[4], zAxis);

   edgeList.setSize(12);
   Edge *edge = edgeList.address();
   for (U32 i = 0; i < 4; i++)
   {
      const U32 next = (i + 1) & 3;
      const U32 prev = (i + 3) & 3;

      edge->face[0] = i;      edge->face[1] = 4;
      edge->vertex[0] = i;    edge->vertex[1] = next;
      edge++;

      edge->face[0] = 5;      edge->face[1] = i;
      edge->vertex[0] = i + 4; edge->vertex[1] = next + 4;
      edge++;

      edge->face[0] = prev;   edge->face[1] = i;
      edge->vertex[0] = i;    edge->vertex[1] = i + 4;
      edge++;
   }
}
