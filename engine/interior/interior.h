//-----------------------------------------------------------------------------
// Interior: the geometry of one detail level of a building.
//
// Every array is a flat Vector of plain records, and records refer to one
// another only by index ranges (a start and a count), so the whole geometry
// is stored as one length-prefixed dump per array (interiorFile.h). Nothing
// here trusts those indices blindly: a loaded interior has passed
// validate() (interiorValidate.cc), which checks every index, count, range
// and size the queries rely on, so the queries themselves need no checks.
//
// Encodings shared by every array:
//   - plane index (16 bits): the low 15 bits index mPlanes; bit 15 set means
//     the plane is used negated; 0xFFFF stands for no plane.
//   - BSP child (16 bits): bit 15 clear = an inner node; bit 15 set = a
//     leaf: with bit 14 also set a solid leaf (low 14 bits index
//     mBSPSolidLeaves), else an empty leaf whose low 14 bits are its zone
//     (4095 = outside every zone).
//   - surface lists of hulls and solid leaves (32 bits): bit 31 set = the
//     low 31 bits index mNullSurfaces, else mSurfaces.
//   - zone 0 is the interior's outside.
//-----------------------------------------------------------------------------
#ifndef _EF_INTERIOR_H_
#define _EF_INTERIOR_H_

#include "platform/types.h"
#include "core/tVector.h"
#include "math/mPoint.h"
#include "math/mBox.h"
#include "math/mPlane.h"

class AbstractPolyList;
class RectD;
class MatrixF;
class GBitmap;
class MaterialList;
struct RayInfo;

/// A point padded to 16 bytes: bulk dot products walk mPoints with that stride.
struct ItrPaddedPoint
{
   Point3F point;
   union
   {
      F32 fogCoord;
      U8  fogColor[4];
   };
};
static_assert(sizeof(ItrPaddedPoint) == 16, "interior points keep a 16-byte stride");

class Interior
{
 public:
   //--- encodings
   static constexpr U16 PlaneFlipBit   = 0x8000;      ///< plane used negated
   static constexpr U16 PlaneIndexMask = 0x7FFF;
   static constexpr U16 NoPlane        = 0xFFFF;
   static constexpr U16 LeafBit        = 0x8000;      ///< BSP child is a leaf
   static constexpr U16 SolidLeafBit   = 0x4000;      ///< ... a solid one
   static constexpr U16 LeafIndexMask  = 0x3FFF;
   static constexpr U16 OutsideZone    = 0x0FFF;      ///< empty leaf outside every zone
   static constexpr U32 NullSurfaceBit = 0x80000000u; ///< surface list entry names a null surface

   //--- limits the loader holds every file to
   static constexpr U32 MaxPlanes          = 0x7FFF;  ///< plane indices keep 15 bits and 0xFFFF free
   static constexpr U32 MaxZones           = 256;
   static constexpr U32 MaxSurfacePoints   = 32;      ///< fanMask has one bit per outline position
   static constexpr U32 MaxFanPoints       = 128;     ///< portal fans, the traversal's work array
   static constexpr U32 MaxHullVertices    = 256;     ///< emit strings name vertices in one byte
   static constexpr U32 MaxConvexHulls     = 65536;   ///< hull indices are 16 bits
   static constexpr U32 MaxBSPNodes        = 0x8000;  ///< inner-node children are 15 bits
   static constexpr U32 MaxSolidLeaves     = 0x4000;
   static constexpr U32 MaxBSPDepth        = 1024;    ///< the walks recurse once per level
   static constexpr U32 NumCoordBins       = 256;     ///< 16 x 16, index x * 16 + y

   struct Surface
   {
      U32 windingStart;          ///< first entry in mWindings
      U16 planeIndex;            ///< with the flip bit
      U16 textureIndex;          ///< into mMaterialList
      U32 texGenIndex;           ///< into mTexGenEQs
      U16 lightCount;            ///< state-data slots from lightStateInfoStart
      U8  surfaceFlags;
      U8  windingCount;          ///< the winding is a triangle strip
      U32 fanMask;               ///< bit i: outline vertex i belongs to the collision polygon
      U32 lightStateInfoStart;
      U8  mapOffsetX, mapOffsetY; ///< light-map region
      U8  mapSizeX, mapSizeY;
   };

   enum SurfaceFlags
   {
      SurfaceDetail    = 0x1,
      SurfaceAmbiguous = 0x2,
      SurfaceOrphan    = 0x4,
      SurfaceSharedLM  = 0x8,
      SurfaceOutside   = 0x10,    ///< faces the outside (isPointInside)
   };

   struct NullSurface
   {
      U32 windingStart;
      U16 planeIndex;
      U8  surfaceFlags;
      U8  windingCount;          ///< the polygon's corners in order
   };

