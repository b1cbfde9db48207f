//-----------------------------------------------------------------------------
// Interior hulls and polygons: the hull search through the 16 x 16
// coordinate bins, the vehicle-hull search, the outline of a surface's strip
// and the polygon extraction for collision queries.
//
// Relies on Interior::validate: every bin entry names a hull, every hull's
// surface range and every surface's winding range lie inside their arrays,
// surface windings hold at most 32 points and every polygon handed over has
// at least three corners.
//-----------------------------------------------------------------------------
#include "interior/interior.h"
#include "collision/abstractPolyList.h"
#include "core/frameAllocator.h"
#include "math/mMatrix.h"

namespace
{
// Hull tags are compared against mSearchTag; clearing them is needed only
// when the tag starts over.
void clearSearchTags(Vector<Interior::ConvexHull> &hulls)
{
   for (U32 i = 0; i < hulls.size(); i++)
      hulls[i].searchTag = 0;
}

bool hullOverlaps(const Interior::ConvexHull &h, const Box3F &box)
{
   if (box.max.x < h.minX || box.max.y < h.minY || box.max.z < h.minZ)
      return false;
   if (h.maxX < box.min.x || h.maxY < box.min.y || h.maxZ < box.min.z)
      return false;
   return true;
}

// A bin bound from a float, kept in 0 to 16 (a query far outside, or not a
// number, must not reach the integer conversion out of range).
S32 binBound(F32 v)
{
   if (!(v > 0.0f))
      return 0;
   if (!(v < 16.0f))
      return 16;
   return S32(v);
}

// Frame-allocator memory aligned for T; null when the allocator has no room.
template <class T> T *frameAlloc(U32 count)
{
   const U32 mark = FrameAllocator::getWaterMark();
   const U32 pad = (alignof(T) - mark % alignof(T)) % alignof(T);
   if (pad && !FrameAllocator::alloc(pad))
      return nullptr;
   return static_cast<T *>(FrameAllocator::alloc(count * sizeof(T)));
}
} // namespace

bool Interior::getIntersectingHulls(const Box3F &box, U16 *hulls, U32 *numHulls)
{
   if (mSearchTag == 0 || ++mSearchTag == 0)
   {
      clearSearchTags(mConvexHulls);
      mSearchTag = 1;
   }

   const F32 w = (mBoundingBox.max.x - mBoundingBox.min.x) * 0.0625f;
   const F32 h = (mBoundingBox.max.y - mBoundingBox.min.y) * 0.0625f;
   Point3F lo(getMax(box.min.x, mBoundingBox.min.x), getMax(box.min.y, mBoundingBox.min.y), 0);
   Point3F hi(getMin(box.max.x, mBoundingBox.max.x), getMin(box.max.y, mBoundingBox.max.y), 0);
   const S32 x0 = binBound(mFloor((lo.x - mBoundingBox.min.x) / w));
   const S32 x1 = binBound(mCeil((hi.x - mBoundingBox.min.x) / w));
   const S32 y0 = binBound(mFloor((lo.y - mBoundingBox.min.y) / h));
   const S32 y1 = binBound(mCeil((hi.y - mBoundingBox.min.y) / h));

   for (S32 x = x0; x < x1; x++)
      for (S32 y = y0; y < y1; y++)
      {
         const CoordBin &bin = mCoordBins[x * 16 + y];
         for (U32 i = bin.binStart; i < bin.binStart + bin.binCount; i++)
         {
            const U16 index = mCoordBinIndices[i];
            ConvexHull &hull = mConvexHulls[index];
            if (hull.searchTag == mSearchTag)
               continue;
            hull.searchTag = mSearchTag;
            if (hullOverlaps(hull, box))
               hulls[(*numHulls)++] = index;
         }
      }
   return *numHulls != 0;
}

bool Interior::getIntersectingVehicleHulls(const Box3F &box, U16 *hulls, U32 *numHulls)
{
   for (U32 i = 0; i < mVehicleConvexHulls.size(); i++)
      if (hullOverlaps(mVehicleConvexHulls[i], box))
         hulls[(*numHulls)++] = U16(i);
   return *numHulls != 0;
}

