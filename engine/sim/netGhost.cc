//-----------------------------------------------------------------------------
// The ghost layer of NetConnection. Until objects are replicated, the
// section carries only the ghosting flag of an end that ghosts from itself,
// and a set flag arriving at an end that receives ghosts is an invalid packet.
//-----------------------------------------------------------------------------
#include "sim/netConnection.h"
#include "core/bitStream.h"

void NetConnection::ghostWritePacket(BitStream *stream, PacketNotify *note)
{
   note->ghostList = nullptr;
   if (!mGhostFrom)
      return;
   stream->writeFlag(mGhosting && false);
}

void NetConnection::ghostReadPacket(BitStream *stream)
{
   if (!mGhostTo)
      return;
   if (stream->readFlag())
      setLastError("Invalid packet.");
}

void NetConnection::ghostPacketReceived(PacketNotify *note)
{
   note->ghostList = nullptr;
}

void NetConnection::ghostPacketDropped(PacketNotify *note)
{
   note->ghostList = nullptr;
}

void NetConnection::ghostWriteStartBlock(ResizeBitStream *)
{
}

bool NetConnection::ghostReadStartBlock(BitStream *)
{
   return true;
}
