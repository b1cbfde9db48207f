//-----------------------------------------------------------------------------
// NetEvent: a small message one end of a connection posts for the other.
//
// Each event class is registered in the event id group, travels as its
// (class id - 255) in 6 bits followed by what pack writes, and is processed
// on arrival. Delivery is unguaranteed (sent once), guaranteed (resent until
// delivered, processed in any order) or guaranteed-ordered (resent until
// delivered and processed in posting order).
//-----------------------------------------------------------------------------
#ifndef _EF_NETEVENT_H_
#define _EF_NETEVENT_H_

#include "console/consoleObject.h"

class NetConnection;
class BitStream;

class NetEvent : public ConsoleObject
{
   typedef ConsoleObject Parent;

 public:
   enum GuaranteeType { GuaranteedOrdered = 0, Guaranteed = 1, Unguaranteed = 2 };
   enum
   {
      ClassBits = 6,         ///< event classes on the wire
      SeqBits = 7,           ///< ordered sequence numbers on the wire
      OrderedWindow = 126,   ///< ordered events sent ahead of the last one delivered
   };

   S32           mSeqCount;       ///< sequence number of an ordered event, -1 for the others
   NetEvent     *mNextEvent;      ///< link in whichever queue or list holds the event
   bool          mIsPosted;       ///< postNetEvent has taken it
   GuaranteeType mGuaranteeType;
   S32           mSourceId;       ///< id of the connection it arrived on

   NetEvent() : mSeqCount(-1), mNextEvent(nullptr), mIsPosted(false), mGuaranteeType(GuaranteedOrdered), mSourceId(0) {}
   ~NetEvent() override {}

   virtual void write(NetConnection *conn, BitStream *stream);    // into a demo start block
   virtual void pack(NetConnection *conn, BitStream *stream) = 0; // into a packet
   virtual void unpack(NetConnection *conn, BitStream *stream) = 0;
   virtual void process(NetConnection *conn) = 0;
   virtual void notifySent(NetConnection *) {}
   virtual void notifyDelivered(NetConnection *, bool /*madeIt*/) {}
};

/// Tells the peer the text behind one of this end's string ids.
class NetStringEvent : public NetEvent
{
   typedef NetEvent Parent;

 public:
   char *mString;   ///< owned
   U32   mId;       ///< the sender's id, 12 bits on the wire

   NetStringEvent(U32 id = 0);
   ~NetStringEvent() override;
   DECLARE_CONOBJECT(NetStringEvent);

   void pack(NetConnection *conn, BitStream *stream) override;
   void write(NetConnection *conn, BitStream *stream) override;
   void unpack(NetConnection *conn, BitStream *stream) override;
   void process(NetConnection *conn) override;
};

#endif // _EF_NETEVENT_H_
