//-----------------------------------------------------------------------------
// Demo recording and playback of a NetConnection.
//
// A demo file holds the start block (a 4-byte byte count, then the block:
// protocol state, statistics, path state, the string map, the count of
// packets in flight, then the event and ghost start blocks) followed by
// recorded blocks: 4-byte time since the start, type and size, then the data.
// Demo files are outside input: every count and size is bounded before use.
//-----------------------------------------------------------------------------
#include "sim/netConnection.h"
#include "sim/netStringTable.h"
#include "core/bitStream.h"
#include "core/stream.h"
#include "platform/platform.h"

// Ceiling on the byte count that startDemoPlayback takes from the file. The count sets the size of
// a heap buffer, so an oversized one is refused before dMalloc sees it.
static const U32 sgMaxStartBlockSize = 2 * 1024 * 1024;

/// Bytes left to read; short reads do not always say so, so sizes are
/// checked against this before reading.
static U32 bytesLeft(Stream *stream)
{
   U32 size = stream->getStreamSize(), pos = stream->getPosition();
   return size > pos ? size - pos : 0;
}

// Must stay in step with readDemoStartBlock field for field, since the block carries no tags by
// which a reader could find its place again.
void NetConnection::writeDemoStartBlock(ResizeBitStream *stream)
{
   ConnectionProtocol::writeDemoStartBlock(stream);
   stream->write(mRoundTripTime);
   stream->write(mPacketLoss);
   // Nothing in the block says whether path state is present. If it was recorded, smReadPathState
   // must be set at playback, or the string map would be read from the middle of the path data.
   if (smDumpPathState)
      smDumpPathState(stream);
   stream->validate();

   // The string map in runs: mapped entries with their texts, then a gap.
   U32 i = 0;
   // Each pass covers one mapped run and the gap after it. With slots 0, 1 and 5 mapped, the
   // counts begin 2, 3, 1: two texts, three empty slots, one text.
   while (i < StringTableSize)
   {
      U32 j = i;
      while (j < StringTableSize && mStringXLTable[j])
         j++;
      stream->write(U32(j - i));
      for (; i < j; i++)
      {
         // Texts are stored rather than ids because playback adds them to its own string table and
         // maps each slot to the id it gets there.
         const char *text = gNetStringTable ? gNetStringTable->lookupString(mStringXLTable[i]) : nullptr;
         stream->writeString(text ? text : "", 255);
         stream->validate();
      }
      while (j < StringTableSize && !mStringXLTable[j])
         j++;
      stream->write(U32(j - i));
      i = j;
      stream->validate();
   }

   stream->write(getNotifyQueueLength());
   eventWriteStartBlock(stream);
   ghostWriteStartBlock(stream);
}

// A false return undoes nothing: statistics, mapped strings and queued notes read before the
// failure stay in the connection.
bool NetConnection::readDemoStartBlock(BitStream *stream)
{
   if (!ConnectionProtocol::readDemoStartBlock(stream))
      return false;
   stream->read(&mRoundTripTime);
   stream->read(&mPacketLoss);
   if (smReadPathState && !smReadPathState(stream))
      return false;

   NetStringTable::create();
   U32 i = 0;
   while (i < StringTableSize)
   {
      U32 mapped = 0, unmapped = 0;
      stream->read(&mapped);
      // i never passes StringTableSize, so the subtraction cannot wrap, and the whole run is known
      // to fit before a slot is mapped.
      if (stream->getError() || mapped > StringTableSize - i)
         return false;
      for (U32 k = 0; k < mapped; k++, i++)
      {
         char buf[256];
         buf[0] = 0;
         stream->readString(buf);
         U32 id = gNetStringTable->addString(buf);
         if (stream->getError() || !id)
            return false;
         mapString(i, id);
      }
      stream->read(&unmapped);
      // Two zero counts would leave i where it was and the loop would not advance, so that pair is
      // treated as damage.
      if (stream->getError() || unmapped > StringTableSize - i || (!mapped && !unmapped))
         return false;
      i += unmapped;
   }

   U32 packets = 0;
   stream->read(&packets);
   if (stream->getError() || packets > ConnectionProtocol::AckWindow)
      return false;
   // Gives the notify queue as many entries as it had when the start block was written.
   for (U32 k = 0; k < packets; k++)
   {
      PacketNotify *note = allocNotify();
      if (mNotifyQueueTail)
         mNotifyQueueTail->nextPacket = note;
      else
         mNotifyQueueHead = note;
      mNotifyQueueTail = note;
   }
   if (!eventReadStartBlock(stream))
      return false;
   return ghostReadStartBlock(stream) && !stream->getError();
}

