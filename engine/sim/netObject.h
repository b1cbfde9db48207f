//-----------------------------------------------------------------------------
// NetObject: a sim object that can be ghosted to the other end of a
// connection.
//
// The owning end marks changed state with setMaskBits; the connections that
// ghost the object send those bits (packUpdate) in priority order and the
// ghosts on the other end read them (unpackUpdate). Ghostable classes need an
// object class id below 128: ghost creations carry it in 7 bits.
//-----------------------------------------------------------------------------
#ifndef _EF_NETOBJECT_H_
#define _EF_NETOBJECT_H_

#include "console/simBase.h"
#include "math/mPoint.h"

class NetConnection;
class BitStream;
struct GhostInfo;

/// What a connection's scope object sees; it may change any of it.
struct CameraScopeQuery
{
   class NetObject *camera;
   Point3F pos;
   Point3F orientation;
   F32     fov;
   F32     sinFov;
   F32     cosFov;
   F32     visibleDistance;
};

class NetObject : public SimObject
{
   typedef SimObject Parent;
   friend class NetConnection;

 public:
   enum NetFlags
   {
      GhostCopy      = 0x2,    ///< a ghost made by the receiving side
      AlwaysInScope  = 0x40,   ///< in scope for every ghosting connection
      LocalScopeOnly = 0x80,   ///< only scoped to in-process connections
      CanGhost       = 0x100,  ///< may be ghosted at all
   };

 protected:
   NetObject *mPrevDirtyList, *mNextDirtyList;
   U32        mDirtyMaskBits;        ///< changed since last handed to the connections
   SimObjectPtr<NetObject> mServerObject; ///< on an in-process ghost: what it replicates
   BitSet32   mNetFlags;
   U32        mNetIndex;             ///< on a ghost: its index; -1 otherwise
   GhostInfo *mFirstObjectRef;       ///< this object's ghost records

   static NetObject *mDirtyList;

 public:
   NetObject();
   ~NetObject() override;
   DECLARE_CONOBJECT(NetObject);

   virtual F32  getUpdatePriority(CameraScopeQuery *focus, U32 updateMask, S32 updateSkipCount); // base: skips x 0.1
   virtual U32  packUpdate(NetConnection *conn, U32 mask, BitStream *stream);  // state bits still unsent
   virtual void unpackUpdate(NetConnection *conn, BitStream *stream);
   virtual void onCameraScopeQuery(NetConnection *conn, CameraScopeQuery *query); // base: every ghostable object

   bool onAdd() override;
   void onRemove() override;                  // ghosts of it are killed

   void setMaskBits(U32 orMask);              // mark state for sending
   void setScopeAlways();                     // ghost to every connection
   BitSet32 &getNetFlags()      { return mNetFlags; }
   bool isGhost() const         { return mNetFlags.test(GhostCopy); }
   U32  getNetIndex() const     { return mNetIndex; }
   NetObject *getServerObject() { return mServerObject; }

   /// Hands every object's dirty bits to its ghost records and empties the list.
   static void collapseDirtyList();
};

#endif // _EF_NETOBJECT_H_
