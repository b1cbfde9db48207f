//-----------------------------------------------------------------------------
// Interior light animation on an instance: each animator over simulated
// time with the intensities worked out by hand, which lights run in normal
// and alarm mode, installing a state's maps, switching from script, the
// light grouper's mask bits, and merging an intensity map into a light map.
//-----------------------------------------------------------------------------
#include "instanceFixture.h"

#include "interior/lightUpdateGrouper.h"

using fixtures::ConsoleCapture;

namespace
{

// The order of the lights here fixes their index, which the enum below repeats. Four are
// triggerable and one is ambient, the ambient one at the end. The states of the triggerable lights
// start at black, so a blended colour in the tests is simply a fraction of the next state's
// colour.
const char *lightsText()
{
   return "wall 1\n"
          "room a 0 0 0 4 4 3\n"
          "room b 5 0 0 9 4 3\n"
          "door a b 4 1 0 5 3 2\n"
          "light ramp ramp 1000\n"
          "state 0 0 0 0 a\n"
          "state 1000 255 255 255 a\n"
          "light loop loop 1000\n"
          "state 0 0 0 0 a\n"
          "state 500 255 255 255 a\n"
          "light flick flicker 300\n"
          "state 0 0 0 0 b\n"
          "state 100 255 0 0 b\n"
          "state 200 0 255 0 b\n"
          "light siren ramp 1000 alarm\n"
          "state 0 0 0 0 b\n"
          "state 1000 255 0 0 b\n"
          "light glow ambient-loop 2000\n"
          "state 0 10 10 10 a\n"
          "state 1000 20 20 20 a\n";
}

// Used as indices into both mAnimatedLights and mLights, so the order must follow the light lines
// in lightsText(). A light inserted in the text without a matching enumerator would shift every
// test onto the wrong light.
enum { Ramp, Loop, Flick, Siren, Glow };

class LightAnimTest : public fixtures::InstanceTest
{
 protected:
   InteriorInstance *inst = nullptr;
   // The interior file has to be written before place() loads it by name. A failed assertion here
   // keeps the test body from running, so the tests can use inst without checking it.
   void SetUp() override
   {
      InstanceTest::SetUp();
      writeInterior("lights.eif", lightsText());
      inst = place("lights.eif");
      ASSERT_NE(inst, nullptr);
   }
   InteriorInstance::LightInfo::Light &light(U32 i) { return inst->mLightInfo[0].mLights[i]; }
   // Compares the blended colour the light has now, not the colour of a stored state. Alpha is
   // expected to be 255 throughout, although the state lines give only three channels.
   void expectColor(U32 i, U8 r, U8 g, U8 b)
   {
      const ColorI &c = light(i).curColor;
      EXPECT_EQ(c.red, r);
      EXPECT_EQ(c.green, g);
      EXPECT_EQ(c.blue, b);
      EXPECT_EQ(c.alpha, 255);
   }
};

TEST_F(LightAnimTest, SetUpStartsEveryLightAtItsFirstState)
{
   const Interior *it = inst->getInterior(0);
   ASSERT_EQ(it->mAnimatedLights.size(), 5u);
   EXPECT_EQ(it->mNumTriggerableLights, 4u);   // the ambient light comes last
   for (U32 i = 0; i < 5; i++)
   {
      EXPECT_EQ(light(i).curState, 0u);
      EXPECT_EQ(light(i).curTime, 0u);
      EXPECT_FALSE(light(i).active);   // on the server ambient lights stay off: they never animate there
   }
   EXPECT_TRUE(light(Siren).alarm);
   EXPECT_FALSE(light(Ramp).alarm);
   expectColor(Glow, 10, 10, 10);
   // Installing state 0 marked the lit surfaces and filled their slots.
   bool anyMarked = false;
   for (bool b : inst->mLightInfo[0].mSurfaceInvalid)
      anyMarked |= b;
   EXPECT_TRUE(anyMarked);
   // Every slot has a map even though no light is active yet, because state 0 is installed for
   // inactive lights too.
   for (const auto &slot : inst->mLightInfo[0].mStateDataInfo)
      EXPECT_NE(slot.curMap, nullptr);
}

TEST_F(LightAnimTest, RampRunsOnceToItsLastState)
{
   inst->activateLight(0, Ramp);
   // The last argument is time elapsed since the previous call, not a position on the light's
   // clock. The later call with 2000 therefore asks for 2250 ms in all, well past the 1000 ms
   // duration.
   inst->updateLightTime(0, Ramp, 250);
   EXPECT_EQ(light(Ramp).curState, 0u);
   expectColor(Ramp, 64, 64, 64);   // trunc(255 x 0.25 + 0.5)
   inst->updateLightTime(0, Ramp, 2000);
   EXPECT_EQ(light(Ramp).curState, 1u);
   EXPECT_EQ(light(Ramp).curTime, 1000u);   // capped at the duration
   expectColor(Ramp, 255, 255, 255);
}

TEST_F(LightAnimTest, LoopWrapsAtItsDurationAndBlendsBackToTheFirstState)
{
   inst->activateLight(0, Loop);
   // The last state begins at 500 ms and the loop ends at 1000, so 750 is halfway through the
   // blend back to state 0: trunc(255 x 0.5 + 0.5) = 128.
   inst->updateLightTime(0, Loop, 750);
   EXPECT_EQ(light(Loop).curState, 1u);
   expectColor(Loop, 128, 128, 128);   // halfway from white back to black
   inst->updateLightTime(0, Loop, 500);
   EXPECT_EQ(light(Loop).curTime, 250u);   // 1250 ms in all
   EXPECT_EQ(light(Loop).curState, 0u);
   // The same grey as before, but now halfway from black up to white. Only curState tells the two
   // positions apart, which is why it is checked as well.
   expectColor(Loop, 128, 128, 128);
}

TEST_F(LightAnimTest, FlickerWaitsForItsIntervalThenJumps)
{
   inst->activateLight(0, Flick);
   inst->updateLightTime(0, Flick, 99);
   EXPECT_EQ(light(Flick).curTime, 99u);
   EXPECT_EQ(light(Flick).curState, 0u);
   inst->updateLightTime(0, Flick, 1);   // 100 ms gathered: the count restarts
   EXPECT_EQ(light(Flick).curTime, 0u);
   // Any of the three states is accepted after the jump, so the expected colour is looked up by
   // the state reached. The assertion also keeps that lookup inside the table.
   ASSERT_LT(light(Flick).curState, 3u);
   const U8 expect[3][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}};
   const U32 s = light(Flick).curState;
   expectColor(Flick, expect[s][0], expect[s][1], expect[s][2]);
}

