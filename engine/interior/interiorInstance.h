//-----------------------------------------------------------------------------
// InteriorInstance: one interior (a building, InteriorResource) placed in the
// world. It names the interior file and carries the transform and scale, the
// alarm state, the skin base name and two audio data blocks; it is ghosted
// from the server to every client, animates the interior's lights on both
// sides, manages the interior's zones in the scene graph and answers their
// scoping and traversal.
//
//   interiorInstance.cc      fields, console interface, lifecycle, network form
//   interiorLightAnim.cc     light animation and the alarm lighting
//   interiorInstanceZones.cc the zones an object overlaps, the zone of a point, ray and
//                            polygon queries, scoping
//-----------------------------------------------------------------------------
#ifndef _EF_INTERIORINSTANCE_H_
#define _EF_INTERIORINSTANCE_H_

#include "sim/sceneObject.h"
#include "core/resManager.h"
#include "dgl/gColor.h"
#include "interior/interiorResource.h"

class Interior;
class InteriorSubObject;
class LightUpdateGrouper;
class SimDataBlock;

class InteriorInstance : public SceneObject
{
   typedef SceneObject Parent;

 public:
   /// Update mask bits; the light bits 3 to 10 belong to the light grouper.
   enum UpdateMaskBits
   {
      InitMask      = 0x1,
      TransformMask = 0x2,
      AlarmMask     = 0x4,
      LightBitStart = 3,
      LightBitEnd   = 10,
      SkinBaseMask  = 0x800,
      AudioMask     = 0x1000,
   };

   /// The animation state of one detail level's lights.
   struct LightInfo
   {
      struct Light
      {
         U32    curState;   ///< index within the light's states
         U32    curTime;    ///< milliseconds into the animation
         ColorI curColor;
         bool   active;
         bool   alarm;
      };
      struct StateDataInfo
      {
         ColorI    curColor;
         const U8 *curMap;   ///< intensity map in the interior's state-data buffer; null until installed
         bool      alarm;
      };

      Vector<Light>         mLights;          ///< one per animated light
      Vector<bool>          mSurfaceInvalid;  ///< per surface: its light map must be rebuilt
      Vector<StateDataInfo> mStateDataInfo;   ///< the instance's state-data slots
   };

   //--- persistent and replicated state
   StringTableEntry   mInteriorFileName;
   U32                mInteriorFileHash;
   Resource<InteriorResource> mInteriorRes;
   StringTableEntry   mSkinBase;
   Vector<Vector<InteriorSubObject *> > mInteriorSubObjects;   ///< per detail level, owned
   bool               mShowTerrainInside;
   SimDataBlock      *mAudioProfile;
   SimDataBlock      *mAudioEnvironment;
   S32                mForcedDetailLevel;
   U32                mCRC;
   bool               mAlarmState;

   //--- lights
   U32                mLightUpdatedTime;
   Vector<LightInfo>  mLightInfo;          ///< one per detail level
   LightUpdateGrouper *mUpdateGrouper;     ///< owned
   U32                mLMHandle;           ///< light-map manager handle; all bits set when none

   //--- class-wide settings bound to console variables
   static U32  smLightUpdatePeriod;       ///< $pref::Interior::LightUpdatePeriod (66 ms)
   static bool smShowEnvironmentMaps;
   static bool smDynamicLights;
   static bool smVertexLighting;
   static bool smTexturedFog;
   static bool smLockArrays;
   static F32  smDynamicLightsClipPix;
   static F32  smDynamicLightsFadePix;
   static F32  smDetailAdjust;
   static bool smLastPointInside;         ///< isPointInside's last answer

   InteriorInstance();
   ~InteriorInstance() override;
   DECLARE_CONOBJECT(InteriorInstance);
   static void initPersistFields();       // interiorFile, showTerrainInside, audioProfile, audioEnvironment
   static void consoleInit();             // the pref::Interior variables

   //--- lifecycle
   bool onAdd() override;                 // load the interior, set up its lights and sub-objects, enter the scene
   void onRemove() override;
   bool onSceneAdd(SceneGraph *graph) override;   // registers the interior's zones past its outside
   void onSceneRemove() override;

   //--- edits
   void setTransform(const MatrixF &mat) override;  // and the sub-objects; TransformMask on the server
   void setSkinBase(const char *name);              // SkinBaseMask on the server when it changes
   void inspectPreApply() override;                 // remembers the audio fields
   void inspectPostApply() override;                // AudioMask when one changed
   U32  getNumDetailLevels();
   void setDetailLevel(const char *level);          // on the server: the local client's ghost
   Interior *getInterior(U32 detail) const;         // null without a loaded resource

   //--- network form
   U32  packUpdate(NetConnection *conn, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *conn, BitStream *stream) override;

   //--- lights (interiorLightAnim.cc)
   void activateLight(const char *name);           // the first triggerable light of that name, every level
   void deactivateLight(const char *name);
   void activateLight(U32 detail, U32 lightIndex);
   void deactivateLight(U32 detail, U32 lightIndex);
   void updateAllLights(U32 ms);                   // the lights that run, ms further on
   void updateLightTime(U32 detail, U32 lightIndex, U32 ms);
   void updateRampLight(Interior *interior, LightInfo::Light &light, U32 lightIndex, U32 ms);
   void updateLoopingLight(Interior *interior, LightInfo::Light &light, U32 lightIndex, U32 ms);
   void updateFlickerLight(Interior *interior, LightInfo::Light &light, U32 lightIndex, U32 ms);
   void installLight(U32 detail, U32 lightIndex);  // the state's maps into the slots, its surfaces marked
   void setAlarmMode(bool alarm);                  // AlarmMask on the server when it changes
   void echoTriggerableLights();
   void updateLights();                            // the drawing hook: animate once a period has passed
   void setupLights();                             // every light at its start, installed; the grouper's keys
   static void intensityMapMerge(U8 *lightMap, U32 width, U32 height, const U8 *intensityMap,
                                 const ColorI &color);
   static const char *getLightTypeName(U32 flags);  // "TriggerableRamp", ..., "<UNKNOWN>"

   //--- zones (interiorInstanceZones.cc)
   bool getOverlappingZones(SceneObject *obj, U32 *zones, U32 *numZones) override;
   U32  getPointZone(const Point3F &p) override;   // global zone of a world point; 0 outside
   bool castRay(const Point3F &start, const Point3F &end, RayInfo *info) override;   // object space, first level
   bool buildPolyList(AbstractPolyList *list, const Box3F &box, const SphereF &sphere) override;
   bool scopeObject(const Point3F &rootPosition, F32 rootDistance, bool *zoneScopeState) override;

   /// Refuses a console command on a client's ghost with the console message;
   /// true when refused.
   bool refuseOnGhost() const;
   U32  getPendingMaskBits() const { return mDirtyMaskBits; }   // state marked and not yet handed on

 private:
   SimDataBlock *mOldAudioProfile;
   SimDataBlock *mOldAudioEnvironment;

   void clearSubObjects();
   void packTransform(BitStream *stream);
   void unpackTransform(BitStream *stream);
   void packAudio(BitStream *stream);
   void unpackAudio(BitStream *stream);
};

#endif // _EF_INTERIORINSTANCE_H_
