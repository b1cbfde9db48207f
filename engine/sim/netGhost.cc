//-----------------------------------------------------------------------------
// The ghost layer of NetConnection: scoping, the ghost section of a packet,
// bit-precise resending by packet fate, ghost messages and demo blocks.
//
// The sending side keeps its 1024 slots in mGhostArray in three regions:
// [0, mGhostZeroUpdateIndex) ghosts with state to send, then ghosts up to
// date, then [mGhostFreeIndex, 1024) free slots. Moving a slot between
// regions swaps it with the slot at a boundary.
//-----------------------------------------------------------------------------
#include "sim/netConnection.h"
#include "sim/netEvent.h"
#include "sim/netObject.h"
#include "console/simDatablock.h"
#include "core/bitStream.h"

//-----------------------------------------------------------------------------
// Regions
//-----------------------------------------------------------------------------

static void swapSlots(GhostInfo **array, S32 a, S32 b)
{
   // Exchanges two places of the array and rewrites both arrayIndex fields from their new places,
   // so a slot can be found from its GhostInfo without a search. It also works when a and b are
   // equal, as happens when a slot already sits on the boundary.
   GhostInfo *t = array[a];
   array[a] = array[b];
   array[b] = t;
   array[a]->arrayIndex = U32(a);
   array[b]->arrayIndex = U32(b);
}

static bool inUpdateRegion(const GhostInfo *info, S32 zeroIndex)
{
   // Position alone decides membership, so a slot's updateMask and its place have to change
   // together: a mask of nonzero bits belongs below zeroIndex, a mask of 0 above it.
   return S32(info->arrayIndex) < zeroIndex;
}

static void enterUpdateRegion(GhostInfo **array, S32 &zeroIndex, GhostInfo *info)
{
   // Swaps the slot with the first one past the region, then moves the boundary over it. The slot
   // has to lie outside the region beforehand; entering twice would advance zeroIndex over a ghost
   // that has nothing to send.
   swapSlots(array, S32(info->arrayIndex), zeroIndex);
   zeroIndex++;
}

static void leaveUpdateRegion(GhostInfo **array, S32 &zeroIndex, GhostInfo *info)
{
   // The boundary moves first, so zeroIndex names the last slot inside the region, which is the
   // one to swap with. With zeroIndex 4 and the slot at 1, the boundary becomes 3 and places 1 and
   // 3 are exchanged.
   zeroIndex--;
   swapSlots(array, S32(info->arrayIndex), zeroIndex);
}

bool NetConnection::ghostRegionsValid() const
{
   // Checks three rules: each arrayIndex matches its place, a used slot has a nonzero updateMask
   // exactly when it lies in the update region, and the boundaries are in order. The masks of free
   // slots are not looked at.
   if (!mGhostFrom)
      return true;
   for (U32 i = 0; i < MaxGhostCount; i++)
      if (mGhostArray[i]->arrayIndex != i)
         return false;
   for (S32 i = 0; i < mGhostFreeIndex; i++)
      if ((i < mGhostZeroUpdateIndex) != (mGhostArray[i]->updateMask != 0))
         return false;
   return mGhostZeroUpdateIndex <= mGhostFreeIndex;
}

//-----------------------------------------------------------------------------
// Scoping
//-----------------------------------------------------------------------------

void NetConnection::objectInScope(NetObject *obj)
{
   // Finds the object's slot and marks it Scoped, or takes a free slot for it. Outside a ghosting
   // phase, or on an end that does not ghost, it does nothing, so activateGhosting sets mScoping
   // before it calls here.
   if (!mScoping || !mGhostFrom)
      return;
   if (obj->mNetFlags.test(NetObject::LocalScopeOnly) && !mConnectionObjectId)
      return;
   // Chains are picked by the low 10 bits of the object id, so ids 5 and 1029 share chain 5 and
   // the walk has to compare the object pointers.
   U32 chain = obj->getId() & (MaxGhostCount - 1);
   for (GhostInfo *walk = mGhostLookupTable[chain]; walk; walk = walk->nextLookupInfo)
      if (walk->obj == obj)
      {
         walk->flags |= GhostInfo::Scoped;
         return;
      }
   // With all 1024 slots in use the object is silently left unghosted; a later scoping pass can
   // try it again.
   if (mGhostFreeIndex == MaxGhostCount)
      return;

   // Takes the first free slot and gives it a full mask, so its first update carries the whole
   // state. With boundaries 3 and 5, the slot at 5 is taken, the free boundary becomes 6, and the
   // swap puts the new ghost at 3 and the up-to-date ghost from 3 at 5, leaving boundaries 4 and
   // 6.
   GhostInfo *info = mGhostArray[mGhostFreeIndex++];
   info->updateMask = 0xFFFFFFFF;
   enterUpdateRegion(mGhostArray, mGhostZeroUpdateIndex, info);
   info->obj = obj;
   info->flags = GhostInfo::AwaitingCreate | GhostInfo::Scoped;
   if (obj->mNetFlags.test(NetObject::AlwaysInScope))
      info->flags |= GhostInfo::AlwaysScoped;
   // Links the slot at the head of the object's own list, which runs across connections; that is
   // why the walks over mFirstObjectRef elsewhere compare the connection field.
   info->nextObjectRef = obj->mFirstObjectRef;
   info->prevObjectRef = nullptr;
   if (obj->mFirstObjectRef)
      obj->mFirstObjectRef->prevObjectRef = info;
   obj->mFirstObjectRef = info;
   info->nextLookupInfo = mGhostLookupTable[chain];
   mGhostLookupTable[chain] = info;
   info->updateChain = nullptr;
   info->updateSkipCount = 0;
   info->connection = this;
}

