//-----------------------------------------------------------------------------
// The application window's state as the rest of the engine sees it: its size,
// mouse confinement and the modifier keys the input layer reports.
//
// Without a window these act on no window: the state is kept, and nothing
// is shown.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMWINDOW_H_
#define _EF_PLATFORMWINDOW_H_

#include "platform/types.h"

/// A width and height, or a position, in pixels.
struct PlatformPoint2I
{
   S32 x;
   S32 y;
};

namespace Platform
{
   void             setWindowLocked(bool locked);   // confine the mouse to the window (or release it)
   void             minimizeWindow();               // minimize the application window
   PlatformPoint2I *getWindowSize();                // the remembered window size, writable
   void             setModifierKeys(S32 modifierKeys); // the input layer's modifier-key bits
   void             hideTheTaskbar();               // does nothing
   void             restoreTheTaskbar();            // does nothing

   /// One pass of the event loop: the window's messages and the devices'
   /// changes become messages and events, waiting up to waitMs for the
   /// first; true when anything arrived.
   bool             processEvents(U32 waitMs);
}

#endif // _EF_PLATFORMWINDOW_H_