TEST_F(LightAnimTest, AlarmModeRunsAlarmLightsAndStopsTheOthers)
{
   inst->activateLight(0, Ramp);
   inst->updateAllLights(500);
   EXPECT_EQ(light(Ramp).curTime, 500u);
   EXPECT_EQ(light(Siren).curTime, 0u);   // never activated, not in alarm

   inst->setAlarmMode(true);
   EXPECT_TRUE(inst->mAlarmState);
   inst->updateAllLights(250);
   EXPECT_EQ(light(Ramp).curTime, 500u);   // ordinary lights stop
   EXPECT_EQ(light(Siren).curTime, 250u);  // the alarm light runs unactivated
   // The siren's ramp reaches 255 red at 1000 ms, so 250 ms gives trunc(63.75 + 0.5) = 64.
   expectColor(Siren, 64, 0, 0);
}

TEST_F(LightAnimTest, ScriptSwitchesTriggerableLightsByName)
{
   // The interior names this light "ramp", so the lookup by name must ignore case.
   inst->activateLight("RAMP");
   EXPECT_TRUE(light(Ramp).active);
   EXPECT_NE(inst->getPendingMaskBits() & 0x8, 0u);   // the first triggerable light's bit
   inst->activateLight("nothing");             // no such light: nothing changes
   inst->activateLight("glow");                // ambient lights are not switched by name
   EXPECT_FALSE(light(Glow).active);

   // Activating an active light changes nothing: its time keeps running.
   inst->updateLightTime(0, Ramp, 300);
   // A restart would put curTime back to 0 instead of leaving it at 300.
   inst->activateLight("ramp");
   EXPECT_EQ(light(Ramp).curTime, 300u);

   // Switching off also rewinds: at 300 ms the ramp had already brightened, so the black expected
   // below shows that state 0 was put back.
   inst->deactivateLight("ramp");
   EXPECT_FALSE(light(Ramp).active);
   EXPECT_EQ(light(Ramp).curState, 0u);
   expectColor(Ramp, 0, 0, 0);
}