void NetConnection::objectLocalScopeAlways(NetObject *obj)
{
   // The object needs a slot before it can be flagged. If objectInScope gave it none, the walk
   // finds nothing for this connection and the call has no effect.
   objectInScope(obj);
   for (GhostInfo *walk = obj->mFirstObjectRef; walk; walk = walk->nextObjectRef)
      if (walk->connection == this)
         walk->flags |= GhostInfo::LocalAlwaysScoped;
}

void NetConnection::objectLocalClearAlways(NetObject *obj)
{
   // Only the flag goes. Scoped stays set until a later ghostWritePacket clears it, so the ghost
   // is dropped only if a scope query then fails to reach it.
   for (GhostInfo *walk = obj->mFirstObjectRef; walk; walk = walk->nextObjectRef)
      if (walk->connection == this)
         walk->flags &= ~U32(GhostInfo::LocalAlwaysScoped);
}

void NetConnection::detachObject(GhostInfo *info)
{
   // Cuts the slot loose from its object but keeps it in use, because the peer still has to be
   // told of the kill. The slot is freed later, when the kill is reported received, or at once by
   // ghostWritePacket if no create was ever sent.
   info->flags |= GhostInfo::KillPending;
   // A kill is sent only from the update region, so a ghost with nothing to send gets a full mask
   // to bring it there.
   if (!info->updateMask)
   {
      info->updateMask = 0xFFFFFFFF;
      enterUpdateRegion(mGhostArray, mGhostZeroUpdateIndex, info);
   }
   NetObject *obj = info->obj;
   // A slot can be detached more than once, for example on each write while its kill waits behind
   // a create in flight. From the second time on there is no object left to unlink from.
   if (!obj)
      return;
   if (info->prevObjectRef)
      info->prevObjectRef->nextObjectRef = info->nextObjectRef;
   else
      obj->mFirstObjectRef = info->nextObjectRef;
   if (info->nextObjectRef)
      info->nextObjectRef->prevObjectRef = info->prevObjectRef;

   // The chain is found through the object's id, so this has to happen before info->obj is
   // cleared.
   GhostInfo **walk = &mGhostLookupTable[obj->getId() & (MaxGhostCount - 1)];
   while (*walk && *walk != info)
      walk = &(*walk)->nextLookupInfo;
   if (*walk)
      *walk = info->nextLookupInfo;
   info->nextObjectRef = info->prevObjectRef = info->nextLookupInfo = nullptr;
   info->obj = nullptr;
}

void NetConnection::freeGhostInfo(GhostInfo *info)
{
   // Takes two hops, as a slot may cross both boundaries. With boundaries 4 and 6 and the slot at
   // 1, it first swaps with place 3 (boundaries 3 and 6), then with place 5 (boundaries 3 and 5).
   // Object and lookup links are not touched here, so the slot must have been detached already.
   if (inUpdateRegion(info, mGhostZeroUpdateIndex))
   {
      info->updateMask = 0;
      leaveUpdateRegion(mGhostArray, mGhostZeroUpdateIndex, info);
   }
   mGhostFreeIndex--;
   swapSlots(mGhostArray, S32(info->arrayIndex), mGhostFreeIndex);
   info->flags = 0;
   info->updateChain = nullptr;
}

void NetConnection::clearGhostInfo()
{
   // Settles the ghost records of every outstanding packet as if they had arrived, oldest first.
   // This deletes records that point into the slots and empties each ghostList, so the fate
   // reported later finds nothing to apply to slots that may have been reused.
   for (PacketNotify *walk = mNotifyQueueHead; walk; walk = walk->nextPacket)
      ghostPacketReceived(walk);
   // Each round frees exactly one slot, so the loop ends with both boundaries at 0. The info
   // pointer stays valid although detachObject and freeGhostInfo move the slot around in the
   // array.
   while (mGhostFreeIndex > 0)
   {
      GhostInfo *info = mGhostArray[mGhostFreeIndex - 1];
      detachObject(info);
      freeGhostInfo(info);
   }
}

