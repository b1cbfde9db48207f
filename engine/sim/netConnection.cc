//-----------------------------------------------------------------------------
// NetConnection: packet records, rate negotiation, statistics, sending,
// address routing, demos and compressed positions.
//-----------------------------------------------------------------------------
#include "sim/netConnection.h"
#include "sim/netEvent.h"
#include "sim/netInterface.h"
#include "sim/netObject.h"
#include "sim/netStringTable.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/stream.h"
#include "core/stringTable.h"
#include "platform/platform.h"

#include <cmath>

// Runs one end of a connection: it decides when a packet may go, fills it, and remembers what it
// carried until its fate is known. checkPacketSend leads to sendDataPacket, which queues a
// PacketNotify and passes the bytes through sendPacket and deliverPacket to a socket or to a
// paired connection in the same process. On arrival handlePacket reads the rates and then the
// payload. handleNotify takes records from the head of the queue, so fates must be reported in the
// order of sending. Connections share a list, an address hash table and one error buffer.
IMPLEMENT_CONOBJECT(NetConnection);

NetConnection *NetConnection::mConnectionList = nullptr;
NetConnection *NetConnection::mHashTable[NetConnection::HashTableSize] = {};
NetConnection *NetConnection::mServerConnection = nullptr;
NetConnection *NetConnection::mLocalClientConnection = nullptr;
// One buffer serves all connections. handlePacket empties it before reading, and any text found in
// it afterwards means that the packet failed.
char           NetConnection::mErrorBuffer[256] = "";

NetConnection::PathHook          NetConnection::smTransmitPaths = nullptr;
NetConnection::PathStateHook     NetConnection::smDumpPathState = nullptr;
NetConnection::PathReadStateHook NetConnection::smReadPathState = nullptr;

S32 gPacketRateToServer = 32;
S32 gPacketRateToClient = 10;
S32 gPacketSize = 200;
// 1024 / 32, in step with gPacketRateToServer above; checkMaxRate works it out again on each run.
U32 gPacketUpdateDelayToServer = 32;

//-----------------------------------------------------------------------------
// Packet records and packet-info lists
//-----------------------------------------------------------------------------

NetConnection::PacketNotify::PacketNotify()
   : rateChanged(false), maxRateChanged(false), sendTime(0), eventList(nullptr), ghostList(nullptr),
     subList(nullptr), nextPacket(nullptr)
{
}

// Removed nodes wait here for reuse by any list. The count of living lists tells the last
// destructor when the spare nodes can be freed.
PacketInfoList::Node *PacketInfoList::smRecycleList = nullptr;
U32 PacketInfoList::smRefCount = 0;

PacketInfoList::PacketInfoList()
   : mNodeCount(0), mHead(nullptr), mTail(nullptr), mDirty(false), mTotalSize(0), mAvgTime(0), mAvgSize(0)
{
   smRefCount++;
}

PacketInfoList::~PacketInfoList()
{
   while (mTail)
      removeOldest();
   if (--smRefCount == 0)
   {
      while (smRecycleList)
      {
         Node *next = smRecycleList->mNext;
         delete smRecycleList;
         smRecycleList = next;
      }
   }
}

// Newest packets go to the head and the oldest sit at the tail. A full list first gives up its
// tail node, which the recycle list hands straight back, so a steady flow of packets allocates
// nothing.
void PacketInfoList::addPacket(U32 size)
{
   if (mNodeCount == MaxNodes)
      removeOldest();
   Node *node = smRecycleList;
   if (node)
      smRecycleList = node->mNext;
   else
      node = new Node;
   node->mTime = Platform::getVirtualMilliseconds();
   node->mSize = size;
   node->mPrevious = nullptr;
   node->mNext = mHead;
   // In an empty list the new node is the tail as well.
   if (mHead)
      mHead->mPrevious = node;
   else
      mTail = node;
   mHead = node;
   mNodeCount++;
   mTotalSize += size;
   mDirty = true;
}

void PacketInfoList::removeOldest()
{
   Node *node = mTail;
   if (!node)
      return;
   mTail = node->mPrevious;
   if (mTail)
      mTail->mNext = nullptr;
   else
      mHead = nullptr;
   mNodeCount--;
   mTotalSize -= node->mSize;
   // The node's size has to be taken off the total before this point, since the node may be reused
   // by another list from here on.
   node->mNext = smRecycleList;
   smRecycleList = node;
   mDirty = true;
}

void PacketInfoList::computeAverages()
{
   // An empty list averages 0 rather than dividing by zero. For the time, n packets have n - 1
   // gaps between them: packets at 0, 100 and 200 ms give 200 / 2 = 100 ms, and a single packet
   // gives 0.
   mAvgSize = mNodeCount ? F32(mTotalSize) / F32(mNodeCount) : 0.0f;
   mAvgTime = mNodeCount > 1 ? F32(mHead->mTime - mTail->mTime) / F32(mNodeCount - 1) : 0.0f;
}

