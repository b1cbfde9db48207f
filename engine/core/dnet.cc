//-----------------------------------------------------------------------------
// ConnectionProtocol: header building, packet acceptance and per-packet
// notification. See dnet.h for the header layout.
//-----------------------------------------------------------------------------
#include "core/dnet.h"
#include "core/bitStream.h"
#include "platform/platform.h"
#include "platform/platformConsole.h"

bool gLogToConsole = false;

static const char *sgPacketTypeNames[] = { "DataPacket", "PingPacket", "AckPacket" };

static void cDNetSetLogging(SimObject *, S32, const char **argv)
{
   gLogToConsole = dAtob(argv[1]);
}
static PlatformConsole::Command gDNetSetLoggingobj("DNetSetLogging", cDNetSetLogging,
                                                   "DNetSetLogging(bool);", 2, 2);

ConnectionProtocol::ConnectionProtocol()
{
   for (U32 i = 0; i < 32; i++)
      mLastSeqRecvdAtSend[i] = 0;
   mLastSeqRecvd = 0;
   mHighestAckedSeq = 0;
   mLastSendSeq = 0;
   mAckMask = 0;
   mConnectSequence = 0;
   mLastRecvAckAck = 0;
   mConnectionEstablished = false;
}

//-----------------------------------------------------------------------------
// Sending
//-----------------------------------------------------------------------------

void ConnectionProtocol::buildSendPacketHeader(BitStream *stream, S32 packetType)
{
   // A restored snapshot may hold an ack-ack above the last number received;
   // then nothing needs repeating. Four bytes are all the field can describe.
   U32 ackByteCount = 0;
   if (mLastSeqRecvd > mLastRecvAckAck)
      ackByteCount = getMin<U32>((mLastSeqRecvd - mLastRecvAckAck + 7) >> 3, 4);

   if (packetType == DataPacket)
      mLastSendSeq++;

   stream->writeFlag(true);
   stream->writeInt(S32(mConnectSequence & 1), 1);
   stream->writeInt(S32(mLastSendSeq & SequenceMask), 9);
   stream->writeInt(S32(mLastSeqRecvd & SequenceMask), 9);
   stream->writeInt(packetType, 2);
   stream->writeInt(S32(ackByteCount), 3);
   if (ackByteCount)
      stream->writeInt(S32(ackByteCount == 4 ? mAckMask : mAckMask & ((1u << (ackByteCount * 8)) - 1)),
                       S32(ackByteCount * 8));

   if (gLogToConsole)
      PlatformConsole::printf("build hdr %d %d", S32(mLastSendSeq), packetType);

   if (packetType == DataPacket)
      mLastSeqRecvdAtSend[mLastSendSeq & 31] = mLastSeqRecvd;
}

void ConnectionProtocol::sendAckPacket()
{
   U8 buffer[16];
   BitStream stream(buffer, sizeof(buffer));
   buildSendPacketHeader(&stream, AckPacket);
   if (gLogToConsole)
      PlatformConsole::printf("send ack %d", S32(mLastSendSeq));
   sendPacket(&stream);
}

//-----------------------------------------------------------------------------
// Receiving
//-----------------------------------------------------------------------------

