//-----------------------------------------------------------------------------
// The window state every host keeps alike, and the queue of unhandled
// messages.
//-----------------------------------------------------------------------------
#include "platform/platformWindowState.h"
#include "platform/platform.h"

// Holds the window state as plain globals and keeps unhandled messages in one growing array,
// newest at index 0. queueWinMessage fills that array, the two getters read it and
// clearWinMessages empties it.
const char     *windowClassName = "Emberfall Window Class";
bool            windowActive = true;
bool            windowLocked = false;
PlatformPoint2I lastCursorPos = {0, 0};
PlatformPoint2I windowSize = {0, 0};
S32             modifierKeys = 0;
U8              keyboardState[256];
bool            mouseButtonState[3];
bool            capsLockDown = false;
bool            sgQueueEvents = false;
bool            sgDoubleByteEnabled = false;
U32             lastTimeTick = 0;

static WinMessage *sgWinMessages = nullptr;
static U32 sgWinMessageCount = 0;
static U32 sgWinMessageRoom = 0;

void queueWinMessage(U32 message, U32 wParam, U32 lParam)
{
   // Count and room both start at 0, so the first message also allocates; room then goes 16, 32,
   // 64.
   if (sgWinMessageCount == sgWinMessageRoom)
   {
      U32 room = sgWinMessageRoom ? sgWinMessageRoom * 2 : 16;
      void *grown = dRealloc(sgWinMessages, room * sizeof(WinMessage));
      if (!grown)
         return;
      sgWinMessages = static_cast<WinMessage *>(grown);
      sgWinMessageRoom = room;
   }
   // With 3 messages queued, entries 0 to 2 move to 1 to 3; the ranges overlap, hence a memmove.
   dMemmove(sgWinMessages + 1, sgWinMessages, sgWinMessageCount * sizeof(WinMessage));
   sgWinMessages[0].message = message;
   sgWinMessages[0].wParam = wParam;
   sgWinMessages[0].lParam = lParam;
   sgWinMessageCount++;
}

U32 getWinMessageCount() { return sgWinMessageCount; }
// The index must be below getWinMessageCount(), and the reference lasts only until the next queue
// or clear.
const WinMessage &getWinMessage(U32 index) { return sgWinMessages[index]; }

void clearWinMessages()
{
   dFree(sgWinMessages);
   sgWinMessages = nullptr;
   sgWinMessageCount = sgWinMessageRoom = 0;
}
