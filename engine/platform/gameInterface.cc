//-----------------------------------------------------------------------------
// GameInterface: registration, event dispatch and the journal.
//-----------------------------------------------------------------------------
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"

GameInterface *Game = nullptr;

// The journal goes over the platform's own File, which keeps this layer free
// of the stream classes above it; nothing in the engine opens it by default.
File gJournalStream;

GameInterface::GameInterface() : mJournalMode(JournalOff), mRunning(true)
{
   Game = this;
}

int GameInterface::main(int, const char **)
{
   return 0;
}

void GameInterface::textureKill() {}
void GameInterface::textureResurrect() {}
void GameInterface::refreshWindow() {}

void GameInterface::processPacketReceiveEvent(PacketReceiveEvent *) {}
void GameInterface::processMouseMoveEvent(MouseMoveEvent *) {}
void GameInterface::processInputEvent(InputEvent *) {}
void GameInterface::processQuitEvent() {}
void GameInterface::processTimeEvent(TimeEvent *) {}
void GameInterface::processConsoleEvent(ConsoleEvent *) {}
void GameInterface::processConnectedAcceptEvent(ConnectedAcceptEvent *) {}
void GameInterface::processConnectedReceiveEvent(ConnectedReceiveEvent *) {}
void GameInterface::processConnectedNotifyEvent(ConnectedNotifyEvent *) {}

//-----------------------------------------------------------------------------
// During playback the journal supplies the events, so live ones are dropped;
// a quit still gets through so the program can always be ended. When
// recording, the event is written before, and regardless of, dispatch.
//-----------------------------------------------------------------------------
void GameInterface::postEvent(Event &event)
{
   if ((mJournalMode == JournalPlay || mJournalMode == JournalLoad) && event.type != QuitEventType)
      return;
   if (mJournalMode == JournalSave)
      gJournalStream.write(event.size, reinterpret_cast<const char *>(&event));
   processEvent(&event);
}

//-----------------------------------------------------------------------------
// Nothing is delivered while an assertion report is up: the handlers could
// re-enter the code that failed.
//-----------------------------------------------------------------------------
void GameInterface::processEvent(Event *event)
{
   if (!mRunning)
      return;
   if (PlatformAssert::processingAssert())
      return;

   switch (event->type)
   {
      case InputEventType:            processInputEvent(static_cast<InputEvent *>(event)); break;
      case MouseMoveEventType:        processMouseMoveEvent(static_cast<MouseMoveEvent *>(event)); break;
      case PacketReceiveEventType:    processPacketReceiveEvent(static_cast<PacketReceiveEvent *>(event)); break;
      case TimeEventType:             processTimeEvent(static_cast<TimeEvent *>(event)); break;
      case QuitEventType:             processQuitEvent(); break;
      case ConsoleEventType:          processConsoleEvent(static_cast<ConsoleEvent *>(event)); break;
      case ConnectedReceiveEventType: processConnectedReceiveEvent(static_cast<ConnectedReceiveEvent *>(event)); break;
      case ConnectedAcceptEventType:  processConnectedAcceptEvent(static_cast<ConnectedAcceptEvent *>(event)); break;
      case ConnectedNotifyEventType:  processConnectedNotifyEvent(static_cast<ConnectedNotifyEvent *>(event)); break;
      default:                        break;   // unknown types are ignored
   }
}

//-----------------------------------------------------------------------------
// Journal access. The results are not examined: a journal that cannot be
// read or written simply holds nothing.
//-----------------------------------------------------------------------------
File *GameInterface::getJournalStream()
{
   return &gJournalStream;
}

void GameInterface::journalRead(U32 *val)
{
   gJournalStream.read(sizeof(U32), reinterpret_cast<char *>(val));
}

void GameInterface::journalWrite(U32 val)
{
   gJournalStream.write(sizeof(U32), reinterpret_cast<const char *>(&val));
}

void GameInterface::journalRead(U32 size, void *buffer)
{
   gJournalStream.read(size, static_cast<char *>(buffer));
}

void GameInterface::journalWrite(U32 size, const void *buffer)
{
   gJournalStream.write(size, static_cast<const char *>(buffer));
}
