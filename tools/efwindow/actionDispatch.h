//-----------------------------------------------------------------------------
// Live input events to the commands of the active action maps.
//
// The maps pushed last are asked first; the first binding that matches the
// event's device, modifiers and control runs, and no other. A key or button
// binding made with bind is called with "1" on a press and "0" on a release;
// an axis binding with the axis value after its dead zone, scale and
// inversion; a bindCmd binding evaluates its make or break command. A
// release goes to the binding its press ran, even if the modifiers changed
// in between, so a command is never left pressed.
//-----------------------------------------------------------------------------
#ifndef _EF_ACTIONDISPATCH_H_
#define _EF_ACTIONDISPATCH_H_

#include "platform/event.h"

namespace ActionDispatch
{
   bool handleEvent(const InputEvent &event);   // true when a binding ran
   void reset();                                // forget presses still held
}

#endif // _EF_ACTIONDISPATCH_H_
