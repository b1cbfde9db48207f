//-----------------------------------------------------------------------------
// NetConnection: one end of a game connection.
//
// Both a ConnectionProtocol (sequencing and acknowledgement) and a SimGroup
// (a registered object that owns what is created for it, such as received
// ghosts). It keeps a record per sent data packet so the fate the protocol
// reports reaches the event and ghost layers, negotiates packet rate and size
// with its peer, measures round trip and loss, sends through a datagram
// socket (its NetInterface's, or the default one) or straight to a paired
// in-process connection, can hold outgoing packets for a simulated delay,
// and records and plays back demos.
//
// Payload of a data packet, after the protocol header: the rate section
// (current-rate flag [10-bit delay, 10-bit size], max-rate flag [10, 10]),
// the event section, the ghost section.
//-----------------------------------------------------------------------------
#ifndef _EF_NETCONNECTION_H_
#define _EF_NETCONNECTION_H_

#include "console/simBase.h"
#include "core/dnet.h"
#include "math/mPoint.h"
#include "sim/netObject.h"
#include "platform/event.h"
#include "platform/platformNet.h"

class BitStream;
class ResizeBitStream;
class Stream;
class NetEvent;
class NetConnection;
class NetInterface;

/// One ghost's share of one packet: the state bits it carried.
struct GhostRef
{
   U32        mask;             ///< state bits this packet carries for the ghost
   U32        ghostInfoFlags;   ///< CreateInFlight or KillInFlight when it creates or deletes
   GhostInfo *ghost;
   GhostRef  *nextRef;          ///< next record of the same packet
   GhostRef  *nextUpdateChain;  ///< older record of the same ghost
};

/// One ghost slot of a connection that ghosts objects.
struct GhostInfo
{
   enum Flags
   {
      Scoped             = 0x2,
      AlwaysScoped       = 0x4,
      AwaitingCreate     = 0x8,
      CreateInFlight     = 0x10,
      KillPending        = 0x20,
      KillInFlight       = 0x40,
      HeldForGhostAlways = 0x80,
      LocalAlwaysScoped  = 0x100,
   };
   NetObject     *obj;             ///< null when detached
   U32            updateMask;      ///< state bits to send
   GhostRef      *updateChain;     ///< in-flight records, newest first
   GhostInfo     *nextObjectRef, *prevObjectRef;
   NetConnection *connection;
   GhostInfo     *nextLookupInfo;
   U32            updateSkipCount;
   U32            flags;
   F32            priority;
   U32            index;           ///< the slot number
   U32            arrayIndex;      ///< position in mGhostArray
};

/// Packets between updates and the bytes per packet.
struct NetRate
{
   U32  updateDelay;   ///< milliseconds between packets
   S32  packetSize;    ///< target bytes per packet
   bool changed;       ///< must be announced to the peer
};

/// The last 32 packets sent or received: when and how large.
class PacketInfoList
{
 public:
   struct Node
   {
      U32   mTime;
      U32   mSize;
      Node *mNext;       ///< towards older
      Node *mPrevious;   ///< towards newer
   };
   enum { MaxNodes = 32 };

   U32   mNodeCount;     ///< at most MaxNodes
   Node *mHead;          ///< newest
   Node *mTail;          ///< oldest
   bool  mDirty;         ///< set on every change
   U32   mTotalSize;     ///< sum of the sizes held
   F32   mAvgTime;       ///< milliseconds between the held packets
   F32   mAvgSize;       ///< bytes per held packet

   PacketInfoList();
   ~PacketInfoList();    // returns its nodes; the last list frees the recycled ones

   void addPacket(U32 size);   // a new newest node, dropping the oldest at 32
   void removeOldest();        // drop the oldest node
   void computeAverages();     // mAvgTime and mAvgSize from the nodes held

   static Node *smRecycleList; ///< nodes shared by every list
   static U32   smRefCount;    ///< live lists
};

class NetConnection : public ConnectionProtocol, public SimGroup
{
   typedef SimGroup Parent;