// The strip 0 1 2 3 4 ... runs around its outline as 0, the odd positions
// upwards, then the even positions downwards.
void Interior::collisionFanFromSurface(const Surface &surface, U32 *fanIndices, U32 *numIndices) const
{
   U32 order[MaxSurfacePoints];
   U32 n = 0;
   order[n++] = 0;
   for (U32 i = 1; i < surface.windingCount; i += 2)
      order[n++] = i;
   for (S32 i = S32((surface.windingCount - 1) & ~1u); i >= 2; i -= 2)
      order[n++] = U32(i);

   *numIndices = 0;
   for (U32 i = 0; i < surface.windingCount; i++)
      if (surface.fanMask & (1u << i))
         fanIndices[(*numIndices)++] = mWindings[surface.windingStart + order[i]];
}

bool Interior::buildPolyList(AbstractPolyList *list, const Box3F &box, const MatrixF &transform,
                             const Point3F &scale)
{
   MatrixF matrix;
   Box3F listBox;
   if (!list->getMapping(&matrix, &listBox))
   {
      matrix = transform;
      listBox = box;
   }

   // The list's box in interior space: its centre carried over, and on each
   // interior axis the full sizes projected (a generous bound the oriented
   // test below trims).
   Point3F center = listBox.getCenter();
   matrix.mulP(center);
   center.convolveInverse(scale);
   const F32 dx = listBox.len_x(), dy = listBox.len_y(), dz = listBox.len_z();
   Point3F half;
   for (U32 i = 0; i < 3; i++)
      half[i] = (mFabs(matrix(i, 0)) * dx + mFabs(matrix(i, 1)) * dy + mFabs(matrix(i, 2)) * dz) / scale[i];
   const Box3F queryBox(center - half, center + half);

   FrameAllocatorMarker marker;
   Vector<U16> heapHulls;
   U16 *hulls = frameAlloc<U16>(mConvexHulls.size());
   if (!hulls)
   {
      heapHulls.setSize(mConvexHulls.size());
      hulls = heapHulls.address();
   }
   U32 numHulls = 0;
   if (!getIntersectingHulls(queryBox, hulls, &numHulls))
      return false;

   Point3F radii = (listBox.max - listBox.min) * 0.5f;
   radii.convolveInverse(scale);
   MatrixF orient = matrix;
   orient.setPosition(center);

   U32 fan[MaxSurfacePoints];
   U32 verts[256];
   for (U32 i = 0; i < numHulls; i++)
   {
      const ConvexHull &hull = mConvexHulls[hulls[i]];
      const Box3F hullBox(hull.minX, hull.minY, hull.minZ, hull.maxX, hull.maxY, hull.maxZ);
      if (!hullBox.collideOrientedBox(radii, orient))
         continue;
      for (U32 j = hull.surfaceStart; j < hull.surfaceStart + hull.surfaceCount; j++)
      {
         const U32 ref = mHullSurfaceIndices[j];
         if (ref & NullSurfaceBit)
         {
            const NullSurface &ns = mNullSurfaces[ref & ~NullSurfaceBit];
            list->begin(0, ns.planeIndex);
            for (U32 k = 0; k < ns.windingCount; k++)
            {
               verts[k] = list->addPoint(mPoints[mWindings[ns.windingStart + k]].point);
               list->vertex(verts[k]);
            }
            list->plane(verts[0], verts[1], verts[2]);
            list->end();
         }
         else
         {
            const Surface &surf = mSurfaces[ref];
            U32 count = 0;
            collisionFanFromSurface(surf, fan, &count);
            list->begin(0, surf.planeIndex);
            for (U32 k = 0; k < count; k++)
            {
               verts[k] = list->addPoint(mPoints[fan[k]].point);
               list->vertex(verts[k]);
            }
            list->plane(verts[0], verts[1], verts[2]);
            list->end();
         }
      }
   }
   return !list->isEmpty();
}
