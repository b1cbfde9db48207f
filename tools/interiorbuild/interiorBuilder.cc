//-----------------------------------------------------------------------------
// Building an interior from a parsed description.
//
// Space inside the shell is split along the faces of the rooms and doors
// until every piece is one empty cell or solid; the pieces become the BSP's
// leaves. Each solid piece's faces that look onto a cell or onto the outside
// become its surfaces, and each solid piece with surfaces becomes a box hull
// holding them.
//-----------------------------------------------------------------------------
#include "interiorBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include "interior/interior.h"
#include "interior/interiorResource.h"
#include "dgl/gBitmap.h"
#include "dgl/materialList.h"

namespace interiorbuild
{
namespace
{
// Region offsets are stored in U8 fields. A region is at least one texel wide and must end within
// 256, so its offset is at most 255 and fits.
const U32 LightmapSide = 256;
// Faces that would need more texels than this get 64 stretched ones instead. The cap also keeps
// the region sizes within their U8 fields and lets a region always fit on an empty map.
const U32 MaxRegionSide = 64;

/// One wall piece facing a cell (or the outside) before it becomes a Surface.
struct Face
{
   U32 axis;
   bool positive;      ///< looks along +axis
   F32 coord;
   F32 u0, u1, v0, v1; ///< extent on the other two axes (axis+1, axis+2)
   S32 cell;           ///< the cell it looks onto, -1 for the outside
};

// Fills one Interior for one detail level. The steps share the tables below and run in a fixed
// order: the BSP yields the solid boxes, these yield surfaces, and mirrors renumber the surfaces
// before hulls and lights store surface numbers. The first error recorded in mError stops the
// steps that follow.
class Builder
{
 public:
   Builder(const Description &d, Interior *it, U32 level) : mDesc(d), mIt(it), mLevel(level) {}
   bool run(std::string *error);

 private:
   const Description &mDesc;
   Interior *mIt;
   // Goes into the mirror records and nowhere else, so the geometry of each level comes out the
   // same.
   U32 mLevel;                                    ///< the detail level being made
   // Keyed by the exact float. That works because split positions and box faces are copied from
   // the description rather than computed, so equal faces have equal coordinates.
   std::map<std::pair<U32, F32>, U16> mPlaneIndex;
   std::map<std::tuple<F32, F32, F32>, U32> mPointIndex;
   std::map<std::string, U16> mMaterialIndex;
   // The position in this list is the solid leaf number that buildNode puts into the BSP.
   // mLeafSurfaces and mBSPSolidLeaves follow the same order, so entries must not be moved or
   // dropped.
   std::vector<Box3F> mSolidBoxes;
   std::vector<std::vector<U32>> mLeafSurfaces;   ///< per solid leaf
   std::vector<S32> mSurfaceCell;                 ///< per surface
   // Runs parallel to mSurfaces, as mSurfaceCell does. It keeps the rectangle that the packed
   // Surface no longer shows, which makeMirrors needs for matching walls and for the centroid.
   std::vector<Face> mSurfaceFace;                ///< per surface
   std::string mError;
   // Packing position on the newest light map: the next free column, the first row of the current
   // shelf, and the height of the tallest region on that shelf.
   U32 mLmX = 0, mLmY = 0, mLmShelf = 0;

