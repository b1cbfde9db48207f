//-----------------------------------------------------------------------------
// Scene objects' lights from the client graph's light manager: an object
// under an interior roof lends the manager one ambient light in the colour
// of the floor below it and is drawn without the vector lights (the sun does
// not reach indoors); one on terrain has the vector lights dimmed by the
// brightness of the terrain's light map under it.
//-----------------------------------------------------------------------------
#include "sceneGraph/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/sceneLightingCalls.h"
#include "sim/sceneObject.h"

LightInfo SceneObject::LightingInfo::smAmbientLight;

namespace
{
   void installObjectLights(SceneObject *obj, bool haveColor, const ColorF &c)
   {
      if (!gClientSceneGraph)
         return;
      LightManager *lm = gClientSceneGraph->getLightManager();
      if (haveColor)
      {
         if (obj->mLightingInfo.mLightSource == 0)
         {
            LightInfo &ambient = SceneObject::LightingInfo::smAmbientLight;
            ambient.mType = LightInfo::Ambient;
            ambient.mDirection.set(0.57735f, 0.57735f, -0.57735f);
            ambient.mColor = ColorF(c.red * 0.3f, c.green * 0.3f, c.blue * 0.3f, c.alpha * 0.3f);
            ambient.mAmbient = ColorF(c.red * 0.7f, c.green * 0.7f, c.blue * 0.7f, c.alpha * 0.7f);
            lm->addLight(&ambient);
            lm->setVectorLightsEnabled(false);
         }
         else
         {
            F32 a = (c.red + c.green + c.blue) / 3.0f;
            lm->setVectorLightsAttenuation(a < 0 ? 0 : (a > 1 ? 1 : a));
         }
      }
      lm->installGLLights(obj->mRenderWorldBox);
   }

   void uninstallObjectLights(SceneObject *)
   {
      if (!gClientSceneGraph)
         return;
      LightManager *lm = gClientSceneGraph->getLightManager();
      lm->removeLight(&SceneObject::LightingInfo::smAmbientLight);
      lm->uninstallGLLights();
   }

   const SceneLightManagerCalls sgCalls = { installObjectLights, uninstallObjectLights };

   struct InstallLightManagerCalls
   {
      InstallLightManagerCalls() { gSceneLightManagerCalls = &sgCalls; }
   } sgInstall;
}
