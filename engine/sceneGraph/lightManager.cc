//-----------------------------------------------------------------------------
// LightManager: scoring, selection and the fixed-function light settings.
//-----------------------------------------------------------------------------
#include "sceneGraph/lightManager.h"

#include <GL/gl.h>

#include "console/console.h"
#include "platform/platform.h"
#include "dgl/dglCaps.h"
#include "math/mBox.h"

ColorF gOpenGLLightingAmbientColor(0.0f, 0.0f, 0.0f, 0.0f);
ColorF gOpenGLMaterialAmbientColor(0.0f, 0.0f, 0.0f, 0.0f);
ColorF gOpenGLMaterialDiffuseColor(1.0f, 1.0f, 1.0f, 1.0f);

// Nothing in the engine calls OpenGL before the context's capabilities are
// read, nor after the context is gone.
static bool glReady()
{
   return DGLCaps::isReady();
}

static F32 clampUnit(F32 v)
{
   return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

static S32 roundToInt(F32 v)
{
   return S32(mFloor(v + 0.5f));
}

LightInfo::LightInfo()
   : mType(Point), mColor(0.0f, 0.0f, 0.0f, 1.0f), mAmbient(0.0f, 0.0f, 0.0f, 1.0f), mRadius(0.0f), mScore(0)
{
}

//------------------------------------------------------------------------------
// OpenGL guarantees at least eight lights; the real figure is read from the
// context the first time one is ready.

LightManager::LightManager()
   : mMaxGLLights(8), mGLLightCount(0), mGLLightsInstalled(false), mGLInitialized(false),
     mVectorLightsEnabled(true), mVectorLightsAttenuation(1.0f), mAmbientLightColor(0.0f, 0.0f, 0.0f, 1.0f)
{
}

void LightManager::initGL()
{
   if (mGLInitialized || !glReady())
      return;
   GLint count = 0;
   glGetIntegerv(GL_MAX_LIGHTS, &count);
   mMaxGLLights = count > 0 ? U32(count) : 0;
   mGLInitialized = true;
}

void LightManager::setMaxGLLights(U32 count)
{
   initGL();
   mMaxGLLights = count;
   if (glReady())
   {
      GLint limit = 0;
      glGetIntegerv(GL_MAX_LIGHTS, &limit);
      mMaxGLLights = getMin(count, limit > 0 ? U32(limit) : 0u);
   }
}

void LightManager::addLight(LightInfo *light)
{
   mLights.push_back(light);
}

void LightManager::removeLight(LightInfo *light)
{
   const S32 at = mLights.find_next(light);
   if (at >= 0)
      mLights.erase_fast(U32(at));
}

//------------------------------------------------------------------------------
// A point light scores by how much of the sphere's radius its reach overlaps;
// a sphere of no size counts as fully lit when it lies within the reach. A
// point light with no reach lights nothing (and could not be attenuated).

void LightManager::scoreLight(LightInfo *light, const SphereF &sphere) const
{
   switch (light->mType)
   {
      case LightInfo::Point:
      {
         light->mScore = 0;
         if (!(light->mRadius > 0.0f))
            break;
         const F32 distSq = (light->mPos - sphere.center).lenSquared();
         const F32 radiusSq = sphere.radius * sphere.radius;
         const F32 reach = (sphere.radius + light->mRadius) * (sphere.radius + light->mRadius);
         if (distSq > reach)
            break;
         if (radiusSq == 0.0f)
         {
            light->mScore = 100;
            break;
         }
         const F32 overlap = getMin(radiusSq, reach - distSq);
         light->mScore = roundToInt(overlap / radiusSq * 99.0f) + 1;
         break;
      }
      case LightInfo::Vector:
      case LightInfo::Ambient:
      {
         const F32 brightness = 0.346f * (light->mColor.red + light->mAmbient.red) +
                                0.588f * (light->mColor.green + light->mAmbient.green) +
                                0.07f * (light->mColor.blue + light->mAmbient.blue);
         light->mScore = roundToInt(100.0f * clampUnit(brightness)) + 100;
         break;
      }
      case LightInfo::Spot:
      default:
         light->mScore = 1;
         break;
   }
}

S32 LightManager::compareLights(const void *a, const void *b)
{
   const S32 scoreA = (*static_cast<LightInfo *const *>(a))->mScore;
   const S32 scoreB = (*static_cast<LightInfo *const *>(b))->mScore;
   // The sign of scoreB - scoreA, without its overflow for extreme scores.
   return scoreB > scoreA ? 1 : (scoreB < scoreA ? -1 : 0);
}

void LightManager::installGLLights(const SphereF &sphere)
{
   for (U32 i = 0; i < mLights.size(); i++)
   {
      LightInfo *light = mLights[i];
      if (light->mType == LightInfo::Vector && !mVectorLightsEnabled)
         light->mScore = 0;
      else
         scoreLight(light, sphere);
   }
   installGLLights();
}

void LightManager::installGLLights(const Box3F &box)
{
   const Point3F centre = (box.min + box.max) * 0.5f;
   installGLLights(SphereF(centre, (box.max - centre).len()));
}

//------------------------------------------------------------------------------
// The limit counts every light enabled, so installing twice without
// uninstalling never runs past the hardware lights.

void LightManager::installGLLights()
{
   initGL();
   mGLLightsInstalled = true;

   if (mLights.size() > 1)
      dQsort(mLights.address(), mLights.size(), sizeof(LightInfo *), compareLights);
   for (U32 i = 0; i < mLights.size() && mGLLightCount < mMaxGLLights; i++)
   {
      if (mLights[i]->mScore == 0)
         break;
      installGLLight(mLights[i]);
   }

   if (glReady())
   {
      const GLfloat ambient[4] = {
         gOpenGLLightingAmbientColor.red + mAmbientLightColor.red,
         gOpenGLLightingAmbientColor.green + mAmbientLightColor.green,
         gOpenGLLightingAmbientColor.blue + mAmbientLightColor.blue,
         gOpenGLLightingAmbientColor.alpha + mAmbientLightColor.alpha,
      };
      glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
      glEnable(GL_LIGHTING);
   }
}

//------------------------------------------------------------------------------
// Point lights fade linearly over their reach; spot lights set only their
// place, aim and colour; vector and ambient lights are directional (w = 0),
// shining along mDirection, so OpenGL is given the way back to the light.
// A point light without a positive reach is refused and takes no light slot.

bool LightManager::installGLLight(LightInfo *light)
{
   if (mGLLightCount >= mMaxGLLights)
      return false;
   if (light->mType == LightInfo::Point && !(light->mRadius > 0.0f))
      return false;

   const GLenum id = GLenum(GL_LIGHT0 + mGLLightCount);
   mGLLightCount++;
   if (!glReady())
      return true;

   GLfloat diffuse[4] = {light->mColor.red, light->mColor.green, light->mColor.blue, 1.0f};
   const GLfloat ambient[4] = {light->mAmbient.red, light->mAmbient.green, light->mAmbient.blue, 1.0f};
   const GLfloat position[4] = {light->mPos.x, light->mPos.y, light->mPos.z, 1.0f};
   const GLfloat direction[4] = {-light->mDirection.x, -light->mDirection.y, -light->mDirection.z, 0.0f};
   const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};

   glEnable(id);
   switch (light->mType)
   {
      case LightInfo::Point:
         glLightfv(id, GL_POSITION, position);
         glLightfv(id, GL_DIFFUSE, diffuse);
         glLightfv(id, GL_AMBIENT, zero);
         glLightfv(id, GL_SPECULAR, zero);
         glLightf(id, GL_SPOT_CUTOFF, 180.0f);
         glLightf(id, GL_CONSTANT_ATTENUATION, 0.0f);
         glLightf(id, GL_LINEAR_ATTENUATION, 1.0f / light->mRadius);
         glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
         break;

      case LightInfo::Spot:
         glLightfv(id, GL_POSITION, position);
         glLightfv(id, GL_SPOT_DIRECTION, direction);
         glLightfv(id, GL_DIFFUSE, diffuse);
         glLightfv(id, GL_AMBIENT, zero);
         glLightfv(id, GL_SPECULAR, zero);
         break;

      case LightInfo::Vector:
      {
         // Strong ambient light leaves less for the directional part.
         const F32 f = clampUnit(mVectorLightsAttenuation -
                                 (light->mAmbient.red + light->mAmbient.green + light->mAmbient.blue) / 3.0f);
         diffuse[0] *= f;
         diffuse[1] *= f;
         diffuse[2] *= f;
      }
         [[fallthrough]];
      case LightInfo::Ambient:
         glLightfv(id, GL_POSITION, direction);
         glLightfv(id, GL_DIFFUSE, diffuse);
         glLightfv(id, GL_AMBIENT, ambient);
         glLightfv(id, GL_SPECULAR, zero);
         break;
   }
   return true;
}

void LightManager::uninstallGLLights()
{
   if (!mGLLightsInstalled)
   {
      Con::errorf(ConsoleLogEntry::General, "LightManager::uninstallGLLights: no lights installed!");
      return;
   }

   mGLLightsInstalled = false;
   mAmbientLightColor.set(0.0f, 0.0f, 0.0f, 1.0f);
   mVectorLightsAttenuation = 1.0f;
   mVectorLightsEnabled = true;

   if (glReady())
   {
      const GLfloat ambient[4] = {gOpenGLLightingAmbientColor.red, gOpenGLLightingAmbientColor.green,
                                  gOpenGLLightingAmbientColor.blue, gOpenGLLightingAmbientColor.alpha};
      glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
      glDisable(GL_LIGHTING);
      for (U32 i = 0; i < mGLLightCount; i++)
         glDisable(GLenum(GL_LIGHT0 + i));
   }
   mGLLightCount = 0;
}