S32 NetConnection::getGhostIndex(NetObject *obj)
{
   // On the receiving end the object is itself a ghost and carries its index. On the sending end
   // the index is given out only once the peer is known to have the ghost: while the create is
   // unsent or unconfirmed, or a kill is pending or in flight, the answer is -1.
   if (!mGhostFrom)
      return S32(obj->mNetIndex);
   U32 unusable = GhostInfo::AwaitingCreate | GhostInfo::CreateInFlight | GhostInfo::KillPending |
                  GhostInfo::KillInFlight;
   for (GhostInfo *walk = mGhostLookupTable[obj->getId() & (MaxGhostCount - 1)]; walk; walk = walk->nextLookupInfo)
      if (walk->obj == obj)
         return (walk->flags & unusable) ? -1 : S32(walk->index);
   return -1;
}

NetObject *NetConnection::resolveGhost(S32 index)
{
   return mLocalGhosts && index >= 0 && index < MaxGhostCount ? mLocalGhosts[index] : nullptr;
}

NetObject *NetConnection::resolveGhostParent(S32 index)
{
   return mGhostRefs && index >= 0 && index < MaxGhostCount ? mGhostRefs[index].obj : nullptr;
}

void NetConnection::markGhostDirty(GhostInfo *info, U32 mask)
{
   // An empty mask must not bring a slot into the update region, since a place there stands for
   // bits to send.
   if (!mask)
      return;
   if (!info->updateMask)
   {
      info->updateMask = mask;
      enterUpdateRegion(mGhostArray, mGhostZeroUpdateIndex, info);
   }
   else
      info->updateMask |= mask;
}

void NetConnection::ghostSlotRemoved(NetObject *ghost)
{
   // The slot is cleared only if it still holds this very object; by the time a replaced ghost is
   // removed, its index may belong to a newer one.
   if (mLocalGhosts && ghost->mNetIndex < MaxGhostCount && mLocalGhosts[ghost->mNetIndex] == ghost)
      mLocalGhosts[ghost->mNetIndex] = nullptr;
}

//-----------------------------------------------------------------------------
// Writing the ghost section
//-----------------------------------------------------------------------------

static S32 compareGhostPriority(const void *a, const void *b)
{
   // Sorts ascending. The writer walks the region from its end, so the ghosts with the highest
   // priority go first.
   F32 pa = (*static_cast<GhostInfo *const *>(a))->priority;
   F32 pb = (*static_cast<GhostInfo *const *>(b))->priority;
   return pa < pb ? -1 : pa > pb ? 1 : 0;
}