   struct ConvexHull
   {
      F32 minX, maxX, minY, maxY, minZ, maxZ;   ///< bounds, interleaved by axis
      U32 hullStart;             ///< first entry in mHullIndices / mHullEmitStringIndices
      U32 surfaceStart;          ///< first entry in mHullSurfaceIndices
      U32 planeStart;            ///< first entry in mHullPlaneIndices
      U16 hullCount;             ///< vertices
      U16 surfaceCount;
      U32 polyListPlaneStart;
      U32 polyListPointStart;
      U32 polyListStringStart;
      U16 searchTag;             ///< run time: the last search that met the hull
   };

   struct CoordBin
   {
      U32 binStart;              ///< first entry in mCoordBinIndices
      U32 binCount;
   };

   struct IBSPNode
   {
      U16 planeIndex;            ///< never flipped in a loaded file
      U16 frontIndex;
      U16 backIndex;
      U16 terminalZone;
   };

   struct IBSPLeafSolid
   {
      U32 surfaceIndex;          ///< first entry in mSolidLeafSurfaces
      U16 surfaceCount;
   };

   struct Zone
   {
      U16 portalStart;           ///< first entry in mZonePortalList
      U16 portalCount;
      U32 surfaceStart;
      U32 planeStart;
      U16 surfaceCount;
      U16 planeCount;
      U16 flags;
      U16 zoneId;
   };

   struct Portal
   {
      U16 planeIndex;            ///< with the flip bit
      U16 triFanCount;
      U32 triFanStart;           ///< first entry in mWindingIndices
      U16 zoneFront;             ///< zone on the plane's front side
      U16 zoneBack;
   };

   struct TriFan
   {
      U32 windingStart;          ///< first entry in mWindings
      U32 windingCount;
   };

   struct AnimatedLight
   {
      U32 nameIndex;             ///< offset of the name in mNameBuffer
      U32 stateIndex;            ///< first state in mLightStates
      U16 stateCount;
      U16 flags;                 ///< low 3 bits: animation; 0x8: alarm light
      U32 duration;              ///< milliseconds
   };

   enum LightFlags
   {
      LightTriggerableRamp    = 0,
      LightTriggerableLoop    = 2,
      LightAmbientLooping     = 3,
      LightTriggerableFlicker = 4,
      LightAmbientFlicker     = 5,
      LightAnimationMask      = 7,
      LightAlarm              = 0x8,
   };

   struct LightState
   {
      U8  red, green, blue;
      U32 activeTime;            ///< milliseconds from the animation's start
      U32 dataIndex;             ///< first entry in mStateData
      U16 dataCount;
   };

   struct LightStateData
   {
      U32 surfaceIndex;
      U32 mapIndex;              ///< offset of the intensity map in mStateDataBuffer
      U16 lightStateIndex;       ///< the instance's state-data slot it drives
   };

   struct TexGenPlanes
   {
      PlaneF planeX;
      PlaneF planeY;
   };

   /// One stored sub-object: its kind key and its stored form in mSubObjectData.
   struct SubObjectRecord
   {
      U32 key;                   ///< 1 = mirror
      U32 dataStart;
      U32 dataSize;
   };
   static constexpr U32 MirrorSubObjectKey  = 1;
   static constexpr U32 MirrorStoredSize    = 32;

   //--- geometry
   Box3F                  mBoundingBox;
   Vector<ItrPaddedPoint> mPoints;
   Vector<U32>            mWindings;
   Vector<PlaneF>         mPlanes;
   Vector<Surface>        mSurfaces;
   Vector<NullSurface>    mNullSurfaces;
   Vector<TexGenPlanes>   mTexGenEQs;
   Vector<TexGenPlanes>   mLMTexGenEQs;        ///< one per surface

   //--- collision
   Vector<ConvexHull>     mConvexHulls;
   Vector<U32>            mHullIndices;        ///< point indices of hull vertices
   Vector<U32>            mHullEmitStringIndices;
   Vector<U8>             mConvexHullEmitStrings;
   Vector<U16>            mHullPlaneIndices;
   Vector<U32>            mHullSurfaceIndices;
   CoordBin               mCoordBins[NumCoordBins];
   Vector<U16>            mCoordBinIndices;
   U16                    mSearchTag;          ///< run time; 0 = hull tags must be cleared first

   Vector<ConvexHull>     mVehicleConvexHulls;
   Vector<ItrPaddedPoint> mVehiclePoints;
   Vector<U32>            mVehicleHullIndices;
   Vector<U32>            mVehicleHullEmitStringIndices;
   Vector<U8>             mVehicleConvexHullEmitStrings;
   Vector<U16>            mVehicleHullPlaneIndices;

   //--- BSP and zones
   Vector<IBSPNode>       mBSPNodes;           ///< node 0 is the root
   Vector<IBSPLeafSolid>  mBSPSolidLeaves;
   Vector<U32>            mSolidLeafSurfaces;
   Vector<Zone>           mZones;
   Vector<U16>            mZonePortalList;
   Vector<Portal>         mPortals;
   Vector<TriFan>         mWindingIndices;     ///< portal fans

