//-----------------------------------------------------------------------------
// Interior::prepForRendering: what a client needs before it draws an
// interior: its light maps shared through the light-map manager, its
// material textures, environment maps, the special textures and the texture
// and light-map coordinates of every winding entry.
//-----------------------------------------------------------------------------
#include "interior/interior.h"

#include <cmath>

#include "console/simBase.h"
#include "dgl/gTexManager.h"
#include "dgl/materialList.h"
#include "dgl/materialPropertyMap.h"
#include "interior/interiorLMManager.h"
#include "platform/platform.h"

namespace
{
   // Evaluates both plane equations at the point; the two results are the texture coordinates.
   Point2F texGen(const Interior::TexGenPlanes &tg, const Point3F &p)
   {
      return Point2F(tg.planeX.x * p.x + tg.planeX.y * p.y + tg.planeX.z * p.z + tg.planeX.d,
                     tg.planeY.x * p.x + tg.planeY.y * p.y + tg.planeY.z * p.z + tg.planeY.d);
   }
}

bool Interior::prepForRendering()
{
   if (mPreppedForRender)
      return true;

   // Registered once: a failed material load leaves the interior unprepared
   // but its light maps already belong to the manager.
   if (mLMHandle == InteriorLMManager::NoHandle)
      gInteriorLMManager.addInterior(mLMHandle, mLightmaps.size(), this);

   mMaterialList->mTextureType = InteriorTexture;
   mMaterialList->mClampToEdge = false;
   // A failed load does not stop the preparation. The rest still runs, and the result decides at
   // the end whether the next call tries again.
   const bool loaded = mMaterialList->load();

   // Environment maps from the material property map, by material name.
   const MaterialPropertyMap *props = dynamic_cast<MaterialPropertyMap *>(Sim::findObject("MaterialPropertyMap"));
   const U32 materials = mMaterialList->size();
   // A call after a failed load finds handles from the previous attempt, so they are freed before
   // the arrays are resized.
   for (U32 i = 0; i < mEnvironMaps.size(); i++)
      delete mEnvironMaps[i];
   mEnvironMaps.setSize(materials);
   mEnvironFactors.setSize(materials);
   mValidEnvironMaps = 0;
   for (U32 i = 0; i < materials; i++)
   {
      // Both arrays run parallel to the material list: a material without an environment map keeps
      // a null handle and factor 1, and mValidEnvironMaps counts the others.
      mEnvironMaps[i] = nullptr;
      mEnvironFactors[i] = 1.0f;
      const char *name = mMaterialList->getMaterialName(i);
      const MaterialPropertyMap::MapEntry *entry = props && name ? props->getMapEntry(name) : nullptr;
      if (entry && entry->environMapName)
      {
         mEnvironMaps[i] = new (__FILE_NAME__, __LINE__) TextureHandle(entry->environMapName, MeshTexture, false);
         mEnvironFactors[i] = entry->environMapFactor;
         mValidEnvironMaps++;
      }
   }

   delete mWhite;
   delete mWhiteRGB;
   delete mLightFalloff;
   mWhite = new (__FILE_NAME__, __LINE__) TextureHandle("special/whiteAlpha255", MeshTexture, false);
   mWhiteRGB = new (__FILE_NAME__, __LINE__) TextureHandle("special/whiteNoAlpha", MeshTexture, false);
   mLightFalloff = new (__FILE_NAME__, __LINE__) TextureHandle("special/lightFalloffMono", BitmapTexture, true);

   // Needs the loaded materials, because it reads their texture widths.
   setupAveTexGenLength();

   // Coordinates are kept per winding entry and not per point, since a point shared by two
   // surfaces can map differently on each.
   mTextureCoords.setSize(mWindings.size());
   mLMCoords.setSize(mWindings.size());
   for (U32 s = 0; s < mSurfaces.size(); s++)
   {
      const Surface &surf = mSurfaces[s];
      for (U32 j = 0; j < surf.windingCount; j++)
      {
         const Point3F &p = mPoints[mWindings[surf.windingStart + j]].point;
         // Texture planes are shared between surfaces through texGenIndex, while light-map planes
         // are indexed by the surface itself.
         mTextureCoords[surf.windingStart + j] = texGen(mTexGenEQs[surf.texGenIndex], p);
         mLMCoords[surf.windingStart + j] = texGen(mLMTexGenEQs[s], p);
      }
   }

   // Stays false after a failed load, so the early return above is taken only once everything has
   // succeeded.
   mPreppedForRender = loaded;
   return mPreppedForRender;
}

// Averages, over the surfaces, the length of the texture's X plane vector times the texture width,
// which is texels per unit of length. A vector of length 0.25 on a texture 128 wide contributes
// 32. Large and small surfaces count alike, and an interior without surfaces gets 0.
void Interior::setupAveTexGenLength()
{
   F64 total = 0;
   for (U32 s = 0; s < mSurfaces.size(); s++)
   {
      const Surface &surf = mSurfaces[s];
      const PlaneF &px = mTexGenEQs[surf.texGenIndex].planeX;
      const F64 len = std::sqrt(F64(px.x) * px.x + F64(px.y) * px.y + F64(px.z) * px.z);
      const TextureHandle &tex = mMaterialList->getMaterial(surf.textureIndex);
      total += len * F64(tex.getWidth());
   }
   mAveTexGenLength = mSurfaces.size() ? F32(total / mSurfaces.size()) : 0.0f;
}