void NetConnection::ghostWritePacket(BitStream *stream, PacketNotify *note)
{
   note->ghostList = nullptr;
   if (!mGhostFrom)
      return;
   // This flag is the whole section while ghosting is off, and ghostReadPacket stops after reading
   // it as false.
   if (!stream->writeFlag(mGhosting))
      return;

   // Scoped is withdrawn before the scope query and given back by objectInScope to whatever the
   // query reaches. Only ghosts with something to send are handled, so an up-to-date ghost that
   // has left scope is noticed once it has a state change to send.
   for (S32 i = 0; i < mGhostZeroUpdateIndex; i++)
   {
      GhostInfo *g = mGhostArray[i];
      g->updateSkipCount++;
      if (!(g->flags & (GhostInfo::LocalAlwaysScoped | GhostInfo::AlwaysScoped)))
         g->flags &= ~U32(GhostInfo::Scoped);
   }

   CameraScopeQuery query;
   query.camera = nullptr;
   query.pos = Point3F(0, 0, 0);
   query.orientation = Point3F(0, 1, 0);
   query.fov = 0.785375f;
   query.sinFov = 0.7071f;
   query.cosFov = 0.7071f;
   query.visibleDistance = 1.0f;
   if (!mScopeObject.isNull())
      mScopeObject->onCameraScopeQuery(this, &query);
   doneScopingScene();

   // Objects that came into scope during the query already carry Scoped and survive this pass.
   // These slots all have nonzero masks, so detachObject does not move them and the loop's indices
   // stay good.
   for (S32 i = mGhostZeroUpdateIndex - 1; i >= 0; i--)
      if (!(mGhostArray[i]->flags & GhostInfo::Scoped))
         detachObject(mGhostArray[i]);

   U32 maxIndex = 0;
   // Runs backwards because freeGhostInfo swaps the freed slot with the last one in the region,
   // which has already been handled or is the slot itself.
   for (S32 i = mGhostZeroUpdateIndex - 1; i >= 0; i--)
   {
      GhostInfo *g = mGhostArray[i];
      if ((g->flags & GhostInfo::KillPending) && (g->flags & GhostInfo::AwaitingCreate))
      {
         freeGhostInfo(g);   // never created on the peer: nothing to kill there
         continue;
      }
      if (g->index > maxIndex)
         maxIndex = g->index;
      // Slots with a create or kill in flight are not written below, so their priority hardly
      // matters, but obj may be null for them and must not be asked. Pending kills have no object
      // either and get a fixed, high value.
      if (g->flags & (GhostInfo::CreateInFlight | GhostInfo::KillInFlight))
         g->priority = 0;
      else if (g->flags & GhostInfo::KillPending)
         g->priority = 10000;
      else
         g->priority = g->obj->getUpdatePriority(&query, g->updateMask, S32(g->updateSkipCount));
   }
   if (mGhostZeroUpdateIndex > 1)
      dQsort(mGhostArray, U32(mGhostZeroUpdateIndex), sizeof(GhostInfo *), compareGhostPriority);
   // The sort moved only the pointers. Without this pass arrayIndex would be stale, and the next
   // region swap would exchange the wrong slots.
   for (S32 i = 0; i < mGhostZeroUpdateIndex; i++)
      mGhostArray[i]->arrayIndex = U32(i);

   // Finds the bits needed for the largest index in the region, from 3 to 10, and sends width - 3
   // in 3 bits. A largest index of 7 needs 3 bits and sends 0; 8 needs 4 and sends 1; 1023 needs
   // 10 and sends 7.
   S32 width = 1;
   while ((maxIndex >> width) && width < GhostIdBitSize)
      width++;
   if (width < 3)
      width = 3;
   stream->writeInt(width - 3, 3);

   S32 targetBits = S32((stream->getReadByteSize() + stream->getPosition()) * 8);
   GhostRef *packetList = nullptr;
   // Leaving the region swaps the current slot with one already visited, so the backward walk
   // neither skips nor repeats a ghost. The size is tested before each record, so the last record
   // may run past the target. What does not fit stays in the region for a later packet, with
   // updateSkipCount still growing.
   for (S32 i = mGhostZeroUpdateIndex - 1; i >= 0 && stream->getCurPos() <= targetBits; i--)
   {
      GhostInfo *g = mGhostArray[i];
      if (g->flags & (GhostInfo::CreateInFlight | GhostInfo::KillInFlight))
         continue;
      stream->writeFlag(true);
      stream->writeInt(S32(g->index), width);

      // The record is linked into two lists: the packet's, through nextRef, for when the packet's
      // fate is known, and the ghost's, newest first, so that a loss can be compared with what was
      // sent later.
      GhostRef *ref = new GhostRef;
      ref->ghost = g;
      ref->ghostInfoFlags = 0;
      ref->nextRef = packetList;
      packetList = ref;
      ref->nextUpdateChain = g->updateChain;
      g->updateChain = ref;
      U32 mask = g->updateMask;

      if (g->flags & GhostInfo::KillPending)
      {
         // A kill record ends after its flag, with no class or state. The slot leaves the update
         // region but stays in use until the kill is confirmed; reusing the index earlier could
         // confuse the peer's old ghost with a new one.
         g->flags = (g->flags & ~U32(GhostInfo::KillPending)) | GhostInfo::KillInFlight;
         g->updateMask = 0;
         leaveUpdateRegion(mGhostArray, mGhostZeroUpdateIndex, g);
         ref->ghostInfoFlags = GhostInfo::KillInFlight;
         ref->mask = mask;
         stream->writeFlag(true);
      }
      else
      {
         stream->writeFlag(false);
         // The class id goes only with a create. The reader decides from its own empty slot
         // whether to expect one, so both ends have to agree on which ghosts exist.
         if (g->flags & GhostInfo::AwaitingCreate)
         {
            g->flags = (g->flags & ~U32(GhostInfo::AwaitingCreate)) | GhostInfo::CreateInFlight;
            ref->ghostInfoFlags = GhostInfo::CreateInFlight;
            stream->writeInt(g->obj->getClassRep()->getClassId(), GhostClassBits);
         }
         // packUpdate returns the bits that remain to be sent. With a mask of 0x7 and 0x4
         // returned, the ghost stays in the update region with 0x4, and the record notes 0x3 as
         // carried by this packet.
         U32 left = g->obj->packUpdate(this, mask, stream);
         g->updateMask = left;
         if (!left)
            leaveUpdateRegion(mGhostArray, mGhostZeroUpdateIndex, g);
         ref->mask = mask & ~left;
      }
      g->updateSkipCount = 0;
   }
   // A false flag in place of another record ends the list.
   stream->writeFlag(false);
   note->ghostList = packetList;
}

//-----------------------------------------------------------------------------
// Reading the ghost section
//-----------------------------------------------------------------------------