   // Keeps the first reason and ignores later ones, since callers may carry on for a while with
   // placeholder values after a failure.
   bool fail(const std::string &why) { if (mError.empty()) mError = why; return false; }
   U16 plane(U32 axis, F32 coord);
   U32 point(const Point3F &p);
   U16 material(const std::string &name);
   U16 buildNode(const Box3F &region, const std::vector<U32> &cells, U32 depth);
   void makeSurfaces();
   void addSurface(const Face &f, U32 leaf);
   void placeRegion(U32 sx, U32 sy, U8 *map, U8 *x, U8 *y);
   void trimLastLightmap();
   void makeMirrors();
   void makeHulls();
   void makeBins();
   void makeZonesAndPortals();
   void makeLights();
};

// The two other axes follow cyclically, so their order depends on axis. For axis 1, u is z and v
// is x: onAxes(1, 5, 2, 3) gives the point (3, 5, 2). Extents taken with (axis + 1) % 3 and (axis
// + 2) % 3 elsewhere rely on this same order.
Point3F onAxes(U32 axis, F32 a, F32 u, F32 v)
{
   Point3F p;
   p[axis] = a;
   p[(axis + 1) % 3] = u;
   p[(axis + 2) % 3] = v;
   return p;
}

// The four corners of an axis-aligned rectangle, clockwise as seen from the
// side it looks to.
void outline(U32 axis, bool positive, F32 a, F32 u0, F32 u1, F32 v0, F32 v1, Point3F out[4])
{
   // Seen from above, with axis 2, u is x and v is y, so going (u0,v0), (u0,v1), (u1,v1), (u1,v0)
   // turns clockwise. Seen from below the same walk is anticlockwise, hence the other branch swaps
   // the second and fourth corners.
   if (positive)
   {
      out[0] = onAxes(axis, a, u0, v0);
      out[1] = onAxes(axis, a, u0, v1);
      out[2] = onAxes(axis, a, u1, v1);
      out[3] = onAxes(axis, a, u1, v0);
   }
   else
   {
      out[0] = onAxes(axis, a, u0, v0);
      out[1] = onAxes(axis, a, u1, v0);
      out[2] = onAxes(axis, a, u1, v1);
      out[3] = onAxes(axis, a, u0, v1);
   }
}

// The comparisons are strict, so boxes that merely share a face, edge or corner do not overlap.
// buildNode depends on this to keep a cell that ends at a split plane out of the far side.
bool overlapsVolume(const Box3F &a, const Box3F &b)
{
   for (U32 i = 0; i < 3; i++)
      if (!(a.min[i] < b.max[i] && b.min[i] < a.max[i]))
         return false;
   return true;
}

// Returns the index of the plane at coord, adding it on first use. The stored normal points along
// +axis, and callers that need the opposite direction set PlaneFlipBit on the index. On axis 0
// with coord 4 the plane is (1, 0, 0, -4), which is zero at x = 4. When the table is full it
// records an error and returns 0 as a placeholder.
U16 Builder::plane(U32 axis, F32 coord)
{
   auto key = std::make_pair(axis, coord);
   auto found = mPlaneIndex.find(key);
   if (found != mPlaneIndex.end())
      return found->second;
   if (mIt->mPlanes.size() >= Interior::MaxPlanes)
   {
      fail("more than 32767 planes");
      return 0;
   }
   Point3F n(0, 0, 0);
   n[axis] = 1;
   mIt->mPlanes.push_back(PlaneF(n.x, n.y, n.z, -coord));
   const U16 index = U16(mIt->mPlanes.size() - 1);
   mPlaneIndex[key] = index;
   return index;
}

// Corners with identical coordinates share one entry, so surfaces, hulls and portals that meet at
// a corner refer to the same point number.
U32 Builder::point(const Point3F &p)
{
   auto key = std::make_tuple(p.x, p.y, p.z);
   auto found = mPointIndex.find(key);
   if (found != mPointIndex.end())
      return found->second;
   ItrPaddedPoint pp;
   pp.point = p;
   pp.fogCoord = 0;
   mIt->mPoints.push_back(pp);
   mPointIndex[key] = mIt->mPoints.size() - 1;
   return mIt->mPoints.size() - 1;
}

U16 Builder::material(const std::string &name)
{
   auto found = mMaterialIndex.find(name);
   if (found != mMaterialIndex.end())
      return found->second;
   if (mIt->mMaterialList->size() >= MaterialList::csm_maxMaterials)
   {
      fail("more than 4096 textures");
      return 0;
   }
   mIt->mMaterialList->addMaterial(name.c_str());
   const U16 index = U16(mIt->mMaterialList->size() - 1);
   mMaterialIndex[name] = index;
   return index;
}

// Splits region along the cells' faces until a piece is one cell or solid.
// Nodes are numbered before their children, so every child comes later.
U16 Builder::buildNode(const Box3F &region, const std::vector<U32> &cells, U32 depth)
{
   // After an error anywhere in the tree the remaining calls return at once. The value is a
   // placeholder, as run gives up on the interior.
   if (!mError.empty())
      return Interior::LeafBit;
   // The depth includes the six shell nodes, because run starts the recursion at 6.
   if (depth > Interior::MaxBSPDepth - 8)
   {
      fail("the rooms need a BSP deeper than 1024 levels");
      return Interior::LeafBit;
   }
   if (cells.empty())
   {
      // The index shares a U16 with two flag bits, so the count has to be bounded before it is
      // packed.
      if (mSolidBoxes.size() >= Interior::MaxSolidLeaves)
      {
         fail("more than 16384 solid pieces");
         return Interior::LeafBit;
      }
      mSolidBoxes.push_back(region);
      return U16(Interior::LeafBit | Interior::SolidLeafBit | (mSolidBoxes.size() - 1));
   }
   // A single cell is not enough to stop: it may cover just part of the region, and the rest still
   // has to be cut off as solid.
   if (cells.size() == 1 && mDesc.cells[cells[0]].box.isContained(region))
      return U16(Interior::LeafBit | mDesc.cells[cells[0]].zone);

   // The axis with the longest extent that has a face inside the region;
   // the middle one of that axis's faces.
   U32 bestAxis = 3;
   std::vector<F32> best;
   // Faces lying on the region's boundary are skipped, because splitting there would give an empty
   // side and no progress. A face strictly inside exists whenever one cell covers part of the
   // region, or several cells that do not overlap each other reach into it.
   for (U32 axis = 0; axis < 3; axis++)
   {
      std::vector<F32> c;
      for (U32 k : cells)
         for (F32 v : { mDesc.cells[k].box.min[axis], mDesc.cells[k].box.max[axis] })
            if (region.min[axis] < v && v < region.max[axis])
               c.push_back(v);
      if (c.empty())
         continue;
      // The strict comparison keeps the lower axis on a tie, so the same description gives the
      // same tree.
      if (bestAxis == 3 || region.max[axis] - region.min[axis] > region.max[bestAxis] - region.min[bestAxis])
      {
         bestAxis = axis;
         best = c;
      }
   }
   // Neighbouring cells give the same coordinate twice. Duplicates are removed so that they do not
   // pull the middle towards a shared face. With faces 4, 8, 10 and 12 the index is 4 / 2 = 2 and
   // the split is at 10.
   std::sort(best.begin(), best.end());
   best.erase(std::unique(best.begin(), best.end()), best.end());
   const F32 split = best[best.size() / 2];

   if (mIt->mBSPNodes.size() >= Interior::MaxBSPNodes)
   {
      fail("more than 32768 BSP nodes");
      return Interior::LeafBit;
   }
   // The number is taken and the node stored before the recursion, with its children filled in
   // afterwards. They are written through the index because the recursive calls append to
   // mBSPNodes and may move its storage.
   const U32 node = mIt->mBSPNodes.size();
   Interior::IBSPNode n = { plane(bestAxis, split), 0, 0, 0 };
   mIt->mBSPNodes.push_back(n);

   Box3F front = region, back = region;
   front.min[bestAxis] = split;
   back.max[bestAxis] = split;
   std::vector<U32> inFront, inBack;
   // A cell that straddles the split goes into both lists. It is then cut further on each side, so
   // one cell can end up as several leaves with the same zone.
   for (U32 k : cells)
   {
      if (overlapsVolume(mDesc.cells[k].box, front))
         inFront.push_back(k);
      if (overlapsVolume(mDesc.cells[k].box, back))
         inBack.push_back(k);
   }
   const U16 f = buildNode(front, inFront, depth + 1);
   const U16 b = buildNode(back, inBack, depth + 1);
   mIt->mBSPNodes[node].frontIndex = f;
   mIt->mBSPNodes[node].backIndex = b;
   return U16(node);
}

// Shelf packing of light-map regions into 256 x 256 maps.
void Builder::placeRegion(U32 sx, U32 sy, U8 *map, U8 *x, U8 *y)
{
   if (mIt->mLightmaps.size() == 0 || mLmX + sx > LightmapSide)
   {
      mLmX = 0;
      mLmY += mLmShelf;
      mLmShelf = 0;
   }
   // Earlier maps are never revisited, so the packing state describes the newest map alone.
   // trimLastLightmap relies on that.
   if (mIt->mLightmaps.size() == 0 || mLmY + sy > LightmapSide)
   {
      if (mIt->mLightmaps.size() >= 255)
      {
         fail("more than 255 light maps");
         return;
      }
      GBitmap *lm = new (__FILE_NAME__, __LINE__) GBitmap(LightmapSide, LightmapSide, false, GBitmap::RGB);
      // Each texel starts as the ambient colour, three bytes of RGB, so a region needs no further
      // painting to show the base lighting.
      for (U32 i = 0; i < LightmapSide * LightmapSide; i++)
         std::memcpy(lm->pBits + 3 * i, mDesc.ambient, 3);
      mIt->mLightmaps.push_back(lm);
      mLmX = mLmY = mLmShelf = 0;
   }
   *map = U8(mIt->mLightmaps.size() - 1);
   *x = U8(mLmX);
   *y = U8(mLmY);
   mLmX += sx;
   mLmShelf = std::max(mLmShelf, sy);
}

// Appends one surface together with its entry in each parallel array: both coordinate sets, both
// light-map indices, mSurfaceCell and mSurfaceFace. These arrays must grow in step, since they are
// all indexed by surface number.
void Builder::addSurface(const Face &f, U32 leaf)
{
   Point3F corners[4];
   outline(f.axis, f.positive, f.coord, f.u0, f.u1, f.v0, f.v1, corners);
   Interior::Surface s;
   std::memset(&s, 0, sizeof(s));
   s.windingStart = mIt->mWindings.size();
   // The strip of an outline o0 o1 o2 o3 is o0 o1 o3 o2.
   const U32 strip[4] = { 0, 1, 3, 2 };
   for (U32 k : strip)
      mIt->mWindings.push_back(point(corners[k]));
   s.windingCount = 4;
   s.fanMask = 0xF;
   // plane stores normals along +axis, so a face looking the other way marks the index as flipped.
   s.planeIndex = U16(plane(f.axis, f.coord) | (f.positive ? 0 : Interior::PlaneFlipBit));
   s.textureIndex = material(f.cell < 0 ? mDesc.exterior : mDesc.cells[f.cell].texture);
   // The surface is pushed at the end, so the current size is its own number and also the index
   // its coordinate planes get below.
   s.texGenIndex = mIt->mSurfaces.size();
   s.surfaceFlags = f.cell < 0 ? U8(Interior::SurfaceOutside) : 0;

   const F32 ul = f.u1 - f.u0, vl = f.v1 - f.v0;
   // One texel per texelSize, rounded up and held between 1 and 64. With texelSize 0.5, an extent
   // of 10 gives 20 texels, while an extent of 40 would give 80 and is held at 64.
   const U32 sx = std::min<U32>(MaxRegionSide, std::max<U32>(1, U32(std::ceil(ul / mDesc.texelSize))));
   const U32 sy = std::min<U32>(MaxRegionSide, std::max<U32>(1, U32(std::ceil(vl / mDesc.texelSize))));
   U8 map = 0;
   placeRegion(sx, sy, &map, &s.mapOffsetX, &s.mapOffsetY);
   s.mapSizeX = U8(sx);
   s.mapSizeY = U8(sy);
   mIt->mNormalLMapIndices.push_back(map);
   mIt->mAlarmLMapIndices.push_back(map);

   // Texture coordinates: one repeat per 4 units along the face's axes.
   const U32 ua = (f.axis + 1) % 3, va = (f.axis + 2) % 3;
   Interior::TexGenPlanes tg;
   Point3F eu(0, 0, 0), ev(0, 0, 0);
   eu[ua] = 0.25f;
   ev[va] = 0.25f;
   tg.planeX.set(eu.x, eu.y, eu.z, 0);
   tg.planeY.set(ev.x, ev.y, ev.z, 0);
   mIt->mTexGenEQs.push_back(tg);
   // Light-map coordinates: the face's extent onto its region of the map.
   Interior::TexGenPlanes lm;
   // The scale turns units into fractions of the map, and the offset moves u0 to the region's left
   // edge. With sx 20, map offset 64 and u from 2 to 12, su is 20 / 2560 = 0.0078125 and the
   // constant is 0.25 - 0.015625 = 0.234375. Then u = 2 gives 64/256 and u = 12 gives 84/256.
   const F32 su = F32(sx) / (ul * LightmapSide), sv = F32(sy) / (vl * LightmapSide);
   Point3F lu(0, 0, 0), lv(0, 0, 0);
   lu[ua] = su;
   lv[va] = sv;
   lm.planeX.set(lu.x, lu.y, lu.z, F32(s.mapOffsetX) / LightmapSide - f.u0 * su);
   lm.planeY.set(lv.x, lv.y, lv.z, F32(s.mapOffsetY) / LightmapSide - f.v0 * sv);
   mIt->mLMTexGenEQs.push_back(lm);

   mIt->mSurfaces.push_back(s);
   mSurfaceCell.push_back(f.cell);
   mSurfaceFace.push_back(f);
   mLeafSurfaces[leaf].push_back(mIt->mSurfaces.size() - 1);
}

// Tests both ends of each solid box on each axis. The parts of a face that touch neither a cell
// nor the shell border on other solid pieces and get no surface, so one face may give none, one or
// several.
void Builder::makeSurfaces()
{
   mLeafSurfaces.resize(mSolidBoxes.size());
   for (U32 leaf = 0; leaf < mSolidBoxes.size() && mError.empty(); leaf++)
   {
      const Box3F &r = mSolidBoxes[leaf];
      for (U32 axis = 0; axis < 3; axis++)
      {
         const U32 ua = (axis + 1) % 3, va = (axis + 2) % 3;
         for (bool high : { false, true })
         {
            const F32 c = high ? r.max[axis] : r.min[axis];
            // A high face looks along +axis onto what lies above it.
            Face f = { axis, high, c, r.min[ua], r.max[ua], r.min[va], r.max[va], -1 };
            // Exact comparison is sound here because buildNode copies region bounds from the shell
            // and the cell faces. Beyond the shell there are no cells to look at, so the whole
            // face becomes one outside surface.
            if (c == (high ? mDesc.shell.max[axis] : mDesc.shell.min[axis]))
            {
               addSurface(f, leaf);
               continue;
            }
            for (U32 k = 0; k < mDesc.cells.size(); k++)
            {
               const Box3F &cb = mDesc.cells[k].box;
               // A cell lies against a high face when its low side is at the same coordinate, and
               // the reverse for a low face.
               if ((high ? cb.min[axis] : cb.max[axis]) != c)
                  continue;
               Face piece = f;
               piece.cell = S32(k);
               piece.u0 = std::max(r.min[ua], cb.min[ua]);
               piece.u1 = std::min(r.max[ua], cb.max[ua]);
               piece.v0 = std::max(r.min[va], cb.min[va]);
               piece.v1 = std::min(r.max[va], cb.max[va]);
               // The rectangle is the overlap of the solid face and the cell. Cells that line up
               // but meet the face just along an edge, or not at all, have no area and are
               // dropped. This also keeps the extents addSurface divides by above zero.
               if (piece.u0 < piece.u1 && piece.v0 < piece.v1)
                  addSurface(piece, leaf);
            }
         }
      }
   }
}

// A mirror's surfaces must be one run of surface indices: they are moved to
// the front, mirror by mirror, before anything else refers to surfaces by
// number.
void Builder::makeMirrors()
{
   const U32 n = mIt->mSurfaces.size();
   std::vector<U32> order;
   std::vector<bool> taken(n, false);
   std::vector<std::pair<U32, U32>> runs;   // start, count per mirror
   for (const Description::Mirror &m : mDesc.mirrors)
   {
      const Box3F &room = mDesc.cells[m.room].box;
      // The mirror's plane is the room's own side, so the wall pieces to collect share this exact
      // coordinate. A wall may have been cut into several pieces by the BSP, and each one is
      // taken.
      const F32 at = m.high ? room.max[m.axis] : room.min[m.axis];
      const U32 start = order.size();
      for (U32 s = 0; s < n; s++)
      {
         const Face &f = mSurfaceFace[s];
         // The wall at the room's high side looks back along -axis into it.
         if (mSurfaceCell[s] == S32(m.room) && f.axis == m.axis && f.positive != m.high && f.coord == at)
         {
            order.push_back(s);
            taken[s] = true;
         }
      }
      if (order.size() == start)
      {
         fail("mirror on room \"" + mDesc.cells[m.room].name + "\": no wall on that side");
         return;
      }
      runs.push_back({ start, U32(order.size() - start) });
   }
   if (runs.empty())
      return;
   for (U32 s = 0; s < n; s++)
      if (!taken[s])
         order.push_back(s);

   // Old index -> new index, then every per-surface array in the new order.
   std::vector<U32> newIndex(n);
   // order goes from new to old and newIndex from old to new. For order {2, 0, 1}, old surface 2
   // becomes 0, old 0 becomes 1 and old 1 becomes 2.
   for (U32 k = 0; k < n; k++)
      newIndex[order[k]] = k;
   // Reads from a copy, because writing in place would overwrite entries still to be moved. Any
   // further array indexed by surface number has to be permuted here too.
   auto permute = [&](auto &v) {
      auto copy = v;
      for (U32 k = 0; k < n; k++)
         v[k] = copy[order[k]];
   };
   permute(mIt->mSurfaces);
   permute(mIt->mTexGenEQs);
   permute(mIt->mLMTexGenEQs);
   permute(mIt->mNormalLMapIndices);
   permute(mIt->mAlarmLMapIndices);
   permute(mSurfaceCell);
   permute(mSurfaceFace);
   // The coordinate planes moved along with their surfaces, so each surface again uses the entry
   // with its own number.
   for (U32 k = 0; k < n; k++)
      mIt->mSurfaces[k].texGenIndex = k;
   // The leaf lists still hold old numbers, and makeHulls copies them into the interior, so they
   // are translated now.
   for (std::vector<U32> &leaf : mLeafSurfaces)
      for (U32 &s : leaf)
         s = newIndex[s];

   for (U32 i = 0; i < runs.size(); i++)
   {
      const Description::Mirror &m = mDesc.mirrors[i];
      // The centre of the mirror's area.
      Point3F centroid(0, 0, 0);
      F32 area = 0;
      // Averages the pieces' centres weighted by area. Pieces of area 2 and 6 centred at u = 1 and
      // u = 5 give (2 + 30) / 8 = 4. The division is valid because a run has at least one piece
      // and makeSurfaces keeps none without area.
      for (U32 k = runs[i].first; k < runs[i].first + runs[i].second; k++)
      {
         const Face &f = mSurfaceFace[k];
         const F32 a = (f.u1 - f.u0) * (f.v1 - f.v0);
         centroid += onAxes(f.axis, f.coord, (f.u0 + f.u1) * 0.5f, (f.v0 + f.v1) * 0.5f) * a;
         area += a;
      }
      centroid /= area;
      // The stored form: detail level, zone, alpha, surface count, first
      // surface, centroid x, y, z; 4 bytes each, little-endian.
      const U32 words[5] = { mLevel, mDesc.cells[m.room].zone, 0, runs[i].second, runs[i].first };
      // The zero in words holds the place of alpha, whose float bits are copied over it at byte 8.
      // The run's start serves directly as the first surface because the runs sit at the front of
      // the new numbering. The copies use the host's byte order.
      U8 rec[Interior::MirrorStoredSize];
      std::memcpy(rec, words, 20);
      std::memcpy(rec + 8, &m.alpha, 4);
      std::memcpy(rec + 20, &centroid.x, 12);
      Interior::SubObjectRecord sub = { Interior::MirrorSubObjectKey, mIt->mSubObjectData.size(),
                                        Interior::MirrorStoredSize };
      mIt->mSubObjects.push_back(sub);
      for (U8 b : rec)
         mIt->mSubObjectData.push_back(b);
   }
}

// The last light map keeps only the rows its regions use (a power of two),
// so a small building does not carry a mostly empty map.
void Builder::trimLastLightmap()
{
   if (mIt->mLightmaps.size() == 0)
      return;
   U32 rows = 1;
   while (rows < mLmY + mLmShelf)
      rows <<= 1;
   GBitmap *old = mIt->mLightmaps.last();
   if (rows >= old->height)
      return;
   GBitmap *lm = new (__FILE_NAME__, __LINE__) GBitmap(old->width, rows, false, GBitmap::RGB);
   // Both bitmaps have the same width and format, so the shorter one is simply the leading bytes
   // of the taller one.
   std::memcpy(lm->pBits, old->pBits, lm->byteSize);
   delete old;
   mIt->mLightmaps.last() = lm;
   // The light-map coordinates of the surfaces on this map were made for its
   // full height: they are stretched to the rows it keeps.
   const U32 last = mIt->mLightmaps.size() - 1;
   // Scaling the constant with the slopes keeps the same texel. A region starting at row 40 of 256
   // has coordinate 40/256, and with 128 rows the stretch of 2 makes it 40/128.
   const F32 stretch = F32(LightmapSide) / F32(rows);
   for (U32 s = 0; s < mIt->mSurfaces.size(); s++)
      if (mIt->mNormalLMapIndices[s] == last)
      {
         PlaneF &py = mIt->mLMTexGenEQs[s].planeY;
         py.set(py.x * stretch, py.y * stretch, py.z * stretch, py.d * stretch);
      }
}

void Builder::makeHulls()
{
   for (U32 leaf = 0; leaf < mSolidBoxes.size(); leaf++)
   {
      const std::vector<U32> &surfs = mLeafSurfaces[leaf];
      // An entry is made even for a piece without surfaces, because BSP leaves refer to this table
      // by solid leaf number. Skipping one would shift the leaves after it.
      Interior::IBSPLeafSolid sl = { mIt->mSolidLeafSurfaces.size(), U16(surfs.size()) };
      mIt->mBSPSolidLeaves.push_back(sl);
      for (U32 s : surfs)
         mIt->mSolidLeafSurfaces.push_back(s);
      if (surfs.empty())
         continue;
      if (surfs.size() > 0xFFFF)
      {
         fail("a solid piece with more than 65535 surfaces");
         return;
      }

      const Box3F &b = mSolidBoxes[leaf];
      Interior::ConvexHull h;
      std::memset(&h, 0, sizeof(h));
      h.minX = b.min.x; h.maxX = b.max.x;
      h.minY = b.min.y; h.maxY = b.max.y;
      h.minZ = b.min.z; h.maxZ = b.max.z;
      h.hullStart = mIt->mHullIndices.size();
      h.hullCount = 8;
      h.surfaceStart = mIt->mHullSurfaceIndices.size();
      h.surfaceCount = U16(surfs.size());
      h.planeStart = mIt->mHullPlaneIndices.size();
      for (U32 s : surfs)
         mIt->mHullSurfaceIndices.push_back(s);

      // Vertex i is the corner (x, y, z) = (i & 1, i & 2, i & 4) of the box.
      const U32 emitAt = mIt->mConvexHullEmitStrings.size();
      for (U32 i = 0; i < 8; i++)
      {
         const Point3F p((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
         mIt->mHullIndices.push_back(point(p));
         mIt->mHullEmitStringIndices.push_back(emitAt);
      }
      Vector<U8> &e = mIt->mConvexHullEmitStrings;
      e.push_back(8);
      for (U32 i = 0; i < 8; i++)
         e.push_back(U8(i));
      e.push_back(12);
      // Two corners are joined by an edge when their numbers differ in one bit. Starting just from
      // the corner where the bit is clear lists each edge once: corner 0 gives 0-1, 0-2 and 0-4.
      for (U32 i = 0; i < 8; i++)
         for (U32 bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit))
            {
               e.push_back(U8(i));
               e.push_back(U8(i | bit));
            }
      e.push_back(6);
      // Faces run low x, high x, low y, high y, low z, high z. The face number written into the
      // string is also the position of its plane counted from planeStart, so both must be pushed
      // in this same order.
      for (U32 face = 0; face < 6; face++)
      {
         const U32 axis = face / 2;
         const bool high = face & 1;
         mIt->mHullPlaneIndices.push_back(
            U16(plane(axis, high ? b.max[axis] : b.min[axis]) | (high ? 0 : Interior::PlaneFlipBit)));
         // The face's corners as vertex numbers, clockwise from outside.
         Point3F c[4];
         // Outlining a unit cube gives corners of 0 and 1 that translate directly to vertex bits.
         // The high x face comes out as vertices 1, 5, 7, 3.
         outline(axis, high, high ? 1.0f : 0.0f, 0, 1, 0, 1, c);
         e.push_back(4);
         e.push_back(U8(face));
         for (U32 k = 0; k < 4; k++)
            e.push_back(U8((c[k].x != 0 ? 1 : 0) | (c[k].y != 0 ? 2 : 0) | (c[k].z != 0 ? 4 : 0)));
      }
      if (mIt->mConvexHulls.size() >= Interior::MaxConvexHulls)
      {
         fail("more than 65536 hulls");
         return;
      }
      mIt->mConvexHulls.push_back(h);
   }
}

// A hull is filed in every bin its x and y range meets, including bins it
// only touches, so a query box touching its face finds it.
void Builder::makeBins()
{
   const Box3F &bb = mIt->mBoundingBox;
   // The bounding box is divided into 16 by 16 bins over x and y, so a bin is one sixteenth of
   // each side.
   const F32 w = (bb.max.x - bb.min.x) * 0.0625f, h = (bb.max.y - bb.min.y) * 0.0625f;
   std::vector<std::vector<U16>> bins(Interior::NumCoordBins);
   // Gives the first and last bin for a range, held within 0 to 15. With bins 10 wide from 0, a
   // hull from 20 to 30 gets ceil(2) - 1 = 1 to floor(3) = 3, including bins 1 and 3 that it just
   // touches. A hull from 22 to 28 gets bin 2 alone.
   auto range = [](F32 lo, F32 hi, F32 origin, F32 size, S32 *a, S32 *b) {
      *a = std::max(0, std::min(15, S32(std::ceil((lo - origin) / size)) - 1));
      *b = std::max(0, std::min(15, S32(std::floor((hi - origin) / size))));
   };
   for (U32 i = 0; i < mIt->mConvexHulls.size(); i++)
   {
      const Interior::ConvexHull &hull = mIt->mConvexHulls[i];
      S32 x0, x1, y0, y1;
      range(hull.minX, hull.maxX, bb.min.x, w, &x0, &x1);
      range(hull.minY, hull.maxY, bb.min.y, h, &y0, &y1);
      for (S32 x = x0; x <= x1; x++)
         for (S32 y = y0; y <= y1; y++)
            bins[x * 16 + y].push_back(U16(i));
   }
   for (U32 b = 0; b < Interior::NumCoordBins; b++)
   {
      mIt->mCoordBins[b].binStart = mIt->mCoordBinIndices.size();
      mIt->mCoordBins[b].binCount = bins[b].size();
      for (U16 hull : bins[b])
         mIt->mCoordBinIndices.push_back(hull);
   }
}

// A door's cell already carries door.zone in the BSP, so its portal goes at the face where the
// zone changes, towards door.to or the outside. The zones' portal lists are built afterwards from
// the finished portals.
void Builder::makeZonesAndPortals()
{
   // Zone 0 is the outside, and the rooms add one zone each.
   const U32 zones = mDesc.rooms + 1;
   for (U32 c = 0; c < mDesc.cells.size(); c++)
   {
      const Cell &door = mDesc.cells[c];
      if (!door.door)
         continue;
      // The face the door shares with its second room, or with the outside.
      for (U32 axis = 0; axis < 3; axis++)
      {
         const U32 ua = (axis + 1) % 3, va = (axis + 2) % 3;
         for (bool high : { false, true })
         {
            const F32 at = high ? door.box.max[axis] : door.box.min[axis];
            F32 u0 = door.box.min[ua], u1 = door.box.max[ua], v0 = door.box.min[va], v1 = door.box.max[va];
            U32 other = 0;
            if (door.to < 0)
            {
               // A door to the outside has its portal on the shell, uses its full face there and
               // leaves other at zone 0.
               if (at != (high ? mDesc.shell.max[axis] : mDesc.shell.min[axis]))
                  continue;
            }
            else
            {
               const Box3F &r = mDesc.cells[door.to].box;
               if ((high ? r.min[axis] : r.max[axis]) != at)
                  continue;
               // The opening is limited to the part of the door's face that the room really
               // covers, and a match in coordinate without shared area is passed over.
               u0 = std::max(u0, r.min[ua]);
               u1 = std::min(u1, r.max[ua]);
               v0 = std::max(v0, r.min[va]);
               v1 = std::min(v1, r.max[va]);
               if (!(u0 < u1 && v0 < v1))
                  continue;
               other = mDesc.cells[door.to].zone;
            }
            Interior::Portal p;
            p.planeIndex = plane(axis, at);
            p.triFanStart = mIt->mWindingIndices.size();
            p.triFanCount = 1;
            // The plane looks along +axis: the side beyond a high face is its front.
            p.zoneFront = U16(high ? other : door.zone);
            p.zoneBack = U16(high ? door.zone : other);
            Point3F corners[4];
            // The corners are wound for the +axis side whichever end of the door this is, to agree
            // with the unflipped plane.
            outline(axis, true, at, u0, u1, v0, v1, corners);
            Interior::TriFan fan = { mIt->mWindings.size(), 4 };
            for (const Point3F &q : corners)
               mIt->mWindings.push_back(point(q));
            mIt->mWindingIndices.push_back(fan);
            mIt->mPortals.push_back(p);
            // The break leaves just the inner loop. Setting axis to 3 makes the outer loop's test
            // fail as well after its increment.
            axis = 3;   // one portal per door
            break;
         }
      }
   }
   // Each zone owns a consecutive slice of mZonePortalList. A portal between two different zones
   // is listed in both slices, and a zone without portals gets an empty one.
   for (U32 z = 0; z < zones; z++)
   {
      Interior::Zone zone;
      std::memset(&zone, 0, sizeof(zone));
      zone.portalStart = U16(mIt->mZonePortalList.size());
      zone.zoneId = U16(z);
      for (U32 p = 0; p < mIt->mPortals.size(); p++)
         if (mIt->mPortals[p].zoneFront == z || mIt->mPortals[p].zoneBack == z)
            mIt->mZonePortalList.push_back(U16(p));
      zone.portalCount = U16(mIt->mZonePortalList.size() - zone.portalStart);
      mIt->mZones.push_back(zone);
   }
   if (mIt->mZonePortalList.size() > 0xFFFF)
      fail("more than 65535 zone portal entries");
}

void Builder::makeLights()
{
   // Triggerable lights first: the interior counts them from the front.
   std::vector<const Description::Light *> order;
   for (const Description::Light &l : mDesc.lights)
      if (l.kind == Interior::LightTriggerableRamp || l.kind == Interior::LightTriggerableLoop ||
          l.kind == Interior::LightTriggerableFlicker)
         order.push_back(&l);
   mIt->mNumTriggerableLights = order.size();
   // Compares addresses rather than contents, so two lights with equal settings are both kept.
   // Within each group the lights stay in the description's order.
   for (const Description::Light &l : mDesc.lights)
      if (std::find(order.begin(), order.end(), &l) == order.end())
         order.push_back(&l);

   // Which lights reach each surface: one state-data slot per pair.
   const U32 nSurf = mIt->mSurfaces.size();
   std::vector<std::vector<U32>> lit(order.size());   // surfaces per light
   std::vector<std::vector<U32>> lightsOf(nSurf);     // lights per surface
   // A light reaches a surface if any of its states names the cell the surface looks onto. Outside
   // surfaces have cell -1 and are left unlit by these lights.
   for (U32 li = 0; li < order.size(); li++)
   {
      std::vector<bool> roomLit(mDesc.cells.size(), false);
      for (const Description::LightState &st : order[li]->states)
         for (U32 r : st.rooms)
            roomLit[r] = true;
      for (U32 s = 0; s < nSurf; s++)
         if (mSurfaceCell[s] >= 0 && roomLit[mSurfaceCell[s]])
         {
            lit[li].push_back(s);
            lightsOf[s].push_back(li);
         }
   }
   U32 slots = 0;
   // Gives each surface a consecutive block of slots, one per light that reaches it. Surfaces with
   // 2, 0 and 1 lights start at 0, 2 and 2, for 3 slots in total.
   for (U32 s = 0; s < nSurf; s++)
   {
      mIt->mSurfaces[s].lightStateInfoStart = slots;
      mIt->mSurfaces[s].lightCount = U16(lightsOf[s].size());
      slots += lightsOf[s].size();
   }
   if (slots > 0x10000)
   {
      fail("more than 65536 light-surface pairs");
      return;
   }
   mIt->mNumLightStateSlots = slots;

   for (U32 li = 0; li < order.size(); li++)
   {
      const Description::Light &l = *order[li];
      Interior::AnimatedLight al;
      al.nameIndex = mIt->mNameBuffer.size();
      for (char ch : l.name)
         mIt->mNameBuffer.push_back(ch);
      mIt->mNameBuffer.push_back(0);
      al.stateIndex = mIt->mLightStates.size();
      al.stateCount = U16(l.states.size());
      al.flags = U16(l.kind | (l.alarm ? Interior::LightAlarm : 0));
      al.duration = l.duration;
      mIt->mAnimatedLights.push_back(al);
      mIt->mHasAlarmState = mIt->mHasAlarmState || l.alarm;

      // One full-strength intensity map per lit surface, shared by the states.
      std::map<U32, U32> mapOf;
      // The states differ in colour and in the rooms they light, not in the shape of the light, so
      // they can share one map of 255s sized to the surface's light-map region.
      for (U32 s : lit[li])
      {
         const Interior::Surface &surf = mIt->mSurfaces[s];
         mapOf[s] = mIt->mStateDataBuffer.size();
         for (U32 i = 0; i < U32(surf.mapSizeX) * surf.mapSizeY; i++)
            mIt->mStateDataBuffer.push_back(255);
      }
      for (const Description::LightState &st : l.states)
      {
         Interior::LightState ls;
         ls.red = st.rgb[0];
         ls.green = st.rgb[1];
         ls.blue = st.rgb[2];
         ls.activeTime = st.time;
         ls.dataIndex = mIt->mStateData.size();
         // A surface the light reaches in another state is skipped here if this state does not
         // name its room.
         for (U32 s : lit[li])
         {
            if (std::find(st.rooms.begin(), st.rooms.end(), U32(mSurfaceCell[s])) == st.rooms.end())
               continue;
            const std::vector<U32> &ls_ = lightsOf[s];
            // The light's place in the surface's own list selects the slot. If a surface's slots
            // start at 10 and its lights are 1 and 4, light 4 uses slot 11.
            const U32 k = U32(std::find(ls_.begin(), ls_.end(), li) - ls_.begin());
            Interior::LightStateData d = { s, mapOf[s], U16(mIt->mSurfaces[s].lightStateInfoStart + k) };
            mIt->mStateData.push_back(d);
         }
         const U32 count = mIt->mStateData.size() - ls.dataIndex;
         if (count > 0xFFFF)
         {
            fail("a light state lighting more than 65535 surfaces");
            return;
         }
         ls.dataCount = U16(count);
         mIt->mLightStates.push_back(ls);
      }
   }
}

// Builds the tree first and then runs each step as long as no error is recorded, because the later
// steps index tables that a failed step may have left incomplete.
bool Builder::run(std::string *error)
{
   mIt->mBoundingBox = mDesc.shell;
   const Box3F &s = mDesc.shell;

   // The shell's six planes first: outside them is zone 0, the outside.
   const U16 outside = Interior::LeafBit | 0;
   for (U32 axis = 0; axis < 3; axis++)
      for (bool high : { false, true })
      {
         // The six planes form a chain. The inner side of each leads to the next node and the
         // outer side ends in zone 0. For a low plane the inside is in front, for a high plane
         // behind.
         const U32 node = mIt->mBSPNodes.size();
         Interior::IBSPNode n = { plane(axis, high ? s.max[axis] : s.min[axis]), 0, 0, 0 };
         n.frontIndex = high ? outside : U16(node + 1);
         n.backIndex = high ? U16(node + 1) : outside;
         mIt->mBSPNodes.push_back(n);
      }
   std::vector<U32> all;
   for (U32 i = 0; i < mDesc.cells.size(); i++)
      all.push_back(i);
   const U16 inside = buildNode(s, all, 6);
   // Node 5 is the last of the chain, and its back side must lead to whatever buildNode returned,
   // which may be a leaf instead of node 6. The reference is taken after buildNode, since adding
   // nodes can move the array.
   Interior::IBSPNode &last = mIt->mBSPNodes[5];
   last.backIndex = inside;

   if (mError.empty())
      makeSurfaces();
   if (mError.empty())
      trimLastLightmap();
   if (mError.empty())
      makeMirrors();
   if (mError.empty())
      makeHulls();
   if (mError.empty())
      makeBins();
   if (mError.empty())
      makeZonesAndPortals();
   if (mError.empty())
      makeLights();
   if (!mError.empty())
   {
      *error = mError;
      return false;
   }
   return true;
}
} // namespace

// On success the caller receives the resource and has to delete it. On failure it is deleted here
// and *out is left as it was.
bool build(const Description &desc, InteriorResource **out, std::string *error)
{
   InteriorResource *res = new InteriorResource;
   for (U32 level = 0; level < desc.details; level++)
   {
      Interior *it = new Interior;
      res->mDetailLevels.push_back(it);
      Builder b(desc, it, level);
      if (!b.run(error))
      {
         delete res;
         return false;
      }
   }
   char why[320];
   // Checks the finished resource as a whole, so a result that breaks the format's rules is
   // reported here and not handed on.
   if (!res->validate(why, sizeof(why)))
   {
      *error = std::string("the interior made would be refused: ") + why;
      delete res;
      return false;
   }
   *out = res;
   return true;
}

bool buildFile(const std::string &inPath, const std::string &outPath, std::string *error)
{
   FILE *in = std::fopen(inPath.c_str(), "rb");
   if (!in)
   {
      *error = "cannot open " + inPath + " for reading";
      return false;
   }
   std::string text;
   char buf[4096];
   for (size_t n; (n = std::fread(buf, 1, sizeof(buf), in)) > 0;)
      text.append(buf, n);
   // The loop ends in the same way at the end of the file and on a read error, so the stream is
   // asked which it was before it is closed.
   const bool readOk = !std::ferror(in);
   std::fclose(in);
   if (!readOk)
   {
      *error = "cannot read " + inPath;
      return false;
   }

   Description desc;
   if (!parse(text, inPath, &desc, error))
      return false;
   InteriorResource *res = nullptr;
   if (!build(desc, &res, error))
   {
      *error = inPath + ": " + *error;
      return false;
   }
   Vector<U8> bytes;
   char why[320];
   // The output is first made in memory, so a failure up to here leaves an existing output file
   // untouched.
   const bool written = res->write(bytes, why, sizeof(why));
   delete res;
   if (!written)
   {
      *error = inPath + ": " + why;
      return false;
   }

   // The temporary name is next to the target, which keeps the rename within one directory, and a
   // half-written file never carries the final name.
   const std::string temp = outPath + ".part";
   FILE *out = std::fopen(temp.c_str(), "wb");
   if (!out)
   {
      *error = "cannot open " + outPath + " for writing";
      return false;
   }
   const bool ok = std::fwrite(bytes.address(), 1, bytes.size(), out) == bytes.size();
   // Buffered data may be written out only at close, so a full disk can show up here even though
   // fwrite succeeded. The close also happens when the write failed.
   const bool closed = std::fclose(out) == 0;
   // Renaming over an existing file replaces it at once where the system
   // allows that; where it refuses (Windows), the old file goes first.
   const auto moveInPlace = [&] {
      if (std::rename(temp.c_str(), outPath.c_str()) == 0)
         return true;
      std::remove(outPath.c_str());
      return std::rename(temp.c_str(), outPath.c_str()) == 0;
   };
   if (!ok || !closed || !moveInPlace())
   {
      std::remove(temp.c_str());
      *error = "cannot write " + outPath;
      return false;
   }
   return true;
}
} // namespace interiorbuild