//-----------------------------------------------------------------------------
// Construction
//-----------------------------------------------------------------------------

NetConnection::NetConnection(bool ghostFrom, bool ghostTo, bool sendEvents)
{
   mLastUpdateTime = 0;
   mRoundTripTime = 0;
   mPacketLoss = 0;
   mPacketLossWindow = 0;
   mProtocolVersion = 0;
   mSimulatedPing = 0;
   mSimulatedPacketLoss = 0;
   mClientConnectSequence = mServerConnectSequence = 0;
   // 102 ms is 1024 / 10, the delay for the default gPacketRateToClient, and 200 is the default
   // gPacketSize. With the defaults in place, checkMaxRate at the end of the constructor therefore
   // finds no change to announce.
   mCurRate = NetRate{102, 200, false};
   mMaxRate = NetRate{102, 200, false};
   mNotifyQueueHead = mNotifyQueueTail = nullptr;
   mConnectionObjectId = 0;
   mMissionPathsSent = false;
   mNetAddress = NetAddress();
   mPingSendCount = mPingRetryCount = 0;
   mLastPingSendTime = 0;
   mNextTableHash = nullptr;
   mIsNetworkConnection = false;

   mSendEventQueueHead = mSendEventQueueTail = nullptr;
   mUnorderedSendEventQueueHead = mUnorderedSendEventQueueTail = nullptr;
   mWaitSeqEvents = nullptr;
   mNotifyEventList = nullptr;
   mSendingEvents = sendEvents;
   mNextSendEventSeq = 0;
   mNextRecvEventSeq = 0;
   // Event numbers start at 0, so -1 stands for no event acknowledged yet.
   mLastAckedEventSeq = -1;

   dMemset(mStringXLTable, 0, sizeof(mStringXLTable));
   dMemset(mStringSentBitArray, 0, sizeof(mStringSentBitArray));
   mNextConnection = mPrevConnection = nullptr;

   mGhostFrom = ghostFrom;
   mGhostTo = ghostTo;
   mGhosting = false;
   mScoping = false;
   mGhostingSequence = 0;
   mGhostZeroUpdateIndex = mGhostFreeIndex = 0;
   mGhostArray = nullptr;
   mGhostRefs = nullptr;
   mGhostLookupTable = nullptr;
   mLocalGhosts = nullptr;
   if (ghostFrom)
   {
      // mGhostRefs owns the records, while the other two arrays hold pointers to them. At the
      // start slot i of mGhostArray points to record i, and arrayIndex holds that slot; code that
      // moves a pointer must update arrayIndex along with it.
      mGhostArray = new GhostInfo *[MaxGhostCount];
      mGhostRefs = new GhostInfo[MaxGhostCount];
      mGhostLookupTable = new GhostInfo *[MaxGhostCount];
      for (U32 i = 0; i < MaxGhostCount; i++)
      {
         mGhostRefs[i] = GhostInfo();
         mGhostRefs[i].index = i;
         mGhostRefs[i].arrayIndex = i;
         mGhostRefs[i].connection = this;
         mGhostArray[i] = &mGhostRefs[i];
         mGhostLookupTable[i] = nullptr;
      }
   }
   if (ghostTo)
   {
      // These are pointers to objects that the array does not own; the destructor frees the array
      // and leaves the objects alone.
      mLocalGhosts = new NetObject *[MaxGhostCount];
      for (U32 i = 0; i < MaxGhostCount; i++)
         mLocalGhosts[i] = nullptr;
   }

   mDemoWriteStream = mDemoReadStream = nullptr;
   mDemoWriteStartTime = mDemoReadStartTime = mDemoLastWriteTime = mDemoRealStartTime = 0;
   mCompressRelative = false;
   mCompressPoint = Point3F();

   mDelayedHead = mDelayedTail = nullptr;
   mInterface = nullptr;
   mConnectState = NotConnected;
   mIsServerSide = false;
   mDisconnectPending = false;
   mDisconnectReason[0] = 0;
   mConnectSendCount = 0;
   mConnectLastSendTime = 0;
   mLastSendResult = Net::NoError;
   mNextSendTime = 0;
   // A fixed seed, so simulated losses fall in the same pattern on each new connection that sends
   // the same number of packets at the same loss setting.
   mLossSeed = 0x2545F491u;
   // Has to come after mMaxRate is set, because it compares the preferences with that value and
   // marks it as changed if they differ.
   checkMaxRate();
}