/// A ghost of class `classId`, or null when that id is no networked object class.
static NetObject *createGhost(U32 classId)
{
   AbstractClassRep *rep = AbstractClassRep::getClassRep(classId);
   // The id comes from the stream, so it is checked against the networked object group, and the
   // created object is checked again by the cast. An object of the wrong kind is destroyed, and
   // callers have to handle null.
   if (!rep || rep->mClassIdBase != AbstractClassRep::NetClassGroupObject)
      return nullptr;
   ConsoleObject *obj = rep->create();
   NetObject *ghost = dynamic_cast<NetObject *>(obj);
   if (!ghost)
      delete obj;
   return ghost;
}

void NetConnection::ghostReadPacket(BitStream *stream)
{
   if (!mGhostTo)
      return;
   if (!stream->readFlag())
      return;
   S32 width = stream->readInt(3) + 3;
   // For an in-process pair, the other connection is looked up so that new ghosts can be tied
   // directly to the objects they mirror.
   NetConnection *peer = nullptr;
   if (mConnectionObjectId)
      Sim::findObject(mConnectionObjectId, peer);

   while (stream->readFlag())
   {
      if (stream->getError())
         return;
      U32 index = U32(stream->readInt(width));
      if (index >= MaxGhostCount)
      {
         setLastError("Invalid packet.");
         return;
      }
      if (stream->readFlag())
      {
         // A kill of an empty slot is ignored rather than acted on.
         if (NetObject *ghost = mLocalGhosts[index])
         {
            // The slot is emptied before the object is deleted, so that it does not point to a
            // dying ghost while the deletion runs.
            mLocalGhosts[index] = nullptr;
            ghost->deleteObject();
         }
      }
      else if (mLocalGhosts[index])
         mLocalGhosts[index]->unpackUpdate(this, stream);
      else
      {
         // An update for an empty slot is a creation, so a class id comes first. Were the slots of
         // the two ends out of step, the rest of the packet would be read at the wrong bit.
         NetObject *ghost = createGhost(U32(stream->readInt(GhostClassBits)));
         if (!ghost)
         {
            setLastError("Invalid packet.");
            return;
         }
         ghost->mNetFlags = NetObject::GhostCopy;
         ghost->mNetIndex = index;
         ghost->unpackUpdate(this, stream);
         // unpackUpdate can report trouble through setLastError, so the text buffer is tested as
         // well as the stream. The buffer is static and shared by all connections; text already in
         // it counts as a failure here too.
         if (mErrorBuffer[0] || stream->getError() || !ghost->registerObject())
         {
            // Never registered: it is destroyed here, and its slot stays empty.
            delete ghost;
            if (!mErrorBuffer[0])
               setLastError("Invalid packet.");
            return;
         }
         mLocalGhosts[index] = ghost;
         if (peer)
            ghost->mServerObject = peer->resolveGhostParent(S32(index));
         ghost->setClientGhost();
         addObject(ghost);
      }
      if (mErrorBuffer[0])
         return;
   }
}

//-----------------------------------------------------------------------------
// Packet fates
//-----------------------------------------------------------------------------

void NetConnection::ghostPacketReceived(PacketNotify *note)
{
   GhostRef *ref = note->ghostList;
   note->ghostList = nullptr;
   // The list was taken off the note first, so settling the same note again does nothing. Each
   // record is deleted as it is handled, hence the saved next pointer.
   while (ref)
   {
      GhostRef *next = ref->nextRef;
      GhostInfo *g = ref->ghost;
      GhostRef **walk = &g->updateChain;
      while (*walk && *walk != ref)
         walk = &(*walk)->nextUpdateChain;
      *walk = nullptr;   // this one and everything older have landed
      // Once the create is confirmed the ghost can be updated, or killed if a kill was pending
      // meanwhile. A confirmed kill returns the slot to the free region; it had been detached
      // before the kill was sent.
      if (ref->ghostInfoFlags & GhostInfo::CreateInFlight)
         g->flags &= ~U32(GhostInfo::CreateInFlight);
      else if (ref->ghostInfoFlags & GhostInfo::KillInFlight)
         freeGhostInfo(g);
      delete ref;
      ref = next;
   }
}

