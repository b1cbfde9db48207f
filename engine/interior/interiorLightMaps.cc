//-----------------------------------------------------------------------------
// Light-map rebuilding: before an instance's surfaces are drawn, those the
// light animation marked and that are about to be drawn get their region
// rebuilt from the base light map with every active light state that
// reaches them merged in, and the region is uploaded into the light-map
// texture. Surfaces not drawn keep their marks until they are.
//
// The base bitmap is never written: with sub-image uploads switched off
// ($pref::OpenGL::disableSubImage) the whole level goes up from a copy, so
// every rebuild starts from the unlit map.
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

void InteriorInstance::downloadLightmaps(SceneState *, Interior *interior, LightInfo &lightInfo)
{
   for (U32 i = 0; i < sgActivePolyListSize; i++)
   {
      const U32 surface = sgActivePolyList[i];
      if (surface >= lightInfo.mSurfaceInvalid.size() || !lightInfo.mSurfaceInvalid[surface])
         continue;
      updateLightMap(interior, lightInfo, surface);
      lightInfo.mSurfaceInvalid[surface] = false;
   }
}

void InteriorInstance::updateLightMap(Interior *interior, LightInfo &lightInfo, const U32 surfaceIndex)
{
   const Interior::Surface &surf = interior->mSurfaces[surfaceIndex];
   if (surf.lightCount == 0)
      return;
   const U32 lmHandle = getLMHandle(getDetailOf(interior));
   if (interior->mLMHandle == InteriorLMManager::NoHandle || lmHandle == InteriorLMManager::NoHandle)
      return;

   const U32 mapIndex = mAlarmState ? interior->mAlarmLMapIndices[surfaceIndex]
                                    : interior->mNormalLMapIndices[surfaceIndex];
   TextureHandle *handle = gInteriorLMManager.getHandle(interior->mLMHandle, lmHandle, mapIndex);
   TextureObject *tex = handle ? handle->getObject() : nullptr;
   if (!tex || !tex->bitmap)
      return;
   GBitmap *bmp = tex->bitmap;

   // The region of the base map, rows packed.
   const U32 width = bmp->getWidth() ? bmp->getWidth() : 1;
   const U32 bpp = bmp->bytesPerPixel;
   const U32 rowBytes = U32(surf.mapSizeX) * bpp;
   const U8 *src = bmp->pBits + (U32(surf.mapOffsetX) + U32(surf.mapOffsetY) * width) * bpp;
   for (U32 y = 0; y < surf.mapSizeY; y++)
      dMemcpy(newLightMapBuffer + y * rowBytes, src + y * width * bpp, rowBytes);

   for (U32 j = 0; j < surf.lightCount; j++)
   {
      const LightInfo::StateDataInfo &state = lightInfo.mStateDataInfo[surf.lightStateInfoStart + j];
      if (state.curMap && state.alarm == mAlarmState)
         intensityMapMerge(newLightMapBuffer, surf.mapSizeX, surf.mapSizeY, state.curMap, state.curColor);
   }

   if (!DGLCaps::isReady())
      return;
   // A texture registered before there was a context has no name yet.
   if (tex->texGLName == 0 && !TextureManager::createGLName(bmp, tex->clamp, 0, tex->type, tex))
      return;
   GLuint name = tex->texGLName;
   if (TextureManager::smUseSmallTextures && tex->smallTexGLName != 0)
      name = tex->smallTexGLName;
   glBindTexture(GL_TEXTURE_2D, name);
   glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

   if (!Con::getBoolVariable("$pref::OpenGL::disableSubImage", false))
   {
      glTexSubImage2D(GL_TEXTURE_2D, 0, surf.mapOffsetX, surf.mapOffsetY, surf.mapSizeX, surf.mapSizeY, GL_RGB,
                      GL_UNSIGNED_BYTE, newLightMapBuffer);
      return;
   }

   // The whole level from a copy with the region written in.
   const U32 height = bmp->getHeight() ? bmp->getHeight() : 1;
   const U32 levelBytes = width * height * bpp;
   U8 *copy = static_cast<U8 *>(dMalloc_r(levelBytes, __FILE_NAME__, __LINE__));
   dMemcpy(copy, bmp->pBits, levelBytes);
   U8 *dst = copy + (U32(surf.mapOffsetX) + U32(surf.mapOffsetY) * width) * bpp;
   for (U32 y = 0; y < surf.mapSizeY; y++)
      dMemcpy(dst + y * width * bpp, newLightMapBuffer + y * rowBytes, rowBytes);
   glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, GLsizei(width), GLsizei(height), 0, GL_RGB, GL_UNSIGNED_BYTE, copy);
   dFree(copy);
}
