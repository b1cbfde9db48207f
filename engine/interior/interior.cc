//-----------------------------------------------------------------------------
// Interior construction and destruction.
//-----------------------------------------------------------------------------
#include "interior/interior.h"
#include "dgl/gBitmap.h"
#include "dgl/gTexManager.h"
#include "dgl/materialList.h"
#include "interior/interiorLMManager.h"
#include "platform/platform.h"

Interior::Interior()
   : mBoundingBox(0, 0, 0, 0, 0, 0),
     mSearchTag(0),
     mHasAlarmState(false),
     mNumTriggerableLights(0),
     mNumLightStateSlots(0),
     mMaterialList(new (__FILE_NAME__, __LINE__) MaterialList),
     mLMHandle(InteriorLMManager::NoHandle),
     mPreppedForRender(false),
     mWhite(nullptr),
     mWhiteRGB(nullptr),
     mLightFalloff(nullptr),
     mValidEnvironMaps(0),
     mAveTexGenLength(0)
{
   dMemset(mCoordBins, 0, sizeof(mCoordBins));
}

Interior::~Interior()
{
   // The light-map manager lets go of this interior and frees the textures
   // that own its light maps.
   if (mLMHandle != InteriorLMManager::NoHandle)
      gInteriorLMManager.removeInterior(mLMHandle);
   for (U32 i = 0; i < mLightmaps.size(); i++)
      delete mLightmaps[i];
   for (U32 i = 0; i < mEnvironMaps.size(); i++)
      delete mEnvironMaps[i];
   delete mWhite;
   delete mWhiteRGB;
   delete mLightFalloff;
   delete mMaterialList;
}
