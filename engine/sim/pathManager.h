//-----------------------------------------------------------------------------
// PathManager: the movement paths of a mission, as points with times.
//
// The server's manager holds the paths the mission's Path groups hand it and
// sends each change to every connection that already has the paths; the
// client's manager holds what it received, and a demo records that state.
// Paths are numbered in the order they are first finished; an entry is
// replaced, never removed.
//
// Wire and demo layout of a path block: totalTime, the number of points n,
// then n times x, y, z (floats) and that point's msToNext; every number a
// raw little-endian 32-bit value.
//-----------------------------------------------------------------------------
#ifndef _EF_PATHMANAGER_H_
#define _EF_PATHMANAGER_H_

#include "platform/types.h"
#include "core/tVector.h"
#include "math/mPoint.h"
#include "sim/netEvent.h"

class BitStream;
class NetConnection;

/// One path as the managers hold it.
struct PathEntry
{
   U32             totalTime = 0;   ///< milliseconds over all points but the last
   Vector<Point3F> positions;
   Vector<U32>     msToNext;        ///< one per position

   void write(BitStream *stream) const;   // the path block
   bool read(BitStream *stream);          // false on a damaged or impossible block
};

class PathManager
{
 public:
   Vector<PathEntry *> mPaths;      ///< indexed by path id
   bool                mIsServer;
   bool                mPathsSent;

   explicit PathManager(bool isServer);
   ~PathManager();

   U32  allocatePathId();                                    // a new empty entry; its id
   void updatePath(U32 id, const Vector<Point3F> &positions, const Vector<U32> &msToNext); // replace, then send
   void transmitPaths(NetConnection *conn);                  // every path, to one connection
   void transmitPath(U32 id);                                // one path, to every connection that has the paths
   bool dumpState(BitStream *stream) const;                  // count and path blocks; stream still Ok
   bool readState(BitStream *stream);                        // replaces the entries; false keeps the old ones
   void clearPaths();                                        // frees every entry
   U32  getPathCount() const { return mPaths.size(); }

 private:
   PathManager(const PathManager &) = delete;
   PathManager &operator=(const PathManager &) = delete;
};

/// Carries new paths or one changed path from the server to a client.
class PathManagerEvent : public NetEvent
{
   typedef NetEvent Parent;

 public:
   enum MessageType { NewPaths = 0, ModifyPath = 1 };

   MessageType         message;
   U32                 modifiedPath;   ///< path id for ModifyPath
   Vector<PathEntry *> mPaths;         ///< received paths, owned until processed

   PathManagerEvent(MessageType msg = NewPaths, U32 id = 0);
   ~PathManagerEvent() override;
   DECLARE_CONOBJECT(PathManagerEvent);

   void pack(NetConnection *conn, BitStream *stream) override;    // from the server manager, now
   void write(NetConnection *conn, BitStream *stream) override;   // from the event's own paths
   void unpack(NetConnection *conn, BitStream *stream) override;  // into the event's own paths
   void process(NetConnection *conn) override;                    // into the client manager
   bool unpackStream(BitStream *stream);                          // the reading part; false when damaged
   void processInto(PathManager *manager);                        // the client-side effect
};

extern PathManager gServerPathManager;
extern PathManager gClientPathManager;

#endif // _EF_PATHMANAGER_H_
