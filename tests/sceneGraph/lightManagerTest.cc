//-----------------------------------------------------------------------------
// LightManager: scoring, the choice of lights and the per-object settings
// (no context needed), then the fixed-function state they leave in a real
// OpenGL context, read back light by light.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/stringTable.h"
#include "dgl/glTestContext.h"
#include "math/mBox.h"
#include "sceneGraph/lightManager.h"

namespace
{
// Points at the running test's error list, or is null between tests. The console takes a plain
// function as its consumer, so the fixture cannot be reached through an argument and has to be
// found through this global.
std::vector<std::string> *sgErrors = nullptr;

// Keeps only entries at Error level, so warnings and ordinary output don't disturb the tests that
// expect an empty list. Anything logged while no test is running is dropped.
void errorConsumer(ConsoleLogEntry::Level level, const char *line)
{
   if (sgErrors && level == ConsoleLogEntry::Error)
      sgErrors->push_back(line);
}

class LightManagerTest : public ::testing::Test
{
 protected:
   // A fresh fixture object is built for each test, so the list starts empty without being
   // cleared.
   std::vector<std::string> errors;

   // Runs once for each fixture class, and the derived GL fixture inherits it. The two guards let
   // a later run find the string table and console already up; only the consumer is added anew,
   // matched by its removal in TearDownTestSuite.
   static void SetUpTestSuite()
   {
      if (!StringTable)
         _StringTable::create();
      if (!Con::isActive())
         Con::init();
      Con::addConsumer(errorConsumer);
   }
   static void TearDownTestSuite()
   {
      Con::removeConsumer(errorConsumer);
   }
   void SetUp() override    { sgErrors = &errors; }
   // The pointer has to be cleared before the fixture and its error list are destroyed, or a later
   // console error would write into freed memory.
   void TearDown() override { sgErrors = nullptr; }
};

LightInfo pointLight(const Point3F &pos, F32 radius, const ColorF &colour = ColorF(1, 1, 1))
{
   LightInfo l;
   l.mType = LightInfo::Point;
   l.mPos = pos;
   l.mRadius = radius;
   l.mColor = colour;
   return l;
}

// Also builds spot lights. Position and radius keep their LightInfo defaults, so a caller that
// cares where a spot stands sets mPos afterwards.
LightInfo directional(LightInfo::Type type, const ColorF &colour, const ColorF &ambient,
                      const Point3F &dir = Point3F(0, 0, -1))
{
   LightInfo l;
   l.mType = type;
   l.mColor = colour;
   l.mAmbient = ambient;
   l.mDirection = dir;
   return l;
}
}

TEST_F(LightManagerTest, Scores)
{
   const SphereF sphere(Point3F(0, 0, 0), 2);
   struct Case { const char *what; LightInfo light; SphereF sphere; S32 score; };
   // The point scores fit a ratio of squares: (reach + sphere radius)² less distance², over sphere
   // radius². For the partial case that is 12² - 11.9² = 2.39, over 4, about 0.6 and so 60. The
   // ratio is capped at 100, and an exact touch still earns 1. Vector and ambient lights start at
   // 100 and gain up to 100 for the brightness of colour plus ambient: grey 0.2 + 0.1 gives 130.
   const Case cases[] = {
      {"point, sphere wholly in reach", pointLight({5, 0, 0}, 10), sphere, 100},
      {"point, reach just touches", pointLight({12, 0, 0}, 10), sphere, 1},
      {"point, out of reach", pointLight({13, 0, 0}, 10), sphere, 0},
      {"point, partly in reach", pointLight({0, 11.9f, 0}, 10), sphere, 60},   // 2.39 / 4 of the radius
      {"point without reach", pointLight({0, 0, 0}, 0), sphere, 0},
      {"point, sphere of no size inside reach", pointLight({3, 0, 0}, 10), SphereF({0, 0, 0}, 0), 100},
      {"point, sphere of no size beyond reach", pointLight({11, 0, 0}, 10), SphereF({0, 0, 0}, 0), 0},
      {"vector, white", directional(LightInfo::Vector, {1, 1, 1}, {0, 0, 0}), sphere, 200},
      {"vector, blue", directional(LightInfo::Vector, {0, 0, 1}, {0, 0, 0}), sphere, 107},
      {"ambient, colour plus ambient", directional(LightInfo::Ambient, {0.2f, 0.2f, 0.2f}, {0.1f, 0.1f, 0.1f}),
       sphere, 130},
      {"ambient, brighter than white is capped", directional(LightInfo::Ambient, {1, 1, 1}, {1, 1, 1}), sphere, 200},
      {"vector, negative colour is floored", directional(LightInfo::Vector, {-1, -1, -1}, {0, 0, 0}), sphere, 100},
      {"spot", directional(LightInfo::Spot, {1, 1, 1}, {1, 1, 1}), sphere, 1},
   };
   LightManager manager;
   for (const Case &c : cases)
   {
      LightInfo light = c.light;
      // No case expects -5, so a scoreLight that left the score untouched would be caught, even
      // where 0 is the right answer.
      light.mScore = -5;
      manager.scoreLight(&light, c.sphere);
      EXPECT_EQ(light.mScore, c.score) << c.what;
   }
}

