//-----------------------------------------------------------------------------
// NetObject: dirty state, scope decisions and ghost records of an object.
//-----------------------------------------------------------------------------
#include "sim/netObject.h"
#include "sim/netConnection.h"
#include "console/simSet.h"

// Tracks which objects have changed state and which connections they are in scope for. setMaskBits
// links an object into one static list shared by all instances, and collapseDirtyList later drains
// that list, passing the accumulated bits to the object's ghost records. Scope comes from two
// routes: setScopeAlways pushes an object to connections already ghosting, while
// onCameraScopeQuery offers the rest on request. The console functions at the end let scripts
// reach the same scope calls.
IMPLEMENT_CONOBJECT(NetObject);

NetObject *NetObject::mDirtyList = nullptr;

NetObject::NetObject()
   : mPrevDirtyList(nullptr), mNextDirtyList(nullptr), mDirtyMaskBits(0), mNetIndex(U32(-1)), mFirstObjectRef(nullptr)
{
   mNetFlags.clear();
}

NetObject::~NetObject()
{
   // A nonzero mask means the object is still linked, so it has to be cut out here or the static
   // list would keep a dangling pointer. With no predecessor it is the head, and mDirtyList itself
   // moves on.
   if (mDirtyMaskBits)
   {
      if (mPrevDirtyList)
         mPrevDirtyList->mNextDirtyList = mNextDirtyList;
      else
         mDirtyList = mNextDirtyList;
      if (mNextDirtyList)
         mNextDirtyList->mPrevDirtyList = mPrevDirtyList;
   }
}

F32 NetObject::getUpdatePriority(CameraScopeQuery *, U32, S32 updateSkipCount)
{
   // Five skipped updates give 0.5, so an object that keeps waiting rises in priority.
   return F32(updateSkipCount) * 0.1f;
}

U32 NetObject::packUpdate(NetConnection *, U32, BitStream *)
{
   // Nothing is written and no bits are left over. unpackUpdate reads nothing to match; overrides
   // must likewise read exactly what was packed.
   return 0;
}

void NetObject::unpackUpdate(NetConnection *, BitStream *)
{
}

void NetObject::onCameraScopeQuery(NetConnection *conn, CameraScopeQuery *)
{
   SimSetIterator walk(Sim::getRootGroup());
   for (SimObject *obj = *walk; obj; obj = ++walk)
   {
      NetObject *netObj = dynamic_cast<NetObject *>(obj);
      // AlwaysInScope objects are left out because setScopeAlways brings them into scope
      // separately.
      if (netObj && netObj->mNetFlags.test(CanGhost) && !netObj->mNetFlags.test(AlwaysInScope))
         conn->objectInScope(netObj);
   }
}

bool NetObject::onAdd()
{
   if (mNetFlags.test(AlwaysInScope))
      setScopeAlways();
   return Parent::onAdd();
}

void NetObject::onRemove()
{
   // Ends only when the head is null, so detachObject must unlink the record it is given.
   while (mFirstObjectRef)
      mFirstObjectRef->connection->detachObject(mFirstObjectRef);
   if (mNetFlags.test(GhostCopy))
      if (NetConnection *conn = dynamic_cast<NetConnection *>(getGroup()))
         conn->ghostSlotRemoved(this);
   Parent::onRemove();
}

void NetObject::setMaskBits(U32 orMask)
{
   // A zero mask means not yet linked. Later calls only merge bits: 0x1 then 0x4 leaves 0x5 and a
   // single list entry.
   if (!mDirtyMaskBits)
   {
      mPrevDirtyList = nullptr;
      mNextDirtyList = mDirtyList;
      if (mDirtyList)
         mDirtyList->mPrevDirtyList = this;
      mDirtyList = this;
   }
   mDirtyMaskBits |= orMask;
}

void NetObject::setScopeAlways()
{
   // Ghosts are refused too, so a receiving side never scopes its copies onward.
   if (!mNetFlags.test(CanGhost) || mNetFlags.test(GhostCopy))
      return;
   mNetFlags.set(AlwaysInScope);
   if (Sim::gGhostAlwaysSet)
      Sim::gGhostAlwaysSet->addObject(this);
   if (!Sim::gClientGroup)
      return;
   for (SimSet::iterator i = Sim::gClientGroup->begin(); i != Sim::gClientGroup->end(); i++)
   {
      NetConnection *conn = dynamic_cast<NetConnection *>(*i);
      if (conn && conn->isGhosting())
         conn->objectInScope(this);
   }
}

void NetObject::collapseDirtyList()
{
   // Each object is popped from the head and its links and mask are reset together, so the next
   // setMaskBits links it afresh. Every ghost record gets the full mask; with no records, the bits
   // are simply dropped.
   while (mDirtyList)
   {
      NetObject *obj = mDirtyList;
      mDirtyList = obj->mNextDirtyList;
      for (GhostInfo *walk = obj->mFirstObjectRef; walk; walk = walk->nextObjectRef)
      {
         NetConnection *conn = walk->connection;
         conn->markGhostDirty(walk, obj->mDirtyMaskBits);
      }
      obj->mDirtyMaskBits = 0;
      obj->mPrevDirtyList = obj->mNextDirtyList = nullptr;
   }
}

//-----------------------------------------------------------------------------
// Console methods
//-----------------------------------------------------------------------------

static void cNetObjectscopeToClient(SimObject *obj, S32, const char **argv)
{
   NetObject *netObj = dynamic_cast<NetObject *>(obj);
   NetConnection *conn = nullptr;
   // argv[2] is the %client argument; without a matching connection, conn must not be used.
   if (!Sim::findObject(argv[2], conn))
   {
      Con::errorf("NetObject::scopeToClient: Couldn't find connection %s", argv[2]);
      return;
   }
   if (netObj)
      conn->objectLocalScopeAlways(netObj);
}
static void cNetObjectclearScopeToClient(SimObject *obj, S32, const char **argv)
{
   NetObject *netObj = dynamic_cast<NetObject *>(obj);
   NetConnection *conn = nullptr;
   if (!Sim::findObject(argv[2], conn))
   {
      Con::errorf("NetObject::clearScopeToClient: Couldn't find connection %s", argv[2]);
      return;
   }
   if (netObj)
      conn->objectLocalClearAlways(netObj);
}
static void cNetObjectsetScopeAlways(SimObject *obj, S32, const char **)
{
   if (NetObject *netObj = dynamic_cast<NetObject *>(obj))
      netObj->setScopeAlways();
}
static ConsoleConstructor gNetObjectscopeToClientobj("NetObject", "scopeToClient", cNetObjectscopeToClient,
                                                     "obj.scopeToClient(%client)", 3, 3);
static ConsoleConstructor gNetObjectclearScopeToClientobj("NetObject", "clearScopeToClient", cNetObjectclearScopeToClient,
                                                          "obj.clearScopeToClient(%client)", 3, 3);
static ConsoleConstructor gNetObjectsetScopeAlwaysobj("NetObject", "setScopeAlways", cNetObjectsetScopeAlways,
                                                      "obj.scopeAlways();", 2, 2);
