//-----------------------------------------------------------------------------
// Light-map rebuilding: before an instance's surfaces are drawn, those the
// light animation marked and that are about to be drawn get their region
// rebuilt from the base light map with every active light state that
// reaches them merged in, and the region is uploaded into the light-map
// texture. Surfaces not drawn keep their marks until they are.
//
// The base bitmap is never written: with sub-image uploads switched off
// ($pref::OpenGL::disableSubImage) each map touched goes up whole from a
// copy in which every lit surface of the map is rebuilt, so every rebuild
// starts from the unlit map.
//-----------------------------------------------------------------------------
#include "interior/interiorInstance.h"

#include <GL/gl.h>

#include "console/console.h"
#include "dgl/dglCaps.h"
#include "dgl/gBitmap.h"
#include "dgl/gTexManager.h"
#include "interior/interior.h"
#include "interior/interiorLMManager.h"
#include "platform/platform.h"

U16 sgActivePolyList[65536];
U32 sgActivePolyListSize = 0;

namespace
{
   // 256 x 256 RGB: any region, whose sides are 8-bit.
   U8 newLightMapBuffer[256 * 256 * 3];
}

U32 InteriorInstance::getDetailOf(const Interior *interior) const
{
   for (U32 d = 0; d < mInteriorRes->getNumDetailLevels(); d++)
      if (getInterior(d) == interior)
         return d;
   return 0;
}

namespace
{
   // The texture of a surface's light map in the instance's current mode;
   // null when there is none to write.
   TextureObject *lightMapTexture(InteriorInstance *inst, Interior *interior, U32 surfaceIndex, U32 *mapIndex)
   {
      const U32 lmHandle = inst->getLMHandle(inst->getDetailOf(interior));
      if (interior->mLMHandle == InteriorLMManager::NoHandle || lmHandle == InteriorLMManager::NoHandle)
         return nullptr;
      *mapIndex = inst->mAlarmState ? interior->mAlarmLMapIndices[surfaceIndex]
                                    : interior->mNormalLMapIndices[surfaceIndex];
      TextureHandle *handle = gInteriorLMManager.getHandle(interior->mLMHandle, lmHandle, *mapIndex);
      TextureObject *tex = handle ? handle->getObject() : nullptr;
      return tex && tex->bitmap ? tex : nullptr;
   }

   // Binds the texture for an upload, giving it a name first when it was
   // registered before there was a context; false without a context.
   bool bindForUpload(TextureObject *tex)
   {
      if (!DGLCaps::isReady())
         return false;
      if (tex->texGLName == 0 && !TextureManager::createGLName(tex->bitmap, tex->clamp, 0, tex->type, tex))
         return false;
      GLuint name = tex->texGLName;
      if (TextureManager::smUseSmallTextures && tex->smallTexGLName != 0)
         name = tex->smallTexGLName;
      glBindTexture(GL_TEXTURE_2D, name);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      return true;
   }
}

// The surface's region of the base map, rows packed, with every active
// state of the current mode merged in.
void InteriorInstance::buildLightMapRegion(Interior *interior, LightInfo &lightInfo, U32 surfaceIndex,
                                           const GBitmap *base, U8 *out)
{
   const Interior::Surface &surf = interior->mSurfaces[surfaceIndex];
   const U32 width = base->getWidth();
   const U32 bpp = base->bytesPerPixel;
   const U32 rowBytes = U32(surf.mapSizeX) * bpp;
   const U8 *src = base->pBits + (U32(surf.mapOffsetX) + U32(surf.mapOffsetY) * width) * bpp;
   for (U32 y = 0; y < surf.mapSizeY; y++)
      dMemcpy(out + y * rowBytes, src + y * width * bpp, rowBytes);
   for (U32 j = 0; j < surf.lightCount; j++)
   {
      const LightInfo::StateDataInfo &state = lightInfo.mStateDataInfo[surf.lightStateInfoStart + j];
      if (state.curMap && state.alarm == mAlarmState)
         intensityMapMerge(out, surf.mapSizeX, surf.mapSizeY, state.curMap, state.curColor);
   }
}