TEST_F(LightManagerTest, BestLightsFirstUpToTheLimit)
{
   LightManager manager;
   manager.setMaxGLLights(2);
   LightInfo lights[4];
   const S32 scores[4] = {150, 50, 0, 80};
   for (U32 i = 0; i < 4; i++)
   {
      lights[i] = directional(LightInfo::Ambient, {0.1f * (i + 1), 0, 0}, {0, 0, 0});
      lights[i].mScore = scores[i];
      manager.addLight(&lights[i]);
   }

   // Without a volume argument the scores are taken as they stand, so the values set by hand above
   // decide. Of 150, 50, 0 and 80 the best two are lights 0 and 3.
   manager.installGLLights();
   EXPECT_TRUE(manager.areGLLightsInstalled());
   ASSERT_EQ(manager.getGLLightCount(), 2u);
   EXPECT_EQ(manager.getLight(0), &lights[0]);
   EXPECT_EQ(manager.getLight(1), &lights[3]);

   // A second installation without uninstalling adds nothing past the limit.
   manager.installGLLights();
   EXPECT_EQ(manager.getGLLightCount(), 2u);

   manager.uninstallGLLights();
   EXPECT_FALSE(manager.areGLLightsInstalled());
   EXPECT_EQ(manager.getGLLightCount(), 0u);

   // Lights scoring 0 are never installed, however much room is left.
   manager.setMaxGLLights(8);
   // The manager holds pointers to these objects, so changing a score here is seen by the next
   // installation without adding the lights again.
   for (LightInfo &l : lights)
      l.mScore = 0;
   manager.installGLLights();
   EXPECT_EQ(manager.getGLLightCount(), 0u);
   // An installation that chose no lights still counts as one: uninstalling it logs no error, as
   // the check below confirms.
   manager.uninstallGLLights();
   EXPECT_TRUE(errors.empty());
}

TEST_F(LightManagerTest, BoxIsLitAsTheSphereAroundIt)
{
   // The sphere round a 2-unit cube has radius sqrt(3): a light of reach 10
   // at distance 11.5 reaches it, though it would miss a sphere of radius 1.
   LightManager manager;
   LightInfo light = pointLight({11.5f, 0, 0}, 10);
   manager.addLight(&light);
   manager.installGLLights(Box3F(-1, -1, -1, 1, 1, 1));
   // In squares: (10 + 1.732)² - 11.5² is about 5.39, which over the sphere's radius² of 3 exceeds
   // 1, so the score is capped at 100.
   EXPECT_EQ(light.mScore, 100);
   EXPECT_EQ(manager.getGLLightCount(), 1u);
   manager.uninstallGLLights();
}

