//-----------------------------------------------------------------------------
// ScriptGhost: a networked object scripts make on a server and see on each
// client. It carries one line of text (at most 255 characters); setting it
// sends it to every ghost. On the client its ghost calls the script
// functions onGhostAdded(%ghost, %value), onGhostUpdated(%ghost, %value) and
// onGhostRemoved(%ghost, %value), when they exist. Scripts cannot reach an
// ordinary ghost through its id (client ghosts are hidden from them), so the
// value comes with each call.
//-----------------------------------------------------------------------------
#ifndef _EF_EFNET_SCRIPTGHOST_H_
#define _EF_EFNET_SCRIPTGHOST_H_

#include "sim/netObject.h"

class ScriptGhost : public NetObject
{
   typedef NetObject Parent;

 public:
   enum { ValueBit = 1, MaxValueLength = 255 };

   ScriptGhost();
   DECLARE_CONOBJECT(ScriptGhost);

   void        setValue(const char *text);   // cut to 255 characters
   const char *getValue() const { return mValue; }

   U32  packUpdate(NetConnection *conn, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *conn, BitStream *stream) override;
   bool onAdd() override;
   void onRemove() override;

   /// While false (the host is shutting down), ghosts call no scripts.
   static bool smCallScripts;

 private:
   char mValue[MaxValueLength + 1];
};

#endif // _EF_EFNET_SCRIPTGHOST_H_
