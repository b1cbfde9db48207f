//-----------------------------------------------------------------------------
// Scene objects lit by the interior they stand in: the floor's light-map
// colour under normal and alarm lighting, no colour in the open, the easing
// towards a new colour over time, and the ambient light lent to the client
// graph's light manager while the object is drawn.
//-----------------------------------------------------------------------------
#include "instanceFixture.h"

#include "sceneGraph/lightManager.h"
#include "sim/sceneObject.h"

namespace
{

// Checks the colour an object picks up from the interior floor beneath it. The fixture registers a
// client ghost of an interior built from this text, and standAt puts small objects on its floor.
// The tests then drive the lights through activateLight and updateAllLights and read the result
// through getLightingAmbientColor or installLights. Easing depends on the global
// winState.currentTime, so the easing test moves that clock forward by hand.
const char *litRoomsText()
{
   // Static, so the pointer from c_str stays valid after the function returns.
   static std::string text = std::string(fixtures::threeRoomsText()) +
                             "light lamp ramp 1000\n"
                             "state 0 0 0 0 middle\n"
                             "state 1000 100 50 0 middle\n"
                             "light siren ramp 1000 alarm\n"
                             "state 0 0 0 0 west\n"
                             "state 1000 100 0 0 west\n";
   return text.c_str();
}

class ObjectLightingTest : public fixtures::InstanceTest
{
 protected:
   InteriorInstance *ghost = nullptr;
   void SetUp() override
   {
      InstanceTest::SetUp();
      writeInterior("rooms.eif", litRoomsText());
      InteriorInstance *server = place("rooms.eif");
      ASSERT_NE(server, nullptr);
      ghost = new InteriorInstance;
      ghost->getNetFlags().set(NetObject::GhostCopy);
      // The name and checksum must be copied before deleteObject below ends the server instance.
      ghost->mInteriorFileName = server->mInteriorFileName;
      ghost->mCRC = server->mCRC;
      server->deleteObject();
      ASSERT_TRUE(ghost->registerObject());
   }
   void TearDown() override
   {
      // Objects go before the ghost, because their mLightingInfo.mInterior refers to it. The ghost
      // is still null if SetUp stopped at an early assertion.
      for (SceneObject *obj : mPlaced)
         obj->deleteObject();
      if (ghost)
         ghost->deleteObject();
      InstanceTest::TearDown();
   }
   std::vector<SceneObject *> mPlaced;
   // A small client object standing at (x, y) on the floor.
   SceneObject *standAt(F32 x, F32 y)
   {
      SceneObject *obj = new SceneObject;
      obj->getNetFlags().set(NetObject::GhostCopy);
      obj->mObjBox = Box3F(-0.2f, -0.2f, 0.0f, 0.2f, 0.2f, 1.0f);
      // EXPECT rather than ASSERT, since a fatal gtest assertion can only be used in a function
      // returning void.
      EXPECT_TRUE(obj->registerObject());
      obj->addToScene();
      MatrixF at;
      at.setColumn(3, Point3F(x, y, 0.1f));
      obj->setTransform(at);
      mPlaced.push_back(obj);
      return obj;
   }
   static void expectColor(const ColorF &c, F32 r, F32 g, F32 b)
   {
      EXPECT_NEAR(c.red, r, 1e-5f);
      EXPECT_NEAR(c.green, g, 1e-5f);
      EXPECT_NEAR(c.blue, b, 1e-5f);
   }
};

TEST_F(ObjectLightingTest, AnObjectTakesTheFloorsLitColourUnderNormalAndAlarmLighting)
{
   ghost->activateLight(0, 0);
   ghost->updateAllLights(1000);          // the lamp at (100, 50, 0)
   ghost->setAlarmMode(true);
   ghost->updateAllLights(1000);          // the siren at (100, 0, 0), the lamp stays
   // Set directly, so the final check of each case expects the normal colour while the lit alarm
   // colours stay in place for comparison.
   ghost->mAlarmState = false;

   struct Case { const char *room; F32 x; ColorF normal, alarm; };
   // An unlit floor is 64 in each channel. The lamp adds (100, 50, 0) to the middle room's normal
   // colour, giving 164, 114, 64; the siren adds (100, 0, 0) to the west room's alarm colour only.
   // No light reaches the east room.
   const Case cases[] = {
      { "middle", 7.0f, ColorF(164 / 255.0f, 114 / 255.0f, 64 / 255.0f, 1), ColorF(64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1) },
      { "west",   2.0f, ColorF(64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1), ColorF(164 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1) },
      { "east",  12.0f, ColorF(64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1), ColorF(64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1) },
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.room);
      SceneObject *obj = standAt(c.x, 2.0f);
      ColorF got;
      ASSERT_TRUE(obj->getLightingAmbientColor(&got));
      EXPECT_TRUE(obj->mLightingInfo.mUseInfo);
      EXPECT_EQ(obj->mLightingInfo.mLightSource, 0u);
      EXPECT_EQ(obj->mLightingInfo.mInterior.getObject(), ghost);
      expectColor(obj->mLightingInfo.mDefaultColor, c.normal.red, c.normal.green, c.normal.blue);
      expectColor(obj->mLightingInfo.mAlarmColor, c.alarm.red, c.alarm.green, c.alarm.blue);
      // A first query returns the full target colour at once; easing applies only from a previous
      // colour.
      expectColor(got, c.normal.red, c.normal.green, c.normal.blue);
   }
}

