//-----------------------------------------------------------------------------
// The scene graph's entry points that scene objects call.
//
// A SceneObject enters the graph of its side (addObjectToScene), leaves it
// (removeObjectFromScene) and is refiled in its zones when it moves
// (zoneRemove, zoneInsert); one destroyed while in a graph leaves it
// (unregisterZones, removeObjectFromScene). The graph lives in the module above this one and
// needs SceneObject and the container, so the object cannot call it
// directly; the graph's module installs these entry points when it is linked
// in. A program without the graph module leaves them empty, and its objects
// then simply never enter a graph.
//-----------------------------------------------------------------------------
#ifndef _EF_SCENEGRAPHCALLS_H_
#define _EF_SCENEGRAPHCALLS_H_

class SceneGraph;
class SceneObject;

struct SceneGraphCalls
{
   void (*addObjectToScene)(SceneGraph *graph, SceneObject *obj);        // membership, then obj->onSceneAdd
   void (*removeObjectFromScene)(SceneGraph *graph, SceneObject *obj);   // membership, then obj->onSceneRemove
   void (*zoneInsert)(SceneGraph *graph, SceneObject *obj);              // file obj in the zones it overlaps
   void (*zoneRemove)(SceneGraph *graph, SceneObject *obj);              // take obj out of every zone
   void (*unregisterZones)(SceneGraph *graph, SceneObject *obj);         // release the zones obj manages
};

/// The installed entry points, or null when no graph module is linked.
extern const SceneGraphCalls *gSceneGraphCalls;

/// The graph of each side: the server's objects and the ghosts. Made and
/// unmade by whoever runs a game (or a test); null until then.
extern SceneGraph *gServerSceneGraph;
extern SceneGraph *gClientSceneGraph;

#endif // _EF_SCENEGRAPHCALLS_H_