void NetConnection::ghostPacketDropped(PacketNotify *note)
{
   GhostRef *ref = note->ghostList;
   note->ghostList = nullptr;
   while (ref)
   {
      GhostRef *next = ref->nextRef;
      GhostInfo *g = ref->ghost;
      // Collects the bits that newer packets have carried since the lost one, as those need no
      // repeat. If the lost packet held 0x3 and a later one 0x1, only 0x2 is sent again; should
      // the later packet be lost as well, its own record brings back 0x1.
      U32 newer = 0;
      GhostRef **walk = &g->updateChain;
      while (*walk && *walk != ref)
      {
         newer |= (*walk)->mask;
         walk = &(*walk)->nextUpdateChain;
      }
      *walk = nullptr;
      U32 resend = ref->mask & ~newer;
      if (resend)
      {
         if (!g->updateMask)
         {
            g->updateMask = resend;
            enterUpdateRegion(mGhostArray, mGhostZeroUpdateIndex, g);
         }
         else
            g->updateMask |= resend;
      }
      // A lost create is sent again with its class id. If the ghost has meanwhile been marked for
      // killing, the next ghostWritePacket simply frees the slot, as the peer never had it.
      if (ref->ghostInfoFlags & GhostInfo::CreateInFlight)
         g->flags = (g->flags & ~U32(GhostInfo::CreateInFlight)) | GhostInfo::AwaitingCreate;
      else if (ref->ghostInfoFlags & GhostInfo::KillInFlight)
      {
         g->flags = (g->flags & ~U32(GhostInfo::KillInFlight)) | GhostInfo::KillPending;
         // The resend bits above may have come out as 0, and a kill is sent only from the update
         // region, so the slot is put there if it is not already in it.
         if (!g->updateMask)
         {
            g->updateMask = 0xFFFFFFFF;
            enterUpdateRegion(mGhostArray, mGhostZeroUpdateIndex, g);
         }
      }
      delete ref;
      ref = next;
   }
}

//-----------------------------------------------------------------------------
// Ghost messages
//-----------------------------------------------------------------------------

/// A ghosting phase message between the two ends.
class GhostingMessageEvent : public NetEvent
{
   typedef NetEvent Parent;

 public:
   U32 sequence = 0;
   S32 message = 0;
   U32 ghostCount = 0;

   GhostingMessageEvent() {}
   GhostingMessageEvent(S32 msg, U32 seq, U32 count) : sequence(seq), message(msg), ghostCount(count) {}
   DECLARE_CONOBJECT(GhostingMessageEvent);

   void pack(NetConnection *, BitStream *stream) override
   {
      // Layout: the 32-bit phase number, 3 bits of message code and 11 bits of count. A count
      // above 2047 does not fit, which is why activateGhosting caps it.
      stream->write(sequence);
      stream->writeInt(message, 3);
      stream->writeInt(S32(ghostCount), 11);
   }
   void write(NetConnection *conn, BitStream *stream) override { pack(conn, stream); }
   void unpack(NetConnection *, BitStream *stream) override
   {
      stream->read(&sequence);
      message = stream->readInt(3);
      ghostCount = U32(stream->readInt(11));
   }
   void process(NetConnection *conn) override { conn->handleGhostMessage(message, sequence, ghostCount); }
};
IMPLEMENT_CO_NETEVENT_V1(GhostingMessageEvent);

void NetConnection::handleGhostMessage(S32 message, U32 sequence, U32 ghostCount)
{
   // These three messages are for an end that receives ghosts. ReadyForGhosts travels the other
   // way and is checked in its own case.
   if (!mGhostTo && (message == GhostAlwaysComplete || message == GhostingStopped || message == GhostAlwaysBegin))
   {
      setLastError("Invalid packet.");
      return;
   }
   switch (message)
   {
      case GhostAlwaysComplete:
         // The receiving end adopts the sender's phase number and sends it back, which lets the
         // sender tell this answer from one to an earlier phase.
         mGhostingSequence = sequence;
         postNetEvent(new GhostingMessageEvent(ReadyForGhosts, sequence, 0));
         break;
      case ReadyForGhosts:
         if (sequence != mGhostingSequence || !mGhostFrom)
            break;
         // From here on ghost sections carry updates. Ghost-always objects have waited as
         // CreateInFlight since activateGhosting; the answer shows their events were processed, so
         // they become ordinary ghosts, and changes or kills gathered in the meantime can go out.
         mGhosting = true;
         for (S32 i = 0; i < mGhostFreeIndex; i++)
            if (mGhostArray[i]->flags & GhostInfo::HeldForGhostAlways)
               mGhostArray[i]->flags &= ~U32(GhostInfo::HeldForGhostAlways | GhostInfo::CreateInFlight);
         break;
      case GhostingStopped:
      {
         for (U32 i = 0; i < MaxGhostCount; i++)
            if (NetObject *ghost = mLocalGhosts[i])
            {
               mLocalGhosts[i] = nullptr;
               ghost->deleteObject();
            }
         // After the ghosts, whatever else the connection owns goes too, except sets and data
         // blocks.
         for (S32 i = S32(size()) - 1; i >= 0; i--)
         {
            if (U32(i) >= size())
               continue;   // an object's removal took others with it
            SimObject *obj = at(U32(i));
            if (dynamic_cast<SimSet *>(obj) || dynamic_cast<SimDataBlock *>(obj))
               continue;
            Con::errorf(" - Deleteing object of class: %s", obj->getClassName());
            obj->deleteObject();
         }
         break;
      }
      case GhostAlwaysBegin:
         // A program that does not watch the phase defines no function for it.
         if (Con::isFunction("ghostAlwaysStarted"))
            Con::executef(2, "ghostAlwaysStarted", Con::getIntArg(S32(ghostCount)));
         break;
      default:
         break;   // codes 4-7 mean nothing
   }
}