NetConnection::~NetConnection()
{
   // Finds the chain through mNetAddress, so the address must still be the one used for the
   // insertion. A connection that is not in the table is simply not found.
   netAddressTableRemove();
   delete[] mGhostArray;
   delete[] mGhostRefs;
   delete[] mGhostLookupTable;
   delete[] mLocalGhosts;
   delete mDemoWriteStream;
   delete mDemoReadStream;
   // A connection destroyed without being unregistered still owns its records.
   while (mNotifyQueueHead)
   {
      PacketNotify *note = mNotifyQueueHead;
      mNotifyQueueHead = note->nextPacket;
      delete note;
   }
   while (mDelayedHead)
   {
      DelayedPacket *p = mDelayedHead;
      mDelayedHead = p->next;
      delete p;
   }
}

// Scripts write straight into these globals. The limits are applied when checkMaxRate next runs,
// not at the moment of the assignment.
void NetConnection::consoleInit()
{
   Con::addVariable("pref::Net::PacketRateToServer", TypeS32, &gPacketRateToServer);
   Con::addVariable("pref::Net::PacketRateToClient", TypeS32, &gPacketRateToClient);
   Con::addVariable("pref::Net::PacketSize", TypeS32, &gPacketSize);
}

//-----------------------------------------------------------------------------
// Rates
//-----------------------------------------------------------------------------

void NetConnection::checkMaxRate()
{
   // The limits are written back into the preferences themselves, so scripts then read the clamped
   // values. The lower bounds also keep the divisions below from dividing by zero.
   gPacketRateToServer = getMax<S32>(8, getMin<S32>(32, gPacketRateToServer));
   gPacketRateToClient = getMax<S32>(1, getMin<S32>(32, gPacketRateToClient));
   gPacketSize = getMax<S32>(200, getMin<S32>(450, gPacketSize));
   gPacketUpdateDelayToServer = 1024 / U32(gPacketRateToServer);

   // Turns packets per second into a delay: 10 gives 102 ms, 32 gives 32 ms and 1 gives 1024 ms.
   // The changed flag makes the next data packet carry the new maximum to the peer.
   U32 delay = 1024 / U32(gPacketRateToClient);
   if (delay != mMaxRate.updateDelay || gPacketSize != mMaxRate.packetSize)
   {
      mMaxRate.updateDelay = delay;
      mMaxRate.packetSize = gPacketSize;
      mMaxRate.changed = true;
   }
}

/// The rate fields are 10 bits wide; a delay of 1024 ms goes out as 1023
/// rather than wrapping to 0, which would mean no delay at all.
static void writeRate(BitStream *stream, const NetRate &rate)
{
   stream->writeInt(S32(getMin<U32>(rate.updateDelay, 1023)), 10);
   stream->writeInt(getMin<S32>(rate.packetSize, 1023), 10);
}

//-----------------------------------------------------------------------------
// Receiving
//-----------------------------------------------------------------------------

void NetConnection::handlePacket(BitStream *stream)
{
   mErrorBuffer[0] = 0;
   S32 start = stream->getCurPos();

   // The fields come in the order sendDataPacket writes them: a flag and the current rate, then a
   // flag and the maximum rate. The peer's current rate is adopted as it stands.
   if (stream->readFlag())
   {
      mCurRate.updateDelay = U32(stream->readInt(10));
      mCurRate.packetSize = stream->readInt(10);
   }
   if (stream->readFlag())
   {
      U32 maxDelay = U32(stream->readInt(10));
      S32 maxSize = stream->readInt(10);
      // The slower delay and the smaller size win. If the peer allows 32 ms and 450 bytes while
      // this end's maximum is 102 ms and 200 bytes, the result is 102 ms and 200 bytes. It is
      // announced only when it differs from the current rate, so the two ends do not keep
      // answering each other.
      U32 delay = getMax(maxDelay, mMaxRate.updateDelay);
      S32 size = getMin(maxSize, mMaxRate.packetSize);
      if (delay != mCurRate.updateDelay || size != mCurRate.packetSize)
      {
         mCurRate.updateDelay = delay;
         mCurRate.packetSize = size;
         mCurRate.changed = true;
      }
   }

   readPacket(stream);

   // An error already set by readPacket is more exact than this general one and is kept.
   if (!mErrorBuffer[0] && stream->getError())
      setLastError("Invalid packet.");
   // Failed packets do not enter the receive statistics. The size of the others is rounded up from
   // bits to whole bytes: 17 bits count as 3.
   if (mErrorBuffer[0])
      connectionError(mErrorBuffer);
   else
      mReceiveInfo.addPacket(U32((stream->getCurPos() - start + 7) >> 3));
}

