//-----------------------------------------------------------------------------
// Interior light animation: each animated light is a sequence of colour
// states over time; ramps run once to their last state, loops wrap at their
// duration, flickers jump to a random state each interval. A change of state
// or colour installs the light: its current state's intensity maps and
// colour go into the instance's state-data slots and its surfaces are marked
// for light-map rebuilding.
//
// The loader refuses interiors whose lights would divide by zero here (a
// loop of duration 0, a flicker of fewer than two states, a light with no
// state); the animators still leave such a light alone rather than trust it.
//-----------------------------------------------------------------------------
#include "interior/interiorInstance.h"

#include "console/console.h"
#include "interior/interior.h"
#include "interior/lightUpdateGrouper.h"
#include "math/mRandom.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"

namespace
{
   // The flicker lights' generator, made on first use.
   MRandomLCG &flickerRandom()
   {
      // One generator serves every flickering light of all instances, so their draws interleave;
      // it is created once and stays allocated.
      static MRandomLCG *sgRandom = nullptr;
      if (!sgRandom)
         sgRandom = new MRandomLCG;
      return *sgRandom;
   }

   // Light states carry no alpha, so it is fixed at 255 here and in interpolate; comparing two
   // light colours therefore compares red, green and blue only.
   ColorI stateColor(const Interior::LightState &s)
   {
      return ColorI(s.red, s.green, s.blue, 255);
   }

   // The last state (from the second on, stopping at the first that starts
   // later) whose start is at most time; the first state when none is.
   U32 findState(const Interior *interior, const Interior::AnimatedLight &light, U32 time)
   {
      // Relies on the states being stored in order of start time. With starts 0, 100 and 200 and
      // time 150, state 1 passes, state 2 starts too late and ends the loop, and 1 is returned.
      U32 found = 0;
      for (U32 s = 1; s < light.stateCount; s++)
      {
         if (interior->mLightStates[light.stateIndex + s].activeTime > time)
            break;
         found = s;
      }
      return found;
   }

   // Expects f from 0 to 1; adding 0.5 before the truncating cast rounds to nearest. For a = 100,
   // b = 200 and f = 0.25 the sum is 75 + 50 + 0.5 = 125.5, which gives 125.
   U8 mix(U8 a, U8 b, F64 f)
   {
      return U8(S32(F64(a) * (1.0 - f) + F64(b) * f + 0.5));
   }

   ColorI interpolate(const Interior::LightState &a, const Interior::LightState &b, F64 f)
   {
      return ColorI(mix(a.red, b.red, f), mix(a.green, b.green, f), mix(a.blue, b.blue, f), 255);
   }
}

// Takes the raw light flags and masks off the other bits itself. Value 1 has no animation of its
// own and falls to the default, as it does in updateLightTime.
const char *InteriorInstance::getLightTypeName(U32 flags)
{
   switch (flags & Interior::LightAnimationMask)
   {
      case 0:  return "TriggerableRamp";
      case 2:  return "TriggerableLoop";
      case 3:  return "AmbientLooping";
      case 4:  return "TriggerableFlicker";
      case 5:  return "AmbientFlicker";
      default: return "<UNKNOWN>";
   }
}

// Builds the animation state of each detail level from its interior. The surface marks and
// state-data slots must be sized and cleared before the light loop, because installLight writes
// into both.
void InteriorInstance::setupLights()
{
   const U32 levels = getNumDetailLevels();
   mLightInfo.setSize(levels);
   for (U32 d = 0; d < levels; d++)
   {
      const Interior *interior = getInterior(d);
      LightInfo &info = mLightInfo[d];
      info.mLights.setSize(interior->mAnimatedLights.size());
      info.mSurfaceInvalid.setSize(interior->mSurfaces.size());
      for (U32 s = 0; s < info.mSurfaceInvalid.size(); s++)
         info.mSurfaceInvalid[s] = false;
      info.mStateDataInfo.setSize(interior->mNumLightStateSlots);
      for (U32 s = 0; s < info.mStateDataInfo.size(); s++)
      {
         info.mStateDataInfo[s].curColor = ColorI(0, 0, 0, 255);
         info.mStateDataInfo[s].curMap = nullptr;
         info.mStateDataInfo[s].alarm = false;
      }
      for (U32 i = 0; i < info.mLights.size(); i++)
      {
         const Interior::AnimatedLight &src = interior->mAnimatedLights[i];
         LightInfo::Light &light = info.mLights[i];
         light.curState = 0;
         light.curTime = 0;
         light.curColor = src.stateCount ? stateColor(interior->mLightStates[src.stateIndex]) : ColorI(0, 0, 0, 255);
         light.active = false;
         light.alarm = (src.flags & Interior::LightAlarm) != 0;
         // Inactive lights are installed too, so every light that has a state shows its first one
         // from the start.
         installLight(d, i);
      }
   }

   // Deleting the old grouper lets the setup run again without leaking it; the keys are then
   // registered afresh.
   delete mUpdateGrouper;
   mUpdateGrouper = new LightUpdateGrouper(LightBitStart, LightBitEnd);
   // A key packs the detail level above bit 16 and the light index below it, so light 3 of level 1
   // is 0x10003. activateLight and deactivateLight build the same key to find the mask bit, so the
   // three must agree.
   for (U32 d = 0; d < levels; d++)
      for (U32 i = 0; i < getInterior(d)->mNumTriggerableLights; i++)
         mUpdateGrouper->addKey((d << 16) | i);
}

