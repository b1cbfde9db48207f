//-----------------------------------------------------------------------------
// InteriorConvex: bounds, support points and features of interior hulls.
//-----------------------------------------------------------------------------
#include "interior/interiorConvex.h"
#include "interior/convexFeature.h"
#include "interior/interior.h"
#include "core/frameAllocator.h"
#include "sim/sceneObject.h"

namespace
{
// The hull's records, from the main or the vehicle lists.
struct HullView
{
   // These point straight into the interior's own arrays, so a view is good only while the
   // interior lives and those vectors are not resized.
   const Interior::ConvexHull *hull;
   const ItrPaddedPoint       *points;
   const U32                  *indices;
   const U32                  *emitIndices;
   const U8                   *emit;
};

HullView viewOf(const Interior *it, S32 hullId)
{
   // Each view pairs a hull with the arrays its offsets refer to, so callers treat both kinds
   // alike. A negative id is complemented: -1 gives vehicle hull 0 and -3 gives vehicle hull 2.
   if (hullId >= 0)
      return { &it->mConvexHulls[hullId], it->mPoints.address(), it->mHullIndices.address(),
               it->mHullEmitStringIndices.address(), it->mConvexHullEmitStrings.address() };
   return { &it->mVehicleConvexHulls[~hullId], it->mVehiclePoints.address(), it->mVehicleHullIndices.address(),
            it->mVehicleHullEmitStringIndices.address(), it->mVehicleConvexHullEmitStrings.address() };
}

template <class T> T *frameAlloc(U32 count)
{
   const U32 mark = FrameAllocator::getWaterMark();
   // Bytes that bring the mark up to T's alignment: for an alignment of 4, a mark of 6 gives (4 -
   // 2) % 4 = 2, while a mark of 8 gives 4 % 4 = 0 instead of a wasted 4.
   const U32 pad = (alignof(T) - mark % alignof(T)) % alignof(T);
   if (pad && !FrameAllocator::alloc(pad))
      return nullptr;
   return static_cast<T *>(FrameAllocator::alloc(count * sizeof(T)));
}
} // namespace

Box3F InteriorConvex::getBoundingBox() const
{
   return getBoundingBox(mObject->mObjToWorld, mObject->mObjScale);
}

Box3F InteriorConvex::getBoundingBox(const MatrixF &mat, const Point3F &scale) const
{
   Box3F b = box;
   b.min.convolve(scale);
   b.max.convolve(scale);
   m_matF_x_box3F(mat.m, &b.min.x, &b.max.x);
   return b;
}

U32 InteriorConvex::supportIndex(const Point3F &v) const
{
   const HullView h = viewOf(pInterior, hullId);
   const U32 count = h.hull->hullCount;
   FrameAllocatorMarker marker;
   F32 local[Interior::MaxHullVertices];
   F32 *dots = frameAlloc<F32>(count);
   if (!dots)
      dots = local;
   m_point3F_bulk_dot_indexed(&v.x, &h.points[0].point.x, count, sizeof(ItrPaddedPoint),
                              h.indices + h.hull->hullStart, dots);
   U32 best = 0;
   // The strict comparison keeps the earliest of equally distant vertices, so a tie gives the same
   // vertex each time.
   for (U32 i = 1; i < count; i++)
      if (dots[i] > dots[best])
         best = i;
   return best;
}

Point3F InteriorConvex::support(const Point3F &v) const
{
   const HullView h = viewOf(pInterior, hullId);
   return h.points[h.indices[h.hull->hullStart + supportIndex(v)]].point;
}

void InteriorConvex::getFeatures(const MatrixF &mat, const Point3F &n, ConvexFeature *cf)
{
   cf->material = 0;
   cf->object = mObject;

   const HullView h = viewOf(pInterior, hullId);
   const U32 s = supportIndex(n);
   // The emit string indices run parallel to the hull indices: each hull vertex has its own
   // string, found at hullStart plus its position.
   const U8 *emit = h.emit + h.emitIndices[h.hull->hullStart + s];

   // Positions in the string's vertex part -> indices in cf's vertex list.
   S32 map[256];
   const U32 numVerts = *emit++;
   for (U32 i = 0; i < numVerts; i++)
   {
      Point3F p = h.points[h.indices[h.hull->hullStart + *emit++]].point;
      mat.mulP(p);
      // New vertices go after whatever cf already holds, so edges and faces must go through map
      // rather than use the string's positions directly.
      map[i] = S32(cf->mVertexList.size());
      cf->mVertexList.push_back(p);
   }
   const U32 numEdges = *emit++;
   for (U32 i = 0; i < numEdges; i++)
   {
      ConvexFeature::Edge e;
      e.vertex[0] = map[*emit++];
      e.vertex[1] = map[*emit++];
      cf->mEdgeList.push_back(e);
   }
   const U32 numFaces = *emit++;
   for (U32 i = 0; i < numFaces; i++)
   {
      const U32 k = *emit++;
      emit++;   // the face's hull plane; the triangles carry their own normals
      const U8 *corners = emit;
      emit += k;
      // Splits the face into a fan around its first corner: k = 5 gives (0 1 2), (0 2 3) and (0 3
      // 4). Testing j + 1 < k, not j < k - 1, keeps an unsigned k of 0 from wrapping.
      for (U32 j = 1; j + 1 < k; j++)
      {
         ConvexFeature::Face f;
         f.vertex[0] = map[corners[0]];
         f.vertex[1] = map[corners[j]];
         f.vertex[2] = map[corners[j + 1]];
         // Normal of (first - second) x (third - second), unit length, or +z
         // for a degenerate triangle.
         const Point3F &a = cf->mVertexList[f.vertex[0]];
         const Point3F &b = cf->mVertexList[f.vertex[1]];
         const Point3F &c = cf->mVertexList[f.vertex[2]];
         Point3F normal = mCross(a - b, c - b);
         normal.normalize();
         f.normal = normal;
         cf->mFaceList.push_back(f);
      }
   }
}