TEST_F(LightManagerTest, PerObjectSettingsReturnToDefaults)
{
   LightManager manager;
   LightInfo sun = directional(LightInfo::Vector, {1, 1, 1}, {0, 0, 0});
   LightInfo lamp = pointLight({1, 0, 0}, 10);
   manager.addLight(&sun);
   manager.addLight(&lamp);

   manager.setVectorLightsEnabled(false);
   manager.setVectorLightsAttenuation(0.25f);
   manager.setAmbientLightColor(ColorF(0.5f, 0.5f, 0.5f, 1));
   // Passing a sphere rescores the lights first. The disabled vector light drops to 0 and is left
   // out, while the lamp is chosen.
   manager.installGLLights(SphereF(Point3F(0, 0, 0), 1));
   EXPECT_EQ(sun.mScore, 0);
   EXPECT_EQ(manager.getGLLightCount(), 1u);
   EXPECT_EQ(manager.getLight(0), &lamp);
   manager.uninstallGLLights();

   // Uninstalling is what resets the per-object settings, so they must be set again before each
   // installation that needs them.
   EXPECT_TRUE(manager.getVectorLightsEnabled());
   EXPECT_EQ(manager.getVectorLightsAttenuation(), 1.0f);
   EXPECT_EQ(manager.getAmbientLightColor(), ColorF(0, 0, 0, 1));

   manager.installGLLights(SphereF(Point3F(0, 0, 0), 1));
   EXPECT_EQ(sun.mScore, 200);
   EXPECT_EQ(manager.getGLLightCount(), 2u);
   // With vector lights back on, the sun's 200 beats the lamp's 100 and it takes the first place.
   EXPECT_EQ(manager.getLight(0), &sun);
   manager.uninstallGLLights();
   EXPECT_TRUE(errors.empty());
}

TEST_F(LightManagerTest, UninstallingWithNothingInstalledReportsAndChangesNothing)
{
   LightManager manager;
   manager.setVectorLightsEnabled(false);
   manager.setVectorLightsAttenuation(0.5f);
   manager.uninstallGLLights();
   ASSERT_EQ(errors.size(), 1u);
   EXPECT_EQ(errors[0], "LightManager::uninstallGLLights: no lights installed!");
   // The failed call returns without the usual reset, so settings made for the coming object
   // survive it.
   EXPECT_FALSE(manager.getVectorLightsEnabled());
   EXPECT_EQ(manager.getVectorLightsAttenuation(), 0.5f);

   manager.installGLLights();
   manager.uninstallGLLights();
   manager.uninstallGLLights();
   // One error came from the first call and one from the last. The matched install and uninstall
   // between them added none, although the manager holds no lights.
   EXPECT_EQ(errors.size(), 2u);
}

TEST_F(LightManagerTest, RemovingALightMovesTheLastIntoItsPlace)
{
   LightManager manager;
   LightInfo a, b, c, stranger;
   manager.addLight(&a);
   manager.addLight(&b);
   manager.addLight(&c);
   // Removing a light that was not added is harmless and leaves the count at three.
   manager.removeLight(&stranger);
   EXPECT_EQ(manager.getNumLights(), 3u);
   manager.removeLight(&a);
   ASSERT_EQ(manager.getNumLights(), 2u);
   // The list a, b, c becomes c, b. Removal does not keep the order, so an index held across it
   // may name another light.
   EXPECT_EQ(manager.getLight(0), &c);
   EXPECT_EQ(manager.getLight(1), &b);
}

TEST_F(LightManagerTest, PointLightWithoutReachIsNeverInstalled)
{
   LightManager manager;
   LightInfo dark = pointLight({0, 0, 0}, 0);
   dark.mScore = 90;             // a score set by hand still cannot install it
   LightInfo lamp = pointLight({0, 0, 0}, 4);
   lamp.mScore = 40;
   manager.addLight(&dark);
   manager.addLight(&lamp);
   manager.installGLLights();
   // Only the lamp is counted, though the dark light has the higher score of 90 against 40.
   EXPECT_EQ(manager.getGLLightCount(), 1u);
   manager.uninstallGLLights();
}

//------------------------------------------------------------------------------
// With a context: the state left in OpenGL. Positions go through the
// modelview matrix when set, so it is the identity here.