void NetConnection::handleNotify(bool received)
{
   PacketNotify *note = mNotifyQueueHead;
   if (!note)
   {
      // A restored state can claim packets this end never recorded.
      Con::warnf(ConsoleLogEntry::Network, "NetConnection: fate of an unrecorded packet ignored");
      return;
   }
   // The record leaves the queue before the handlers below run, so they see a queue without it.
   mNotifyQueueHead = note->nextPacket;
   if (!mNotifyQueueHead)
      mNotifyQueueTail = nullptr;

   // A lost packet took its rate announcement with it. Setting the flag again puts the rate, as it
   // stands by then, into the next data packet.
   if (!received)
   {
      if (note->rateChanged)
         mCurRate.changed = true;
      if (note->maxRateChanged)
         mMaxRate.changed = true;
   }

   // One bit per packet, newest lowest, with 1 for a loss. The window covers the last 32 packets,
   // and the shift drops the oldest.
   mPacketLossWindow <<= 1;
   if (received)
   {
      U32 elapsed = Platform::getVirtualMilliseconds() - note->sendTime;
      // Averages the new sample with the old value, so older samples halve in weight each time.
      // Starting from 0, two samples of 100 ms give 50 and then 75. Lost packets leave the value
      // as it was.
      mRoundTripTime = (F32(elapsed) + mRoundTripTime) * 0.5f;
   }
   else
      mPacketLossWindow |= 1;
   // 0.03125 is 1/32: 8 losses in the window give 0.25. Packets not yet sent count as received,
   // since the window starts at 0.
   mPacketLoss = F32(__builtin_popcount(mPacketLossWindow)) * 0.03125f;

   if (received)
      packetReceived(note);
   else
      packetDropped(note);
   delete note;
}

void NetConnection::processRawPacket(BitStream *stream)
{
   // Recorded before the protocol sees it, so the demo holds the whole datagram with its header.
   if (mDemoWriteStream)
      recordBlock(Sim::getCurrentTime(), DemoBlockDatagram, stream->getReadByteSize(), stream->getBuffer());
   ConnectionProtocol::processRawPacket(stream);
}

void NetConnection::keepAlive()
{
   mLastPingSendTime = Platform::getVirtualMilliseconds();
   mPingSendCount = 0;
}

NetConnection::PacketNotify *NetConnection::allocNotify()
{
   return new PacketNotify;
}

// Must read in the order writePacket writes: events, then ghosts. After an event error the
// position in the stream means nothing, so the ghosts are skipped.
void NetConnection::readPacket(BitStream *stream)
{
   eventReadPacket(stream);
   if (!mErrorBuffer[0])
      ghostReadPacket(stream);
}

void NetConnection::writePacket(BitStream *stream, PacketNotify *note)
{
   eventWritePacket(stream, note);
   ghostWritePacket(stream, note);
}

void NetConnection::packetReceived(PacketNotify *note)
{
   eventPacketReceived(note);
   ghostPacketReceived(note);
}

void NetConnection::packetDropped(PacketNotify *note)
{
   eventPacketDropped(note);
   ghostPacketDropped(note);
}

// Without an interface nothing happens here: disconnect would then call deleteObject at once,
// while handlePacket is still working on the connection.
void NetConnection::connectionError(const char *errorString)
{
   // A peer that sends what cannot be read is not talked to any further.
   if (mInterface)
      disconnect(errorString);
}

void NetConnection::setLastError(const char *fmt, ...)
{
   va_list args;
   va_start(args, fmt);
   dVsprintf(mErrorBuffer, sizeof(mErrorBuffer), fmt, args);
   va_end(args);
}

//-----------------------------------------------------------------------------
// Sending
//-----------------------------------------------------------------------------

Net::Error NetConnection::sendPacket(BitStream *stream)
{
   mLastSendResult = Net::NoError;
   // While a demo plays back nothing is sent, and callers are told that all went well.
   if (mDemoReadStream)
      return mLastSendResult;

   if (mSimulatedPacketLoss > 0)
   {
      // A linear congruential step; unsigned overflow wraps and is part of it. The upper 24 bits
      // divided by 2^24 give a value from 0 up to but not including 1, so a setting of 1 drops
      // every packet. The drop reports no error, and the record stays queued until its fate comes
      // back as for a real loss.
      mLossSeed = mLossSeed * 1664525u + 1013904223u;
      if (F32(mLossSeed >> 8) / F32(1 << 24) < mSimulatedPacketLoss)
         return mLastSendResult;
   }

   if (mSimulatedPing)
   {
      // Held until its time comes; the packet buffer is reused, so the bytes
      // are copied. Packets keep their order, since the delay is fixed.
      U32 size = getMin<U32>(stream->getPosition(), MaxPacketSize);
      DelayedPacket *p = new DelayedPacket;
      p->releaseTime = Platform::getVirtualMilliseconds() + mSimulatedPing;
      p->size = size;
      p->next = nullptr;
      dMemcpy(p->data, stream->getBuffer(), size);
      if (mDelayedTail)
         mDelayedTail->next = p;
      else
         mDelayedHead = p;
      mDelayedTail = p;
      return mLastSendResult;
   }
   mLastSendResult = deliverPacket(stream);
   return mLastSendResult;
}

