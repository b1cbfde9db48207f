//-----------------------------------------------------------------------------
// ScriptMessageEvent: one line of text (at most 255 characters) a script
// sends to the other end of its connection, ordered, guaranteed or
// unguaranteed. On arrival it calls onNetMessage(%conn, %text).
//-----------------------------------------------------------------------------
#ifndef _EF_EFNET_SCRIPTMESSAGEEVENT_H_
#define _EF_EFNET_SCRIPTMESSAGEEVENT_H_

#include "sim/netEvent.h"

class ScriptMessageEvent : public NetEvent
{
   typedef NetEvent Parent;

 public:
   enum { MaxTextLength = 255 };

   ScriptMessageEvent(const char *text = "", GuaranteeType type = GuaranteedOrdered);
   DECLARE_CONOBJECT(ScriptMessageEvent);

   void pack(NetConnection *conn, BitStream *stream) override;
   void unpack(NetConnection *conn, BitStream *stream) override;
   void process(NetConnection *conn) override;

 private:
   char mText[MaxTextLength + 1];
};

#endif // _EF_EFNET_SCRIPTMESSAGEEVENT_H_