namespace
{
class LightManagerGLTest : public LightManagerTest
{
 protected:
   void SetUp() override
   {
      LightManagerTest::SetUp();
      REQUIRE_GL_CONTEXT();
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      // OpenGL may hold several error flags and returns one per call, so the loop drains them all.
      // Otherwise TearDown would blame this test for an earlier error.
      while (glGetError() != GL_NO_ERROR)
         ;
   }
   void TearDown() override
   {
      // GoogleTest runs TearDown even when SetUp was cut short, so OpenGL is asked for errors only
      // when it is ready.
      if (DGLCaps::isReady())
      {
         EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
      }
      LightManagerTest::TearDown();
   }
};

// OpenGL writes one, three or four values depending on pname, and count must match that and not
// exceed 4. Entries it did not write stay at -9 and show up in a failed comparison.
std::vector<F32> lightParam(GLenum light, GLenum pname, U32 count = 4)
{
   GLfloat v[4] = {-9, -9, -9, -9};
   glGetLightfv(light, pname, v);
   return std::vector<F32>(v, v + count);
}

std::vector<F32> modelAmbient()
{
   GLfloat v[4] = {-9, -9, -9, -9};
   glGetFloatv(GL_LIGHT_MODEL_AMBIENT, v);
   return std::vector<F32>(v, v + 4);
}

// Writing V({...}) keeps the commas inside parentheses, where they don't split the arguments of
// EXPECT_EQ.
typedef std::vector<F32> V;
}

TEST_F(LightManagerGLTest, ChosenLightsAreEnabledInOrderAndOffAfterwards)
{
   LightManager manager;
   manager.initGL();
   GLint hardware = 0;
   glGetIntegerv(GL_MAX_LIGHTS, &hardware);
   // initGL raises or lowers the limit to what the driver offers, and a larger request is cut back
   // to that.
   EXPECT_EQ(manager.getMaxGLLights(), U32(hardware));
   manager.setMaxGLLights(1000);
   EXPECT_EQ(manager.getMaxGLLights(), U32(hardware));

   manager.setMaxGLLights(2);
   LightInfo lights[4];
   const S32 scores[4] = {150, 50, 0, 80};
   for (U32 i = 0; i < 4; i++)
   {
      // The red channel, 0.25 times the index, tells which light landed in which GL slot. Quarters
      // are exact in binary, so the values read back can be compared without a tolerance.
      lights[i] = directional(LightInfo::Ambient, {0.25f * i, 0.5f, 0.75f}, {0, 0, 0});
      lights[i].mScore = scores[i];
      manager.addLight(&lights[i]);
   }
   manager.setAmbientLightColor(ColorF(0.25f, 0.5f, 0.125f, 1));
   manager.installGLLights();

   EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
   EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
   EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
   EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
   EXPECT_EQ(lightParam(GL_LIGHT0, GL_DIFFUSE), V({0.0f, 0.5f, 0.75f, 1}));    // scored 150
   EXPECT_EQ(lightParam(GL_LIGHT1, GL_DIFFUSE), V({0.75f, 0.5f, 0.75f, 1}));   // scored 80
   EXPECT_EQ(modelAmbient(), V({0.25f, 0.5f, 0.125f, 1}));                      // the base (0, 0, 0, 0) plus the object's

   manager.uninstallGLLights();
   EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
   EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
   EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
   EXPECT_EQ(modelAmbient(), V({0, 0, 0, 0}));
}

