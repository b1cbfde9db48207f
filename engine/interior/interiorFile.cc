//-----------------------------------------------------------------------------
// Reading and writing one detail level's block of the interior file.
//
// One transfer routine per record lists its stored fields once; the writer,
// the reader and the size counter all walk that same list, so the three can
// never disagree about the layout.
//-----------------------------------------------------------------------------
#include "interior/interiorFile.h"
#include "interior/interior.h"
#include "dgl/gBitmap.h"
#include "dgl/materialList.h"
#include "platform/platform.h"

#include <cstdarg>

namespace
{

//--- the three walkers --------------------------------------------------------

struct Writer
{
   // Lets the shared routines leave out their reading steps while writing.
   static const bool Reading = false;
   Vector<U8> &out;
   bool ok = true;
   explicit Writer(Vector<U8> &o) : out(o) {}

   void bytes(const void *src, U32 n)
   {
      const U32 at = out.size();
      // Grows the vector at its end, so bytes already in out stay in front of the new ones. The
      // test on n below avoids taking the address of an element that does not exist when nothing
      // is added.
      out.setSize(at + n);
      if (n)
         dMemcpy(&out[at], src, n);
   }
   void u8(U8 &v)   { bytes(&v, 1); }
   void u16(U16 &v) { U8 b[2] = { U8(v), U8(v >> 8) }; bytes(b, 2); }
   // Shifting fixes the byte order whatever the host's own is: 0x01020304 is stored as 04 03 02
   // 01.
   void u32(U32 &v) { U8 b[4] = { U8(v), U8(v >> 8), U8(v >> 16), U8(v >> 24) }; bytes(b, 4); }
   // Copies the bit pattern instead of converting the value, so a float comes back exactly as it
   // was stored.
   void f32(F32 &v) { U32 bits; dMemcpy(&bits, &v, 4); u32(bits); }
   // Takes the same arguments as Reader::count so that the shared routines compile for both; there
   // is no limit to check when writing.
   bool count(U32 &n, U32, const char *) { u32(n); return true; }
   void fail(const char *, ...) {}
};

struct Reader
{
   static const bool Reading = true;
   const U8 *p;
   const U8 *end;
   bool ok = true;
   char *error;
   U32 errorSize;
   Reader(const U8 *b, const U8 *e, char *err, U32 size) : p(b), end(e), error(err), errorSize(size) {}

