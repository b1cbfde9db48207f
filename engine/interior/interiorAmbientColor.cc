//-----------------------------------------------------------------------------
// The colour an interior gives an object standing on it: the light-map texel
// of the floor surface under the object, with the instance's current light
// states added, once for normal and once for alarm lighting. Installed for
// scene objects' ambient lighting.
//-----------------------------------------------------------------------------
#include "interior/interiorInstance.h"

#include <cmath>

#include "dgl/gBitmap.h"
#include "dgl/gTexManager.h"
#include "interior/interior.h"
#include "interior/interiorLMManager.h"
#include "sim/sceneLightingCalls.h"

namespace
{
   // The base light map: the manager's texture once the interior is drawn,
   // the interior's own bitmap before.
   const GBitmap *baseLightMap(InteriorInstance *inst, Interior *it, U32 map)
   {
      if (it->mLMHandle == InteriorLMManager::NoHandle)
         return map < it->mLightmaps.size() ? it->mLightmaps[map] : nullptr;
      const U32 instHandle = inst->mLMHandle != InteriorLMManager::NoHandle ? inst->mLMHandle : 0;
      TextureHandle *h = gInteriorLMManager.getHandle(it->mLMHandle, instHandle, map);
      return h ? h->getBitmap() : nullptr;
   }

   // The lit texel (x, y) of a surface in one mode, as a colour of 0 to 1.
   ColorF litTexel(InteriorInstance *inst, Interior *it, U32 s, bool alarm, const Point3F &p)
   {
      const Interior::Surface &surf = it->mSurfaces[s];
      const U32 map = alarm ? it->mAlarmLMapIndices[s] : it->mNormalLMapIndices[s];
      const GBitmap *bmp = baseLightMap(inst, it, map);
      if (!bmp)
         return ColorF(0.5f, 0.5f, 0.5f, 1.0f);
      const Interior::TexGenPlanes &tg = it->mLMTexGenEQs[s];
      const F32 u = tg.planeX.x * p.x + tg.planeX.y * p.y + tg.planeX.z * p.z + tg.planeX.d;
      const F32 v = tg.planeY.x * p.x + tg.planeY.y * p.y + tg.planeY.z * p.z + tg.planeY.d;
      // Kept inside the surface's region whatever the hit's rounding.
      S32 x = S32(std::floor(u * F32(bmp->getWidth()))) - surf.mapOffsetX;
      S32 y = S32(std::floor(v * F32(bmp->getHeight()))) - surf.mapOffsetY;
      x = x < 0 ? 0 : (x >= surf.mapSizeX ? surf.mapSizeX - 1 : x);
      y = y < 0 ? 0 : (y >= surf.mapSizeY ? surf.mapSizeY - 1 : y);
      const U8 *px = bmp->pixelAddress(surf.mapOffsetX + x, surf.mapOffsetY + y, 0);
      U32 rgb[3] = { px[0], px[1], px[2] };
      if (s < it->mSurfaces.size() && inst->mLightInfo.size())
      {
         const InteriorInstance::LightInfo &info = inst->mLightInfo[0];
         for (U32 j = 0; j < surf.lightCount; j++)
         {
            const InteriorInstance::LightInfo::StateDataInfo &st = info.mStateDataInfo[surf.lightStateInfoStart + j];
            if (!st.curMap || st.alarm != alarm)
               continue;
            const U32 i = st.curMap[y * surf.mapSizeX + x];
            rgb[0] += (st.curColor.red * i + 128) >> 8;
            rgb[1] += (st.curColor.green * i + 128) >> 8;
            rgb[2] += (st.curColor.blue * i + 128) >> 8;
         }
      }
      return ColorF((rgb[0] > 255 ? 255 : rgb[0]) / 255.0f, (rgb[1] > 255 ? 255 : rgb[1]) / 255.0f,
                    (rgb[2] > 255 ? 255 : rgb[2]) / 255.0f, 1.0f);
   }

   bool interiorColor(SceneObject *obj, const RayInfo &hit, ColorF *normal, ColorF *alarm)
   {
      InteriorInstance *inst = dynamic_cast<InteriorInstance *>(obj);
      Interior *it = inst ? inst->getInterior(0) : nullptr;
      if (!it || hit.face >= it->mSurfaces.size())
         return false;
      Point3F p = hit.point;
      inst->mWorldToObj.mulP(p);
      const Point3F &scale = inst->mObjScale;
      p.set(scale.x ? p.x / scale.x : p.x, scale.y ? p.y / scale.y : p.y, scale.z ? p.z / scale.z : p.z);
      *normal = litTexel(inst, it, hit.face, false, p);
      *alarm = litTexel(inst, it, hit.face, true, p);
      return true;
   }

   bool interiorAlarm(SceneObject *obj)
   {
      InteriorInstance *inst = dynamic_cast<InteriorInstance *>(obj);
      return inst && inst->mAlarmState;
   }

   const SceneLightingCalls sgCalls = { interiorColor, interiorAlarm, nullptr };

   struct InstallInteriorLighting
   {
      InstallInteriorLighting() { gSceneLightingCalls = &sgCalls; }
   } sgInstall;
}