TEST_F(LightAnimTest, AChangedStateReinstallsAndMarksItsSurfaces)
{
   auto &info = inst->mLightInfo[0];
   // Setup has already marked surfaces, so the marks are cleared to leave only those made by the
   // activation.
   for (U32 s = 0; s < info.mSurfaceInvalid.size(); s++)
      info.mSurfaceInvalid[s] = false;
   inst->activateLight(0, Ramp);
   U32 marked = 0;
   for (bool b : info.mSurfaceInvalid)
      marked += b;
   EXPECT_GT(marked, 0u);

   // An update that changes neither state nor colour marks nothing.
   for (U32 s = 0; s < info.mSurfaceInvalid.size(); s++)
      info.mSurfaceInvalid[s] = false;
   inst->updateLightTime(0, Ramp, 1);   // 1 ms: still (0, 0, 0)
   for (bool b : info.mSurfaceInvalid)
      EXPECT_FALSE(b);
   // At 501 ms the ramp is still in state 0, but its colour has risen to 128. A change of colour
   // alone is therefore enough to mark the surfaces.
   inst->updateLightTime(0, Ramp, 500);
   marked = 0;
   for (bool b : info.mSurfaceInvalid)
      marked += b;
   EXPECT_GT(marked, 0u);
   // Every slot the ramp drives carries its colour now.
   const Interior *it = inst->getInterior(0);
   // stateIndex is the light's first state, which is still the current one at 501 ms. Its data
   // entries lead through lightStateIndex to the slots, which hold the blended colour rather than
   // the state's own black.
   const Interior::LightState &st = it->mLightStates[it->mAnimatedLights[Ramp].stateIndex];
   for (U32 k = st.dataIndex; k < st.dataIndex + st.dataCount; k++)
      EXPECT_EQ(info.mStateDataInfo[it->mStateData[k].lightStateIndex].curColor, light(Ramp).curColor);
}

TEST_F(LightAnimTest, TheUpdateHookWaitsForAPeriod)
{
   inst->activateLight(0, Ramp);
   inst->mLightUpdatedTime = 0;
   winState.currentTime = 66;   // not more than the period
   inst->updateLights();
   EXPECT_EQ(light(Ramp).curTime, 0u);
   winState.currentTime = 67;
   // The full 67 ms arrive because the refused call at 66 left mLightUpdatedTime at 0. Had it
   // moved the stamp, only 1 ms would be passed on and the ramp would fall behind.
   inst->updateLights();
   EXPECT_EQ(light(Ramp).curTime, 67u);
   EXPECT_EQ(inst->mLightUpdatedTime, 67u);
}

TEST_F(LightAnimTest, EchoListsTheTriggerableLights)
{
   ConsoleCapture cap;
   inst->echoTriggerableLights();
   // The ambient light is missing from both the count and the list, and the siren's line carries
   // no sign that it is an alarm light.
   const std::vector<std::string> expect = {
      "Interior: lights.eif",
      "  4 Triggerable lights:",
      "  - ramp [TriggerableRamp, Duration: 1000.000000, NumStates: 2]",
      "  - loop [TriggerableLoop, Duration: 1000.000000, NumStates: 2]",
      "  - flick [TriggerableFlicker, Duration: 300.000000, NumStates: 3]",
      "  - siren [TriggerableRamp, Duration: 1000.000000, NumStates: 2]",
   };
   EXPECT_EQ(cap.lines, expect);
}

TEST_F(LightAnimTest, GhostsRefuseLightCommands)
{
   // The flag is set only after the instance was placed as a server object, so just the handling
   // of the commands differs. Each refused command prints one line, hence two lines below.
   inst->getNetFlags().set(NetObject::GhostCopy);
   ConsoleCapture cap;
   Con::executef(inst, 2, "echoTriggerableLights");
   Con::executef(inst, 3, "activateLight", "ramp");
   ASSERT_EQ(cap.lines.size(), 2u);
   for (const std::string &l : cap.lines)
      EXPECT_EQ(l, "InteriorInstance: client objects may not receive console commands.  Ignored");
   EXPECT_FALSE(light(Ramp).active);
   inst->getNetFlags().clear(NetObject::GhostCopy);
}

