//-----------------------------------------------------------------------------
// Shared fixture of the networking tests: the console once per program, a
// fresh sim manager per test, a settable virtual clock, and pairs of
// connections joined by a scripted link that can drop, hold or repeat
// packets.
//-----------------------------------------------------------------------------
#ifndef _EF_TESTS_NETTESTENV_H_
#define _EF_TESTS_NETTESTENV_H_

#include <gtest/gtest.h>
#include <deque>
#include <string>
#include <vector>
#include "console/simBase.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#ifdef _WIN32
#include "platformWin32/platformWin32.h"
#else
#include "platformPOSIX/platformPOSIX.h"
#endif
#include "sim/netConnection.h"
#include "sim/netEvent.h"
#include "sim/netStringTable.h"

/// A connection whose packets go into an outbox instead of leaving.
class LinkConnection : public NetConnection
{
   typedef NetConnection Parent;

 public:
   std::deque<std::vector<U8>> outbox;
   std::vector<std::string> errors;
   U32 droppedNotifies = 0;

   LinkConnection(bool ghostFrom, bool ghostTo, bool sendEvents) : NetConnection(ghostFrom, ghostTo, sendEvents) {}

   Net::Error sendPacket(BitStream *stream) override
   {
      if (isPlayingBack())
         return Parent::sendPacket(stream);   // which sends nothing
      // The packet buffer is reused for the next packet, so the bytes are copied.
      outbox.emplace_back(stream->getBuffer(), stream->getBuffer() + stream->getPosition());
      return Net::NoError;
   }
   void connectionError(const char *error) override { errors.push_back(error); }
   void receive(std::vector<U8> bytes)
   {
      BitStream s(bytes.data(), S32(bytes.size()));
      processRawPacket(&s);
   }
   void setConnectSeq(U32 seq) { mConnectSequence = seq; }
   NetRate &curRate() { return mCurRate; }
   NetRate &maxRate() { return mMaxRate; }
   U32 lossWindow() const { return mPacketLossWindow; }
   S32 nextRecvEventSeq() const { return mNextRecvEventSeq; }
   void setNextRecvEventSeq(S32 s) { mNextRecvEventSeq = s; }
   void setLastAckedEventSeq(S32 s) { mLastAckedEventSeq = s; }
   NetEvent *sendQueueHead() const { return mSendEventQueueHead; }
   NetEvent *waitList() const { return mWaitSeqEvents; }
   U16 stringMap(U32 i) const { return mStringXLTable[i]; }
   GhostInfo *ghostSlot(U32 i) { return &mGhostRefs[i]; }
   S32 ghostFreeIndex() const { return mGhostFreeIndex; }
   S32 ghostZeroUpdateIndex() const { return mGhostZeroUpdateIndex; }
};

/// An event carrying one number; every process and notification is logged.
class TestNetEvent : public NetEvent
{
   typedef NetEvent Parent;

 public:
   U32 mValue = 0;
   struct Record { S32 type; U32 value; };
   static std::vector<Record> processed;
   static std::vector<std::pair<U32, bool>> notified;

   TestNetEvent() {}
   TestNetEvent(U32 value, GuaranteeType type) : mValue(value) { mGuaranteeType = type; }
   DECLARE_CONOBJECT(TestNetEvent);

   void pack(NetConnection *, BitStream *stream) override { stream->writeInt(S32(mValue), 16); }
   void unpack(NetConnection *, BitStream *stream) override { mValue = U32(stream->readInt(16)); }
   void process(NetConnection *) override { processed.push_back({S32(mSeqCount), mValue}); }
   void notifyDelivered(NetConnection *, bool madeIt) override { notified.push_back({mValue, madeIt}); }
};

class NetTest : public ::testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      if (!StringTable)
         _StringTable::create();
      if (!Con::isActive())
         Con::init();
      NetStringTable::create();
   }
   void SetUp() override
   {
      Sim::startManager();
      winState.currentTime = 0;
      TestNetEvent::processed.clear();
      TestNetEvent::notified.clear();
      gPacketRateToServer = 32;
      gPacketRateToClient = 10;
      gPacketSize = 200;
   }
   void TearDown() override { Sim::stopManager(); }

   /// A registered pair; the link between them is the test's to drive.
   void makePair(LinkConnection *&server, LinkConnection *&client)
   {
      server = new LinkConnection(true, false, true);
      client = new LinkConnection(false, true, true);
      ASSERT_TRUE(server->registerObject());
      ASSERT_TRUE(client->registerObject());
      server->setConnectSeq(1);
      client->setConnectSeq(1);
      server->setRemoteConnectionObjectId(client->getId());
      client->setRemoteConnectionObjectId(server->getId());
   }

   /// Delivers everything in `from`'s outbox to `to`, in order.
   static void flush(LinkConnection *from, LinkConnection *to)
   {
      while (!from->outbox.empty())
      {
         std::vector<U8> pkt = from->outbox.front();
         from->outbox.pop_front();
         to->receive(pkt);
      }
   }
   /// One data packet each way, both delivered.
   static void exchange(LinkConnection *a, LinkConnection *b, U32 time)
   {
      a->sendDataPacket(time);
      flush(a, b);
      b->sendDataPacket(time);
      flush(b, a);
   }
};

#endif // _EF_TESTS_NETTESTENV_H_
