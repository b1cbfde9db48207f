//-----------------------------------------------------------------------------
// The event layer of NetConnection: posting, the event section of a packet,
// resending by packet fate, in-order processing and delivery notification.
//-----------------------------------------------------------------------------
#include "sim/netEvent.h"
#include "sim/netConnection.h"
#include "sim/netStringTable.h"
#include "core/bitStream.h"
#include "util/badWordFilter.h"

// A packet and a demo start block get the same bytes unless a class overrides this. An override is
// needed when pack depends on sender-side state that a received event lacks, as in NetStringEvent.
void NetEvent::write(NetConnection *conn, BitStream *stream)
{
   pack(conn, stream);
}

/// The event's class number on the wire, or -1 for a class outside the group.
static S32 eventClassNumber(NetEvent *event)
{
   AbstractClassRep *rep = event->getClassRep();
   S32 id = rep ? rep->getClassId() : -1;
   S32 n = id - AbstractClassRep::NetClassGroupEvent;
   return n >= 0 && n < (1 << NetEvent::ClassBits) ? n : -1;
}

/// The event of class number `n`, or null when no event class has it.
static NetEvent *createEvent(U32 n)
{
   ConsoleObject *obj = AbstractClassRep::create(U32(AbstractClassRep::NetClassGroupEvent) + n);
   NetEvent *event = dynamic_cast<NetEvent *>(obj);
   if (!event)
      delete obj;
   return event;
}

//-----------------------------------------------------------------------------
// Posting
//-----------------------------------------------------------------------------

bool NetConnection::postNetEvent(NetEvent *event)
{
   // Ownership passes to the connection even when the post is refused, so the caller must not
   // touch the event after a false return.
   event->mIsPosted = true;
   // The class number is checked once here, which lets the packet writer put it in ClassBits bits
   // without checking again.
   if (!mSendingEvents || eventClassNumber(event) < 0)
   {
      delete event;
      return false;
   }
   event->mNextEvent = nullptr;
   if (event->mGuaranteeType == NetEvent::GuaranteedOrdered)
   {
      // Numbers are given at posting time, so the queue is sorted by mSeqCount from the start.
      // eventPacketDropped relies on that order when it puts events back.
      event->mSeqCount = mNextSendEventSeq++;
      if (mSendEventQueueTail)
         mSendEventQueueTail->mNextEvent = event;
      else
         mSendEventQueueHead = event;
      mSendEventQueueTail = event;
   }
   else
   {
      event->mSeqCount = -1;
      if (mUnorderedSendEventQueueTail)
         mUnorderedSendEventQueueTail->mNextEvent = event;
      else
         mUnorderedSendEventQueueHead = event;
      mUnorderedSendEventQueueTail = event;
   }
   return true;
}

//-----------------------------------------------------------------------------
// Writing the event section
//-----------------------------------------------------------------------------