TEST(LightTypeNames, EveryAnimationValue)
{
   // Indexed by the low three bits of the light's type. The values 1, 6 and 7 have no animation
   // and give the unknown name.
   const char *expect[8] = {"TriggerableRamp", "<UNKNOWN>", "TriggerableLoop", "AmbientLooping",
                            "TriggerableFlicker", "AmbientFlicker", "<UNKNOWN>", "<UNKNOWN>"};
   for (U32 f = 0; f < 8; f++)
   {
      EXPECT_STREQ(InteriorInstance::getLightTypeName(f), expect[f]);
      EXPECT_STREQ(InteriorInstance::getLightTypeName(f | 0x8), expect[f]);   // the alarm bit aside
   }
}

TEST(LightUpdateGrouper, KeysShareTheBitsInTurn)
{
   // Bits 3 to 10 inclusive make eight, so key 7 gets the last one, 1 << 10 = 0x400, and the ninth
   // key has to share.
   LightUpdateGrouper g(3, 10);
   for (U32 k = 0; k < 9; k++)
      g.addKey(k);
   EXPECT_EQ(g.getKeyMask(0), 0x8u);
   EXPECT_EQ(g.getKeyMask(7), 0x400u);
   EXPECT_EQ(g.getKeyMask(8), 0x8u);   // the ninth wraps to bit 3
   EXPECT_EQ(g.getKeyMask(99), 0u);    // never added

   std::vector<std::vector<U32>> seen;
   // Each step of the iterator is one bit, and the keys sharing that bit are read by position in
   // the order they were added.
   for (LightUpdateGrouper::BitIterator it = g.begin(); it.valid(); ++it)
   {
      std::vector<U32> keys;
      for (U32 i = 0; i < it.getNumKeys(); i++)
         keys.push_back(it.getKey(i));
      seen.push_back(keys);
   }
   ASSERT_EQ(seen.size(), 8u);
   EXPECT_EQ(seen[0], (std::vector<U32>{0, 8}));
   EXPECT_EQ(seen[1], (std::vector<U32>{1}));
   EXPECT_EQ(seen[7], (std::vector<U32>{7}));

   LightUpdateGrouper three(3, 10);
   for (U32 k = 0; k < 3; k++)
      three.addKey(k);
   U32 bits = 0;
   for (LightUpdateGrouper::BitIterator it = three.begin(); it.valid(); ++it)
      bits++;
   EXPECT_EQ(bits, 3u);   // stops after the last bit with keys
}

TEST(IntensityMapMerge, AddsTheScaledColourAndSaturates)
{
   // Each channel gains (intensity x colour + 128) >> 8 and stops at 255. In the first row red
   // would reach 200 + 254 = 454 and is held at 255. In the last, green gains (128 x 200 + 128) >>
   // 8 = 100.
   struct Row { U8 before[3]; U8 intensity; ColorI color; U8 after[3]; } rows[] = {
      {{200, 10, 10}, 255, ColorI(255, 0, 0, 255), {255, 10, 10}},
      {{0, 0, 0}, 255, ColorI(255, 255, 255, 255), {254, 254, 254}},   // (65025 + 128) >> 8
      {{7, 8, 9}, 0, ColorI(255, 255, 255, 255), {7, 8, 9}},
      {{0, 0, 0}, 128, ColorI(100, 200, 50, 255), {50, 100, 25}},
   };
   for (const Row &r : rows)
   {
      // Two RGB pixels side by side, three bytes each. The second has intensity 0, so it shows
      // whether the merge keeps to the pixel each intensity belongs to.
      U8 map[6] = {r.before[0], r.before[1], r.before[2], 1, 2, 3};
      const U8 intensity[2] = {r.intensity, 0};
      InteriorInstance::intensityMapMerge(map, 2, 1, intensity, r.color);
      EXPECT_EQ(map[0], r.after[0]);
      EXPECT_EQ(map[1], r.after[1]);
      EXPECT_EQ(map[2], r.after[2]);
      EXPECT_EQ(map[3], 1);   // the second pixel had intensity 0
   }
}

} // namespace
