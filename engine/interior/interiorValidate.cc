//-----------------------------------------------------------------------------
// Interior::validate: every invariant the queries rely on, checked once when
// an interior is loaded.
//
// The hull, BSP, zone, light and light-map code indexes its arrays with
// values from the file and trusts them; each check below names the array it
// protects. A refused interior reports only the first broken invariant.
//-----------------------------------------------------------------------------
#include "interior/interior.h"
#include "dgl/gBitmap.h"
#include "dgl/materialList.h"
#include "platform/platform.h"

#include <cmath>
#include <cstdarg>

namespace
{

// Decides whether a loaded interior's arrays agree with one another before anything queries them.
// Interior::validate passes one Checker through six stages: geometry, collision, BSP, zones,
// lights and sub-objects. The Checker keeps the first failure's message and a flag that ends the
// loops and holds back the later stages. The order matters, because a stage may index through
// values that an earlier one has proved. The usual pattern is to check a whole index list entry by
// entry, then show only that each owner's range lies inside that list.
class Checker
{
   // The caller's buffer, not owned; it is written on the first failure and left untouched when
   // everything passes.
   char *mError;
   U32   mSize;

 public:
   // Once false it stays false. The check loops test it directly, so a failure inside a helper
   // also ends the caller's loop.
   bool ok = true;
   Checker(char *error, U32 size) : mError(error), mSize(size) {}

