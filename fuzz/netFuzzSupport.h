//-----------------------------------------------------------------------------
// Shared set-up of the connection fuzz targets: the console, the sim manager
// and the net string table once per process, and a connection that keeps
// what it would send to itself.
//-----------------------------------------------------------------------------
#ifndef _EF_FUZZ_NETFUZZSUPPORT_H_
#define _EF_FUZZ_NETFUZZSUPPORT_H_

#include "console/console.h"
#include "console/simBase.h"
#include "core/stringTable.h"
#include "sim/netConnection.h"
#include "sim/netStringTable.h"
#include "sim/netObject.h"
#include "core/bitStream.h"

inline void netFuzzInit()
{
   static bool up = false;
   if (up)
      return;
   up = true;
   _StringTable::create();
   Con::init();
   Sim::startManager();
   NetStringTable::create();
}

/// A ghostable class, so ghost creations, updates and kills are reached.
class FuzzGhost : public NetObject
{
   typedef NetObject Parent;

 public:
   char text[256];
   S32  value = 0;
   FuzzGhost() { mNetFlags.set(CanGhost); text[0] = 0; }
   DECLARE_CONOBJECT(FuzzGhost);
   void unpackUpdate(NetConnection *, BitStream *stream) override
   {
      if (stream->readFlag())
         stream->readString(text);
      if (stream->readFlag())
         value = stream->readSignedInt(20);
   }
};
IMPLEMENT_CO_NETOBJECT_V1(FuzzGhost);

/// A connection that receives ghosts and events and sends nothing anywhere.
class FuzzConnection : public NetConnection
{
 public:
   FuzzConnection() : NetConnection(false, true, true) { mConnectSequence = 1; }
   Net::Error sendPacket(BitStream *) override { return Net::NoError; }
};

#endif // _EF_FUZZ_NETFUZZSUPPORT_H_