void NetConnection::setGhostAlwaysObject(NetObject *obj, U32 index)
{
   // Takes ownership of obj on every path: it ends up in the connection's group or is deleted
   // here.
   if (!mGhostTo || index >= MaxGhostCount)
   {
      delete obj;
      setLastError("Invalid packet.");
      return;
   }
   obj->mNetFlags = NetObject::GhostCopy;
   obj->mNetIndex = index;
   // Registration comes before the old ghost is touched, so a failure leaves the slot as it was.
   if (!obj->registerObject())
   {
      delete obj;
      if (!mErrorBuffer[0])
         setLastError("Invalid packet.");
      return;
   }
   if (NetObject *old = mLocalGhosts[index])
   {
      mLocalGhosts[index] = nullptr;
      old->deleteObject();   // a slot is never silently overwritten
   }
   addObject(obj);
   mLocalGhosts[index] = obj;
}

//-----------------------------------------------------------------------------
// Demo start block: the receiving side's ghosts with their full state.
//-----------------------------------------------------------------------------

void NetConnection::ghostWriteStartBlock(ResizeBitStream *stream)
{
   // Uses the record layout of a creation, except that indices have a fixed 10 bits. Every ghost
   // is written with a full mask, since playback starts from nothing.
   stream->validate();
   stream->write(mGhostingSequence);
   if (mLocalGhosts)
      for (U32 i = 0; i < MaxGhostCount; i++)
         if (NetObject *ghost = mLocalGhosts[i])
         {
            stream->writeFlag(true);
            stream->writeInt(S32(i), GhostIdBitSize);
            stream->writeInt(ghost->getClassRep()->getClassId(), GhostClassBits);
            ghost->packUpdate(this, 0xFFFFFFFF, stream);
            stream->validate();
         }
   stream->writeFlag(false);
}

bool NetConnection::ghostReadStartBlock(BitStream *stream)
{
   stream->read(&mGhostingSequence);
   while (stream->readFlag())
   {
      // Ten bits cannot exceed 1023, so the index needs no range check. On any failure the current
      // ghost is destroyed, while those read before it stay in the group and in their slots.
      U32 index = U32(stream->readInt(GhostIdBitSize));
      NetObject *ghost = createGhost(U32(stream->readInt(GhostClassBits)));
      if (!ghost || !mLocalGhosts)
      {
         delete ghost;
         setLastError("Invalid packet.");
         return false;
      }
      ghost->mNetFlags = NetObject::GhostCopy;
      ghost->mNetIndex = index;
      ghost->unpackUpdate(this, stream);
      if (stream->getError() || !ghost->registerObject())
      {
         delete ghost;
         if (!mErrorBuffer[0])
            setLastError("Invalid packet.");
         return false;
      }
      if (NetObject *old = mLocalGhosts[index])
      {
         mLocalGhosts[index] = nullptr;
         old->deleteObject();
      }
      mLocalGhosts[index] = ghost;
      addObject(ghost);
   }
   return !stream->getError();
}

//-----------------------------------------------------------------------------
// Ghost-always objects: sent whole in an event ahead of normal ghosting.
//-----------------------------------------------------------------------------

class GhostAlwaysObjectEvent : public NetEvent
{
   typedef NetEvent Parent;

 public:
   U32        objectId = 0;
   U32        ghostIndex = 0;
   NetObject *object = nullptr;   ///< owned until handed to the connection
   bool       validObject = false;

   GhostAlwaysObjectEvent() {}
   GhostAlwaysObjectEvent(NetObject *obj, U32 index) : objectId(obj->getId()), ghostIndex(index) {}
   ~GhostAlwaysObjectEvent() override { delete object; }
   DECLARE_CONOBJECT(GhostAlwaysObjectEvent);

