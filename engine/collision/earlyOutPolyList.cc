//-----------------------------------------------------------------------------
// EarlyOutPolyList: outcodes, polygon acceptance and clipping against the
// query volume.
//-----------------------------------------------------------------------------
#include "collision/earlyOutPolyList.h"
#include "platform/platformAssert.h"

EarlyOutPolyList::EarlyOutPolyList()
{
   mIndexList.reserve(100);
   mEarlyOut = false;
   mNormal.set(0.0f, 0.0f, 0.0f);
}

bool EarlyOutPolyList::isEmpty() const
{
   return !mEarlyOut;
}

U32 EarlyOutPolyList::usedPlaneCount() const
{
   return getMin(mPlaneList.size(), U32(MaxPlanes));
}

//------------------------------------------------------------------------------
// A point inside the volume is already the answer.

U32 EarlyOutPolyList::addPoint(const Point3F &p)
{
   if (mEarlyOut)
      return 0;

   Vertex v;
   v.point = p;
   v.point.convolve(mScale);
   mMatrix.mulP(v.point);

   v.mask = 0;
   const U32 planeCount = usedPlaneCount();
   for (U32 i = 0; i < planeCount; i++)
      if (mPlaneList[i].distToPlane(v.point) > 0.0f)
         v.mask |= 1u << i;

   if (v.mask == 0)
      mEarlyOut = true;

   mVertexList.push_back(v);
   return mVertexList.size() - 1;
}

U32 EarlyOutPolyList::addPlane(const PlaneF &plane)
{
   PlaneF xformed;
   mPlaneTransformer.transform(plane, xformed);
   mPolyPlaneList.push_back(xformed);
   return mPolyPlaneList.size() - 1;
}

void EarlyOutPolyList::begin(U32 material, U32 surfaceKey)
{
   if (mEarlyOut)
      return;

   Poly poly;
   poly.object = mCurrObject;
   poly.material = material;
   poly.vertexStart = mIndexList.size();
   poly.vertexCount = 0;
   poly.surfaceKey = surfaceKey;
   mPolyList.push_back(poly);
}

//------------------------------------------------------------------------------
// Three collinear or coincident corners give no normal; such a polygon gets
// (0, 0, 1) so that the rest of the test still has a plane to work with.

void EarlyOutPolyList::plane(const U32 v1, const U32 v2, const U32 v3)
{
   if (mEarlyOut)
      return;

   AssertFatal(!mPolyList.empty(), "EarlyOutPolyList::plane: no polygon begun");
   AssertFatal(v1 < mVertexList.size() && v2 < mVertexList.size() && v3 < mVertexList.size(),
               "EarlyOutPolyList::plane: vertex index out of range");
   const Point3F &p1 = mVertexList[v1].point;
   const Point3F &p2 = mVertexList[v2].point;
   const Point3F &p3 = mVertexList[v3].point;

   Point3F normal = mCross(p1 - p2, p3 - p2);
   if (normal.lenSquared() == 0.0f)
      normal.set(0.0f, 0.0f, 1.0f);
   else
      normal.normalize();

   mPolyList.last().plane.set(normal.x, normal.y, normal.z, -mDot(normal, p2));
}

void EarlyOutPolyList::plane(const PlaneF &p)
{
   if (mEarlyOut)
      return;
   AssertFatal(!mPolyList.empty(), "EarlyOutPolyList::plane: no polygon begun");
   mPlaneTransformer.transform(p, mPolyList.last().plane);
}

void EarlyOutPolyList::plane(const U32 index)
{
   if (mEarlyOut)
      return;
   AssertFatal(!mPolyList.empty(), "EarlyOutPolyList::plane: no polygon begun");
   mPolyList.last().plane = getIndexedPlane(index);
}

void EarlyOutPolyList::vertex(U32 vi)
{
   if (mEarlyOut)
      return;
   mIndexList.push_back(vi);
}

const PlaneF &EarlyOutPolyList::getIndexedPlane(const U32 index)
{
   AssertFatal(index < mPolyPlaneList.size(), "EarlyOutPolyList::getIndexedPlane: index out of range");
   return mPolyPlaneList[index];
}