void InteriorInstance::updateLights()
{
   // Leaves before the time stamp is touched, so the first update after vertex lighting is
   // switched off covers the whole gap.
   if (smVertexLighting)
      return;
   const U32 now = Platform::getVirtualMilliseconds();
   // The unsigned difference stays correct when the millisecond clock wraps. Until it exceeds the
   // period the stamp is left alone, so short frames add up instead of being lost.
   const U32 elapsed = now - mLightUpdatedTime;
   if (elapsed > smLightUpdatePeriod)
   {
      mLightUpdatedTime = now;
      updateAllLights(elapsed);
   }
}

void InteriorInstance::updateAllLights(U32 ms)
{
   if (!getNumDetailLevels())
      return;
   for (U32 d = 0; d < mLightInfo.size(); d++)
      for (U32 i = 0; i < mLightInfo[d].mLights.size(); i++)
      {
         const LightInfo::Light &light = mLightInfo[d].mLights[i];
         // In alarm mode the alarm lights run whether or not they were activated, and the others
         // freeze at their present time and state. Outside it only activated non-alarm lights
         // advance.
         const bool runs = mAlarmState ? light.alarm : (light.active && !light.alarm);
         if (runs)
            updateLightTime(d, i, ms);
      }
}

// Advances one light by the animator its type selects and reinstalls it only if state or colour
// changed. A ramp resting at its end thus stays active without causing further light-map rebuilds.
void InteriorInstance::updateLightTime(U32 detail, U32 lightIndex, U32 ms)
{
   Interior *interior = getInterior(detail);
   LightInfo::Light &light = mLightInfo[detail].mLights[lightIndex];
   const U32 oldState = light.curState;
   const ColorI oldColor = light.curColor;
   switch (interior->mAnimatedLights[lightIndex].flags & Interior::LightAnimationMask)
   {
      case 0:          updateRampLight(interior, light, lightIndex, ms); break;
      case 2: case 3:  updateLoopingLight(interior, light, lightIndex, ms); break;
      case 4: case 5:  updateFlickerLight(interior, light, lightIndex, ms); break;
      default:         break;
   }
   if (light.curState == oldState && light.curColor == oldColor)
      return;
   installLight(detail, lightIndex);
}

void InteriorInstance::updateRampLight(Interior *interior, LightInfo::Light &light, U32 lightIndex, U32 ms)
{
   const Interior::AnimatedLight &src = interior->mAnimatedLights[lightIndex];
   if (!src.stateCount)
      return;
   // Clamps to the duration without forming a sum that could overflow; the second test catches a
   // time already past the end, where the subtraction would wrap. With duration 1000 and time 900,
   // 50 ms gives 950 and 200 ms gives 1000.
   light.curTime = ms >= src.duration - light.curTime || light.curTime > src.duration ? src.duration
                                                                                      : light.curTime + ms;
   light.curState = findState(interior, src, light.curTime);
   const Interior::LightState &a = interior->mLightStates[src.stateIndex + light.curState];
   if (light.curState + 1 >= src.stateCount)
   {
      light.curColor = stateColor(a);   // at the last state: its colour, no interpolation
      return;
   }
   const Interior::LightState &b = interior->mLightStates[src.stateIndex + light.curState + 1];
   const U32 span = b.activeTime - a.activeTime;
   // Fraction of the way from this state to the next: starts 200 and 600 at time 300 give 100 /
   // 400 = 0.25. Two states with the same start have span 0, and the fraction is then 0 instead of
   // a division by zero.
   const F64 f = span ? F64(light.curTime - a.activeTime) / F64(span) : 0.0;
   light.curColor = interpolate(a, b, f);
}

