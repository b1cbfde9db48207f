//-----------------------------------------------------------------------------
// ConnectionProtocol: sequencing and acknowledgement under every connection.
//
// Runs over an unreliable datagram transport. It numbers outgoing data
// packets, writes into every header which of the peer's packets arrived, and
// tells its owner exactly once, in order, whether each of its own data
// packets reached the peer. It never resends anything: the owner decides what
// to resend from those notifications.
//
// Header, in bit order: game-packet flag (1, always set), connect sequence
// bit (1), sequence number (9), highest ack (9), packet type (2), ack byte
// count n (3, at most 4), ack mask (8 n). Data packets carry the owner's
// payload after it.
//-----------------------------------------------------------------------------
#ifndef _EF_DNET_H_
#define _EF_DNET_H_

#include "platform/platformNet.h"
#include "platform/types.h"

class BitStream;
class ResizeBitStream;

/// Set by the console function DNetSetLogging: log headers built and read.
extern bool gLogToConsole;

class ConnectionProtocol
{
 public:
   enum PacketType
   {
      DataPacket = 0,   ///< numbered, carries the owner's payload
      PingPacket = 1,   ///< asks the peer for an immediate ack
      AckPacket  = 2,   ///< header only
      InvalidPacketType = 3,
   };

   /// Own packets in flight that the ack mask can still describe.
   enum { AckWindow = 32, SequenceMask = 511, DemoStartBlockSize = 153 };

 protected:
   U32  mLastSeqRecvdAtSend[32]; ///< mLastSeqRecvd when own data packet (seq & 31) was sent
   U32  mLastSeqRecvd;           ///< highest data sequence number received from the peer
   U32  mHighestAckedSeq;        ///< highest own number whose fate the owner has been told
   U32  mLastSendSeq;            ///< number of the last data packet sent
   U32  mAckMask;                ///< bit k: the peer's data packet mLastSeqRecvd - k arrived
   U32  mConnectSequence;        ///< connection instance; only bit 0 travels
   U32  mLastRecvAckAck;         ///< peer number known to be acked to the peer already
   bool mConnectionEstablished;  ///< the first own data packet has been acknowledged

 public:
   ConnectionProtocol();
   virtual ~ConnectionProtocol() {}

   virtual void writeDemoStartBlock(ResizeBitStream *stream); // the whole state, 153 bytes
   virtual bool readDemoStartBlock(BitStream *stream);        // restore it; false when cut short
   virtual void processRawPacket(BitStream *stream);          // one received packet, at its first bit

   virtual Net::Error sendPacket(BitStream *stream) = 0;      // transmit a finished packet
   virtual void keepAlive() = 0;                              // a valid packet arrived
   virtual void handleConnectionEstablished() = 0;            // first acknowledgement
   virtual void handleNotify(bool received) = 0;              // fate of one own data packet
   virtual void handlePacket(BitStream *stream) = 0;          // payload of a new data packet

   void buildSendPacketHeader(BitStream *stream, S32 packetType = DataPacket); // header of a packet about to go
   void sendAckPacket();                                      // a header-only AckPacket, sent now

   U32  getLastSendSeq() const      { return mLastSendSeq; }
   U32  getLastSeqRecvd() const     { return mLastSeqRecvd; }
   U32  getHighestAckedSeq() const  { return mHighestAckedSeq; }
   U32  getAckMask() const          { return mAckMask; }
   U32  getLastRecvAckAck() const   { return mLastRecvAckAck; }
   U32  getConnectSequence() const  { return mConnectSequence; }
   void setConnectSequence(U32 seq) { mConnectSequence = seq; }
   bool isEstablished() const       { return mConnectionEstablished; }
   void setEstablished()            { mConnectionEstablished = true; }
   /// Own data packets sent whose fate is still open.
   U32  getOutstandingCount() const { return mLastSendSeq - mHighestAckedSeq; }
   /// True while another data packet can go out and still be acknowledged.
   bool windowOpen() const          { return getOutstandingCount() < AckWindow - 1; }
};

#endif // _EF_DNET_H_
