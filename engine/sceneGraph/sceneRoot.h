//-----------------------------------------------------------------------------
// SceneRoot: the zone manager of the outside.
//
// Each graph's root registers one zone when it enters the graph (first, so
// the outside is zone 0), covers all space, and reports that zone for every
// object that reaches it, ending the search for enclosing managers.
//-----------------------------------------------------------------------------
#ifndef _EF_SCENEROOT_H_
#define _EF_SCENEROOT_H_

#include "sim/sceneObject.h"

class SceneRoot : public SceneObject
{
   typedef SceneObject Parent;

 public:
   SceneRoot();                           // a box over all space
   DECLARE_CONOBJECT(SceneRoot);

   bool onSceneAdd(SceneGraph *graph) override;    // enter the graph, register the outside zone
   void onSceneRemove() override;                  // unregister it, leave the graph
   bool getOverlappingZones(SceneObject *obj, U32 *zones, U32 *numZones) override;  // the outside zone; false
   U32  getPointZone(const Point3F &p) override;   // the outside zone
};

/// The root of each side's graph; set by whoever makes the graphs.
extern SceneRoot *gServerSceneRoot;
extern SceneRoot *gClientSceneRoot;

#endif // _EF_SCENEROOT_H_
