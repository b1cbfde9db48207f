//-----------------------------------------------------------------------------
// Path and Marker.
//-----------------------------------------------------------------------------
#include "sim/simPath.h"
#include "core/bitStream.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "platform/platform.h"
#include "sim/pathManager.h"

//-----------------------------------------------------------------------------
// Marker
//-----------------------------------------------------------------------------
IMPLEMENT_CO_NETOBJECT_V1(Marker);

Marker::Marker() : mSeqNum(0), mMSToNext(1000)
{
   mTypeMask = 0x40;   // $TypeMasks::MarkerObjectType
   mNetFlags.set(CanGhost);
}

void Marker::initPersistFields()
{
   Parent::initPersistFields();
   // The member is unsigned but the field is signed, so -1 can be entered. cmpPathObject compares
   // as signed too, which puts it before 0.
   addField("seqNum", TypeS32, Offset(mSeqNum, Marker));
   addField("msToNext", TypeS32, Offset(mMSToNext, Marker));
}

// The box comes first so the world box registration derives is the
// marker's own.
bool Marker::onAdd()
{
   mObjBox = Box3F(-0.25f, -0.25f, -0.25f, 0.25f, 0.25f, 0.25f);
   if (!Parent::onAdd())
      return false;
   // Filing needs the world box, which exists only once the parent's onAdd has run.
   addToScene();
   return true;
}

void Marker::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

// The position is written whatever the mask says. unpackUpdate must read the same values in the
// same order, the parent's data first.
U32 Marker::packUpdate(NetConnection *conn, U32 mask, BitStream *stream)
{
   U32 ret = Parent::packUpdate(conn, mask, stream);
   Point3F p = getPosition();
   stream->write(p.x);
   stream->write(p.y);
   stream->write(p.z);
   return ret;
}

void Marker::unpackUpdate(NetConnection *conn, BitStream *stream)
{
   Parent::unpackUpdate(conn, stream);
   Point3F p(0, 0, 0);
   stream->read(&p.x);
   stream->read(&p.y);
   stream->read(&p.z);
   // The matrix starts as the identity and no rotation is sent, so a ghost marker is always
   // unrotated.
   MatrixF mat;
   mat.setColumn(3, p);
   setTransform(mat);
}

//-----------------------------------------------------------------------------
// Path
//-----------------------------------------------------------------------------
IMPLEMENT_CONOBJECT(Path);

Path::Path() : mPathIndex(NoPathIndex)
{
}

void Path::addObject(SimObject *obj)
{
   // The group changes first, so that finishPath already sees the new marker. A path without an id
   // waits for an explicit finishPath, and markers added before that send nothing.
   Parent::addObject(obj);
   if (mPathIndex != NoPathIndex && dynamic_cast<Marker *>(obj))
      finishPath();
}

void Path::removeObject(SimObject *obj)
{
   Parent::removeObject(obj);
   if (mPathIndex != NoPathIndex && dynamic_cast<Marker *>(obj))
      finishPath();
}

// Non-markers first, markers by ascending sequence number. A three-way
// comparison keeps the order consistent for any pair of numbers.
static S32 cmpPathObject(const void *a, const void *b)
{
   Marker *ma = dynamic_cast<Marker *>(*(SimObject *const *)a);
   Marker *mb = dynamic_cast<Marker *>(*(SimObject *const *)b);
   // A marker against a non-marker gives 1 and so sorts later. Two non-markers compare equal, as
   // do markers with the same number, and their relative order is not guaranteed.
   if (!ma || !mb)
      return (ma ? 1 : 0) - (mb ? 1 : 0);
   S32 sa = S32(ma->mSeqNum), sb = S32(mb->mSeqNum);
   return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

void Path::finishPath()
{
   // The id is allocated once; later calls replace the points under the same id.
   if (mPathIndex == NoPathIndex)
      mPathIndex = gServerPathManager.allocatePathId();

   // This reorders the group's own member list, not a copy.
   if (objectList.size() > 1)
      dQsort(objectList.address(), objectList.size(), sizeof(SimObject *), cmpPathObject);

   Vector<Point3F> positions;
   Vector<U32>     times;
   for (U32 i = 0; i < objectList.size(); i++)
      if (Marker *m = dynamic_cast<Marker *>(objectList[i]))
      {
         positions.push_back(m->getPosition());
         times.push_back(m->mMSToNext);
      }
   gServerPathManager.updatePath(mPathIndex, positions, times);
}

// Every group reachable from the mission group, level by level, then each
// path among them in that order.
static void cPathOnMissionLoadDone(SimObject *, S32, const char **)
{
   SimGroup *mission = dynamic_cast<SimGroup *>(Sim::findObject("MissionGroup"));
   if (!mission)
      return;
   Vector<SimGroup *> groups;
   groups.push_back(mission);
   // The list grows while it is walked, so the size is read again each round and an index is used,
   // which stays valid if push_back moves the storage. Paths are groups themselves and are
   // collected here too.
   for (U32 i = 0; i < groups.size(); i++)
      for (SimSet::iterator it = groups[i]->begin(); it != groups[i]->end(); it++)
         if (SimGroup *g = dynamic_cast<SimGroup *>(*it))
            groups.push_back(g);
   // Finishing waits for a second pass because finishPath sorts a group's members, which would
   // disturb a walk over them.
   for (U32 i = 0; i < groups.size(); i++)
      if (Path *p = dynamic_cast<Path *>(groups[i]))
         p->finishPath();
}

ConsoleConstructor gPathOnMissionLoadDone(nullptr, "pathOnMissionLoadDone", cPathOnMissionLoadDone,
                                          "pathOnMissionLoadDone()", 1, 1);