   //--- lights
   bool                   mHasAlarmState;
   U32                    mNumTriggerableLights;
   U32                    mNumLightStateSlots; ///< the instance's state-data slots
   Vector<AnimatedLight>  mAnimatedLights;
   Vector<LightState>     mLightStates;
   Vector<LightStateData> mStateData;
   Vector<U8>             mStateDataBuffer;    ///< intensity maps
   Vector<char>           mNameBuffer;         ///< terminated light names
   Vector<U8>             mNormalLMapIndices;  ///< one per surface
   Vector<U8>             mAlarmLMapIndices;
   Vector<GBitmap *>      mLightmaps;          ///< RGB, owned

   //--- materials and sub-objects
   MaterialList          *mMaterialList;       ///< owned; one name per texture index
   Vector<SubObjectRecord> mSubObjects;
   Vector<U8>             mSubObjectData;

   Interior();
   ~Interior();
   Interior(const Interior &) = delete;
   Interior &operator=(const Interior &) = delete;

   //--- validation (interiorValidate.cc)
   /// Checks every invariant the queries rely on; on failure writes the
   /// first broken one into error (size bytes) and returns false.
   bool validate(char *error, U32 size) const;

   //--- hulls and polygons (interiorCollision.cc)
   bool getIntersectingHulls(const Box3F &box, U16 *hulls, U32 *numHulls);        // through the coordinate bins
   bool getIntersectingVehicleHulls(const Box3F &box, U16 *hulls, U32 *numHulls); // every vehicle hull in order
   void collisionFanFromSurface(const Surface &surface, U32 *fanIndices, U32 *numIndices) const; // strip -> outline
   bool buildPolyList(AbstractPolyList *list, const Box3F &box, const MatrixF &transform,
                      const Point3F &scale);                                       // hull surfaces meeting box

   //--- BSP (interiorBSP.cc)
   S32  getZoneForPoint(const Point3F &p) const;                                   // zone, or -1 solid / outside
   bool castRay(const Point3F &start, const Point3F &end, RayInfo *info);          // first entry into solid
   bool castRay_r(U16 node, U16 planeIndex, const Point3F &start, const Point3F &end, RayInfo *info);

   //--- accessors
   const PlaneF &getPlane(U16 index) const { return mPlanes[index & PlaneIndexMask]; }
   static bool planeIsFlipped(U16 index)   { return (index & PlaneFlipBit) != 0; }
   PlaneF getFlippedPlane(U16 index) const                          // the plane as used, flip applied
   {
      PlaneF p = getPlane(index);
      if (planeIsFlipped(index))
         p.neg();
      return p;
   }
   const char *getLightName(U32 light) const { return &mNameBuffer[mAnimatedLights[light].nameIndex]; }

   //--- zone traversal for drawing (interiorZoneTraversal.cc)
   static U32  smRenderMode;     ///< setInteriorRenderMode, 0 to 16
   static bool smFocusedDebug;   ///< setInteriorFocusedDebug

   /// Which zones the camera (sgCamPoint, in baseZone; -1 outside) sees, each
   /// with its frustum and viewport in sgZoneRenderInfo.
   void zoneTraversal(S32 baseZone, const bool flipClip);
   void traverseZone(const RectD *inputRects, const U32 numInputRects, U32 currZone, Vector<U32> &zoneStack);
   bool projectClipAndBoundFan(U32 fanIndex, F64 *pResult);   // (min x, min y, max x, max y) on screen
   void createZoneRectVectors();                              // one inactive rectangle per zone

   /// The camera side of a portal: 1 on this zone's side, 0 in its plane, -1
   /// beyond; otherZone gets the zone across it.
   S32  portalSide(const Portal &portal, U32 currZone, const Point3F &point, U32 &otherZone) const;

   //--- zone scoping for the network (interiorScope.cc)
   struct PlaneRange
   {
      U32 start;
      U32 count;
   };
   /// Marks the zones seen from interiorRoot (in baseZone; -1 outside);
   /// returns the flag of zone 0, the outside.
   bool scopeZones(const S32 baseZone, const Point3F &interiorRoot, bool *interiorScopingState);
   void scopeZone(const U32 currZone, bool *interiorScopingState, const Point3F &interiorRoot,
                  Vector<U32> &zoneStack, Vector<PlaneF> &planeStack, Vector<PlaneRange> &planeRangeStack);

   //--- zones an object box overlaps, through the BSP (interiorScope.cc)
   /// Sets overlapped[z] for every zone whose empty leaves meet box (interior
   /// space); returns true when the box also reaches outside every zone.
   bool getZonesForBox(const Box3F &box, bool *overlapped) const;
};

#endif // _EF_INTERIOR_H_