// A paired connection processes the packet inside this call, so its code, and any answer it sends,
// runs before the sender goes on. If the pair no longer exists, the packet vanishes and the result
// is still NoError.
Net::Error NetConnection::deliverPacket(BitStream *stream)
{
   if (mConnectionObjectId)
   {
      // Hand the bytes written to the paired connection as its received packet.
      S32 bytes = S32(stream->getPosition());
      stream->setBuffer(stream->getBuffer(), bytes, bytes);
      NetConnection *peer = nullptr;
      if (Sim::findObject(mConnectionObjectId, peer))
         peer->processRawPacket(stream);
      return Net::NoError;
   }
   if (mInterface)
      return mInterface->getSocket()->sendto(&mNetAddress, stream->getBuffer(), S32(stream->getPosition()));
   return Net::sendto(&mNetAddress, stream->getBuffer(), S32(stream->getPosition()));
}

U32 NetConnection::sendDelayedPackets(U32 time)
{
   // The signed difference in the loop keeps working when the millisecond counter wraps: a release
   // time of 0xFFFFFFF0 checked at 0x10 gives 32, which is due. Only the head is tested, as the
   // queue is in order of release.
   U32 sent = 0;
   // Each packet is unlinked before it goes: an in-process peer may answer,
   // and its answer may be held here in turn.
   while (mDelayedHead && S32(time - mDelayedHead->releaseTime) >= 0)
   {
      DelayedPacket *p = mDelayedHead;
      mDelayedHead = p->next;
      if (!mDelayedHead)
         mDelayedTail = nullptr;
      BitStream stream(p->data, S32(p->size));
      // deliverPacket takes the position as the number of bytes to send, so it has to stand at the
      // end of the data.
      stream.setPosition(p->size);
      mLastSendResult = deliverPacket(&stream);
      delete p;
      sent++;
   }
   return sent;
}

U32 NetConnection::getDelayedPacketCount() const
{
   U32 n = 0;
   for (DelayedPacket *p = mDelayedHead; p; p = p->next)
      n++;
   return n;
}

U32 NetConnection::getNotifyQueueLength() const
{
   U32 n = 0;
   for (PacketNotify *p = mNotifyQueueHead; p; p = p->nextPacket)
      n++;
   return n;
}

bool NetConnection::checkPacketSend(U32 time)
{
   // Held packets go out on each call, whether or not a new packet is due.
   sendDelayedPackets(time);
   if (time < mNextSendTime)
      return false;
   // Counted from now rather than from the last due time, so a late call does not lead to a burst
   // of packets to catch up.
   mNextSendTime = time + mCurRate.updateDelay;
   return sendDataPacket(time);
}

bool NetConnection::sendDataPacket(U32 time)
{
   // The stream is sized from this end's own buffer, never from the peer's
   // announcement alone.
   S32 size = getMax<S32>(getMin<S32>(mCurRate.packetSize, MaxPacketSize), 32);
   // The lower limit matters when a peer announces a tiny packet size: 0 still leaves 32 bytes for
   // the header and flags.
   gPacketStream.setBuffer(gPacketBuffer, size, MaxPacketSize);

   // The acknowledgement mask can only describe 32 packets in flight; beyond
   // that, ask for an ack instead of sending data that would be misreported.
   if (!windowOpen())
   {
      buildSendPacketHeader(&gPacketStream, PingPacket);
      sendPacket(&gPacketStream);
      return false;
   }

   // Created after the window check, so a ping leaves no record behind. Each record must match one
   // data packet header, because handleNotify pairs fates with records purely by order.
   PacketNotify *note = allocNotify();
   note->sendTime = time;
   buildSendPacketHeader(&gPacketStream, DataPacket);
   S32 payloadStart = gPacketStream.getCurPos();

   // writeFlag returns the flag it wrote. The changed mark is cleared at once, and the note
   // remembers that this packet carried the rate, so that handleNotify can set the mark again
   // after a loss.
   if (gPacketStream.writeFlag(mCurRate.changed))
   {
      writeRate(&gPacketStream, mCurRate);
      mCurRate.changed = false;
      note->rateChanged = true;
   }
   if (gPacketStream.writeFlag(mMaxRate.changed))
   {
      writeRate(&gPacketStream, mMaxRate);
      mMaxRate.changed = false;
      note->maxRateChanged = true;
   }
   NetObject::collapseDirtyList();
   writePacket(&gPacketStream, note);

   // The record joins the queue before the send: an in-process peer may
   // answer inside the call.
   if (mNotifyQueueTail)
      mNotifyQueueTail->nextPacket = note;
   else
      mNotifyQueueHead = note;
   mNotifyQueueTail = note;

   // Counted from payloadStart, so the protocol header is left out, and rounded up to whole bytes.
   mSendInfo.addPacket(U32((gPacketStream.getCurPos() - payloadStart + 7) >> 3));
   mLastUpdateTime = time;
   if (gPacketStream.getError())
   {
      // An overfull packet would arrive garbled; it goes out as lost instead,
      // and whatever it carried is requeued when its fate comes back.
      gPacketStream.setBuffer(gPacketBuffer, MaxPacketSize);
      gPacketStream.setCurPos(0);
      Con::errorf(ConsoleLogEntry::Network, "NetConnection: packet overflowed its buffer and was not sent");
      return false;
   }
   sendPacket(&gPacketStream);
   return true;
}