void ConnectionProtocol::processRawPacket(BitStream *stream)
{
   stream->readFlag();   // the game-packet flag, checked by whoever routed the packet here

   U32 connectSeqBit = U32(stream->readInt(1));
   U32 sequenceNumber = U32(stream->readInt(9));
   U32 highestAck = U32(stream->readInt(9));
   U32 packetType = U32(stream->readInt(2));
   U32 ackByteCount = U32(stream->readInt(3));

   if (connectSeqBit != (mConnectSequence & 1) || ackByteCount > 4 || packetType == InvalidPacketType)
      return;

   U32 ackMask = ackByteCount ? U32(stream->readInt(S32(ackByteCount * 8))) : 0;

   // A datagram cut short inside the header would otherwise be acted on with
   // zero-filled fields.
   if (stream->getError())
      return;

   // Widen the 9-bit numbers to the nearest value not below the current one.
   sequenceNumber |= mLastSeqRecvd & ~U32(SequenceMask);
   if (sequenceNumber < mLastSeqRecvd)
      sequenceNumber += SequenceMask + 1;
   if (sequenceNumber > mLastSeqRecvd + 31)
      return;

   highestAck |= mHighestAckedSeq & ~U32(SequenceMask);
   if (highestAck < mHighestAckedSeq)
      highestAck += SequenceMask + 1;
   if (highestAck > mLastSendSeq)
      return;

   // A data packet numbered like the last one received is a repeat only when
   // that number already arrived as data. Otherwise the number came with a
   // ping and has been reported missing, so the late data is dropped unmarked
   // rather than acknowledged and never delivered.
   if (packetType == DataPacket && sequenceNumber == mLastSeqRecvd && !(mAckMask & 1))
      return;

   if (gLogToConsole)
   {
      for (U32 i = mLastSeqRecvd + 1; i < sequenceNumber; i++)
         PlatformConsole::printf("Not recv %d", S32(i));
      PlatformConsole::printf("Recv %d %s", S32(sequenceNumber), sgPacketTypeNames[packetType]);
   }

   U32 shift = sequenceNumber - mLastSeqRecvd;
   mAckMask = shift >= 32 ? 0 : mAckMask << shift;
   if (packetType == DataPacket)
      mAckMask |= 1;

   for (U32 i = mHighestAckedSeq + 1; i <= highestAck; i++)
   {
      // The mask has 32 positions; anything further back is reported lost so
      // that the owner resends what it carried.
      U32 back = highestAck - i;
      bool packetTransmitSuccess = back < 32 && (ackMask & (1u << back)) != 0;
      handleNotify(packetTransmitSuccess);
      if (gLogToConsole)
         PlatformConsole::printf("Ack %d %d", S32(i), S32(packetTransmitSuccess));

      if (packetTransmitSuccess)
      {
         mLastRecvAckAck = mLastSeqRecvdAtSend[i & 31];
         if (!mConnectionEstablished)
         {
            mConnectionEstablished = true;
            handleConnectionEstablished();
         }
      }
   }

   if (sequenceNumber - mLastRecvAckAck > 32)
      mLastRecvAckAck = sequenceNumber - 32;

   mHighestAckedSeq = highestAck;

   keepAlive();

   U32 previousSeqRecvd = mLastSeqRecvd;
   mLastSeqRecvd = sequenceNumber;

   // The ack answering a ping goes out once the ping's number is the highest
   // received, so its highest-ack field and its mask describe the same packets.
   if (packetType == PingPacket)
      sendAckPacket();

   if (packetType == DataPacket && sequenceNumber != previousSeqRecvd)
      handlePacket(stream);
}

//-----------------------------------------------------------------------------
// Demo snapshot: the whole state as raw little-endian words and one byte.
//-----------------------------------------------------------------------------

void ConnectionProtocol::writeDemoStartBlock(ResizeBitStream *stream)
{
   stream->validate();
   for (U32 i = 0; i < 32; i++)
      stream->write(mLastSeqRecvdAtSend[i]);
   stream->write(mLastSeqRecvd);
   stream->write(mHighestAckedSeq);
   stream->write(mLastSendSeq);
   stream->write(mAckMask);
   stream->write(mConnectSequence);
   stream->write(mLastRecvAckAck);
   stream->write(U8(mConnectionEstablished ? 1 : 0));
}

bool ConnectionProtocol::readDemoStartBlock(BitStream *stream)
{
   U32 words[38] = {};
   U8 established = 0;
   for (U32 i = 0; i < 38; i++)
      stream->read(&words[i]);
   stream->read(&established);
   if (stream->getError())
      return false;   // a damaged demo restores nothing

   for (U32 i = 0; i < 32; i++)
      mLastSeqRecvdAtSend[i] = words[i];
   mLastSeqRecvd = words[32];
   mHighestAckedSeq = words[33];
   mLastSendSeq = words[34];
   mAckMask = words[35];
   mConnectSequence = words[36];
   mLastRecvAckAck = words[37];
   mConnectionEstablished = established != 0;
   return true;
}