 public:
   /// One per sent data packet: what it carried, until its fate is known.
   struct PacketNotify
   {
      bool          rateChanged;     ///< carried mCurRate
      bool          maxRateChanged;  ///< carried mMaxRate
      U32           sendTime;        ///< virtual milliseconds
      NetEvent     *eventList;       ///< events placed in the packet
      GhostRef     *ghostList;       ///< ghost updates placed in the packet
      PacketNotify *subList;         ///< for subclasses
      PacketNotify *nextPacket;

      PacketNotify();
      virtual ~PacketNotify() {}
   };

   enum
   {
      MaxPacketSize = 1500,
      StringTableSize = 4096,
      DemoBlockDatagram = 0,   ///< recorded block type of a received datagram
      MaxDemoBlockSize = 1500, ///< larger recorded blocks mark a damaged demo
      HashTableSize = 127,
   };

   //--- state, in the order the connection keeps it ----------------------------
 protected:
   U32            mLastUpdateTime;
   F32            mRoundTripTime;         ///< smoothed, milliseconds
   F32            mPacketLoss;            ///< fraction of the last 32 packets lost
   U32            mPacketLossWindow;      ///< one bit per recent packet, 1 = lost, newest in bit 0
   U32            mProtocolVersion;
   PacketInfoList mSendInfo, mReceiveInfo;
   U32            mSimulatedPing;         ///< extra delay, milliseconds
   F32            mSimulatedPacketLoss;   ///< fraction of sends dropped on purpose
   U32            mClientConnectSequence, mServerConnectSequence;
   NetRate        mCurRate;
   NetRate        mMaxRate;
   PacketNotify  *mNotifyQueueHead, *mNotifyQueueTail;
   U32            mConnectionObjectId;    ///< paired in-process connection, 0 for a network one
   bool           mMissionPathsSent;
   NetAddress     mNetAddress;
   U32            mPingSendCount, mPingRetryCount;
   U32            mLastPingSendTime;
   NetConnection *mNextTableHash;
   bool           mIsNetworkConnection;

   // events (netEvent.cc)
   NetEvent *mSendEventQueueHead, *mSendEventQueueTail;
   NetEvent *mUnorderedSendEventQueueHead, *mUnorderedSendEventQueueTail;
   NetEvent *mWaitSeqEvents;
   NetEvent *mNotifyEventList;
   bool      mSendingEvents;
   S32       mNextSendEventSeq;
   S32       mNextRecvEventSeq;
   S32       mLastAckedEventSeq;

   U16            mStringXLTable[StringTableSize];   ///< peer string id -> local id
   U8             mStringSentBitArray[StringTableSize / 8]; ///< local ids sent to this peer
   NetConnection *mNextConnection, *mPrevConnection;

   // ghosts (netGhost.cc)
   GhostInfo **mGhostArray;          ///< [0, zero) to send, [zero, free) up to date, [free, 1024) free
   S32         mGhostZeroUpdateIndex;
   S32         mGhostFreeIndex;
   bool        mGhostFrom;           ///< this end ghosts objects to the peer
   bool        mGhostTo;             ///< this end receives ghosts
   bool        mGhosting;            ///< ghost updates are flowing
   bool        mScoping;             ///< objects may be put in scope
   U32         mGhostingSequence;
   NetObject **mLocalGhosts;         ///< receiving side, by ghost index
   GhostInfo  *mGhostRefs;           ///< sending side, slot i has index i
   GhostInfo **mGhostLookupTable;    ///< sending side, chains by object id & 1023
   SimObjectPtr<NetObject> mScopeObject;

   Stream *mDemoWriteStream, *mDemoReadStream;
   U32     mDemoWriteStartTime, mDemoReadStartTime, mDemoLastWriteTime, mDemoRealStartTime;
   bool    mCompressRelative;
   Point3F mCompressPoint;

   static NetConnection *mConnectionList;
   static NetConnection *mHashTable[HashTableSize];
   static char           mErrorBuffer[256];

