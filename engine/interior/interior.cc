//-----------------------------------------------------------------------------
// Interior construction and destruction.
//-----------------------------------------------------------------------------
#include "interior/interior.h"
#include "dgl/gBitmap.h"
#include "dgl/materialList.h"
#include "platform/platform.h"

// Starts an interior empty but with its own material list; destruction frees that list and the
// light maps, both held by raw pointer.
Interior::Interior()
   : mBoundingBox(0, 0, 0, 0, 0, 0),
     mSearchTag(0),
     mHasAlarmState(false),
     mNumTriggerableLights(0),
     mNumLightStateSlots(0),
     mMaterialList(new (__FILE_NAME__, __LINE__) MaterialList)
{
   // The bins are plain records without initialisers; zeroing gives each a count of 0.
   dMemset(mCoordBins, 0, sizeof(mCoordBins));
}

Interior::~Interior()
{
   // The vector's own destructor would release the pointers, not the bitmaps.
   for (U32 i = 0; i < mLightmaps.size(); i++)
      delete mLightmaps[i];
   delete mMaterialList;
}