//-----------------------------------------------------------------------------
// Registration
//-----------------------------------------------------------------------------

bool NetConnection::onAdd()
{
   // The connection joins the list only after the parent has accepted it, so a failed registration
   // leaves nothing to undo here.
   if (!Parent::onAdd())
      return false;
   mNextConnection = mConnectionList;
   mPrevConnection = nullptr;
   if (mConnectionList)
      mConnectionList->mPrevConnection = this;
   mConnectionList = this;
   return true;
}

void NetConnection::onRemove()
{
   // The interface is told while the pointer is still set, and the connection then leaves the
   // address table, so lookup no longer finds it for arriving packets.
   if (mInterface)
   {
      mInterface->connectionRemoved(this);
      mInterface = nullptr;
      netAddressTableRemove();
   }
   mConnectState = NotConnected;
   if (mLocalClientConnection == this)
      mLocalClientConnection = nullptr;
   if (mServerConnection == this)
      mServerConnection = nullptr;

   // Without a previous entry the connection is either the head or not in the list at all; the
   // comparison keeps the second case from overwriting the head.
   if (mPrevConnection)
      mPrevConnection->mNextConnection = mNextConnection;
   else if (mConnectionList == this)
      mConnectionList = mNextConnection;
   if (mNextConnection)
      mNextConnection->mPrevConnection = mPrevConnection;
   mNextConnection = mPrevConnection = nullptr;

   // Packets still in flight are treated as lost. Each call unlinks one record, which ends the
   // loop. This has to come before clearGhostInfo and eventOnRemove, because packetDropped hands
   // the records to the event and ghost code.
   while (mNotifyQueueHead)
      handleNotify(false);
   if (mGhostFrom)
      clearGhostInfo();

   // Every mapped peer id holds a reference in the process-wide table.
   for (U32 i = 0; i < StringTableSize; i++)
      if (mStringXLTable[i])
      {
         if (gNetStringTable)
            gNetStringTable->removeString(mStringXLTable[i]);
         mStringXLTable[i] = 0;
      }

   eventOnRemove();
   Parent::onRemove();
}

// Without an interface the object is deleted at once if it is registered, so a caller must not
// count on it afterwards. With one, the call just notes the reason and returns, and a second call
// replaces the first reason.
void NetConnection::disconnect(const char *reason)
{
   if (!mInterface)
   {
      if (isProperlyAdded())
         deleteObject();
      return;
   }
   // The interface ends it on its next tick: this may run from inside the
   // processing of one of the connection's own packets.
   mDisconnectPending = true;
   // A null reason is stored as an empty one, and a long one is cut to fit. The line after it adds
   // the end mark, which strncpy leaves out when the text fills the space.
   dStrncpy(mDisconnectReason, reason ? reason : "", sizeof(mDisconnectReason) - 1);
   mDisconnectReason[sizeof(mDisconnectReason) - 1] = 0;
}

//-----------------------------------------------------------------------------
// Address table and routing
//-----------------------------------------------------------------------------

static U32 addressBucket(const NetAddress *a)
{
   // The port is not part of the key, so connections from one host on different ports share a
   // bucket and are told apart by sameAddress.
   U32 key = U32(a->netNum[0]) | (U32(a->netNum[1]) << 8) | (U32(a->netNum[2]) << 16) | (U32(a->netNum[3]) << 24);
   return key % NetConnection::HashTableSize;
}

static bool sameAddress(const NetAddress *a, const NetAddress *b)
{
   // The six node bytes count only for addresses of type 0; for other types they may differ
   // between two equal addresses.
   return a->type == b->type && dMemcmp(a->netNum, b->netNum, 4) == 0 && a->port == b->port &&
          (a->type != 0 || dMemcmp(a->nodeNum, b->nodeNum, 6) == 0);
}

void NetConnection::setNetAddress(const NetAddress *address)
{
   // Removal comes first because the bucket is worked out from mNetAddress: once the address is
   // overwritten, the old chain could no longer be found.
   netAddressTableRemove();
   mNetAddress = *address;
   mIsNetworkConnection = true;
   netAddressTableInsert();
}