   // The implicit this is argument 1 of a member function, which makes the format argument 2 and
   // the values start at 3.
   void fail(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
   {
      // Only the first failure is recorded. Later reads fail too once ok is false, and their
      // messages would hide the real cause.
      if (!ok)
         return;
      ok = false;
      va_list args;
      va_start(args, fmt);
      dVsprintf(error, errorSize, fmt, args);
      va_end(args);
   }
   bool take(void *dst, U32 n)
   {
      // A failed reader stays failed: p no longer moves, even if a later, smaller read would fit.
      if (!ok || U32(end - p) < n)
      {
         fail("the file ends inside a record");
         // Callers such as u32 build their value from the buffer without testing the result, so a
         // failed read has to leave zeros there, not uninitialised bytes.
         dMemset(dst, 0, n);
         return false;
      }
      dMemcpy(dst, p, n);
      p += n;
      return true;
   }
   void bytes(void *dst, U32 n) { take(dst, n); }
   void u8(U8 &v)   { take(&v, 1); }
   void u16(U16 &v) { U8 b[2]; take(b, 2); v = U16(b[0] | (b[1] << 8)); }
   void u32(U32 &v) { U8 b[4]; take(b, 4); v = U32(b[0]) | (U32(b[1]) << 8) | (U32(b[2]) << 16) | (U32(b[3]) << 24); }
   void f32(F32 &v) { U32 bits; u32(bits); dMemcpy(&v, &bits, 4); }
   // An element count, refused when that many elements cannot fit in the
   // bytes left, so a hostile count never reaches an allocation.
   bool count(U32 &n, U32 storedSize, const char *what)
   {
      u32(n);
      if (!ok)
         return false;
      // Multiplied in 64 bits because a 32-bit product could wrap to a small number and pass. With
      // 40 bytes left and 16-byte elements, 2 entries need 32 and pass, while 3 need 48 and are
      // refused.
      if (storedSize && U64(n) * storedSize > U64(end - p))
      {
         fail("%s: %u entries run past the end of the file", what, n);
         return false;
      }
      return true;
   }
};

// Counts bytes without touching data. It has no count or fail, so it can walk the fixed-size
// record routines but not the array routines.
struct Sizer
{
   static const bool Reading = false;
   U32 n = 0;
   bool ok = true;
   void bytes(const void *, U32 k) { n += k; }
   void u8(U8 &)   { n += 1; }
   void u16(U16 &) { n += 2; }
   void u32(U32 &) { n += 4; }
   void f32(F32 &) { n += 4; }
};

//--- records ------------------------------------------------------------------

template <class IO> void io(IO &s, U8 &v)  { s.u8(v); }
template <class IO> void io(IO &s, U16 &v) { s.u16(v); }
template <class IO> void io(IO &s, U32 &v) { s.u32(v); }
// The walkers take a U8 by reference, so a char has to pass through a temporary and be copied back
// for the reading case.
template <class IO> void io(IO &s, char &v) { U8 b = U8(v); s.u8(b); v = char(b); }
template <class IO> void io(IO &s, Point3F &p) { s.f32(p.x); s.f32(p.y); s.f32(p.z); }
template <class IO> void io(IO &s, PlaneF &p)  { s.f32(p.x); s.f32(p.y); s.f32(p.z); s.f32(p.d); }

template <class IO> void io(IO &s, ItrPaddedPoint &p)
{
   io(s, p.point);
   s.f32(p.fogCoord);
}

template <class IO> void io(IO &s, Interior::Surface &r)
{
   // Fields go one by one, so the padding of the struct in memory never reaches the file; a
   // surface takes 28 bytes. Changing the order or a width here changes the format for reader and
   // writer together.
   s.u32(r.windingStart); s.u16(r.planeIndex); s.u16(r.textureIndex); s.u32(r.texGenIndex);
   s.u16(r.lightCount); s.u8(r.surfaceFlags); s.u8(r.windingCount); s.u32(r.fanMask);
   s.u32(r.lightStateInfoStart);
   s.u8(r.mapOffsetX); s.u8(r.mapOffsetY); s.u8(r.mapSizeX); s.u8(r.mapSizeY);
}

template <class IO> void io(IO &s, Interior::NullSurface &r)
{
   s.u32(r.windingStart); s.u16(r.planeIndex); s.u8(r.surfaceFlags); s.u8(r.windingCount);
}

template <class IO> void io(IO &s, Interior::ConvexHull &r)
{
   s.f32(r.minX); s.f32(r.maxX); s.f32(r.minY); s.f32(r.maxY); s.f32(r.minZ); s.f32(r.maxZ);
   s.u32(r.hullStart); s.u32(r.surfaceStart); s.u32(r.planeStart);
   s.u16(r.hullCount); s.u16(r.surfaceCount);
   s.u32(r.polyListPlaneStart); s.u32(r.polyListPointStart); s.u32(r.polyListStringStart);
   // The tag is not stored, yet it must start at 0: the hull search skips hulls whose tag equals
   // the current one, and the current one is at least 1 during a search.
   if (IO::Reading)
      r.searchTag = 0;
}

template <class IO> void io(IO &s, Interior::CoordBin &r) { s.u32(r.binStart); s.u32(r.binCount); }

template <class IO> void io(IO &s, Interior::IBSPNode &r)
{
   s.u16(r.planeIndex); s.u16(r.frontIndex); s.u16(r.backIndex); s.u16(r.terminalZone);
}

template <class IO> void io(IO &s, Interior::IBSPLeafSolid &r) { s.u32(r.surfaceIndex); s.u16(r.surfaceCount); }

template <class IO> void io(IO &s, Interior::Zone &r)
{
   s.u16(r.portalStart); s.u16(r.portalCount); s.u32(r.surfaceStart); s.u32(r.planeStart);
   s.u16(r.surfaceCount); s.u16(r.planeCount); s.u16(r.flags); s.u16(r.zoneId);
}

template <class IO> void io(IO &s, Interior::Portal &r)
{
   s.u16(r.planeIndex); s.u16(r.triFanCount); s.u32(r.triFanStart); s.u16(r.zoneFront); s.u16(r.zoneBack);
}

template <class IO> void io(IO &s, Interior::TriFan &r) { s.u32(r.windingStart); s.u32(r.windingCount); }

template <class IO> void io(IO &s, Interior::AnimatedLight &r)
{
   s.u32(r.nameIndex); s.u32(r.stateIndex); s.u16(r.stateCount); s.u16(r.flags); s.u32(r.duration);
}

template <class IO> void io(IO &s, Interior::LightState &r)
{
   // Three single bytes are followed directly by a U32, so the stored record is 13 bytes and its
   // later fields are unaligned. Reading by bytes makes that harmless.
   s.u8(r.red); s.u8(r.green); s.u8(r.blue);
   s.u32(r.activeTime); s.u32(r.dataIndex); s.u16(r.dataCount);
}

template <class IO> void io(IO &s, Interior::LightStateData &r)
{
   s.u32(r.surfaceIndex); s.u32(r.mapIndex); s.u16(r.lightStateIndex);
}

template <class IO> void io(IO &s, Interior::TexGenPlanes &r) { io(s, r.planeX); io(s, r.planeY); }

template <class IO> void io(IO &s, Interior::SubObjectRecord &r) { s.u32(r.key); s.u32(r.dataStart); s.u32(r.dataSize); }

template <class T> U32 storedSize()
{
   // Runs the record's own routine on an empty value, so the size used to check a count follows
   // the field list by itself when a field is added.
   Sizer s;
   T dummy{};
   io(s, dummy);
   return s.n;
}

//--- arrays -------------------------------------------------------------------

template <class IO, class T> void ioArray(IO &s, Vector<T> &v, const char *what)
{
   // The current size is what gets written; when reading, count replaces it with the stored
   // number.
   U32 n = v.size();
   // After a failure the vector keeps its old size, and the arrays that follow fall through in the
   // same way because the reader stays failed.
   if (!s.count(n, storedSize<T>(), what))
      return;
   if (IO::Reading)
      v.setSize(n);
   for (U32 i = 0; i < n && s.ok; i++)
      io(s, v[i]);
}

template <class IO> void ioLightmaps(IO &s, Vector<GBitmap *> &maps)
{
   U32 n = maps.size();
   // Four bytes is the least a light map can take, its two U16 sides; the pixels are checked per
   // map once the sides are known.
   if (!s.count(n, 4, "light maps"))
      return;
   if constexpr (IO::Reading)
   {
      maps.setSize(n);
      // Each entry is null until its bitmap is made, so a list abandoned halfway holds valid
      // pointers and nulls, nothing undefined.
      for (U32 i = 0; i < n; i++)
         maps[i] = nullptr;
   }
   for (U32 i = 0; i < n && s.ok; i++)
   {
      U16 w = 0, h = 0;
      // This has to be if constexpr: while reading, the entries are still null, and the reading
      // branches below name members that Writer does not have.
      if constexpr (!IO::Reading)
      {
         w = U16(maps[i]->width);
         h = U16(maps[i]->height);
      }
      s.u16(w);
      s.u16(h);
      // This can wrap for sides near 65535, but the reader uses it only after both sides have
      // passed the limit of 1024, where it is at most 1024 * 1024 * 3 = 3145728.
      const U32 bytes = U32(w) * h * 3;
      if constexpr (IO::Reading)
      {
         if (!s.ok)
            return;
         if (w == 0 || h == 0 || w > InteriorFile::MaxLightmapSide || h > InteriorFile::MaxLightmapSide)
         {
            s.fail("light map %u: size %ux%u outside 1 to %u", i, w, h, InteriorFile::MaxLightmapSide);
            return;
         }
         // The pixels must be in the file before the bitmap is made.
         if (U32(s.end - s.p) < bytes)
         {
            s.fail("light map %u: its pixels run past the end of the file", i);
            return;
         }
         maps[i] = new (__FILE_NAME__, __LINE__) GBitmap(w, h, false, GBitmap::RGB);
      }
      // Expects the bitmap's pixels as tightly packed three-byte RGB, which is how the reader
      // creates them.
      s.bytes(maps[i]->pBits, bytes);
   }
}

template <class IO> void ioMaterials(IO &s, MaterialList *list)
{
   // The list is used without a test, so the interior must already have one, even when reading
   // into it.
   U32 n = list->size();
   if (!s.count(n, 2, "material names"))
      return;
   if (IO::Reading && n > MaterialList::csm_maxMaterials)
   {
      s.fail("material names: %u names, more than %u", n, MaterialList::csm_maxMaterials);
      return;
   }
   // Room for the longest length a U16 can give, 65535, and the closing zero the reader puts after
   // it.
   char name[65536 + 1];
   for (U32 i = 0; i < n && s.ok; i++)
   {
      U16 len = 0;
      if (!IO::Reading)
      {
         const char *src = list->getMaterialName(i);
         const dsize_t l = src ? dStrlen(src) : 0;
         // Longer names are cut to 65535 characters, so that the stored length and the characters
         // behind it always agree.
         len = U16(l > 0xFFFF ? 0xFFFF : l);
         dMemcpy(name, src ? src : "", len);
      }
      s.u16(len);
      s.bytes(name, len);
      if (IO::Reading && s.ok)
      {
         name[len] = 0;
         // A zero byte inside would silently shorten the name: five characters "ab", zero, "cd"
         // measure 2 against a stored length of 5 and are refused.
         if (len == 0 || dStrlen(name) != len)
         {
            s.fail("material %u: an empty name or one holding a zero byte", i);
            return;
         }
         // Names are appended, and surfaces refer to materials by index, so the file order has to
         // be kept and the list should be empty beforehand.
         list->addMaterial(name);
      }
   }
}

// The order of a block; the header comment of interiorFile.h describes it.
template <class IO> void transferInterior(IO &s, Interior &it)
{
   io(s, it.mBoundingBox.min);
   io(s, it.mBoundingBox.max);
   ioArray(s, it.mPoints, "points");
   ioArray(s, it.mWindings, "windings");
   ioArray(s, it.mPlanes, "planes");
   ioArray(s, it.mSurfaces, "surfaces");
   ioArray(s, it.mNullSurfaces, "null surfaces");
   ioArray(s, it.mTexGenEQs, "texture planes");
   ioArray(s, it.mLMTexGenEQs, "light-map planes");

   ioArray(s, it.mConvexHulls, "convex hulls");
   ioArray(s, it.mHullIndices, "hull indices");
   ioArray(s, it.mHullEmitStringIndices, "hull emit string indices");
   ioArray(s, it.mConvexHullEmitStrings, "hull emit strings");
   ioArray(s, it.mHullPlaneIndices, "hull plane indices");
   ioArray(s, it.mHullSurfaceIndices, "hull surface indices");
   // The bins are a fixed array, not a vector, so ioArray does not fit. The count is still stored,
   // and any other number fails the read before a bin is filled.
   U32 bins = Interior::NumCoordBins;
   if (s.count(bins, storedSize<Interior::CoordBin>(), "coordinate bins"))
   {
      if (bins != Interior::NumCoordBins)
         s.fail("coordinate bins: %u bins, not %u", bins, Interior::NumCoordBins);
      for (U32 i = 0; i < Interior::NumCoordBins && s.ok; i++)
         io(s, it.mCoordBins[i]);
   }
   ioArray(s, it.mCoordBinIndices, "coordinate bin indices");

   ioArray(s, it.mVehicleConvexHulls, "vehicle hulls");
   ioArray(s, it.mVehiclePoints, "vehicle points");
   ioArray(s, it.mVehicleHullIndices, "vehicle hull indices");
   ioArray(s, it.mVehicleHullEmitStringIndices, "vehicle hull emit string indices");
   ioArray(s, it.mVehicleConvexHullEmitStrings, "vehicle hull emit strings");
   ioArray(s, it.mVehicleHullPlaneIndices, "vehicle hull plane indices");

   ioArray(s, it.mBSPNodes, "BSP nodes");
   ioArray(s, it.mBSPSolidLeaves, "solid leaves");
   ioArray(s, it.mSolidLeafSurfaces, "solid leaf surfaces");
   ioArray(s, it.mZones, "zones");
   ioArray(s, it.mZonePortalList, "zone portal list");
   ioArray(s, it.mPortals, "portals");
   ioArray(s, it.mWindingIndices, "portal fans");

   // Goes through a byte so that reading can refuse values other than 0 and 1 before they become a
   // bool.
   U8 alarm = it.mHasAlarmState ? 1 : 0;
   s.u8(alarm);
   if (IO::Reading)
   {
      if (alarm > 1)
         s.fail("alarm flag %u is neither 0 nor 1", alarm);
      it.mHasAlarmState = alarm != 0;
   }
   s.u32(it.mNumTriggerableLights);
   s.u32(it.mNumLightStateSlots);
   ioArray(s, it.mAnimatedLights, "lights");
   ioArray(s, it.mLightStates, "light states");
   ioArray(s, it.mStateData, "light state data");
   ioArray(s, it.mStateDataBuffer, "intensity maps");
   ioArray(s, it.mNameBuffer, "light names");
   ioArray(s, it.mNormalLMapIndices, "normal light-map indices");
   ioArray(s, it.mAlarmLMapIndices, "alarm light-map indices");
   ioLightmaps(s, it.mLightmaps);

   ioMaterials(s, it.mMaterialList);
   ioArray(s, it.mSubObjects, "sub-objects");
   ioArray(s, it.mSubObjectData, "sub-object data");
}

} // namespace

namespace InteriorFile
{

void writeInterior(const Interior &interior, Vector<U8> &out)
{
   // Appends to out, so several levels can be written one after another into the same vector.
   Writer w(out);
   transferInterior(w, const_cast<Interior &>(interior));   // the writer only reads
}

bool readInterior(const U8 **cursor, const U8 *end, Interior *interior, char *error, U32 errorSize)
{
   Reader r(*cursor, end, error, errorSize);
   transferInterior(r, *interior);
   *cursor = r.p;
   // The cursor moves even on failure, to the point where reading stopped, and the interior may
   // then be partly filled. The error text is written only on failure.
   return r.ok;
}

} // namespace InteriorFile