   // Returns false in every case, so a check can report and refuse in one return statement. Later
   // calls skip the formatting, which keeps the first message. The format attribute counts from 2
   // because the hidden this pointer is argument 1.
   bool fail(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
   {
      if (ok)
      {
         va_list args;
         va_start(args, fmt);
         dVsprintf(mError, mSize, fmt, args);
         va_end(args);
      }
      ok = false;
      return false;
   }

   /// start + count lies inside an array of size entries.
   bool range(U64 start, U64 count, U32 size, const char *what, U32 index, const char *target)
   {
      // The sum is taken in 64 bits so that it cannot wrap: start 0xFFFFFFF0 with count 0x20 would
      // come to 0x10 in 32 bits and pass. An empty range may start exactly at size, but not beyond
      // it.
      if (start + count > size)
         return fail("%s %u: %s %llu+%llu past the %u there are", what, index, target,
                     (unsigned long long)start, (unsigned long long)count, size);
      return true;
   }
};

// Refuses NaN as well as both infinities.
bool finite(F32 v) { return std::isfinite(v); }
bool finite(const Point3F &p) { return finite(p.x) && finite(p.y) && finite(p.z); }

// A plane index as surfaces and portals use it: flip bit allowed, 0xFFFF not.
bool planeIndexOk(const Interior &it, U16 index)
{
   // The sentinel is compared before masking, since the mask strips the bit that sets it apart
   // from a plain index. With 15 index bits, 0x8003 is plane 3 flipped and passes once there are
   // at least 4 planes.
   return index != Interior::NoPlane && (index & Interior::PlaneIndexMask) < it.mPlanes.size();
}

// Entries of hull and solid-leaf surface lists.
bool surfaceRefOk(const Interior &it, U32 ref)
{
   // The flag bit picks the array the rest of the value indexes, so it has to be removed before
   // the comparison with the null surface count.
   if (ref & Interior::NullSurfaceBit)
      return (ref & ~Interior::NullSurfaceBit) < it.mNullSurfaces.size();
   return ref < it.mSurfaces.size();
}

// One vertex's emit string: vertices, edges, faces, every position in range
// and every byte inside the string buffer.
bool emitStringOk(const Vector<U8> &buf, U32 offset, U32 hullCount)
{
   // A string is a vertex count and its hull positions, an edge count and its pairs, then a face
   // count and its faces. A lone triangle takes 17 bytes: 3, three positions, 3, six edge ends, 1,
   // then 3, a plane byte and three positions.
   const U32 size = buf.size();
   U32 p = offset;
   // Reads one byte and steps on, or fails at the end of the buffer. An offset that is already
   // past the end therefore fails on the first read, with no separate test.
   auto next = [&](U32 &v) {
      if (p >= size)
         return false;
      v = buf[p++];
      return true;
   };
   U32 n, v;
   if (!next(n) || n == 0)
      return false;
   // These values are positions in the hull's own vertex list, hence the limit of hullCount.
   for (U32 i = 0; i < n; i++)
      if (!next(v) || v >= hullCount)
         return false;
   U32 e;
   if (!next(e))
      return false;
   // Edge ends, and the face points below, are positions among the n vertices this string has just
   // listed, not in the hull. With n = 3 only 0, 1 and 2 pass, even in a hull of 20 vertices. The
   // count e comes from one byte, so 2 * e is at most 510.
   for (U32 i = 0; i < 2 * e; i++)
      if (!next(v) || v >= n)
         return false;
   U32 f;
   if (!next(f))
      return false;
   for (U32 i = 0; i < f; i++)
   {
      U32 k, plane;
      // A face needs at least 3 points, and the plane byte sits between the count and the points,
      // so it must be consumed here to keep the reads in step.
      if (!next(k) || k < 3 || !next(plane))
         return false;
      for (U32 j = 0; j < k; j++)
         if (!next(v) || v >= n)
            return false;
   }
   // Whatever follows the last face is not looked at, as the buffer holds the strings of many
   // vertices.
   return true;
}

// Serves both the ordinary and the vehicle hulls, which have separate points and lists but share
// the interior's planes. Vehicle hulls pass withSurfaces as false, which skips the surface range.
void checkHulls(Checker &c, const Interior &it, const Vector<Interior::ConvexHull> &hulls,
                const Vector<ItrPaddedPoint> &points, const Vector<U32> &indices,
                const Vector<U32> &emitIndices, const Vector<U8> &emit, const Vector<U16> &planeIndices,
                bool withSurfaces, const char *what)
{
   if (hulls.size() > Interior::MaxConvexHulls)
   {
      c.fail("%u %s, more than %u", hulls.size(), what, Interior::MaxConvexHulls);
      return;
   }
   // Both index lists are checked whole before any hull is looked at, including entries that no
   // hull uses. After that a hull only has to show that its vertex range fits.
   for (U32 i = 0; i < indices.size() && c.ok; i++)
      if (indices[i] >= points.size())
         c.fail("%s vertex entry %u: point %u of %u", what, i, indices[i], points.size());
   for (U32 i = 0; i < planeIndices.size() && c.ok; i++)
      if (!planeIndexOk(it, planeIndices[i]))
         c.fail("%s plane entry %u: plane index 0x%04x with %u planes", what, i, planeIndices[i], it.mPlanes.size());
   for (U32 h = 0; h < hulls.size() && c.ok; h++)
   {
      const Interior::ConvexHull &hull = hulls[h];
      // The finite tests are needed beside the order tests, because every comparison with NaN is
      // false and minX > maxX would let it through. A box with equal minimum and maximum passes.
      if (!finite(hull.minX) || !finite(hull.maxX) || !finite(hull.minY) || !finite(hull.maxY) ||
          !finite(hull.minZ) || !finite(hull.maxZ) || hull.minX > hull.maxX || hull.minY > hull.maxY ||
          hull.minZ > hull.maxZ)
      {
         c.fail("%s %u: bounds are not a box", what, h);
         return;
      }
      if (hull.hullCount == 0 || hull.hullCount > Interior::MaxHullVertices)
      {
         c.fail("%s %u: %u vertices, not 1 to %u", what, h, hull.hullCount, Interior::MaxHullVertices);
         return;
      }
      // hullStart and hullCount address two parallel lists, the point indices and the emit string
      // offsets, so the same range must fit in both. range has already recorded the reason when it
      // returns false.
      if (!c.range(hull.hullStart, hull.hullCount, indices.size(), what, h, "vertices") ||
          !c.range(hull.hullStart, hull.hullCount, emitIndices.size(), what, h, "emit strings") ||
          !c.range(hull.planeStart, 0, planeIndices.size(), what, h, "planes"))
         return;
      if (withSurfaces && !c.range(hull.surfaceStart, hull.surfaceCount, it.mHullSurfaceIndices.size(), what, h,
                                   "surfaces"))
         return;
      for (U32 v = 0; v < hull.hullCount; v++)
      {
         // The range test against emitIndices above is what allows this read.
         const U32 offset = emitIndices[hull.hullStart + v];
         if (!emitStringOk(emit, offset, hull.hullCount))
         {
            c.fail("%s %u: the emit string of vertex %u (at %u) is damaged", what, h, v, offset);
            return;
         }
      }
   }
}

// Runs first because the later stages rely on it: planes, points, windings and surfaces are
// settled here.
void checkGeometry(Checker &c, const Interior &it)
{
   const Box3F &b = it.mBoundingBox;
   // Only z may be flat: max.z equal to min.z passes, while a zero extent in x or y is refused.
   if (!finite(b.min) || !finite(b.max) || !(b.max.x - b.min.x > 0) || !(b.max.y - b.min.y > 0) ||
       !(b.max.z >= b.min.z))
   {
      c.fail("the bounding box must have x and y extents above 0");
      return;
   }
   if (it.mPlanes.size() > Interior::MaxPlanes)
   {
      c.fail("%u planes, more than %u (plane indices have 15 bits)", it.mPlanes.size(), Interior::MaxPlanes);
      return;
   }
   for (U32 i = 0; i < it.mPoints.size() && c.ok; i++)
      if (!finite(it.mPoints[i].point))
         c.fail("point %u is not a finite number", i);
   for (U32 i = 0; i < it.mPlanes.size() && c.ok; i++)
   {
      const PlaneF &p = it.mPlanes[i];
      // The first test covers the three parts of the normal, so the distance d needs its own.
      if (!finite(p) || !finite(p.d) || p.isZero())
         c.fail("plane %u has no finite normal", i);
   }
   // With every entry proved here, surfaces, null surfaces and portal fans only need their ranges
   // checked against mWindings.
   for (U32 i = 0; i < it.mWindings.size() && c.ok; i++)
      if (it.mWindings[i] >= it.mPoints.size())
         c.fail("winding %u: point %u of %u", i, it.mWindings[i], it.mPoints.size());
   if (!c.ok)
      return;

   const U32 nSurf = it.mSurfaces.size();
   // These arrays run parallel to mSurfaces. The loop below reads the light-map indices at s
   // without a further test, so the sizes must match first.
   if (it.mNormalLMapIndices.size() != nSurf || it.mAlarmLMapIndices.size() != nSurf ||
       it.mLMTexGenEQs.size() != nSurf)
   {
      c.fail("light-map indices and planes must number one per surface (%u)", nSurf);
      return;
   }
   for (U32 s = 0; s < nSurf && c.ok; s++)
   {
      const Interior::Surface &surf = it.mSurfaces[s];
      // The order of this chain matters. The winding count is settled before the fan mask is
      // shifted by it, and the shift is skipped from 32 up, where it would be undefined for a
      // 32-bit value. With 4 points, mask 0x1F is refused since bit 4 names a fifth point, while
      // 0x0B passes with three points kept. A branch with an empty body is one where range has
      // already reported.
      if (surf.windingCount < 3 || surf.windingCount > Interior::MaxSurfacePoints)
         c.fail("surface %u: %u winding points, not 3 to %u", s, surf.windingCount, Interior::MaxSurfacePoints);
      else if (!c.range(surf.windingStart, surf.windingCount, it.mWindings.size(), "surface", s, "windings"))
         ;
      else if (!planeIndexOk(it, surf.planeIndex))
         c.fail("surface %u: plane index 0x%04x with %u planes", s, surf.planeIndex, it.mPlanes.size());
      else if (surf.windingCount < 32 && (surf.fanMask >> surf.windingCount) != 0)
         c.fail("surface %u: fan mask 0x%x names points past its %u", s, surf.fanMask, surf.windingCount);
      else if (__builtin_popcount(surf.fanMask) < 3)
         c.fail("surface %u: fan mask 0x%x keeps fewer than 3 points", s, surf.fanMask);
      else if (surf.textureIndex >= it.mMaterialList->size())
         c.fail("surface %u: texture %u of %u materials", s, surf.textureIndex, it.mMaterialList->size());
      else if (surf.texGenIndex >= it.mTexGenEQs.size())
         c.fail("surface %u: texture planes %u of %u", s, surf.texGenIndex, it.mTexGenEQs.size());
      else if (!c.range(surf.lightStateInfoStart, surf.lightCount, it.mNumLightStateSlots, "surface", s,
                        "light state slots"))
         ;
      else
      {
         // A surface has a single offset and size for both its normal and its alarm light map, so
         // the rectangle must fit in each of them.
         const U8 maps[2] = { it.mNormalLMapIndices[s], it.mAlarmLMapIndices[s] };
         for (U32 k = 0; k < 2 && c.ok; k++)
         {
            // The map index is proved before the map is read for its size. In a map 256 wide,
            // offset 156 with size 100 just fits, and offset 200 with size 100 reaches 300 and is
            // refused.
            if (maps[k] >= it.mLightmaps.size())
               c.fail("surface %u: light map %u of %u", s, maps[k], it.mLightmaps.size());
            else if (U32(surf.mapOffsetX) + surf.mapSizeX > it.mLightmaps[maps[k]]->width ||
                     U32(surf.mapOffsetY) + surf.mapSizeY > it.mLightmaps[maps[k]]->height)
               c.fail("surface %u: light-map region %u,%u size %ux%u outside light map %u (%ux%u)", s,
                      surf.mapOffsetX, surf.mapOffsetY, surf.mapSizeX, surf.mapSizeY, maps[k],
                      it.mLightmaps[maps[k]]->width, it.mLightmaps[maps[k]]->height);
         }
      }
   }
   // Covers every light map, including ones that no surface refers to.
   for (U32 i = 0; i < it.mLightmaps.size() && c.ok; i++)
      if (it.mLightmaps[i]->internalFormat != GBitmap::RGB)
         c.fail("light map %u is not RGB", i);
   for (U32 s = 0; s < it.mNullSurfaces.size() && c.ok; s++)
   {
      const Interior::NullSurface &ns = it.mNullSurfaces[s];
      // Null surfaces are tested for their winding and plane only.
      if (ns.windingCount < 3)
         c.fail("null surface %u: %u winding points, fewer than 3", s, ns.windingCount);
      else if (!c.range(ns.windingStart, ns.windingCount, it.mWindings.size(), "null surface", s, "windings"))
         ;
      else if (!planeIndexOk(it, ns.planeIndex))
         c.fail("null surface %u: plane index 0x%04x with %u planes", s, ns.planeIndex, it.mPlanes.size());
   }
   for (U32 i = 0; i < it.mMaterialList->size() && c.ok; i++)
      if (!it.mMaterialList->getMaterialName(i))
         c.fail("material %u has no name", i);
}

void checkCollision(Checker &c, const Interior &it)
{
   // Done before the hulls, since checkHulls tests only that a hull's surface range lies inside
   // this list, not what the entries refer to.
   for (U32 i = 0; i < it.mHullSurfaceIndices.size() && c.ok; i++)
      if (!surfaceRefOk(it, it.mHullSurfaceIndices[i]))
         c.fail("hull surface entry %u: 0x%08x names no surface", i, it.mHullSurfaceIndices[i]);
   if (!c.ok)
      return;
   checkHulls(c, it, it.mConvexHulls, it.mPoints, it.mHullIndices, it.mHullEmitStringIndices,
              it.mConvexHullEmitStrings, it.mHullPlaneIndices, true, "hull");
   checkHulls(c, it, it.mVehicleConvexHulls, it.mVehiclePoints, it.mVehicleHullIndices,
              it.mVehicleHullEmitStringIndices, it.mVehicleConvexHullEmitStrings, it.mVehicleHullPlaneIndices,
              false, "vehicle hull");
   // The ordinary points were tested in checkGeometry; the vehicle hulls have their own array, so
   // it is tested here.
   for (U32 i = 0; i < it.mVehiclePoints.size() && c.ok; i++)
      if (!finite(it.mVehiclePoints[i].point))
         c.fail("vehicle point %u is not a finite number", i);
   // Empty bins are tested too, so even a bin with count 0 needs a start no greater than the list
   // size.
   for (U32 b = 0; b < Interior::NumCoordBins && c.ok; b++)
      c.range(it.mCoordBins[b].binStart, it.mCoordBins[b].binCount, it.mCoordBinIndices.size(), "coordinate bin",
              b, "hull entries");
   // Bin entries refer to the ordinary hulls, not to the vehicle ones.
   for (U32 i = 0; i < it.mCoordBinIndices.size() && c.ok; i++)
      if (it.mCoordBinIndices[i] >= it.mConvexHulls.size())
         c.fail("coordinate bin entry %u: hull %u of %u", i, it.mCoordBinIndices[i], it.mConvexHulls.size());
}

// Child index of a BSP node: an inner node later in the list (so every walk
// ends), a solid leaf, or an empty leaf of a zone or the outside.
bool childOk(Checker &c, const Interior &it, U32 node, U16 child, const char *side)
{
   if (!(child & Interior::LeafBit))
   {
      // Requiring a larger index rules out loops and self references: node 5 may lead to node 6,
      // but not to 5 or 4. The backward depth pass in checkBSP depends on this as well.
      if (child <= node || child >= it.mBSPNodes.size())
         return c.fail("BSP node %u: %s child %u is not a later node of %u", node, side, child, it.mBSPNodes.size());
      return true;
   }
   // Both kinds of leaf keep their index in the same bits; the solid bit decides which array it is
   // held against.
   const U32 index = child & Interior::LeafIndexMask;
   if (child & Interior::SolidLeafBit)
   {
      if (index >= it.mBSPSolidLeaves.size())
         return c.fail("BSP node %u: %s child solid leaf %u of %u", node, side, index, it.mBSPSolidLeaves.size());
      return true;
   }
   // OutsideZone is accepted whatever the zone count, as it stands for no entry in mZones;
   // getZonesForBox tests for it before using the number as a zone.
   if (index != Interior::OutsideZone && index >= it.mZones.size())
      return c.fail("BSP node %u: %s child zone %u of %u", node, side, index, it.mZones.size());
   return true;
}

void checkBSP(Checker &c, const Interior &it)
{
   const U32 nodes = it.mBSPNodes.size();
   // An empty tree is refused, so walks can start at node 0.
   if (nodes == 0 || nodes > Interior::MaxBSPNodes)
   {
      c.fail("%u BSP nodes, not 1 to %u", nodes, Interior::MaxBSPNodes);
      return;
   }
   if (it.mBSPSolidLeaves.size() > Interior::MaxSolidLeaves)
   {
      c.fail("%u solid leaves, more than %u", it.mBSPSolidLeaves.size(), Interior::MaxSolidLeaves);
      return;
   }
   if (it.mZones.size() == 0 || it.mZones.size() > Interior::MaxZones)
   {
      c.fail("%u zones, not 1 to %u", it.mZones.size(), Interior::MaxZones);
      return;
   }
   // Nodes that cannot be reached from the root are held to the same rules. The back child is
   // looked at only when the front one passed.
   for (U32 n = 0; n < nodes && c.ok; n++)
   {
      const Interior::IBSPNode &node = it.mBSPNodes[n];
      // The ray cast ignores a node's flip bit and the zone walk honours it,
      // so a flipped node would send the two down opposite children.
      if (node.planeIndex & Interior::PlaneFlipBit)
         c.fail("BSP node %u: plane index 0x%04x is flipped", n, node.planeIndex);
      else if (node.planeIndex >= it.mPlanes.size())
         c.fail("BSP node %u: plane %u of %u", n, node.planeIndex, it.mPlanes.size());
      else if (childOk(c, it, n, node.frontIndex, "front"))
         childOk(c, it, n, node.backIndex, "back");
   }
   // The depth pass uses child indices as subscripts, so it must not run unless every node has
   // passed.
   if (!c.ok)
      return;
   // Walks recurse once per level, so the tree's depth is bounded; children
   // come later in the list, so one backward pass measures it.
   Vector<U16> depth;
   depth.setSize(nodes);
   for (U32 n = nodes; n-- > 0;)
   {
      const Interior::IBSPNode &node = it.mBSPNodes[n];
      // A node with two leaves has depth 1, and any other is one more than its deeper child. For a
      // chain 0 to 1 to 2 the pass stores 1 for node 2, 2 for node 1 and 3 for node 0.
      U32 d = 1;
      if (!(node.frontIndex & Interior::LeafBit))
         d = depth[node.frontIndex] + 1;
      if (!(node.backIndex & Interior::LeafBit) && depth[node.backIndex] + 1U > d)
         d = depth[node.backIndex] + 1;
      // Tested before the value is narrowed to 16 bits and stored. getZonesForBox sizes its fixed
      // stack from MaxBSPDepth, so raising the limit also enlarges that array.
      if (d > Interior::MaxBSPDepth)
      {
         c.fail("BSP node %u: the tree below it is deeper than %u", n, Interior::MaxBSPDepth);
         return;
      }
      depth[n] = U16(d);
   }
   for (U32 l = 0; l < it.mBSPSolidLeaves.size() && c.ok; l++)
      c.range(it.mBSPSolidLeaves[l].surfaceIndex, it.mBSPSolidLeaves[l].surfaceCount, it.mSolidLeafSurfaces.size(),
              "solid leaf", l, "surfaces");
   // Solid leaves use the same reference form as hulls, where a flag bit selects the null
   // surfaces.
   for (U32 i = 0; i < it.mSolidLeafSurfaces.size() && c.ok; i++)
      if (!surfaceRefOk(it, it.mSolidLeafSurfaces[i]))
         c.fail("solid leaf surface entry %u: 0x%08x names no surface", i, it.mSolidLeafSurfaces[i]);
}

void checkZones(Checker &c, const Interior &it)
{
   // scopeZone follows a zone through mZonePortalList into mPortals without tests of its own, so
   // both steps are proved here: first the ranges, then the entries.
   for (U32 z = 0; z < it.mZones.size() && c.ok; z++)
      c.range(it.mZones[z].portalStart, it.mZones[z].portalCount, it.mZonePortalList.size(), "zone", z, "portals");
   for (U32 i = 0; i < it.mZonePortalList.size() && c.ok; i++)
      if (it.mZonePortalList[i] >= it.mPortals.size())
         c.fail("zone portal entry %u: portal %u of %u", i, it.mZonePortalList[i], it.mPortals.size());
   for (U32 p = 0; p < it.mPortals.size() && c.ok; p++)
   {
      const Interior::Portal &portal = it.mPortals[p];
      // A flipped plane is allowed for a portal, unlike for a BSP node. Both sides must be real
      // entries of mZones, because scopeZone goes on to index that array with the zone across the
      // portal.
      if (!planeIndexOk(it, portal.planeIndex))
         c.fail("portal %u: plane index 0x%04x with %u planes", p, portal.planeIndex, it.mPlanes.size());
      else if (portal.zoneFront >= it.mZones.size() || portal.zoneBack >= it.mZones.size())
         c.fail("portal %u: zones %u and %u of %u", p, portal.zoneFront, portal.zoneBack, it.mZones.size());
      else
         c.range(portal.triFanStart, portal.triFanCount, it.mWindingIndices.size(), "portal", p, "fans");
   }
   for (U32 f = 0; f < it.mWindingIndices.size() && c.ok; f++)
   {
      const Interior::TriFan &fan = it.mWindingIndices[f];
      // scopeZone copies a fan into an array of MaxFanPoints points and would cut a longer one
      // short.
      if (fan.windingCount < 3 || fan.windingCount > Interior::MaxFanPoints)
         c.fail("portal fan %u: %u points, not 3 to %u", f, fan.windingCount, Interior::MaxFanPoints);
      else
         c.range(fan.windingStart, fan.windingCount, it.mWindings.size(), "portal fan", f, "windings");
   }
}

// Builds on checkGeometry, which has placed every surface's slot range below mNumLightStateSlots.
// A state's slot that lies within its surface's range is therefore below that count too.
void checkLights(Checker &c, const Interior &it)
{
   const U32 nLights = it.mAnimatedLights.size();
   if (it.mNumTriggerableLights > nLights)
   {
      c.fail("%u triggerable lights of %u", it.mNumTriggerableLights, nLights);
      return;
   }
   // Exactly 0x10000 slots is allowed, since the highest slot number is then 65535 and still fits
   // 16 bits.
   if (it.mNumLightStateSlots > 0x10000)
   {
      c.fail("%u light state slots, more than 65536", it.mNumLightStateSlots);
      return;
   }
   // A zero in the last byte ends any name that starts inside the buffer, so a later test of
   // nameIndex alone is enough. Without lights the buffer may be empty.
   if (nLights && (it.mNameBuffer.size() == 0 || it.mNameBuffer.last() != 0))
   {
      c.fail("the light names do not end in a terminator");
      return;
   }
   for (U32 l = 0; l < nLights && c.ok; l++)
   {
      const Interior::AnimatedLight &light = it.mAnimatedLights[l];
      // The other flag bits are masked off so that they cannot hide the animation type in the
      // comparisons below.
      const U32 anim = light.flags & Interior::LightAnimationMask;
      if (light.nameIndex >= it.mNameBuffer.size())
         c.fail("light %u: name at %u of %u", l, light.nameIndex, it.mNameBuffer.size());
      else if (light.stateCount == 0)
         c.fail("light %u has no states", l);
      else if (!c.range(light.stateIndex, light.stateCount, it.mLightStates.size(), "light", l, "states"))
         ;
      else if ((anim == Interior::LightTriggerableLoop || anim == Interior::LightAmbientLooping) && light.duration == 0)
         c.fail("light %u loops with a duration of 0", l);
      else if ((anim == Interior::LightTriggerableFlicker || anim == Interior::LightAmbientFlicker) &&
               light.stateCount < 2)
         c.fail("light %u flickers with fewer than 2 states", l);
      else
      {
         // Reached only when the light has at least one state and its range fits, which the reads
         // of st[0] and the following states need.
         const Interior::LightState *st = &it.mLightStates[light.stateIndex];
         if (st[0].activeTime != 0)
            c.fail("light %u: its first state starts at %u ms, not 0", l, st[0].activeTime);
         // Equal start times are allowed: 0, 100, 100, 250 passes, while 0, 100, 50 fails at state
         // 2.
         for (U32 s = 1; s < light.stateCount && c.ok; s++)
            if (st[s].activeTime < st[s - 1].activeTime)
               c.fail("light %u: state %u starts before the one before it", l, s);
      }
   }
   for (U32 s = 0; s < it.mLightStates.size() && c.ok; s++)
      c.range(it.mLightStates[s].dataIndex, it.mLightStates[s].dataCount, it.mStateData.size(), "light state", s,
              "state data");
   for (U32 d = 0; d < it.mStateData.size() && c.ok; d++)
   {
      const Interior::LightStateData &sd = it.mStateData[d];
      // Leaves the loop at once, because the surface is read just below with this index.
      if (sd.surfaceIndex >= it.mSurfaces.size())
      {
         c.fail("light state data %u: surface %u of %u", d, sd.surfaceIndex, it.mSurfaces.size());
         break;
      }
      // A surface with slots 10+3 accepts 10, 11 and 12 but not 13, and one with no lights accepts
      // none. The intensity map takes one byte per point of the surface's light-map region, so a
      // 16 by 8 region needs 128 bytes from mapIndex on.
      const Interior::Surface &surf = it.mSurfaces[sd.surfaceIndex];
      // The slot a state writes must be one its surface's light map reads.
      if (sd.lightStateIndex < surf.lightStateInfoStart ||
          sd.lightStateIndex >= surf.lightStateInfoStart + U32(surf.lightCount))
         c.fail("light state data %u: slot %u is not one of surface %u's slots %u+%u", d, sd.lightStateIndex,
                sd.surfaceIndex, surf.lightStateInfoStart, surf.lightCount);
      else
         c.range(sd.mapIndex, U32(surf.mapSizeX) * surf.mapSizeY, it.mStateDataBuffer.size(), "light state data", d,
                 "intensity map bytes");
   }
}

void checkSubObjects(Checker &c, const Interior &it)
{
   for (U32 i = 0; i < it.mSubObjects.size() && c.ok; i++)
   {
      const Interior::SubObjectRecord &rec = it.mSubObjects[i];
      // The kind and the exact size are settled before any bytes are read, since the offsets below
      // apply only to a stored mirror.
      if (rec.key != Interior::MirrorSubObjectKey)
         c.fail("sub-object %u: unknown kind %u", i, rec.key);
      else if (rec.dataSize != Interior::MirrorStoredSize)
         c.fail("sub-object %u: a mirror of %u bytes, not %u", i, rec.dataSize, Interior::MirrorStoredSize);
      else if (c.range(rec.dataStart, rec.dataSize, it.mSubObjectData.size(), "sub-object", i, "data bytes"))
      {
         // The fields are copied out because the record is plain bytes with no promise of
         // alignment; they are taken in the machine's own byte order. The last read ends at byte
         // 32 of the record (20 + 12), so MirrorStoredSize must be no smaller than that.
         U32 zone, surfaceCount;
         dMemcpy(&zone, &it.mSubObjectData[rec.dataStart + 4], 4);
         dMemcpy(&surfaceCount, &it.mSubObjectData[rec.dataStart + 12], 4);
         F32 alpha, centroid[3];
         dMemcpy(&alpha, &it.mSubObjectData[rec.dataStart + 8], 4);
         dMemcpy(centroid, &it.mSubObjectData[rec.dataStart + 20], 12);
         if (zone >= it.mZones.size())
            c.fail("sub-object %u: mirror in zone %u of %u", i, zone, it.mZones.size());
         else if (surfaceCount == 0)
            c.fail("sub-object %u: a mirror of no surfaces", i);
         else if (!finite(alpha) || !finite(centroid[0]) || !finite(centroid[1]) || !finite(centroid[2]))
            c.fail("sub-object %u: mirror values are not finite numbers", i);
      }
   }
}

} // namespace

// Returns true only when all stages pass. A new check belongs after the stages that prove the
// indices it uses.
bool Interior::validate(char *error, U32 size) const
{
   Checker c(error, size);
   checkGeometry(c, *this);
   // A failed stage may leave later values unproved, so each following stage runs only while ok
   // holds.
   if (c.ok)
      checkCollision(c, *this);
   if (c.ok)
      checkBSP(c, *this);
   if (c.ok)
      checkZones(c, *this);
   if (c.ok)
      checkLights(c, *this);
   if (c.ok)
      checkSubObjects(c, *this);
   return c.ok;
}