TEST_F(LightManagerGLTest, SettingsByKindOfLight)
{
   LightManager manager;
   LightInfo lamp = pointLight({1, 2, 3}, 8, ColorF(0.5f, 0.25f, 1));
   lamp.mAmbient.set(0.5f, 0.5f, 0.5f);               // not used by point lights
   lamp.mScore = 100;
   LightInfo spot = directional(LightInfo::Spot, {0.25f, 0.5f, 0.75f}, {1, 1, 1}, Point3F(0, 1, 0));
   spot.mPos.set(4, 5, 6);
   spot.mScore = 90;
   // Ambient summing to 1.5 with attenuation 1 leaves half the diffuse light.
   LightInfo sun = directional(LightInfo::Vector, {1, 0.5f, 0.25f}, {0.5f, 0.5f, 0.5f}, Point3F(0, 0, -1));
   sun.mScore = 180;
   LightInfo sky = directional(LightInfo::Ambient, {0.5f, 0.5f, 0.5f}, {0.25f, 0.25f, 0.25f}, Point3F(1, 0, 0));
   sky.mScore = 170;
   // Added in an order unlike that of the scores (180, 170, 100, 90), so the slots below show the
   // sorting at work.
   manager.addLight(&lamp);
   manager.addLight(&spot);
   manager.addLight(&sun);
   manager.addLight(&sky);
   manager.installGLLights();
   ASSERT_EQ(manager.getGLLightCount(), 4u);

   // sun -> GL_LIGHT0, sky -> 1, lamp -> 2, spot -> 3
   EXPECT_EQ(lightParam(GL_LIGHT0, GL_POSITION), V({0, 0, 1, 0}));
   // The figures fit a factor of attenuation less a third of the ambient sum: 1 - 1.5 / 3 = 0.5.
   EXPECT_EQ(lightParam(GL_LIGHT0, GL_DIFFUSE), V({0.5f, 0.25f, 0.125f, 1}));
   EXPECT_EQ(lightParam(GL_LIGHT0, GL_AMBIENT), V({0.5f, 0.5f, 0.5f, 1}));
   EXPECT_EQ(lightParam(GL_LIGHT0, GL_SPECULAR), V({0, 0, 0, 0}));

   EXPECT_EQ(lightParam(GL_LIGHT1, GL_POSITION), V({-1, 0, 0, 0}));
   // Unlike the vector light, an ambient light keeps its full diffuse colour whatever its ambient
   // part.
   EXPECT_EQ(lightParam(GL_LIGHT1, GL_DIFFUSE), V({0.5f, 0.5f, 0.5f, 1}));
   EXPECT_EQ(lightParam(GL_LIGHT1, GL_AMBIENT), V({0.25f, 0.25f, 0.25f, 1}));

   EXPECT_EQ(lightParam(GL_LIGHT2, GL_POSITION), V({1, 2, 3, 1}));
   EXPECT_EQ(lightParam(GL_LIGHT2, GL_DIFFUSE), V({0.5f, 0.25f, 1, 1}));
   EXPECT_EQ(lightParam(GL_LIGHT2, GL_AMBIENT), V({0, 0, 0, 0}));
   EXPECT_EQ(lightParam(GL_LIGHT2, GL_SPECULAR), V({0, 0, 0, 0}));
   // 180 is OpenGL's value for a light that shines equally in all directions.
   EXPECT_EQ(lightParam(GL_LIGHT2, GL_SPOT_CUTOFF, 1), V({180}));
   EXPECT_EQ(lightParam(GL_LIGHT2, GL_CONSTANT_ATTENUATION, 1), V({0}));
   // The linear term is 1 / radius, here 1 / 8. With the other terms at 0, OpenGL's factor is 8 /
   // distance: 1 at the radius and one half at 16.
   EXPECT_EQ(lightParam(GL_LIGHT2, GL_LINEAR_ATTENUATION, 1), V({0.125f}));
   EXPECT_EQ(lightParam(GL_LIGHT2, GL_QUADRATIC_ATTENUATION, 1), V({0}));

   EXPECT_EQ(lightParam(GL_LIGHT3, GL_POSITION), V({4, 5, 6, 1}));
   // The spot was given (0, 1, 0), so its direction is reversed on the way to OpenGL too.
   EXPECT_EQ(lightParam(GL_LIGHT3, GL_SPOT_DIRECTION, 3), V({0, -1, 0}));
   EXPECT_EQ(lightParam(GL_LIGHT3, GL_DIFFUSE), V({0.25f, 0.5f, 0.75f, 1}));
   EXPECT_EQ(lightParam(GL_LIGHT3, GL_AMBIENT), V({0, 0, 0, 0}));
   manager.uninstallGLLights();

   // A weaker attenuation dims vector lights further; it cannot go below black.
   manager.setVectorLightsAttenuation(0.25f);
   manager.installGLLights();
   EXPECT_EQ(lightParam(GL_LIGHT0, GL_DIFFUSE), V({0, 0, 0, 1}));
   manager.uninstallGLLights();
   EXPECT_TRUE(errors.empty());
}