void NetConnection::eventWritePacket(BitStream *stream, PacketNotify *note)
{
   // The target size is the stream's buffer size; the stream may hold more,
   // so an event that starts below the target is finished past it.
   S32 targetBits = S32((stream->getReadByteSize() + stream->getPosition()) * 8);
   // Sent events are chained in sending order for the packet's note. eventPacketReceived or
   // eventPacketDropped later takes the chain over and decides what becomes of each event.
   NetEvent *packetHead = nullptr, **packetTail = &packetHead;

   while (mUnorderedSendEventQueueHead && stream->getCurPos() <= targetBits)
   {
      NetEvent *ev = mUnorderedSendEventQueueHead;
      mUnorderedSendEventQueueHead = ev->mNextEvent;
      if (!mUnorderedSendEventQueueHead)
         mUnorderedSendEventQueueTail = nullptr;
      stream->writeFlag(true);
      stream->writeInt(eventClassNumber(ev), NetEvent::ClassBits);
      ev->pack(this, stream);
      ev->mNextEvent = nullptr;
      *packetTail = ev;
      packetTail = &ev->mNextEvent;
   }
   // A single zero bit closes the unordered part; the reader takes the next bit as the first flag
   // of the ordered part.
   stream->writeFlag(false);

   // No event is numbered -1, so the first ordered event of a packet always carries its number in
   // full.
   S32 prev = -2;
   // With at most 126 numbers open beyond the last one delivered, the 7 bits on the wire, which
   // tell 128 apart, stay unambiguous for the receiver.
   while (mSendEventQueueHead && stream->getCurPos() <= targetBits &&
          mSendEventQueueHead->mSeqCount <= mLastAckedEventSeq + NetEvent::OrderedWindow)
   {
      NetEvent *ev = mSendEventQueueHead;
      mSendEventQueueHead = ev->mNextEvent;
      if (!mSendEventQueueHead)
         mSendEventQueueTail = nullptr;
      stream->writeFlag(true);
      prev++;
      // A set bit means one more than the previous event. Events 130, 131 and 133 go out as a
      // clear bit with 2, a set bit alone, then a clear bit with 5.
      if (!stream->writeFlag(ev->mSeqCount == prev))
         stream->writeInt(ev->mSeqCount & 127, NetEvent::SeqBits);
      prev = ev->mSeqCount;
      stream->writeInt(eventClassNumber(ev), NetEvent::ClassBits);
      ev->pack(this, stream);
      ev->mNextEvent = nullptr;
      *packetTail = ev;
      packetTail = &ev->mNextEvent;
   }

   // notifySent runs after the whole section is packed, while the events are still linked to each
   // other through mNextEvent.
   for (NetEvent *ev = packetHead; ev; ev = ev->mNextEvent)
      ev->notifySent(this);
   note->eventList = packetHead;
   stream->writeFlag(false);
}

//-----------------------------------------------------------------------------
// Reading the event section
//-----------------------------------------------------------------------------

void NetConnection::eventReadPacket(BitStream *stream)
{
   S32 prev = -2;
   bool unorderedPart = true;

   for (;;)
   {
      bool bit = stream->readFlag();
      if (stream->getError())
         break;   // a short packet: the caller reports it
      // The first clear bit only switches parts, so another flag is read at once. A second clear
      // bit ends the section.
      if (unorderedPart && !bit)
      {
         unorderedPart = false;
         bit = stream->readFlag();
      }
      if (!unorderedPart && !bit)
         break;

      S32 seq = -1;
      if (!unorderedPart)
      {
         seq = stream->readFlag() ? (prev + 1) & 127 : stream->readInt(NetEvent::SeqBits);
         prev = seq;
      }

      U32 classNumber = U32(stream->readInt(NetEvent::ClassBits));
      NetEvent *ev = createEvent(classNumber);
      if (!ev)
      {
         setLastError("Invalid packet.");
         return;
      }
      AbstractClassRep *rep = ev->getClassRep();
      S32 netClass = rep->mClassNetClass;
      // Net class 1 is accepted only on mServerConnection and net class 2 only on other
      // connections; other values pass on both.
      if ((netClass == 1 && this != mServerConnection) || (netClass == 2 && this == mServerConnection))
      {
         delete ev;
         setLastError("Invalid Packet.");
         return;
      }

      ev->mSourceId = S32(getId());
      ev->unpack(this, stream);
      if (!mErrorBuffer[0] && stream->getError())
         setLastError("Invalid packet.");
      // unpack can report its own error through the connection, so the buffer is checked as well
      // as the stream. A half-read event is deleted without being processed.
      if (mErrorBuffer[0])
      {
         delete ev;
         return;
      }

      // Unordered events take effect at once, even when a later event in the same packet turns out
      // to be invalid.
      if (unorderedPart)
      {
         ev->process(this);
         delete ev;
         if (mErrorBuffer[0])
            return;
         continue;
      }

      // Widen the 7-bit number to the nearest value not below the next expected.
      seq |= mNextRecvEventSeq & ~127;
      // With 250 expected, a received 3 first becomes 131, which is below 250, and then 259. A
      // received 125 becomes 253 and stays there.
      if (seq < mNextRecvEventSeq)
         seq += 128;
      ev->mSeqCount = seq;

      // The waiting list is kept sorted by sequence number, so the delivery loop below needs to
      // look only at its head.
      NetEvent **walk = &mWaitSeqEvents;
      while (*walk && (*walk)->mSeqCount < seq)
         walk = &(*walk)->mNextEvent;
      if (*walk && (*walk)->mSeqCount == seq)
      {
         delete ev;   // already waiting: a repeat must not be processed twice
         continue;
      }
      ev->mNextEvent = *walk;
      *walk = ev;
   }

   // Stops at the first gap. With 10 expected and 11 and 12 waiting, nothing runs until 10
   // arrives, and then all three run in order.
   while (mWaitSeqEvents && mWaitSeqEvents->mSeqCount == mNextRecvEventSeq)
   {
      // The counter advances and the event is unlinked before process runs, so the list is
      // consistent even if processing leads to an error return.
      mNextRecvEventSeq++;
      NetEvent *ev = mWaitSeqEvents;
      mWaitSeqEvents = ev->mNextEvent;
      ev->process(this);
      delete ev;
      if (mErrorBuffer[0])
         return;
   }
}