void InteriorInstance::updateLoopingLight(Interior *interior, LightInfo::Light &light, U32 lightIndex, U32 ms)
{
   AssertFatal(lightIndex < interior->mAnimatedLights.size(),
               "out of bounds array access in InteriorInstance::updateLoopingLight");
   const Interior::AnimatedLight &src = interior->mAnimatedLights[lightIndex];
   if (!src.duration || !src.stateCount)
      return;
   // The sum is made in 64 bits so a large step cannot wrap before the modulo. With duration 1000,
   // time 900 plus 250 ms becomes 150, and whole loops missed in a long step drop out.
   light.curTime = U32((U64(light.curTime) + ms) % src.duration);
   light.curState = findState(interior, src, light.curTime);
   const Interior::LightState &a = interior->mLightStates[src.stateIndex + light.curState];
   const bool last = light.curState + 1 >= src.stateCount;
   // The last state blends back to state 0 and reaches it at the duration, so the loop closes
   // without a jump. If it starts at 800 of 1000, time 900 is halfway to state 0's colour.
   const Interior::LightState &b = interior->mLightStates[src.stateIndex + (last ? 0 : light.curState + 1)];
   const U32 span = last ? src.duration - a.activeTime : b.activeTime - a.activeTime;
   const F64 f = span ? F64(light.curTime - a.activeTime) / F64(span) : 0.0;
   light.curColor = interpolate(a, b, f);
}

void InteriorInstance::updateFlickerLight(Interior *interior, LightInfo::Light &light, U32 lightIndex, U32 ms)
{
   const Interior::AnimatedLight &src = interior->mAnimatedLights[lightIndex];
   // The second state's start time doubles as the flicker interval, so the light needs at least
   // two states before that entry may be read.
   if (src.stateCount < 2)
      return;
   light.curTime += ms;
   if (light.curTime < interior->mLightStates[src.stateIndex + 1].activeTime)
      return;
   // The remainder is dropped, so a long step causes one jump and not several.
   light.curTime = 0;
   const U32 r = U32(flickerRandom().randI());
   // Picks a random time from 0 to the duration inclusive, so a state that spans more time is
   // chosen more often. Widening to 64 bits keeps duration + 1 from wrapping to 0. With starts 0,
   // 100 and 300, a drawn time of 250 selects state 1; the current state may be drawn again.
   light.curState = findState(interior, src, U32(U64(r) % (U64(src.duration) + 1)));
   light.curColor = stateColor(interior->mLightStates[src.stateIndex + light.curState]);
}

// Copies the light's current state into the slots that buildLightMapRegion later merges from. No
// pixels are touched here; the marked surfaces are rebuilt when downloadLightmaps next finds them
// in the active list.
void InteriorInstance::installLight(U32 detail, U32 lightIndex)
{
   Interior *interior = getInterior(detail);
   LightInfo &info = mLightInfo[detail];
   const LightInfo::Light &light = info.mLights[lightIndex];
   const Interior::AnimatedLight &src = interior->mAnimatedLights[lightIndex];
   if (!src.stateCount)
      return;
   const Interior::LightState &st = interior->mLightStates[src.stateIndex + light.curState];
   for (U32 k = st.dataIndex; k < st.dataIndex + st.dataCount; k++)
   {
      const Interior::LightStateData &data = interior->mStateData[k];
      LightInfo::StateDataInfo &slot = info.mStateDataInfo[data.lightStateIndex];
      // The slot points into the interior's own buffer and owns nothing, so that buffer must stay
      // in place as long as the slot is used.
      slot.curMap = &interior->mStateDataBuffer[data.mapIndex];
      // Uses the light's running colour, which may be interpolated, and not the colour stored with
      // the state.
      slot.curColor = light.curColor;
      // The rebuild merges a slot only when this flag equals the instance's alarm state, which
      // keeps the two sets of lights apart.
      slot.alarm = (src.flags & Interior::LightAlarm) != 0;
      info.mSurfaceInvalid[data.surfaceIndex] = true;
   }
}

// Restarts the light from its first state; a light already active is left running and is not
// restarted. setupLights must have run, since the detail level indexes mLightInfo directly.
void InteriorInstance::activateLight(U32 detail, U32 lightIndex)
{
   Interior *interior = getInterior(detail);
   if (!interior || lightIndex >= mLightInfo[detail].mLights.size())
      return;
   LightInfo::Light &light = mLightInfo[detail].mLights[lightIndex];
   if (light.active)
      return;
   const Interior::AnimatedLight &src = interior->mAnimatedLights[lightIndex];
   light.active = true;
   light.curState = 0;
   light.curTime = 0;
   if (src.stateCount)
      light.curColor = stateColor(interior->mLightStates[src.stateIndex]);
   installLight(detail, lightIndex);
   // Only the non-ghost object raises mask bits, and only for the lights that setupLights gave a
   // key.
   if (!isGhost() && lightIndex < interior->mNumTriggerableLights && mUpdateGrouper)
      setMaskBits(mUpdateGrouper->getKeyMask((detail << 16) | lightIndex));
}