   void pack(NetConnection *conn, BitStream *stream) override
   {
      stream->writeInt(S32(ghostIndex), NetConnection::GhostIdBitSize);
      NetObject *obj = nullptr;
      // The event holds an id rather than a pointer, because the object may be deleted before the
      // event is packed or resent. In that case a false flag goes out in place of the class and
      // state.
      if (stream->writeFlag(Sim::findObject(objectId, obj)))
      {
         stream->writeInt(obj->getClassRep()->getClassId(), NetConnection::GhostClassBits);
         obj->packUpdate(conn, 0xFFFFFFFF, stream);
      }
   }
   void write(NetConnection *conn, BitStream *stream) override
   {
      // On the receiving end the state comes from the object already unpacked, not from a lookup
      // of objectId, which is meaningful only to the sender.
      stream->writeInt(S32(ghostIndex), NetConnection::GhostIdBitSize);
      if (stream->writeFlag(object && validObject))
      {
         stream->writeInt(object->getClassRep()->getClassId(), NetConnection::GhostClassBits);
         object->packUpdate(conn, 0xFFFFFFFF, stream);
      }
   }
   void unpack(NetConnection *conn, BitStream *stream) override
   {
      ghostIndex = U32(stream->readInt(NetConnection::GhostIdBitSize));
      // Drops whatever an earlier unpack left, as the event owns the object until process hands it
      // on.
      delete object;
      object = nullptr;
      if (stream->readFlag())
      {
         object = createGhost(U32(stream->readInt(NetConnection::GhostClassBits)));
         if (!object)
         {
            conn->setLastError("Invalid packet.");
            return;
         }
         object->getNetFlags().set(NetObject::GhostCopy);
         object->unpackUpdate(conn, stream);
         validObject = true;
      }
      else
      {
         // The sender's object was already gone. A plain NetObject fills the slot instead, because
         // ghostReadPacket would take an update for an empty slot as a creation and look for a
         // class id.
         object = new NetObject;
         validObject = false;
      }
   }
   void process(NetConnection *conn) override
   {
      if (Con::isFunction("ghostAlwaysObjectReceived"))
         Con::executef(1, "ghostAlwaysObjectReceived");
      // The member is cleared before the handover, so the event's destructor cannot delete an
      // object that the connection now owns.
      NetObject *obj = object;
      object = nullptr;
      if (obj)
         conn->setGhostAlwaysObject(obj, ghostIndex);
   }
};
IMPLEMENT_CO_NETEVENT_V1(GhostAlwaysObjectEvent);

//-----------------------------------------------------------------------------
// Starting and stopping ghosting on the sending side
//-----------------------------------------------------------------------------

void NetConnection::activateGhosting()
{
   if (!mGhostFrom)
      return;
   // Starting again while a phase runs ends that phase first, so the peer
   // never holds ghosts of two phases.
   if (mScoping)
      resetGhosting();
   // A new phase: anything the peer answers for an earlier one is stale.
   mGhostingSequence++;
   mGhosting = false;
   mScoping = true;

   // Every ghost-always object takes a slot now and goes whole in an event,
   // held there until the peer says it is ready for ordinary ghosting.
   Vector<NetObject *> always;
   if (Sim::gGhostAlwaysSet)
      for (SimSet::iterator i = Sim::gGhostAlwaysSet->begin(); i != Sim::gGhostAlwaysSet->end(); i++)
         if (NetObject *obj = dynamic_cast<NetObject *>(*i))
            if (obj->mNetFlags.test(NetObject::CanGhost) && !obj->isGhost())
               always.push_back(obj);

   // The count is capped at what its 11 bits hold and is only an announcement: objects that get no
   // slot below are still counted. The order of posting matters, with Begin ahead of the objects
   // and Complete after them.
   postNetEvent(new GhostingMessageEvent(GhostAlwaysBegin, mGhostingSequence, getMin<U32>(always.size(), 2047)));
   for (U32 i = 0; i < always.size(); i++)
   {
      NetObject *obj = always[i];
      objectInScope(obj);
      GhostInfo *info = nullptr;
      for (GhostInfo *walk = obj->mFirstObjectRef; walk; walk = walk->nextObjectRef)
         if (walk->connection == this)
            info = walk;
      if (!info || !(info->flags & GhostInfo::AwaitingCreate))
         continue;   // no slot left, or already ghosted in this phase
      // Marking the create as in flight keeps ghostWritePacket from sending this object a second
      // time. State changes made while it is held still collect in updateMask through
      // markGhostDirty and go out after ReadyForGhosts.
      info->flags = (info->flags & ~U32(GhostInfo::AwaitingCreate)) | GhostInfo::CreateInFlight |
                    GhostInfo::HeldForGhostAlways;
      if (info->updateMask)
      {
         info->updateMask = 0;
         leaveUpdateRegion(mGhostArray, mGhostZeroUpdateIndex, info);
      }
      postNetEvent(new GhostAlwaysObjectEvent(obj, info->index));
   }
   postNetEvent(new GhostingMessageEvent(GhostAlwaysComplete, mGhostingSequence, 0));
}

void NetConnection::resetGhosting()
{
   if (!mGhostFrom)
      return;
   // The peer deletes every ghost when the message arrives; packets that
   // still carry ghost updates all come before it, since events and packets
   // arrive in order.
   mGhosting = false;
   mScoping = false;
   // The message carries the number of the phase that ends, and only then does the number move on.
   // If phase 5 is stopped, the counter becomes 6 and the next activateGhosting makes it 7, so a
   // late ReadyForGhosts for 5 matches neither and is ignored.
   postNetEvent(new GhostingMessageEvent(GhostingStopped, mGhostingSequence, 0));
   mGhostingSequence++;
   clearGhostInfo();
}
