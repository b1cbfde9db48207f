//-----------------------------------------------------------------------------
// Hand-built interiors and file helpers for the interior tests.
//-----------------------------------------------------------------------------
#include "interiorFixtures.h"

#include <cstring>

#include "interior/interiorFile.h"
#include "console/console.h"
#include "core/frameAllocator.h"
#include "core/stream.h"
#include "core/stringTable.h"
#include "dgl/gBitmap.h"
#include "dgl/materialList.h"

namespace fixtures
{
namespace
{
// Builds a complete Interior in memory, list by list, turns interiors into file bytes and loads
// such bytes back while collecting the console's errors. makeUnitCube appends to parallel lists
// that refer to each other by index, so the order of its pushes is part of the data. cubeFace
// supplies the corner order for both the surfaces and the hull's emit string. wrap puts a level in
// a resource, rawFile serialises that resource, and loadBytes runs bytes through the loader by way
// of MemStream. The loader's messages reach loadBytes through capture and the shared pointer
// sgCaptured.
U32 cornerIndex(U32 x, U32 y, U32 z) { return x + 2 * y + 4 * z; }

// Corner indices of a cube face, clockwise seen from outside: for a face
// looking along +axis the (u, v) square runs (0,0) (0,1) (1,1) (1,0), for
// one looking along -axis the other way round.
void cubeFace(U32 axis, bool positive, U32 out[4])
{
   static const U32 pos[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
   static const U32 neg[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
   // The cyclic step keeps u, v and the axis in right-handed order for all three axes, so one pair
   // of tables serves them all. Face +x has u = y and v = z and yields corners 1, 5, 7, 3.
   const U32 u = (axis + 1) % 3, v = (axis + 2) % 3;
   for (U32 k = 0; k < 4; k++)
   {
      U32 c[3];
      c[axis] = positive ? 1 : 0;
      c[u] = (positive ? pos : neg)[k][0];
      c[v] = (positive ? pos : neg)[k][1];
      out[k] = cornerIndex(c[0], c[1], c[2]);
   }
}

ItrPaddedPoint padded(F32 x, F32 y, F32 z)
{
   ItrPaddedPoint p;
   p.point.set(x, y, z);
   p.fogCoord = 0;
   return p;
}

// Fields not set here stay zero. The 2x2 light map patch starts at column index, so surface 5 ends
// at column 7, within the 8-wide map made in makeUnitCube.
Interior::Surface surfaceRecord(U32 windingStart, U16 plane, U32 index)
{
   Interior::Surface s;
   std::memset(&s, 0, sizeof(s));
   s.windingStart = windingStart;
   s.planeIndex = plane;
   s.windingCount = 4;
   s.fanMask = 0xF;
   s.mapOffsetX = U8(index);
   s.mapSizeX = 2;
   s.mapSizeY = 2;
   return s;
}

// Read-only stream over a caller's bytes. It keeps a reference, so the vector must outlive the
// stream and must not change while it is read.
class MemStream : public Stream
{
   const std::vector<U8> &mData;
   U32 mPos = 0;

 public:
   explicit MemStream(const std::vector<U8> &d) : mData(d) { setStatus(Ok); }
   bool _read(const U32 size, void *dst) override
   {
      // A read is all or nothing: when too few bytes remain, nothing is copied, the position stays
      // put and the status becomes EOS.
      if (mPos + size > mData.size())
      {
         setStatus(EOS);
         return false;
      }
      // An empty vector may return a null data pointer, which memcpy must not be given even for
      // zero bytes.
      if (size)
         std::memcpy(dst, mData.data() + mPos, size);
      mPos += size;
      return true;
   }
   bool _write(const U32, const void *) override { return false; }
   bool hasCapability(const Capability c) const override { return c != StreamWrite; }
   U32  getPosition() const override { return mPos; }
   // The position is stored even when the result is false. A position equal to the size is
   // accepted as the end of the data.
   bool setPosition(const U32 p) override { mPos = p; return p <= mData.size(); }
   U32  getStreamSize() override { return U32(mData.size()); }
};

// The console's callback has no argument for a destination, so the string to fill is passed
// through this global. While it is null, capture drops everything.
std::string *sgCaptured = nullptr;
void capture(ConsoleLogEntry::Level level, const char *line)
{
   if (sgCaptured && level == ConsoleLogEntry::Error)
   {
      if (!sgCaptured->empty())
         *sgCaptured += "\n";
      *sgCaptured += line;
   }
}
} // namespace

// Each service is created only if it isn't there yet, so every test may call this. A high-water
// mark of zero is taken to mean that the frame allocator has not been set up.
void startEngine()
{
   if (!StringTable)
      _StringTable::create();
   if (!Con::isActive())
      Con::init();
   if (FrameAllocator::getHighWaterMark() == 0)
      FrameAllocator::init(0x100000);
}

Interior *makeUnitCube()
{
   Interior *it = new Interior;
   it->mBoundingBox = Box3F(0, 0, 0, 1, 1, 1);
   // The bits of i are the coordinates, the inverse of cornerIndex: point 6 is binary 110, so x =
   // 0, y = 1, z = 1.
   for (U32 i = 0; i < 8; i++)
      it->mPoints.push_back(padded(F32(i & 1), F32((i >> 1) & 1), F32((i >> 2) & 1)));
   for (U32 i = 0; i < 4; i++)   // the portal's square at x = 2
      it->mPoints.push_back(padded(2, F32(i == 1 || i == 2), F32(i >= 2)));

   // Pushes plane 2 * axis + c, the same number as the face lying on it. The distance is negated
   // because points on the plane satisfy n.p + d = 0, so x = 1 is stored with d = -1.
   for (U32 axis = 0; axis < 3; axis++)
      for (U32 c = 0; c < 2; c++)
      {
         Point3F n(0, 0, 0);
         n[axis] = 1;
         it->mPlanes.push_back(PlaneF(n.x, n.y, n.z, -F32(c)));
      }
   it->mPlanes.push_back(PlaneF(1, 0, 0, -2));

   // Surfaces 0-5: faces -x, +x, -y, +y, -z, +z; each strip is its
   // outline o0 o1 o3 o2.
   for (U32 f = 0; f < 6; f++)
   {
      const U32 axis = f / 2;
      const bool positive = (f & 1) != 0;
      U32 o[4];
      cubeFace(axis, positive, o);
      const U32 start = it->mWindings.size();
      // The last two corners are swapped because a strip zigzags: face +x has the outline 1, 5, 7,
      // 3 and is stored as 1, 5, 3, 7.
      it->mWindings.push_back(o[0]);
      it->mWindings.push_back(o[1]);
      it->mWindings.push_back(o[3]);
      it->mWindings.push_back(o[2]);
      // All stored normals point along the positive axes, so the low faces, which look the other
      // way, need the flip bit.
      const U16 plane = U16(f) | (positive ? 0 : Interior::PlaneFlipBit);
      it->mSurfaces.push_back(surfaceRecord(start, plane, f));
      it->mNormalLMapIndices.push_back(0);
      it->mAlarmLMapIndices.push_back(0);
      Interior::TexGenPlanes tg;
      it->mLMTexGenEQs.push_back(tg);
   }
   it->mSurfaces[0].lightCount = 1;

   // Null surface 0: the triangle (0,0,0) (1,0,0) (0,1,0) on z = 0.
   Interior::NullSurface ns = { it->mWindings.size(), U16(4 | Interior::PlaneFlipBit), 0, 3 };
   // The record above took the list's size before these pushes, so it starts at 24, after six
   // strips of four. The portal's fan then starts at 27 in the same way.
   it->mWindings.push_back(0);
   it->mWindings.push_back(1);
   it->mWindings.push_back(2);
   it->mNullSurfaces.push_back(ns);

   // The portal's fan, clockwise seen from zone 1 (its front).
   Interior::TriFan fan = { it->mWindings.size(), 4 };
   const U32 fanOrder[4] = { 8, 11, 10, 9 };
   for (U32 i = 0; i < 4; i++)
      it->mWindings.push_back(fanOrder[i]);
   it->mWindingIndices.push_back(fan);

   Interior::TexGenPlanes tg;
   tg.planeX.set(1, 0, 0, 0);
   tg.planeY.set(0, 1, 0, 0);
   it->mTexGenEQs.push_back(tg);
   it->mMaterialList->addMaterial("cube");

   // The hull: vertices 0-7, surfaces 0-5 and the null surface.
   Interior::ConvexHull hull;
   // The zeroed fields suit a first hull, whose entries begin at the front of each list filled
   // below.
   std::memset(&hull, 0, sizeof(hull));
   hull.minX = hull.minY = hull.minZ = 0;
   hull.maxX = hull.maxY = hull.maxZ = 1;
   hull.hullCount = 8;
   hull.surfaceCount = 7;
   it->mConvexHulls.push_back(hull);
   it->mVehicleConvexHulls.push_back(hull);
   for (U32 i = 0; i < 8; i++)
   {
      it->mHullIndices.push_back(i);
      it->mVehicleHullIndices.push_back(i);
      // All eight vertices share the one emit string at offset 0.
      it->mHullEmitStringIndices.push_back(0);
      it->mVehicleHullEmitStringIndices.push_back(0);
      it->mVehiclePoints.push_back(it->mPoints[i]);
   }
   for (U32 f = 0; f < 6; f++)
   {
      it->mHullSurfaceIndices.push_back(f);
      it->mHullPlaneIndices.push_back(it->mSurfaces[f].planeIndex);
      it->mVehicleHullPlaneIndices.push_back(it->mSurfaces[f].planeIndex);
   }
   // The bit marks an index into the null surfaces rather than the ordinary ones. This seventh
   // entry makes up the surfaceCount of 7.
   it->mHullSurfaceIndices.push_back(Interior::NullSurfaceBit | 0);

   std::vector<U8> emit;
   // The string holds three counted sections: 8 vertices, 12 edges as pairs, and 6 polygons, each
   // with its corner count, surface and corners. That makes 9 + 25 + 37 = 71 bytes.
   emit.push_back(8);
   for (U32 i = 0; i < 8; i++)
      emit.push_back(U8(i));
   emit.push_back(12);
   // Pairs a corner with those that have one more bit set, so each edge is listed once, from its
   // lower end: corner 0 gives 1, 2 and 4, corner 7 gives none.
   for (U32 i = 0; i < 8; i++)
      for (U32 bit = 1; bit < 8; bit <<= 1)
         if (!(i & bit))
         {
            emit.push_back(U8(i));
            emit.push_back(U8(i | bit));
         }
   emit.push_back(6);
   for (U32 f = 0; f < 6; f++)
   {
      U32 o[4];
      cubeFace(f / 2, (f & 1) != 0, o);
      emit.push_back(4);
      emit.push_back(U8(f));
      for (U32 k = 0; k < 4; k++)
         emit.push_back(U8(o[k]));
   }
   for (U8 b : emit)
   {
      it->mConvexHullEmitStrings.push_back(b);
      it->mVehicleConvexHullEmitStrings.push_back(b);
   }

   for (U32 b = 0; b < Interior::NumCoordBins; b++)
   {
      it->mCoordBins[b].binStart = it->mCoordBinIndices.size();
      it->mCoordBins[b].binCount = 1;
      it->mCoordBinIndices.push_back(0);
   }

   // BSP: x >= 2 is zone 1; the cube's six planes close solid leaf 0.
   auto node = [&](U16 plane, U16 front, U16 back) {
      Interior::IBSPNode n = { plane, front, back, 0 };
      it->mBSPNodes.push_back(n);
   };
   const U16 zone0 = Interior::LeafBit | 0, zone1 = Interior::LeafBit | 1;
   const U16 solid0 = Interior::LeafBit | Interior::SolidLeafBit | 0;
   // Children without the leaf bit are node numbers, so these calls must stay in order. The point
   // (0.5, 0.5, 0.5) passes through nodes 0 to 6 into the solid leaf, while (1.5, 0.5, 0.5) leaves
   // at node 2 for zone 0.
   node(6, zone1, 1);
   node(0, 2, zone0);
   node(1, zone0, 3);
   node(2, 4, zone0);
   node(3, zone0, 5);
   node(4, 6, zone0);
   node(5, zone0, solid0);
   Interior::IBSPLeafSolid leaf = { 0, 7 };
   it->mBSPSolidLeaves.push_back(leaf);
   for (U32 f = 0; f < 6; f++)
      it->mSolidLeafSurfaces.push_back(f);
   it->mSolidLeafSurfaces.push_back(Interior::NullSurfaceBit | 0);

   Interior::Zone z;
   std::memset(&z, 0, sizeof(z));
   z.portalStart = 0;
   z.portalCount = 1;
   it->mZones.push_back(z);
   // The second zone keeps the count of 1 and takes the next list entry. Both entries name portal
   // 0, so it can be found from either side.
   z.portalStart = 1;
   it->mZones.push_back(z);
   it->mZonePortalList.push_back(0);
   it->mZonePortalList.push_back(0);
   Interior::Portal portal = { 6, 1, 0, 1, 0 };
   it->mPortals.push_back(portal);

   // Light 0: a ramp from black to white over a second, lighting surface 0.
   const char name[] = "lamp";
   // The loop covers the whole array, including the terminating zero that ends the name in the
   // buffer.
   for (char ch : name)
      it->mNameBuffer.push_back(ch);
   it->mNumTriggerableLights = 1;
   it->mNumLightStateSlots = 1;
   Interior::AnimatedLight light = { 0, 0, 2, Interior::LightTriggerableRamp, 1000 };
   it->mAnimatedLights.push_back(light);
   Interior::LightState off = { 0, 0, 0, 0, 0, 1 }, on = { 255, 255, 255, 1000, 1, 1 };
   it->mLightStates.push_back(off);
   it->mLightStates.push_back(on);
   Interior::LightStateData d0 = { 0, 0, 0 }, d1 = { 0, 4, 0 };
   it->mStateData.push_back(d0);
   it->mStateData.push_back(d1);
   // Surface 0 has a 2x2 map, so each state needs four intensities: bytes 0-3 are the black state,
   // and 4-7, where d1 points, the white one.
   for (U32 i = 0; i < 8; i++)
      it->mStateDataBuffer.push_back(U8(i < 4 ? 0 : 255));

   GBitmap *lm = new GBitmap(8, 8, false, GBitmap::RGB);
   std::memset(lm->pBits, 64, lm->byteSize);
   it->mLightmaps.push_back(lm);

   // Mirror on surface 5 (the top), zone 0.
   Interior::SubObjectRecord rec = { Interior::MirrorSubObjectKey, 0, Interior::MirrorStoredSize };
   it->mSubObjects.push_back(rec);
   const U32 mirror[3] = { 0, 0, 0 };
   const F32 alpha = 0.5f;
   const U32 counts[2] = { 1, 5 };
   const F32 centroid[3] = { 0.5f, 0.5f, 1.0f };
   // The four pieces lie end to end without padding: 8 + 4 + 8 + 12 = 32 bytes. The counts say one
   // surface, number 5.
   it->mSubObjectData.setSize(32);
   std::memcpy(&it->mSubObjectData[0], mirror, 8);
   std::memcpy(&it->mSubObjectData[8], &alpha, 4);
   std::memcpy(&it->mSubObjectData[12], counts, 8);
   std::memcpy(&it->mSubObjectData[20], centroid, 12);
   return it;
}

InteriorResource *wrap(Interior *level)
{
   InteriorResource *res = new InteriorResource;
   res->mDetailLevels.push_back(level);
   return res;
}

std::vector<U8> rawFile(const InteriorResource &res)
{
   // The writer appends to the engine's own Vector, so the bytes are gathered there and copied to
   // a std::vector at the end.
   Vector<U8> out;
   for (U32 i = 0; i < 4; i++)
      out.push_back(InteriorFile::Magic[i]);
   // Writes the low byte first whatever the machine's order: 0x01020304 becomes 04 03 02 01.
   auto put32 = [&](U32 v) {
      for (U32 i = 0; i < 4; i++)
         out.push_back(U8(v >> (8 * i)));
   };
   put32(InteriorFile::Version);
   put32(res.mDetailLevels.size());
   for (U32 i = 0; i < res.mDetailLevels.size(); i++)
      InteriorFile::writeInterior(*res.mDetailLevels[i], out);
   return std::vector<U8>(out.begin(), out.end());
}

std::string loadBytes(const std::vector<U8> &bytes, InteriorResource **loaded)
{
   std::string errors;
   // The pointer is set before the consumer is added and cleared after it is removed, so capture
   // can't write to this local string once the function has returned.
   sgCaptured = &errors;
   Con::addConsumer(capture);
   MemStream stream(bytes);
   ResourceInstance *inst = constructInteriorResource(stream);
   Con::removeConsumer(capture);
   sgCaptured = nullptr;
   *loaded = static_cast<InteriorResource *>(inst);
   return errors;
}
} // namespace fixtures