void NetConnection::netAddressTableInsert()
{
   U32 b = addressBucket(&mNetAddress);
   mNextTableHash = mHashTable[b];
   mHashTable[b] = this;
}

void NetConnection::netAddressTableRemove()
{
   // Walks the links rather than the connections, so the head of the bucket and a later entry are
   // unlinked by the same assignment.
   NetConnection **walk = &mHashTable[addressBucket(&mNetAddress)];
   while (*walk)
   {
      if (*walk == this)
      {
         *walk = mNextTableHash;
         mNextTableHash = nullptr;
         return;
      }
      walk = &(*walk)->mNextTableHash;
   }
}

NetConnection *NetConnection::lookup(const NetAddress *address, const NetInterface *netInterface)
{
   // The interface has to match too, so the same remote address can belong to one connection on
   // each interface.
   for (NetConnection *c = mHashTable[addressBucket(address)]; c; c = c->mNextTableHash)
      if (c->mInterface == netInterface && sameAddress(&c->mNetAddress, address))
         return c;
   return nullptr;
}

bool NetConnection::processDatagram(const NetAddress *source, U8 *data, U32 size)
{
   // The size is tested first so that an empty datagram is not read. The lowest bit of the first
   // byte marks a connection packet; false leaves the datagram to the caller.
   if (!size || !(data[0] & 1))
      return false;   // not a connection packet
   NetConnection *conn = lookup(source);
   if (!conn || !conn->isProperlyAdded())
      return false;   // a sender no connection belongs to
   BitStream stream(data, S32(getMin<U32>(size, MaxPacketSize)));
   conn->processRawPacket(&stream);
   return true;
}

//-----------------------------------------------------------------------------
// Compressed positions: near the reference point as small integers, else as
// three raw floats.
//-----------------------------------------------------------------------------

static const S32 sgCompressBits[3] = { 16, 18, 20 };

void NetConnection::writeCompressed(BitStream *stream, const Point3F &p, F32 scale)
{
   // Type 3 means raw floats. It stays in force when there is no reference point or the position
   // is too far from it.
   U32 type = 3;
   F32 dx = 0, dy = 0, dz = 0;
   if (mCompressRelative)
   {
      dx = p.x - mCompressPoint.x;
      dy = p.y - mCompressPoint.y;
      dz = p.z - mCompressPoint.z;
      // The length is measured in steps of scale. The limits 2^15, 2^17 and 2^19 fit signed fields
      // of 16, 18 and 20 bits, and no single axis can exceed the length. A point 500 units away at
      // scale 0.01 is 50000 steps long, so it takes type 1: 2 + 3 * 18 = 56 bits instead of 98.
      F32 len = std::sqrt(dx * dx + dy * dy + dz * dz) / scale;
      if (len < 32768)
         type = 0;
      else if (len < 131072)
         type = 1;
      else if (len < 524288)
         type = 2;
   }
   stream->writeInt(S32(type), 2);
   if (type == 3)
   {
      stream->write(p.x);
      stream->write(p.y);
      stream->write(p.z);
      return;
   }
   // The cast cuts toward zero, so each axis can come back up to nearly one step closer to the
   // reference point.
   stream->writeSignedInt(S32(dx / scale), sgCompressBits[type]);
   stream->writeSignedInt(S32(dy / scale), sgCompressBits[type]);
   stream->writeSignedInt(S32(dz / scale), sgCompressBits[type]);
}

void NetConnection::readCompressed(BitStream *stream, Point3F *p, F32 scale)
{
   // The type read here picks the field width, so it needs no check: two bits give 0 to 3, and 3
   // returns before the table is used. The result is right only if this end has the same reference
   // point and scale as the writer.
   U32 type = U32(stream->readInt(2));
   if (type == 3)
   {
      stream->read(&p->x);
      stream->read(&p->y);
      stream->read(&p->z);
      return;
   }
   S32 x = stream->readSignedInt(sgCompressBits[type]);
   S32 y = stream->readSignedInt(sgCompressBits[type]);
   S32 z = stream->readSignedInt(sgCompressBits[type]);
   p->x = F32(x) * scale + mCompressPoint.x;
   p->y = F32(y) * scale + mCompressPoint.y;
   p->z = F32(z) * scale + mCompressPoint.z;
}

//-----------------------------------------------------------------------------
// Console methods
//-----------------------------------------------------------------------------

static NetConnection *asConnection(SimObject *obj)
{
   // Gives null for an object of another class, which is why the console functions below test the
   // result before using it.
   return dynamic_cast<NetConnection *>(obj);
}

