//-----------------------------------------------------------------------------
// The input layer: start, stop and activation as the platform calls them,
// the modifier-key and key-state tables, and the two keyboard-layout queries
// that action maps use (key code to character, character to key code).
//
// Key codes are the engine's own (backspace 1 ... lessthan 128, the codes
// action maps name); devices report scan codes, and the keyboard layout
// (platformKeyboardLayout.h) maps between the two.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMINPUT_H_
#define _EF_PLATFORMINPUT_H_

#include "platform/types.h"

class DInputManager;

/// Columns of the keyboard-layout table: which modifiers are held.
enum KEY_STATE
{
   STATE_LOWER = 0,   ///< no modifier
   STATE_UPPER = 1,   ///< shift
   STATE_GOOFY = 2,   ///< ctrl and alt together (AltGr)
};

/// Modifier-key bits of InputEvent::modifier; each modifier has a left and a right bit.
enum InputModifier
{
   SI_LSHIFT = 0x01, SI_RSHIFT = 0x02, SI_SHIFT = 0x03,
   SI_LCTRL  = 0x04, SI_RCTRL  = 0x08, SI_CTRL  = 0x0C,
   SI_LALT   = 0x10, SI_RALT   = 0x20, SI_ALT   = 0x30,
};

/// Device types of InputEvent::deviceType.
enum InputDeviceType
{
   MouseDeviceType    = 1,
   KeyboardDeviceType = 2,
   JoystickDeviceType = 3,
};

/// Control kinds of a device object record and InputEvent::objType.
enum InputObjectType
{
   SI_NONE   = 1,       ///< a control that produces no events
   SI_BUTTON = 2,
   SI_POV    = 3,
   SI_KEY    = 10,
   SI_XAXIS  = 0x20B, SI_YAXIS = 0x20C, SI_ZAXIS = 0x20D,
   SI_RXAXIS = 0x20E, SI_RYAXIS = 0x20F, SI_RZAXIS = 0x210, SI_SLIDER = 0x211,
};

/// Hat directions as InputEvent::objInst codes (hat 0, then every other hat).
enum InputPovCode
{
   SI_UPOV  = 0x206, SI_DPOV  = 0x207, SI_LPOV  = 0x208, SI_RPOV  = 0x209,
   SI_UPOV2 = 0x214, SI_DPOV2 = 0x215, SI_LPOV2 = 0x216, SI_RPOV2 = 0x217,
};

/// InputEvent::action values.
enum InputAction
{
   SI_MAKE  = 1,   ///< pressed
   SI_BREAK = 2,   ///< released
   SI_MOVE  = 3,   ///< an axis moved
};

/// Key codes the input layer treats specially.
enum InputKeyCode
{
   KEY_LCONTROL = 113, KEY_RCONTROL = 114, KEY_LALT = 115, KEY_RALT = 116,
   KEY_LSHIFT   = 117, KEY_RSHIFT   = 118,
   KEY_MAX_LAYOUT = 128,     ///< the last key code of the layout table
   KEY_ANYKEY   = 0xFFFE,
};

namespace Input
{
   void           init();                       // start the layer: device manager, layout table
   void           destroy();                    // stop it and drop the manager
   void           activate();                   // the window became active: acquire enabled devices
   void           deactivate();                 // the window lost activation: release devices
   bool           isActive();                   // devices are being read
   bool           isManagerEnabled();           // a device manager exists and is enabled
   DInputManager *getManager();                 // the device manager, or null
   void           process();                    // post the events of buffered device data (each loop pass)

   U16  getAscii(U16 keyCode, KEY_STATE state); // character a key produces in a state, 0 for none
   bool isDeadChar(U16 keyCode, KEY_STATE state); // the key is a dead key in that state
   U16  getKeyCode(U16 ascii);                  // first key code producing a character, 0 for none
   void fillAsciiTable();                       // rebuild the layout table from the keyboard layout

   bool getKeyState(U8 scanCode);               // the key with this scan code is down
   U8   getModifierKeys();                      // the modifier bits currently held
   void resetModifierKeys();                    // forget held modifiers and keys
}

#endif // _EF_PLATFORMINPUT_H_