void EarlyOutPolyList::discardLastPoly()
{
   mIndexList.setSize(mPolyList.last().vertexStart);
   mPolyList.pop_back();
}

//------------------------------------------------------------------------------
// A polygon facing along mNormal never counts, nor does one without corners.
// One with every corner inside
// is the answer at once; one with every corner outside a single plane can
// never reach the volume. Anything else is clipped, plane by plane, against
// just the planes it crosses: whatever keeps three corners after the last of
// them has a part of positive area inside the volume.
//
// Each pass appends its ring of indices to mIndexList behind the previous
// ring, so the ring being read and the one being written share the vector;
// corners are copied out before anything is appended.

void EarlyOutPolyList::end()
{
   if (mEarlyOut)
      return;
   AssertFatal(!mPolyList.empty(), "EarlyOutPolyList::end: no polygon begun");

   Poly &poly = mPolyList.last();
   if (mDot(poly.plane, mNormal) > 0.0f)
   {
      discardLastPoly();
      return;
   }

   // With no corners there is nothing that could reach the volume.
   if (poly.vertexStart == mIndexList.size())
   {
      discardLastPoly();
      return;
   }

   U32 outside = 0;
   U32 inside = 0;
   for (U32 i = poly.vertexStart; i < mIndexList.size(); i++)
   {
      AssertFatal(mIndexList[i] < mVertexList.size(), "EarlyOutPolyList::end: vertex index out of range");
      const U32 mask = mVertexList[mIndexList[i]].mask;
      outside |= mask;
      inside |= ~mask;
   }

   if (outside == 0)
   {
      poly.vertexCount = mIndexList.size() - poly.vertexStart;
      mEarlyOut = true;
      return;
   }

   // A bit set in every corner's outcode: wholly outside that plane.
   if ((outside & ~inside) != 0)
   {
      discardLastPoly();
      return;
   }

   const U32 crossed = outside & inside;
   const U32 planeCount = usedPlaneCount();
   U32 ringStart = poly.vertexStart;
   U32 ringEnd = mIndexList.size();

   for (U32 b = 0; b < planeCount; b++)
   {
      const U32 bit = 1u << b;
      if ((crossed & bit) == 0)
         continue;

      const PlaneF &clipPlane = mPlaneList[b];
      const U32 newStart = mIndexList.size();
      U32 prevIndex = mIndexList[ringEnd - 1];

      for (U32 k = ringStart; k < ringEnd; k++)
      {
         const U32 currIndex = mIndexList[k];
         const Vertex prev = mVertexList[prevIndex];
         const Vertex curr = mVertexList[currIndex];

         if ((prev.mask ^ curr.mask) & bit)
         {
            Vertex cross;
            const Point3F delta = curr.point - prev.point;
            const F32 t = -clipPlane.distToPlane(prev.point) / mDot(clipPlane, delta);
            cross.point = prev.point + delta * t;

            // Only later planes still have passes to come; the first of them
            // that the new corner lies outside is the one that must see it.
            cross.mask = 0;
            for (U32 j = b + 1; j < planeCount; j++)
               if (mPlaneList[j].distToPlane(cross.point) > 0.0f)
               {
                  cross.mask = 1u << j;
                  break;
               }

            mVertexList.push_back(cross);
            mIndexList.push_back(mVertexList.size() - 1);
         }

         if ((curr.mask & bit) == 0)
            mIndexList.push_back(currIndex);

         prevIndex = currIndex;
      }

      ringStart = newStart;
      ringEnd = mIndexList.size();
      if (ringEnd - ringStart < 3)
      {
         discardLastPoly();
         return;
      }
   }

   // Keep the final ring in the polygon's own place.
   const U32 count = ringEnd - ringStart;
   Poly &kept = mPolyList.last();
   for (U32 i = 0; i < count; i++)
      mIndexList[kept.vertexStart + i] = mIndexList[ringStart + i];
   mIndexList.setSize(kept.vertexStart + count);
   kept.vertexCount = count;
   mEarlyOut = true;
}