//-----------------------------------------------------------------------------
// Packet fates
//-----------------------------------------------------------------------------

void NetConnection::eventPacketReceived(PacketNotify *note)
{
   NetEvent *walk = note->eventList;
   note->eventList = nullptr;
   while (walk)
   {
      NetEvent *next = walk->mNextEvent;
      if (walk->mGuaranteeType != NetEvent::GuaranteedOrdered)
      {
         walk->notifyDelivered(this, true);
         delete walk;
      }
      else
      {
         // Packets can be confirmed out of event order, so ordered events are parked here by
         // number until the ones before them are confirmed too.
         NetEvent **ins = &mNotifyEventList;
         while (*ins && (*ins)->mSeqCount < walk->mSeqCount)
            ins = &(*ins)->mNextEvent;
         walk->mNextEvent = *ins;
         *ins = walk;
      }
      walk = next;
   }
   // With 4 as the last delivered, a confirmed 6 waits. Once 5 is confirmed, both are reported and
   // the send window moves on by two.
   while (mNotifyEventList && mNotifyEventList->mSeqCount == mLastAckedEventSeq + 1)
   {
      mLastAckedEventSeq++;
      NetEvent *ev = mNotifyEventList;
      mNotifyEventList = ev->mNextEvent;
      ev->notifyDelivered(this, true);
      delete ev;
   }
}

void NetConnection::eventPacketDropped(PacketNotify *note)
{
   NetEvent *walk = note->eventList;
   note->eventList = nullptr;
   while (walk)
   {
      NetEvent *next = walk->mNextEvent;
      switch (walk->mGuaranteeType)
      {
         case NetEvent::GuaranteedOrdered:
         {
            // The event goes back to its sorted place, ahead of newer ones not yet sent. The
            // receiver holds those that overtook it in mWaitSeqEvents.
            NetEvent **ins = &mSendEventQueueHead;
            while (*ins && (*ins)->mSeqCount < walk->mSeqCount)
               ins = &(*ins)->mNextEvent;
            walk->mNextEvent = *ins;
            *ins = walk;
            // An event inserted at the end becomes the tail; otherwise the next postNetEvent would
            // link behind the wrong event.
            if (!walk->mNextEvent)
               mSendEventQueueTail = walk;
            break;
         }
         case NetEvent::Guaranteed:
            // Lost unordered events go to the front and so are sent before newer ones. Several
            // from one packet end up reversed, which their guarantee allows.
            walk->mNextEvent = mUnorderedSendEventQueueHead;
            mUnorderedSendEventQueueHead = walk;
            if (!walk->mNextEvent)
               mUnorderedSendEventQueueTail = walk;
            break;
         default:
            // An unguaranteed event gets no second try, and this is the only place here where it
            // is told of a loss.
            walk->notifyDelivered(this, false);
            delete walk;
            break;
      }
      walk = next;
   }
}

void NetConnection::eventOnRemove()
{
   NetEvent **lists[] = { &mNotifyEventList, &mUnorderedSendEventQueueHead, &mSendEventQueueHead };
   for (NetEvent **list : lists)
      while (*list)
      {
         NetEvent *ev = *list;
         *list = ev->mNextEvent;
         // Each event is told true whether or not it arrived, so a handler cannot take that as
         // proof of delivery during removal.
         ev->notifyDelivered(this, true);
         delete ev;
      }
   mUnorderedSendEventQueueTail = mSendEventQueueTail = nullptr;
   // Received events still waiting for an earlier number are dropped without being processed.
   while (mWaitSeqEvents)
   {
      NetEvent *ev = mWaitSeqEvents;
      mWaitSeqEvents = ev->mNextEvent;
      delete ev;
   }
}

