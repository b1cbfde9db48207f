//-----------------------------------------------------------------------------
// The application window's state that every host keeps alike: focus, mouse
// confinement, key and button state, and the messages the window procedure
// did not handle (newest first, on the engine heap, grown as needed). Each
// host's window code (its message procedure, cursor and window calls) reads
// and writes these.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMWINDOWSTATE_H_
#define _EF_PLATFORMWINDOWSTATE_H_

#include "platform/platformWindow.h"

/// A message the window procedure did not handle, kept for a consumer.
struct WinMessage
{
   U32 message;
   U32 wParam;
   U32 lParam;
};

extern const char     *windowClassName;    ///< "Emberfall Window Class"
extern bool            windowActive;       ///< true until a deactivation
extern bool            windowLocked;       ///< the mouse is confined to the window
extern PlatformPoint2I lastCursorPos;      ///< cursor relative to the window while confined
extern PlatformPoint2I windowSize;         ///< cleared by run
extern S32             modifierKeys;       ///< from the input layer
extern U8              keyboardState[256]; ///< one byte per virtual key
extern bool            mouseButtonState[3];
extern bool            capsLockDown;
extern bool            sgQueueEvents;      ///< set between init and shutdown
extern bool            sgDoubleByteEnabled;
extern U32             lastTimeTick;       ///< the clock when run started

/// Keeps a message the procedure did not handle (dropped when no memory is left).
void              queueWinMessage(U32 message, U32 wParam, U32 lParam);
/// Unhandled messages, newest first.
U32               getWinMessageCount();
const WinMessage &getWinMessage(U32 index);
void              clearWinMessages();

#endif // _EF_PLATFORMWINDOWSTATE_H_
