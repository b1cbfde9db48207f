//-----------------------------------------------------------------------------
// The input layer's host hooks on Windows: devices come from DirectInput,
// which is asked for them only when none were listed by hand, and each
// device's buffered data is read from its system device when polled.
//-----------------------------------------------------------------------------
#include "platform/platformInputHost.h"
#include "platform/platformInputDevice.h"
#include "platformWin32/winDirectInput.h"

void InputHost::addDevices(DInputManager *mgr)
{
   if (mgr->getDeviceCount())
      return;
   DInputDevice *found[DInputManager::MaxDevices];
   U32 count = WinDirectInput::enumerate(found, DInputManager::MaxDevices);
   for (U32 i = 0; i < count; i++)
      mgr->addDevice(found[i]);
}

bool InputHost::acquire(DInputDevice *device)
{
   return WinDirectInput::acquire(device);
}

void InputHost::unacquire(DInputDevice *device)
{
   WinDirectInput::unacquire(device);
}

void InputHost::poll(DInputDevice *device)
{
   WinDirectInput::poll(device);
}

void InputHost::release(DInputDevice *device)
{
   WinDirectInput::release(device);
}