 public:
   static NetConnection *mServerConnection;       ///< this process's connection to its server
   static NetConnection *mLocalClientConnection;

   NetConnection(bool ghostFrom = false, bool ghostTo = false, bool sendEvents = false);
   ~NetConnection() override;
   DECLARE_CONOBJECT(NetConnection);
   static void consoleInit();

   //--- introduced here (virtual, in this order) -------------------------------
   virtual PacketNotify *allocNotify();                       // a fresh record for a packet being sent
   virtual void readPacket(BitStream *stream);                // events, then ghosts
   virtual void writePacket(BitStream *stream, PacketNotify *note); // events, then ghosts
   virtual void packetReceived(PacketNotify *note);           // events, then ghosts
   virtual void packetDropped(PacketNotify *note);            // events, then ghosts
   virtual void connectionError(const char *errorString);     // base: a connection made through an interface disconnects with it
   virtual void doneScopingScene() {}
   virtual void handleGhostMessage(S32 message, U32 sequence, U32 ghostCount);
   virtual void handleRecordedBlock(U32 type, U32 size, void *data); // type 0: a datagram
   virtual U32  getDemoTickSize() { return 32; }
   virtual void demoPlaybackComplete();                       // publishes $Demo::playbackTime
   virtual void writeCompressed(BitStream *stream, const Point3F &p, F32 scale);
   virtual void readCompressed(BitStream *stream, Point3F *p, F32 scale);

   //--- from the bases ---------------------------------------------------------
   bool onAdd() override;                                     // joins the connection list
   void onRemove() override;                                  // outstanding packets lost, events settled
   void writeDemoStartBlock(ResizeBitStream *stream) override;
   bool readDemoStartBlock(BitStream *stream) override;       // false for a damaged block
   void processRawPacket(BitStream *stream) override;         // records it when a demo is being made
   /// To the peer or the paired connection, after the simulated loss and
   /// delay; the socket's result, NoError for a packet held or dropped on
   /// purpose.
   Net::Error sendPacket(BitStream *stream) override;
   void keepAlive() override;
   void handleConnectionEstablished() override {}
   void handleNotify(bool received) override;
   void handlePacket(BitStream *stream) override;

