//-----------------------------------------------------------------------------
// The system's DirectInput behind the input layer's devices: the keyboards,
// mice and joysticks DirectInput reports become DInputDevices, and their
// buffered data reaches the devices as control changes.
//-----------------------------------------------------------------------------
#ifndef _EF_WINDIRECTINPUT_H_
#define _EF_WINDIRECTINPUT_H_

#include "platform/types.h"

class DInputDevice;

namespace WinDirectInput
{
   /// Loads DirectInput and makes a device for each keyboard, mouse and
   /// joystick attached, at most `room`; returns how many (0 when DirectInput
   /// cannot be loaded or reports no device).
   U32  enumerate(DInputDevice **out, U32 room);
   /// Starts or stops reading the system device behind a device (none: true).
   bool acquire(DInputDevice *device);
   void unacquire(DInputDevice *device);
   /// Hands the system device's buffered data to the device as changes.
   void poll(DInputDevice *device);
   /// Forgets the system device behind a device being deleted.
   void release(DInputDevice *device);
}

#endif // _EF_WINDIRECTINPUT_H_
