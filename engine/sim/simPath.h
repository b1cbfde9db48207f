//-----------------------------------------------------------------------------
// Path and Marker: a mission's movement paths as groups of marker objects.
//
// A Path is a group whose Marker members give the points, ordered by their
// sequence numbers, each with the time to the next point. Finishing a path
// hands its points to the server path manager, which sends them on.
//-----------------------------------------------------------------------------
#ifndef _EF_SIMPATH_H_
#define _EF_SIMPATH_H_

#include "console/simGroup.h"
#include "sim/sceneObject.h"

/// One point of a path.
class Marker : public SceneObject
{
   typedef SceneObject Parent;

 public:
   U32 mSeqNum;     ///< order within the path; 0
   U32 mMSToNext;   ///< milliseconds to the next point; 1000

   Marker();
   DECLARE_CONOBJECT(Marker);
   static void initPersistFields();       // seqNum, msToNext

   bool onAdd() override;                 // a half-unit box, then into the scene
   void onRemove() override;              // out of the scene
   U32  packUpdate(NetConnection *conn, U32 mask, BitStream *stream) override;  // position as three floats
   void unpackUpdate(NetConnection *conn, BitStream *stream) override;
};

/// A group of markers with a path id in the server path manager.
class Path : public SimGroup
{
   typedef SimGroup Parent;

 public:
   enum { NoPathIndex = 0xFFFFFFFF };
   U32 mPathIndex;   ///< NoPathIndex until first finished

   Path();
   DECLARE_CONOBJECT(Path);

   void addObject(SimObject *obj) override;      // and refinish a numbered path for a marker
   void removeObject(SimObject *obj) override;
   void finishPath();                            // number, order the markers, hand the points over
};

#endif // _EF_SIMPATH_H_
