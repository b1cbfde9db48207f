//-----------------------------------------------------------------------------
// GameInterface: the application object, the one seam between the platform
// and the program.
//
// Exactly one exists per process; its constructor registers it in `Game`.
// The platform hands it the command line (main) and every event (postEvent),
// and it carries the journal: a mode and one global file through which posted
// events can be recorded or played back.
//
// The virtual table starts with main and is in a fixed order; there is no
// virtual destructor, since the object lives for the whole process and is
// never deleted through this class.
//-----------------------------------------------------------------------------
#ifndef _EF_GAMEINTERFACE_H_
#define _EF_GAMEINTERFACE_H_

#include "platform/event.h"
#include "platform/platformFile.h"
#include "platform/types.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class GameInterface
{
 public:
   enum JournalMode
   {
      JournalOff  = 0,   ///< events pass straight through
      JournalSave = 1,   ///< posted events are recorded
      JournalPlay = 2,   ///< playback: live events other than quit are dropped
      JournalLoad = 3,   ///< playback, as JournalPlay
   };

   JournalMode mJournalMode;   ///< JournalOff after construction
   bool        mRunning;       ///< events are dispatched only while true

   GameInterface();            // registers in Game

   virtual int  main(int argc, const char **argv);       // the program's main routine; base returns 0
   virtual void textureKill();                           // the display is about to lose its textures
   virtual void textureResurrect();                      // textures may be rebuilt
   virtual void refreshWindow();                         // the window moved or became active
   virtual void postEvent(Event &event);                 // every event source enters here
   virtual void processEvent(Event *event);              // dispatch by type

   virtual void processPacketReceiveEvent(PacketReceiveEvent *event);
   virtual void processMouseMoveEvent(MouseMoveEvent *event);
   virtual void processInputEvent(InputEvent *event);
   virtual void processQuitEvent();
   virtual void processTimeEvent(TimeEvent *event);
   virtual void processConsoleEvent(ConsoleEvent *event);
   virtual void processConnectedAcceptEvent(ConnectedAcceptEvent *event);
   virtual void processConnectedReceiveEvent(ConnectedReceiveEvent *event);
   virtual void processConnectedNotifyEvent(ConnectedNotifyEvent *event);

   File *getJournalStream();                             // the global journal file
   void  journalRead(U32 *val);                          // 4 bytes, as they lie in memory
   void  journalWrite(U32 val);                          // 4 bytes, little-endian
   void  journalRead(U32 size, void *buffer);            // raw bytes
   void  journalWrite(U32 size, const void *buffer);     // raw bytes
};

#pragma GCC diagnostic pop

extern GameInterface *Game;    ///< the application object
extern File gJournalStream;    ///< the journal; closed unless a journal is being kept

/// The platform's wrapper around Game->main: prepares the window state and
/// the clock, runs the program, and returns its exit status.
S32 run(S32 argc, const char **argv);

#endif // _EF_GAMEINTERFACE_H_
