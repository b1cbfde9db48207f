//-----------------------------------------------------------------------------
// The keyboard layout: which scan code a key code sits on, and which
// characters a key produces with a set of modifiers held. The input layer
// asks it once per key and state when it builds its layout table.
//
// The host supplies a fixed US layout; another layout (one with AltGr
// characters or dead keys, say) is installed with setKeyboardLayout and takes
// effect at the next Input::fillAsciiTable.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMKEYBOARDLAYOUT_H_
#define _EF_PLATFORMKEYBOARDLAYOUT_H_

#include "platform/platformInput.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class KeyboardLayout
{
 public:
   /// Result of translate for a dead key (the character is still stored).
   enum { DeadKey = -1 };

   virtual U8  getScanCode(U16 keyCode) const = 0;        // device scan code of a key code, 0 for none
   virtual U16 getKeyCodeOfScan(U8 scanCode) const;       // key code on a scan code, 0 for none
   /// Characters the key produces with the modifiers of `state`: 0, 1 or 2
   /// written to out, or DeadKey with the dead character in out[0]. Asking
   /// again after a dead key clears the pending dead state.
   virtual S32 translate(U8 scanCode, KEY_STATE state, U16 out[2]) = 0;
};

#pragma GCC diagnostic pop

namespace Input
{
   KeyboardLayout *getUSKeyboardLayout();                 // the host's built-in layout
   KeyboardLayout *getKeyboardLayout();                   // the layout in use
   void            setKeyboardLayout(KeyboardLayout *kl); // install a layout (null: the US layout)
}

#endif // _EF_PLATFORMKEYBOARDLAYOUT_H_
