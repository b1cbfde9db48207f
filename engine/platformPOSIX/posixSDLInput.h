//-----------------------------------------------------------------------------
// The host's device source: keyboard, mouse and joysticks read through the
// window library's event queue and handed to the input layer's devices, and
// the window's own messages handed to the window procedure.
//
// The keyboard and mouse exist while the window does; joysticks from the
// moment the source starts, and they come and go as they are plugged in and
// out. A removed joystick's device is released and deleted at once, so
// nothing more is read from it.
//-----------------------------------------------------------------------------
#ifndef _EF_POSIXSDLINPUT_H_
#define _EF_POSIXSDLINPUT_H_

#include "platform/types.h"

class DInputManager;
struct _SDL_Haptic;

namespace SDLInput
{
   /// Starts the joysticks (and force feedback); with a window also the
   /// keyboard and mouse. False, with the reason in the log, when the library
   /// cannot be loaded or, without a window, joysticks cannot start. The
   /// devices join the next Input::init.
   bool start(bool withWindow);
   void stop();                          // close every joystick and haptic device
   bool isStarted();                     // start() succeeded and stop() has not run
   void windowClosed();                  // the keyboard and mouse leave with the window

   void listDevices(DInputManager *mgr); // add this source's devices to a manager being built
   bool pump(U32 waitMs);                // handle queued events, waiting up to waitMs for one; true when any
   void syncFocus();                     // activate input when the window already has the keyboard
   void applyMouseMode();                // take the mouse device in full-screen mode, release it otherwise

   _SDL_Haptic *getHaptic();             // the first force-feedback device, or null

   // The keyboard (posixSDLKeyboard.cc)
   U16  keyCodeOfScancode(S32 scancode); // the engine's key code of a key position, 0 for none
   void installLayout();                 // the current layout becomes the input layer's
   void removeLayout();                  // back to the built-in US layout
   void layoutChanged();                 // the system switched layouts: forget what was learnt
   /// The layout gave character c for the key in that KEY_STATE; the
   /// input layer's table is rebuilt when it is news.
   void learnCharacter(U16 keyCode, S32 state, U16 c);

   /// The event's character from a keyboard layout's text (UTF-8, at most
   /// `size` bytes, stopping at a terminator): the only character, or of two
   /// or more the second (unless it is 0); a character beyond 16 bits, or
   /// broken text, gives 0.
   U16 characterOfText(const char *text, U32 size);
}

#endif // _EF_POSIXSDLINPUT_H_