void NetConnection::recordBlock(U32 time, U32 type, U32 size, void *data)
{
   if (!mDemoWriteStream)
      return;
   // The subtraction below is unsigned: a time 5 ms before the start would otherwise be stored as
   // 4294967291.
   if (time < mDemoWriteStartTime)
      time = mDemoWriteStartTime;
   mDemoWriteStream->write(U32(time - mDemoWriteStartTime));
   mDemoWriteStream->write(type);
   mDemoWriteStream->write(size);
   if (size)
      mDemoWriteStream->write(size, data);
   mDemoLastWriteTime = time;
}

void NetConnection::handleRecordedBlock(U32 type, U32 size, void *data)
{
   if (type != DemoBlockDatagram)
      return;
   BitStream stream(data, S32(size));
   processRawPacket(&stream);
}

void NetConnection::demoPlaybackComplete()
{
   // The field changes meaning here, from the clock reading at the start to the elapsed
   // milliseconds.
   mDemoRealStartTime = Platform::getRealMilliseconds() - mDemoRealStartTime;
   Con::setIntVariable("$Demo::playbackTime", S32(mDemoRealStartTime));
}

void NetConnection::startDemoRecord(Stream *stream, U32 time)
{
   stopDemoRecord();
   ResizeBitStream block;
   writeDemoStartBlock(&block);
   U32 bytes = block.getPosition();
   stream->write(bytes);
   stream->write(bytes, block.getBuffer());
   // Set only once the start block is written, because recordBlock does nothing while this is
   // null. From here the connection owns the stream, and stopDemoRecord deletes it.
   mDemoWriteStream = stream;
   mDemoWriteStartTime = mDemoLastWriteTime = time;
}

void NetConnection::stopDemoRecord()
{
   delete mDemoWriteStream;
   mDemoWriteStream = nullptr;
}

bool NetConnection::startDemoPlayback(Stream *stream)
{
   // The connection owns the new stream from here on, even if its start block is then rejected.
   delete mDemoReadStream;
   mDemoReadStream = stream;
   mDemoRealStartTime = Platform::getRealMilliseconds();

   U32 bytes = 0;
   if (bytesLeft(stream) < 4 || !stream->read(&bytes) || bytes == 0 || bytes > sgMaxStartBlockSize ||
       bytes > bytesLeft(stream))
   {
      setLastError("Demo start block is damaged.");
      return false;
   }
   U8 *buffer = static_cast<U8 *>(dMalloc(bytes));
   bool ok = stream->read(bytes, buffer) && stream->getStatus() != Stream::IOError;
   if (ok)
   {
      BitStream block(buffer, S32(bytes));
      ok = readDemoStartBlock(&block);
   }
   dFree(buffer);
   if (!ok)
      setLastError("Demo start block is damaged.");
   return ok;
}

bool NetConnection::readDemoBlockHeader(U32 *time, U32 *type, U32 *size)
{
   // Twelve bytes are the three 4-byte header fields.
   return bytesLeft(mDemoReadStream) >= 12 && mDemoReadStream->read(time) && mDemoReadStream->read(type) &&
          mDemoReadStream->read(size);
}

bool NetConnection::processNextDemoBlock()
{
   if (!mDemoReadStream)
      return false;
   U32 time, type, size;
   // A remainder shorter than a header ends playback normally. A complete header with too little
   // data behind it is an error instead.
   if (!readDemoBlockHeader(&time, &type, &size))
   {
      demoPlaybackComplete();
      return false;
   }
   if (size > MaxDemoBlockSize)
   {
      setLastError("Demo block of %u bytes is damaged.", size);
      return false;
   }
   U8 buffer[MaxDemoBlockSize];
   if (size && (size > bytesLeft(mDemoReadStream) || !mDemoReadStream->read(size, buffer)))
   {
      setLastError("Demo block is cut short.");
      return false;
   }
   mDemoReadStartTime = time;
   handleRecordedBlock(type, size, buffer);
   return true;
}
