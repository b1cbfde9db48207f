//-----------------------------------------------------------------------------
// The ambient lighting of a scene object: the colour of the interior floor
// (or terrain) below it, looked up when the object moved and eased towards
// over time so that walking from light into shade does not jump.
//
// Under a roof (an interior hit straight up) the colour comes from the
// interior surface straight down; in the open from the terrain straight down.
//-----------------------------------------------------------------------------
#include "sim/sceneObject.h"

#include "platform/platform.h"
#include "platform/profiler.h"
#include "sim/sceneLightingCalls.h"

// Finds the ambient colour at an object and hands it to the light manager through a table of
// function pointers. installLights asks getLightingAmbientColor for the colour and passes it on
// with a found flag; uninstallLights makes the matching call. Rays are cast only while mDirty is
// set, but easing runs on every successful call, with mLightingInfo carrying the state between
// calls. Both tables start null: a lookup without the first finds no colour, and without the
// second install and uninstall do nothing.
const SceneLightingCalls     *gSceneLightingCalls     = nullptr;
const SceneLightManagerCalls *gSceneLightManagerCalls = nullptr;

namespace
{
   const U32 csm_interiorMask = 0x8;   // $TypeMasks::InteriorObjectType
   const U32 csm_terrainMask  = 0x4;   // $TypeMasks::TerrainObjectType
}

// Starts neither dirty nor usable, so getLightingAmbientColor returns false until mDirty is set.
SceneObject::LightingInfo::LightingInfo()
   : mUseInfo(false), mDirty(false), mDefaultColor(0.5f, 0.5f, 0.5f, 1.0f), mAlarmColor(0.5f, 0.5f, 0.5f, 1.0f),
     mHasLastColor(false), mLastColor(0.5f, 0.5f, 0.5f, 1.0f), mLastTime(0), mLightSource(0)
{
}

bool SceneObject::getLightingAmbientColor(ColorF *col)
{
   PROFILE_SCOPE(GetLightingAmbientColor);
   LightingInfo &li = mLightingInfo;
   if (li.mDirty)
   {
      // Cleared before the lookup, so a failed one is not retried until the object is marked dirty
      // again.
      li.mDirty = false;
      Point3F c;
      mWorldBox.getCenter(&c);
      // The rays start at the object's own centre and would otherwise be able to hit it. Every
      // path must reach the enableCollision below, as the calls are counted.
      disableCollision();
      li.mUseInfo = false;
      li.mInterior = nullptr;
      RayInfo hit;
      if (gClientContainer.castRay(c, c + Point3F(0, 0, 100), csm_interiorMask, &hit))
      {
         RayInfo down;
         // If this fails under a roof, terrain is not tried and the object has no colour.
         if (gClientContainer.castRay(c, c - Point3F(0, 0, 100), csm_interiorMask, &down) && down.face != 0xFFFFFFFFu &&
             gSceneLightingCalls && gSceneLightingCalls->interiorColor &&
             gSceneLightingCalls->interiorColor(down.object, down, &li.mDefaultColor, &li.mAlarmColor))
         {
            li.mInterior = down.object;
            li.mLightSource = 0;
            li.mUseInfo = true;
         }
      }
      else if (gClientContainer.castRay(c, c - Point3F(0, 0, 10), csm_terrainMask, &hit) && gSceneLightingCalls &&
               gSceneLightingCalls->terrainColor &&
               gSceneLightingCalls->terrainColor(hit.object, hit, &li.mDefaultColor))
      {
         li.mLightSource = 1;
         li.mUseInfo = true;
      }
      enableCollision();
   }

   if (!li.mUseInfo)
   {
      // Forgetting the last colour makes the next one found apply at once instead of easing from a
      // stale value.
      li.mHasLastColor = false;
      return false;
   }

   // Tested on each call, so an alarm change eases in without new rays. On terrain mInterior is
   // null and the default colour is used.
   const bool alarm = !li.mInterior.isNull() && gSceneLightingCalls && gSceneLightingCalls->interiorAlarm &&
                      gSceneLightingCalls->interiorAlarm(li.mInterior);
   const ColorF &target = alarm ? li.mAlarmColor : li.mDefaultColor;
   const U32 now = Platform::getVirtualMilliseconds();
   ColorF result = target;
   if (li.mHasLastColor)
   {
      // This is 0.002 per millisecond: after 100 ms a channel at 0.5 with goal 0.9 moves to 0.7.
      const F32 step = F32(now - li.mLastTime) * 0.01f * 0.2f;
      F32 *out[3] = { &result.red, &result.green, &result.blue };
      const F32 last[3] = { li.mLastColor.red, li.mLastColor.green, li.mLastColor.blue };
      const F32 goal[3] = { target.red, target.green, target.blue };
      for (U32 i = 0; i < 3; i++)
      {
         F32 v;
         if (goal[i] >= last[i])
         {
            v = last[i] + step < goal[i] ? last[i] + step : goal[i];
            if (v < 0)
               v = 0;
         }
         else
         {
            v = last[i] - step;
            if (v > 1)
               v = 1;
            if (v < goal[i])
               v = goal[i];
         }
         *out[i] = v;
      }
      result.alpha = target.alpha;
   }
   li.mHasLastColor = true;
   li.mLastColor = result;
   li.mLastTime = now;
   *col = result;
   return true;
}

void SceneObject::installLights()
{
   ColorF c(0, 0, 0, 0);
   // On false, c stays all zero and the manager must go by the flag.
   const bool found = getLightingAmbientColor(&c);
   if (gSceneLightManagerCalls)
      gSceneLightManagerCalls->install(this, found, c);
}

void SceneObject::uninstallLights()
{
   if (gSceneLightManagerCalls)
      gSceneLightManagerCalls->uninstall(this);
}