//-----------------------------------------------------------------------------
// Demo start block: the received ordered events still waiting.
//-----------------------------------------------------------------------------

void NetConnection::eventWriteStartBlock(ResizeBitStream *stream)
{
   stream->validate();
   stream->write(mNextRecvEventSeq);
   for (NetEvent *ev = mWaitSeqEvents; ev; ev = ev->mNextEvent)
   {
      stream->writeFlag(true);
      stream->writeInt(eventClassNumber(ev), NetEvent::ClassBits);
      // Calls write rather than pack because these events were received: a sender's ids mean
      // nothing in this end's tables.
      ev->write(this, stream);
      stream->validate();
   }
   stream->writeFlag(false);
}

bool NetConnection::eventReadStartBlock(BitStream *stream)
{
   stream->read(&mNextRecvEventSeq);
   // The upper limit leaves room for numbering up to 128 events from here, and for the widening in
   // eventReadPacket, without overflowing an S32.
   if (mNextRecvEventSeq < 0 || mNextRecvEventSeq > S32_MAX - 256)
      return false;
   NetEvent **tail = &mWaitSeqEvents;
   while (*tail)
      tail = &(*tail)->mNextEvent;
   U32 count = 0;
   while (stream->readFlag())
   {
      NetEvent *ev = createEvent(U32(stream->readInt(NetEvent::ClassBits)));
      // createEvent is tested first, so a null event is not counted. Deleting null does nothing,
      // which lets both failures share one exit.
      if (!ev || ++count > 128)
      {
         delete ev;
         return false;
      }
      ev->mSourceId = S32(getId());
      ev->unpack(this, stream);
      // The block keeps no sequence numbers. The first number missing is the
      // one expected next, so the waiting events are numbered on from there.
      ev->mSeqCount = mNextRecvEventSeq + S32(count);
      // The event is linked before the error check, so after a failure the list owns it and
      // eventOnRemove frees it.
      ev->mNextEvent = nullptr;
      *tail = ev;
      tail = &ev->mNextEvent;
      if (stream->getError() || mErrorBuffer[0])
         return false;
   }
   return !stream->getError();
}

//-----------------------------------------------------------------------------
// NetStringEvent
//-----------------------------------------------------------------------------

IMPLEMENT_CO_NETEVENT_V1(NetStringEvent);

NetStringEvent::NetStringEvent(U32 id) : mString(nullptr), mId(id)
{
}

NetStringEvent::~NetStringEvent()
{
   dFree(mString);
}

// On the sending side mString is null and only the id is held; the text is looked up anew each
// time the event is packed, resends included.
void NetStringEvent::pack(NetConnection *, BitStream *stream)
{
   stream->writeInt(S32(mId), 12);
   const char *text = gNetStringTable ? gNetStringTable->lookupString(mId) : nullptr;
   stream->writeString(text ? text : "", 255);
}

// In a received event mId belongs to the peer, so looking it up here could give an unrelated text.
// The text that arrived is written instead.
void NetStringEvent::write(NetConnection *, BitStream *stream)
{
   stream->writeInt(S32(mId), 12);
   stream->writeString(mString ? mString : "", 255);
}

void NetStringEvent::unpack(NetConnection *conn, BitStream *stream)
{
   char buf[256];
   buf[0] = 0;
   mId = U32(stream->readInt(12));
   stream->readString(buf);
   // Only texts from the server connection are filtered, and before the copy is made, so process
   // maps the filtered text.
   if (BadWordFilter::filteringEnabled && gBadWordFilter && conn == NetConnection::mServerConnection)
      gBadWordFilter->filterString(buf, nullptr);
   dFree(mString);
   mString = dStrdup(buf);
}

void NetStringEvent::process(NetConnection *conn)
{
   if (!mString || !mString[0])
      return;
   // The table may not exist yet on an end that has only received strings.
   NetStringTable::create();
   U32 localId = gNetStringTable->addString(mString);
   if (!localId)
   {
      conn->setLastError("Invalid packet.");   // no room left for the peer's strings
      return;
   }
   conn->mapString(mId, localId);
}
