//-----------------------------------------------------------------------------
// SceneRoot: one zone, the outside, over all space.
//-----------------------------------------------------------------------------
#include "sceneGraph/sceneRoot.h"
#include "sceneGraph/sceneGraph.h"

// Files the outside as a single zone: entering the graph registers it, leaving releases it, and in
// between it answers all zone questions with mZoneRangeStart.
IMPLEMENT_CONOBJECT(SceneRoot);

SceneRoot *gServerSceneRoot = nullptr;
SceneRoot *gClientSceneRoot = nullptr;

SceneRoot::SceneRoot()
{
   const F32 far = 1.0e10f;
   mObjBox = Box3F(-far, -far, -far, far, far, far);
   resetWorldBox();
   setRenderTransform(mObjToWorld);
}

bool SceneRoot::onSceneAdd(SceneGraph *graph)
{
   if (!Parent::onSceneAdd(graph))
      return false;
   graph->registerZones(this, 1);
   return true;
}

void SceneRoot::onSceneRemove()
{
   // Must come before the parent's removal, while mSceneManager still leads to the graph.
   if (mSceneManager && isZoneManager())
      mSceneManager->unregisterZones(this);
   Parent::onSceneRemove();
}

bool SceneRoot::getOverlappingZones(SceneObject *, U32 *zones, U32 *numZones)
{
   zones[0]  = mZoneRangeStart;
   *numZones = 1;
   // False tells rezoneObject that nothing lies beyond, which ends its search.
   return false;
}

U32 SceneRoot::getPointZone(const Point3F &)
{
   return mZoneRangeStart;
}
