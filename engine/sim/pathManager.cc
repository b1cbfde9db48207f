//-----------------------------------------------------------------------------
// PathManager and PathManagerEvent.
//-----------------------------------------------------------------------------
#include "sim/pathManager.h"
#include "core/bitStream.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "sim/netConnection.h"

PathManager gServerPathManager(true);
PathManager gClientPathManager(false);

// Bytes the smallest path block and one point take on the wire.
static const U32 csmPathHeaderBytes = 8;
static const U32 csmPointBytes      = 16;

//-----------------------------------------------------------------------------
// PathEntry
//-----------------------------------------------------------------------------
void PathEntry::write(BitStream *stream) const
{
   stream->write(totalTime);
   stream->write(U32(positions.size()));
   for (U32 i = 0; i < positions.size(); i++)
   {
      stream->write(positions[i].x);
      stream->write(positions[i].y);
      stream->write(positions[i].z);
      stream->write(msToNext[i]);
   }
}

// A point count is refused when the points could not fit in what is left of
// the stream, so a damaged count never drives a long loop or a large
// allocation.
bool PathEntry::read(BitStream *stream)
{
   U32 count = 0;
   stream->read(&totalTime);
   stream->read(&count);
   if (stream->getError() || U64(count) * csmPointBytes > U64(stream->getReadByteSize()) + 1)
      return false;
   positions.setSize(count);
   msToNext.setSize(count);
   for (U32 i = 0; i < count; i++)
   {
      stream->read(&positions[i].x);
      stream->read(&positions[i].y);
      stream->read(&positions[i].z);
      stream->read(&msToNext[i]);
   }
   return !stream->getError();
}

static void freeEntries(Vector<PathEntry *> &list)
{
   for (U32 i = 0; i < list.size(); i++)
      delete list[i];
   list.clear();
}

// Reads a count and that many path blocks into `out`; false (with `out`
// emptied) when the stream is damaged.
static bool readPathList(BitStream *stream, Vector<PathEntry *> &out)
{
   U32 count = 0;
   stream->read(&count);
   if (stream->getError() || U64(count) * csmPathHeaderBytes > U64(stream->getReadByteSize()) + 1)
      return false;
   for (U32 i = 0; i < count; i++)
   {
      PathEntry *entry = new PathEntry;
      out.push_back(entry);
      if (!entry->read(stream))
      {
         freeEntries(out);
         return false;
      }
   }
   return true;
}

//-----------------------------------------------------------------------------
// PathManager
//-----------------------------------------------------------------------------
PathManager::PathManager(bool isServer) : mIsServer(isServer), mPathsSent(false)
{
}

PathManager::~PathManager()
{
   clearPaths();
}

void PathManager::clearPaths()
{
   freeEntries(mPaths);
}

U32 PathManager::allocatePathId()
{
   mPaths.push_back(new PathEntry);
   return mPaths.size() - 1;
}

void PathManager::updatePath(U32 id, const Vector<Point3F> &positions, const Vector<U32> &msToNext)
{
   if (id >= mPaths.size() || positions.size() != msToNext.size())
      return;
   PathEntry *entry = mPaths[id];
   entry->positions = positions;
   entry->msToNext  = msToNext;
   entry->totalTime = 0;
   for (U32 i = 0; i + 1 < msToNext.size(); i++)
      entry->totalTime += msToNext[i];
   transmitPath(id);
}

void PathManager::transmitPaths(NetConnection *conn)
{
   conn->postNetEvent(new PathManagerEvent(PathManagerEvent::NewPaths));
}

void PathManager::transmitPath(U32 id)
{
   if (!Sim::gClientGroup)
      return;
   for (SimSet::iterator i = Sim::gClientGroup->begin(); i != Sim::gClientGroup->end(); i++)
   {
      NetConnection *conn = dynamic_cast<NetConnection *>(*i);
      if (conn && conn->missionPathsSent())
         conn->postNetEvent(new PathManagerEvent(PathManagerEvent::ModifyPath, id));
   }
}

