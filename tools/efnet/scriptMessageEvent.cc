//-----------------------------------------------------------------------------
// ScriptMessageEvent: a line of text between the scripts of two ends.
//-----------------------------------------------------------------------------
#include "scriptMessageEvent.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "platform/platform.h"
#include "sim/netConnection.h"

// Carries a script's text across a connection as a net event. csendMessage finds the connection,
// picks the delivery kind and posts a new event, whose text pack writes to the stream. At the
// other end unpack fills the event's buffer before process hands it to onNetMessage, along with
// the id of the connection it came in on.
IMPLEMENT_CO_NETEVENT_V1(ScriptMessageEvent);

ScriptMessageEvent::ScriptMessageEvent(const char *text, GuaranteeType type)
{
   mGuaranteeType = type;
   dStrncpy(mText, text, MaxTextLength);
   mText[MaxTextLength] = 0;
}

void ScriptMessageEvent::pack(NetConnection *, BitStream *stream)
{
   stream->writeString(mText, MaxTextLength);
}

void ScriptMessageEvent::unpack(NetConnection *, BitStream *stream)
{
   char text[256];
   stream->readString(text);
   dStrncpy(mText, text, MaxTextLength);
   mText[MaxTextLength] = 0;
}

void ScriptMessageEvent::process(NetConnection *conn)
{
   // Where no script defines onNetMessage, the text is dropped without a message.
   if (Con::isFunction("onNetMessage"))
      Con::executef(3, "onNetMessage", Con::getIntArg(S32(conn->getId())), mText);
}

//-----------------------------------------------------------------------------
// sendMessage(%conn, %text [, %kind]): %kind is "ordered" (the default),
// "guaranteed" or "unguaranteed".
//-----------------------------------------------------------------------------

static bool csendMessage(SimObject *, S32 argc, const char **argv)
{
   NetConnection *conn = nullptr;
   if (!Sim::findObject(argv[1], conn))
   {
      Con::errorf("sendMessage: %s is not a connection", argv[1]);
      return false;
   }
   NetEvent::GuaranteeType type = NetEvent::GuaranteedOrdered;
   // argc counts the function name too, so a call without a kind has 3 and keeps the ordered
   // default.
   if (argc > 3)
   {
      // dStricmp gives 0 for a match and ignores case: "Ordered" falls through to the last test
      // and keeps the default, while "fast" is refused there before an event is allocated.
      if (!dStricmp(argv[3], "guaranteed"))
         type = NetEvent::Guaranteed;
      else if (!dStricmp(argv[3], "unguaranteed"))
         type = NetEvent::Unguaranteed;
      else if (dStricmp(argv[3], "ordered"))
      {
         Con::errorf("sendMessage: unknown kind %s (ordered, guaranteed or unguaranteed)", argv[3]);
         return false;
      }
   }
   return conn->postNetEvent(new ScriptMessageEvent(argv[2], type));
}
static ConsoleConstructor gsendMessageobj(nullptr, "sendMessage", csendMessage,
                                          "sendMessage(conn, text, [ordered|guaranteed|unguaranteed]);", 3, 4);