// Mirrors activateLight. The light goes back to its first state and is installed again, so its
// surfaces return to that state's look and do not simply lose the light.
void InteriorInstance::deactivateLight(U32 detail, U32 lightIndex)
{
   Interior *interior = getInterior(detail);
   if (!interior || lightIndex >= mLightInfo[detail].mLights.size())
      return;
   LightInfo::Light &light = mLightInfo[detail].mLights[lightIndex];
   if (!light.active)
      return;
   const Interior::AnimatedLight &src = interior->mAnimatedLights[lightIndex];
   light.active = false;
   light.curState = 0;
   light.curTime = 0;
   if (src.stateCount)
      light.curColor = stateColor(interior->mLightStates[src.stateIndex]);
   installLight(detail, lightIndex);
   if (!isGhost() && lightIndex < interior->mNumTriggerableLights && mUpdateGrouper)
      setMaskBits(mUpdateGrouper->getKeyMask((detail << 16) | lightIndex));
}

// Each detail level has its own light list, so the name is looked up in each, ignoring case. The
// break ends the search of one level only: the first match there is switched, and a level without
// the name is skipped.
void InteriorInstance::activateLight(const char *name)
{
   for (U32 d = 0; d < getNumDetailLevels(); d++)
   {
      const Interior *interior = getInterior(d);
      for (U32 i = 0; i < interior->mNumTriggerableLights; i++)
         if (!dStricmp(interior->getLightName(i), name))
         {
            activateLight(d, i);
            break;
         }
   }
}

void InteriorInstance::deactivateLight(const char *name)
{
   for (U32 d = 0; d < getNumDetailLevels(); d++)
   {
      const Interior *interior = getInterior(d);
      for (U32 i = 0; i < interior->mNumTriggerableLights; i++)
         if (!dStricmp(interior->getLightName(i), name))
         {
            deactivateLight(d, i);
            break;
         }
   }
}

// Detail level 0 alone decides whether the interior has an alarm state. The flag chooses which
// lights updateAllLights runs, and which light-map indices and state slots a rebuild uses.
void InteriorInstance::setAlarmMode(bool alarm)
{
   const Interior *interior = getInterior(0);
   if (!interior || !interior->mHasAlarmState || mAlarmState == alarm)
      return;
   mAlarmState = alarm;
   if (!isGhost())
      setMaskBits(AlarmMask);
}

void InteriorInstance::echoTriggerableLights()
{
   const Interior *interior = getInterior(0);
   if (!interior)
      return;
   Con::printf("Interior: %s", mInteriorFileName ? mInteriorFileName : "");
   Con::printf("  %d Triggerable lights:", S32(interior->mNumTriggerableLights));
   for (U32 i = 0; i < interior->mNumTriggerableLights; i++)
   {
      const Interior::AnimatedLight &light = interior->mAnimatedLights[i];
      // The duration is an integer in the light's own time units, widened because the format
      // expects a floating-point value.
      Con::printf("  - %s [%s, Duration: %f, NumStates: %d]", interior->getLightName(i),
                  getLightTypeName(light.flags), F64(light.duration), S32(light.stateCount));
   }
}

// Adds one light's contribution to a packed RGB region, with one intensity byte per pixel. Since
// it adds to what is there, the region must start from the base map, and several lights can be
// merged in turn.
void InteriorInstance::intensityMapMerge(U8 *lightMap, U32 width, U32 height, const U8 *intensityMap,
                                         const ColorI &color)
{
   for (U32 p = 0; p < width * height; p++)
   {
      const U32 i = intensityMap[p];
      U8 *px = lightMap + p * 3;
      // Scales by intensity / 256 with rounding: colour 200 at intensity 128 adds (25600 + 128) >>
      // 8 = 100. The sum is kept in 32 bits so that 200 + 100 = 300 can be clamped to 255 below
      // instead of wrapping to 44.
      const U32 r = px[0] + ((color.red * i + 128) >> 8);
      const U32 g = px[1] + ((color.green * i + 128) >> 8);
      const U32 b = px[2] + ((color.blue * i + 128) >> 8);
      px[0] = U8(r > 255 ? 255 : r);
      px[1] = U8(g > 255 ? 255 : g);
      px[2] = U8(b > 255 ? 255 : b);
   }
}