bool PathManager::dumpState(BitStream *stream) const
{
   stream->write(U32(mPaths.size()));
   for (U32 i = 0; i < mPaths.size(); i++)
      mPaths[i]->write(stream);
   return stream->getStatus() == Stream::Ok && !stream->getError();
}

bool PathManager::readState(BitStream *stream)
{
   Vector<PathEntry *> fresh;
   if (!readPathList(stream, fresh))
      return false;
   clearPaths();
   mPaths = fresh;
   return stream->getStatus() == Stream::Ok;
}

//-----------------------------------------------------------------------------
// PathManagerEvent
//
// Only a server may change a client's paths: the class is marked as flowing
// from server to client, so a connection that is not the one to its server
// refuses it as an invalid packet.
//-----------------------------------------------------------------------------
IMPLEMENT_CO_NETEVENT_V1(PathManagerEvent);

static const bool sgPathEventFromServerOnly = (PathManagerEvent::dynClassRep.mClassNetClass = 1, true);

PathManagerEvent::PathManagerEvent(MessageType msg, U32 id) : message(msg), modifiedPath(id)
{
   mGuaranteeType = GuaranteedOrdered;
}

PathManagerEvent::~PathManagerEvent()
{
   freeEntries(mPaths);
}

static void writeEmptyBlock(BitStream *stream)
{
   PathEntry empty;
   empty.write(stream);
}

void PathManagerEvent::pack(NetConnection *, BitStream *stream)
{
   if (stream->writeFlag(message == NewPaths))
   {
      stream->write(U32(gServerPathManager.mPaths.size()));
      for (U32 i = 0; i < gServerPathManager.mPaths.size(); i++)
         gServerPathManager.mPaths[i]->write(stream);
   }
   else
   {
      stream->write(modifiedPath);
      if (modifiedPath < gServerPathManager.mPaths.size())
         gServerPathManager.mPaths[modifiedPath]->write(stream);
      else
         writeEmptyBlock(stream);
   }
}

void PathManagerEvent::write(NetConnection *, BitStream *stream)
{
   if (stream->writeFlag(message == NewPaths))
   {
      stream->write(U32(mPaths.size()));
      for (U32 i = 0; i < mPaths.size(); i++)
         mPaths[i]->write(stream);
   }
   else
   {
      stream->write(modifiedPath);
      if (mPaths.size())
         mPaths[0]->write(stream);
      else
         writeEmptyBlock(stream);
   }
}

bool PathManagerEvent::unpackStream(BitStream *stream)
{
   freeEntries(mPaths);
   if (stream->readFlag())
   {
      message = NewPaths;
      return readPathList(stream, mPaths);
   }
   message = ModifyPath;
   stream->read(&modifiedPath);
   PathEntry *entry = new PathEntry;
   mPaths.push_back(entry);
   if (stream->getError() || !entry->read(stream))
   {
      freeEntries(mPaths);
      return false;
   }
   return true;
}

void PathManagerEvent::unpack(NetConnection *conn, BitStream *stream)
{
   if (!unpackStream(stream) && conn)
      conn->setLastError("Invalid packet.");
}

// A changed path may replace an existing one or extend the list by one; an
// id further out is refused, since there is no entry between to keep.
void PathManagerEvent::processInto(PathManager *manager)
{
   if (message == NewPaths)
   {
      manager->clearPaths();
      manager->mPaths = mPaths;
      mPaths.clear();
      return;
   }
   if (mPaths.size() != 1)
      return;
   if (modifiedPath == manager->mPaths.size())
      manager->mPaths.push_back(mPaths[0]);
   else if (modifiedPath < manager->mPaths.size())
   {
      delete manager->mPaths[modifiedPath];
      manager->mPaths[modifiedPath] = mPaths[0];
   }
   else
      return;   // the destructor frees the refused entry
   mPaths.clear();
}

void PathManagerEvent::process(NetConnection *)
{
   processInto(&gClientPathManager);
}