static void cNetConnectiontransmitPaths(SimObject *obj, S32, const char **)
{
   NetConnection *c = asConnection(obj);
   if (!c)
      return;
   if (NetConnection::smTransmitPaths)
      NetConnection::smTransmitPaths(c);
   // Marked as sent even when no hook is installed.
   c->setMissionPathsSent(true);
}
static void cNetConnectionclearPaths(SimObject *obj, S32, const char **)
{
   if (NetConnection *c = asConnection(obj))
      c->setMissionPathsSent(false);
}
static const char *cNetConnectiongetAddress(SimObject *obj, S32, const char **)
{
   NetConnection *c = asConnection(obj);
   if (!c)
      return "";
   if (c->isLocalConnection())
      return "local";
   // The text goes into the console's return buffer, as a local array would be gone by the time
   // the script reads it.
   char *ret = Con::getReturnBuffer(Net::AddressStringSize);
   Net::addressToString(c->getNetAddress(), ret);
   return ret;
}
static S32 cNetConnectiongetPing(SimObject *obj, S32, const char **)
{
   NetConnection *c = asConnection(obj);
   // Milliseconds with the fraction cut off; 0 also stands for an object that is not a connection.
   return c ? S32(c->getRoundTripTime()) : 0;
}
static S32 cNetConnectiongetPacketLoss(SimObject *obj, S32, const char **)
{
   NetConnection *c = asConnection(obj);
   // A percentage cut to a whole number: one loss in 32 is 3.125 and is returned as 3.
   return c ? S32(100 * c->getPacketLoss()) : 0;
}
static void cNetConnectioncheckMaxRate(SimObject *obj, S32, const char **)
{
   if (NetConnection *c = asConnection(obj))
      c->checkMaxRate();
}

// The two numbers at the end are the least and greatest argument counts. They include the function
// name and the object, so 2, 2 means a call without arguments of its own.
static ConsoleConstructor gNetConnectiontransmitPathsobj("NetConnection", "transmitPaths", cNetConnectiontransmitPaths,
                                                         "conn.transmitPaths();", 2, 2);
static ConsoleConstructor gNetConnectionclearPathsobj("NetConnection", "clearPaths", cNetConnectionclearPaths,
                                                      "conn.clearPaths();", 2, 2);
static ConsoleConstructor gNetConnectiongetAddressobj("NetConnection", "getAddress", cNetConnectiongetAddress,
                                                      "conn.getAddress();", 2, 2);
static ConsoleConstructor gNetConnectiongetPingobj("NetConnection", "getPing", cNetConnectiongetPing,
                                                   "conn.getPing()", 2, 2);
static ConsoleConstructor gNetConnectiongetPacketLossobj("NetConnection", "getPacketLoss", cNetConnectiongetPacketLoss,
                                                         "conn.getPacketLoss()", 2, 2);
static ConsoleConstructor gNetConnectioncheckMaxRateobj("NetConnection", "checkMaxRate", cNetConnectioncheckMaxRate,
                                                        "conn.checkMaxRate()", 2, 2);

static void cNetConnectionsetSimulatedNetParams(SimObject *obj, S32, const char **argv)
{
   // argv[2] is the first argument the script wrote. The loss is a fraction from 0 to 1, not a
   // percentage, and the delay is in milliseconds.
   if (NetConnection *c = asConnection(obj))
      c->setSimulatedNetParams(dAtof(argv[2]), U32(dAtoi(argv[3])));
}
static ConsoleConstructor gNetConnectionsetSimulatedNetParamsobj("NetConnection", "setSimulatedNetParams",
                                                                 cNetConnectionsetSimulatedNetParams,
                                                                 "conn.setSimulatedNetParams(packetLoss,delay);", 4, 4);

static void cNetConnectiondisconnect(SimObject *obj, S32 argc, const char **argv)
{
   // The reason is optional, so argv[2] may be read only when argc is above 2.
   if (NetConnection *c = asConnection(obj))
      c->disconnect(argc > 2 ? argv[2] : "");
}
static void cNetConnectionactivateGhosting(SimObject *obj, S32, const char **)
{
   if (NetConnection *c = asConnection(obj))
      c->activateGhosting();
}
static void cNetConnectionresetGhosting(SimObject *obj, S32, const char **)
{
   if (NetConnection *c = asConnection(obj))
      c->resetGhosting();
}
static ConsoleConstructor gNetConnectiondisconnectobj("NetConnection", "disconnect", cNetConnectiondisconnect,
                                                      "conn.disconnect([reason]);", 2, 3);
static ConsoleConstructor gNetConnectionactivateGhostingobj("NetConnection", "activateGhosting",
                                                            cNetConnectionactivateGhosting,
                                                            "conn.activateGhosting();", 2, 2);
static ConsoleConstructor gNetConnectionresetGhostingobj("NetConnection", "resetGhosting", cNetConnectionresetGhosting,
                                                         "conn.resetGhosting();", 2, 2);