TEST_F(ObjectLightingTest, InTheOpenThereIsNoColour)
{
   SceneObject *obj = standAt(30.0f, 30.0f);
   // The nines are a marker: a failed query must leave the caller's colour untouched.
   ColorF got(9, 9, 9, 9);
   EXPECT_FALSE(obj->getLightingAmbientColor(&got));
   EXPECT_FALSE(obj->mLightingInfo.mHasLastColor);
   EXPECT_EQ(got.red, 9.0f);
}

TEST_F(ObjectLightingTest, ANewColourIsEasedIntoAtAFifthOfAUnitPerSecond)
{
   SceneObject *obj = standAt(7.0f, 2.0f);
   ColorF got;
   ASSERT_TRUE(obj->getLightingAmbientColor(&got));   // unlit: 64/255 everywhere
   const F32 base = 64 / 255.0f;
   expectColor(got, base, base, base);

   ghost->activateLight(0, 0);
   ghost->updateAllLights(1000);
   // The object has not moved, so its stored floor colour is marked stale by hand after the lamp
   // changed.
   obj->mLightingInfo.mDirty = true;
   winState.currentTime += 100;                        // 100 ms: at most 0.2 per channel
   ASSERT_TRUE(obj->getLightingAmbientColor(&got));
   // Red has 100/255 = 0.392 to climb and is held at 0.2; green needs only 50/255 = 0.196, so it
   // arrives in one step.
   expectColor(got, base + 0.2f, 114 / 255.0f, base);  // red still climbing toward 164; green (114) reached
   winState.currentTime += 1000;
   ASSERT_TRUE(obj->getLightingAmbientColor(&got));
   expectColor(got, 164 / 255.0f, 114 / 255.0f, base);

   // Alarm on: the floor goes dark by at most 0.2 each 100 ms too.
   ghost->mAlarmState = true;
   // mDirty is not set again: one query fills both the normal and the alarm colour, so flipping
   // mAlarmState is enough to change the target.
   winState.currentTime += 100;
   ASSERT_TRUE(obj->getLightingAmbientColor(&got));
   expectColor(got, 164 / 255.0f - 0.2f, base, base);   // green stops at its target
}

TEST_F(ObjectLightingTest, DrawingIndoorsLendsTheAmbientLightAndSwitchesVectorLightsOff)
{
   SceneObject *obj = standAt(7.0f, 2.0f);
   LightManager *lm = gClientSceneGraph->getLightManager();
   const U32 before = lm->getNumLights();
   obj->installLights();
   // This light is a static shared by all objects, so each installLights needs its uninstallLights
   // before another object is drawn.
   LightInfo &amb = SceneObject::LightingInfo::smAmbientLight;
   EXPECT_EQ(lm->getNumLights(), before + 1);
   EXPECT_EQ(amb.mType, LightInfo::Ambient);
   EXPECT_FALSE(lm->getVectorLightsEnabled());
   const F32 base = 64 / 255.0f;
   // The floor colour is split 0.3 to the directional part and 0.7 to the ambient part: 64/255 =
   // 0.251 gives about 0.075 and 0.176.
   EXPECT_NEAR(amb.mColor.red, 0.3f * base, 1e-6f);
   EXPECT_NEAR(amb.mAmbient.green, 0.7f * base, 1e-6f);
   EXPECT_NEAR(amb.mAmbient.alpha, 0.7f, 1e-6f);
   // -0.57735 is -1/sqrt(3), the downward component of a unit vector whose three components are
   // equal in size.
   EXPECT_NEAR(amb.mDirection.z, -0.57735f, 1e-6f);
   obj->uninstallLights();
   EXPECT_EQ(lm->getNumLights(), before);
   EXPECT_TRUE(lm->getVectorLightsEnabled());

   // In the open nothing is lent.
   SceneObject *out = standAt(30.0f, 30.0f);
   out->installLights();
   EXPECT_EQ(lm->getNumLights(), before);
   out->uninstallLights();
}

}