void InteriorInstance::downloadLightmaps(SceneState *, Interior *interior, LightInfo &lightInfo)
{
   // Whole-level uploads rebuild each touched map once, after the marks.
   const bool wholeMaps = Con::getBoolVariable("$pref::OpenGL::disableSubImage", false);
   Vector<U32> touched;
   for (U32 i = 0; i < sgActivePolyListSize; i++)
   {
      const U32 surface = sgActivePolyList[i];
      if (surface >= lightInfo.mSurfaceInvalid.size() || !lightInfo.mSurfaceInvalid[surface])
         continue;
      lightInfo.mSurfaceInvalid[surface] = false;
      if (!wholeMaps)
      {
         updateLightMap(interior, lightInfo, surface);
         continue;
      }
      U32 map = 0;
      if (interior->mSurfaces[surface].lightCount && lightMapTexture(this, interior, surface, &map))
      {
         bool seen = false;
         for (U32 k = 0; k < touched.size(); k++)
            seen |= touched[k] == map;
         if (!seen)
            touched.push_back(map);
      }
   }
   for (U32 k = 0; k < touched.size(); k++)
      uploadWholeLightMap(interior, lightInfo, touched[k]);
}

void InteriorInstance::updateLightMap(Interior *interior, LightInfo &lightInfo, const U32 surfaceIndex)
{
   const Interior::Surface &surf = interior->mSurfaces[surfaceIndex];
   if (surf.lightCount == 0)
      return;
   U32 map = 0;
   TextureObject *tex = lightMapTexture(this, interior, surfaceIndex, &map);
   if (!tex)
      return;
   if (Con::getBoolVariable("$pref::OpenGL::disableSubImage", false))
   {
      uploadWholeLightMap(interior, lightInfo, map);
      return;
   }
   buildLightMapRegion(interior, lightInfo, surfaceIndex, tex->bitmap, newLightMapBuffer);
   if (bindForUpload(tex))
      glTexSubImage2D(GL_TEXTURE_2D, 0, surf.mapOffsetX, surf.mapOffsetY, surf.mapSizeX, surf.mapSizeY, GL_RGB,
                      GL_UNSIGNED_BYTE, newLightMapBuffer);
}

// A copy of the base level with every lit surface of that map rebuilt in it,
// uploaded whole: the base bitmap is never written, so every rebuild starts
// from the unlit map, and surfaces rebuilt earlier keep their light.
void InteriorInstance::uploadWholeLightMap(Interior *interior, LightInfo &lightInfo, U32 map)
{
   TextureObject *tex = nullptr;
   for (U32 s = 0; s < interior->mSurfaces.size() && !tex; s++)
   {
      U32 m = 0;
      TextureObject *t = lightMapTexture(this, interior, s, &m);
      if (t && m == map)
         tex = t;
   }
   if (!tex)
      return;
   const GBitmap *base = tex->bitmap;
   const U32 width = base->getWidth(), height = base->getHeight(), bpp = base->bytesPerPixel;
   const U32 levelBytes = width * height * bpp;
   U8 *copy = static_cast<U8 *>(dMalloc_r(levelBytes, __FILE_NAME__, __LINE__));
   dMemcpy(copy, base->pBits, levelBytes);
   for (U32 s = 0; s < interior->mSurfaces.size(); s++)
   {
      const Interior::Surface &surf = interior->mSurfaces[s];
      U32 m = 0;
      if (!surf.lightCount || !lightMapTexture(this, interior, s, &m) || m != map)
         continue;
      buildLightMapRegion(interior, lightInfo, s, base, newLightMapBuffer);
      const U32 rowBytes = U32(surf.mapSizeX) * bpp;
      U8 *dst = copy + (U32(surf.mapOffsetX) + U32(surf.mapOffsetY) * width) * bpp;
      for (U32 y = 0; y < surf.mapSizeY; y++)
         dMemcpy(dst + y * width * bpp, newLightMapBuffer + y * rowBytes, rowBytes);
   }
   if (bindForUpload(tex))
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, GLsizei(width), GLsizei(height), 0, GL_RGB, GL_UNSIGNED_BYTE, copy);
   dFree(copy);
}