   //--- rates, statistics, errors -------------------------------------------------
   void        checkMaxRate();                                // clamp the preferences, re-announce
   Net::Error  getLastSendResult() const { return mLastSendResult; }
   void        setLastError(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
   static const char *getLastError() { return mErrorBuffer; }
   const NetRate &getCurRate() const { return mCurRate; }
   const NetRate &getMaxRate() const { return mMaxRate; }
   F32         getRoundTripTime() const { return mRoundTripTime; }
   F32         getPacketLoss() const { return mPacketLoss; }
   const PacketInfoList &getSendInfo() const { return mSendInfo; }
   const PacketInfoList &getReceiveInfo() const { return mReceiveInfo; }
   void        setSimulatedNetParams(F32 packetLoss, U32 ping) { mSimulatedPacketLoss = packetLoss; mSimulatedPing = ping; }
   U32         getSimulatedPing() const { return mSimulatedPing; }
   /// Sends every packet held by the simulated delay whose time has come
   /// (virtual milliseconds); returns how many went.
   U32         sendDelayedPackets(U32 time);
   U32         getDelayedPacketCount() const;

   //--- sending schedule ----------------------------------------------------------
   /// Builds and sends one data packet when the rate allows (or a ping when
   /// the acknowledgement window is full). `time` is virtual milliseconds.
   bool checkPacketSend(U32 time);
   bool sendDataPacket(U32 time);                             // one data packet now
   U32  getNotifyQueueLength() const;                         // sent packets whose fate is open

   //--- connecting (netInterface.cc) ------------------------------------------------
   enum ConnectState
   {
      NotConnected = 0,      ///< paired by hand, or not yet connecting
      AwaitingAccept = 1,    ///< client: the request is out, no answer yet
      Connected = 2,         ///< the exchange is done; packets flow
   };
   ConnectState getConnectState() const { return mConnectState; }
   NetInterface *getInterface() const { return mInterface; }
   U32  getClientConnectSequence() const { return mClientConnectSequence; }
   U32  getServerConnectSequence() const { return mServerConnectSequence; }
   /// Tells the peer (when connected through an interface) and removes the
   /// connection. `reason` is at most 255 characters on the wire.
   void disconnect(const char *reason);

   //--- addressing and pairing ------------------------------------------------------
   const NetAddress *getNetAddress() const { return &mNetAddress; }
   void   setNetAddress(const NetAddress *address);           // network peer; joins the address table
   void   netAddressTableInsert();
   void   netAddressTableRemove();
   /// The connection to exactly that peer among those of `netInterface`
   /// (null: the connections on the default socket).
   static NetConnection *lookup(const NetAddress *address, const NetInterface *netInterface = nullptr);
   /// Routes one received datagram to the connection of its source; false
   /// (and nothing done) for a sender no connection belongs to.
   static bool  processDatagram(const NetAddress *source, U8 *data, U32 size);
   void   setRemoteConnectionObjectId(U32 id) { mConnectionObjectId = id; }
   bool   isLocalConnection() const { return mConnectionObjectId != 0; }
   static NetConnection *getConnectionList() { return mConnectionList; }
   NetConnection *getNext() const { return mNextConnection; }

   //--- strings (netStringTable.cc) ---------------------------------------------------
   void mapString(U32 netId, U32 stringId);                   // the peer's id now means stringId
   void clearString(U32 stringId);                            // the peer must be told it again
   U32  translateRemoteString(U32 netId) const { return netId < StringTableSize ? mStringXLTable[netId] : 0; }
   bool isStringSent(U32 stringId) const;
   void setStringSent(U32 stringId);
   /// Makes sure the peer knows local string `stringId`: the first time, a
   /// NetStringEvent goes out and the id is marked sent. False for an id
   /// not in use or when this end does not send events.
   bool checkString(U32 stringId);

   //--- demos ---------------------------------------------------------------------------
   void recordBlock(U32 time, U32 type, U32 size, void *data);
   /// Starts recording into `stream` (owned from now on): the start block goes first.
   void startDemoRecord(Stream *stream, U32 time);
   void stopDemoRecord();
   /// Plays back a recorded demo from `stream` (owned from now on): reads the
   /// start block; false, with the error in getLastError, when it is damaged.
   bool startDemoPlayback(Stream *stream);
   /// Delivers the next recorded block; false at the end or on a damaged block.
   bool processNextDemoBlock();
   bool isPlayingBack() const { return mDemoReadStream != nullptr; }
   bool isRecording() const { return mDemoWriteStream != nullptr; }

   //--- positions -----------------------------------------------------------------------
   void setCompressionPoint(const Point3F &p) { mCompressRelative = true; mCompressPoint = p; }
   void clearCompressionPoint() { mCompressRelative = false; }

   //--- events (netEvent.cc) --------------------------------------------------------
   bool postNetEvent(NetEvent *event);                        // false (event destroyed) when not sending events
   void eventWritePacket(BitStream *stream, PacketNotify *note);
   void eventReadPacket(BitStream *stream);
   void eventPacketReceived(PacketNotify *note);
   void eventPacketDropped(PacketNotify *note);
   void eventWriteStartBlock(ResizeBitStream *stream);
   bool eventReadStartBlock(BitStream *stream);
   void eventOnRemove();                                      // settle every queued event

   //--- ghosts (netGhost.cc) ----------------------------------------------------------
   void ghostWritePacket(BitStream *stream, PacketNotify *note);
   void ghostReadPacket(BitStream *stream);
   void ghostPacketReceived(PacketNotify *note);
   void ghostPacketDropped(PacketNotify *note);
   void ghostWriteStartBlock(ResizeBitStream *stream);
   bool ghostReadStartBlock(BitStream *stream);
   enum { MaxGhostCount = 1024, GhostIdBitSize = 10, GhostClassBits = 7 };
   enum GhostMessage { GhostAlwaysComplete = 0, ReadyForGhosts = 1, GhostingStopped = 2, GhostAlwaysBegin = 3 };
   void objectInScope(NetObject *obj);                        // ghost it (or keep its ghost) this pass
   void objectLocalScopeAlways(NetObject *obj);               // keep it in scope for this connection
   void objectLocalClearAlways(NetObject *obj);
   void detachObject(GhostInfo *info);                        // its ghost is to be killed
   void freeGhostInfo(GhostInfo *info);                       // the slot becomes free
   void clearGhostInfo();                                     // every slot freed
   S32  getGhostIndex(NetObject *obj);                        // the peer's index of it, or -1
   NetObject *resolveGhost(S32 index);                        // receiving side: the local ghost, or null
   NetObject *resolveGhostParent(S32 index);                  // sending side: the object of a slot
   void setGhostAlwaysObject(NetObject *obj, U32 index);
   void setScopeObject(NetObject *obj) { mScopeObject = obj; }
   /// Sending side: starts a ghosting phase. The peer is sent
   /// GhostAlwaysBegin, every ghost-always object whole in its own event,
   /// then GhostAlwaysComplete; ordinary ghosting starts when it answers
   /// ReadyForGhosts for this phase. A phase already running is reset first.
   void activateGhosting();
   /// Sending side: ends the phase; the peer is told and drops every ghost.
   void resetGhosting();
   void setGhosting(bool on) { mGhosting = on; }
   bool isGhosting() const { return mGhosting; }
   U32  getGhostingSequence() const { return mGhostingSequence; }
   void ghostSlotRemoved(NetObject *ghost);                   // a local ghost left the simulation
   void markGhostDirty(GhostInfo *info, U32 mask);            // more state bits to send for a ghost
   bool ghostRegionsValid() const;                            // every slot's arrayIndex matches its place

   //--- path manager hooks: the path manager installs these ----------------------------
   typedef void (*PathHook)(NetConnection *conn);
   typedef void (*PathStateHook)(BitStream *stream);
   typedef bool (*PathReadStateHook)(BitStream *stream);
   static PathHook          smTransmitPaths;      ///< send the server's paths over a connection
   static PathStateHook     smDumpPathState;      ///< the client path manager's state into a demo
   static PathReadStateHook smReadPathState;      ///< and back
   void setMissionPathsSent(bool sent) { mMissionPathsSent = sent; }
   bool missionPathsSent() const { return mMissionPathsSent; }

 private:
   friend class NetInterface;
   /// Hands finished bytes to the paired connection or the socket.
   Net::Error deliverPacket(BitStream *stream);
   struct DelayedPacket
   {
      U32            releaseTime;   ///< virtual milliseconds
      U32            size;
      DelayedPacket *next;
      U8             data[MaxPacketSize];
   };
   DelayedPacket *mDelayedHead, *mDelayedTail;   ///< held by the simulated delay, oldest first
   NetInterface  *mInterface;                    ///< what it was connected through, or null
   ConnectState   mConnectState;
   bool           mIsServerSide;                 ///< accepted by this end's interface
   bool           mDisconnectPending;            ///< disconnect() was called; the interface ends it
   char           mDisconnectReason[256];
   U32            mConnectSendCount;             ///< connect requests sent so far
   U32            mConnectLastSendTime;
   Net::Error mLastSendResult;
   U32        mNextSendTime;
   U32        mLossSeed;   ///< generator behind the simulated packet loss
   bool       readDemoBlockHeader(U32 *time, U32 *type, U32 *size);
};

/// Current preferences, clamped by checkMaxRate.
extern S32 gPacketRateToServer;
extern S32 gPacketRateToClient;
extern S32 gPacketSize;
extern U32 gPacketUpdateDelayToServer;

#endif // _EF_NETCONNECTION_H_
