//-----------------------------------------------------------------------------
// What each host supplies to the input layer: its own devices, and the
// system device behind each one. The devices themselves, their queues and
// their events are the same on every host (platformInputDevice.cc); only
// where the control changes come from differs.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMINPUTHOST_H_
#define _EF_PLATFORMINPUTHOST_H_

#include "platform/types.h"

class DInputDevice;
class DInputManager;

namespace InputHost
{
   /// Adds the host's devices to a manager being started (after any devices
   /// listed by hand).
   void addDevices(DInputManager *mgr);
   /// Starts or stops reading the system device behind a device; true when
   /// the device may now report (a device with no system device behind it
   /// always may).
   bool acquire(DInputDevice *device);
   void unacquire(DInputDevice *device);
   /// Hands the system device's waiting changes to the device.
   void poll(DInputDevice *device);
   /// Forgets the system device behind a device being deleted.
   void release(DInputDevice *device);
}

#endif // _EF_PLATFORMINPUTHOST_H_
