//-----------------------------------------------------------------------------
// The input layer's host hooks on POSIX: devices come from the window
// library's device source, which pushes every change as its events arrive,
// so acquiring and polling need nothing of the system.
//-----------------------------------------------------------------------------
#include "platform/platformInputHost.h"
#include "platformPOSIX/posixSDLInput.h"

void InputHost::addDevices(DInputManager *mgr)
{
   SDLInput::listDevices(mgr);
}

bool InputHost::acquire(DInputDevice *)
{
   return true;
}

void InputHost::unacquire(DInputDevice *) {}

void InputHost::poll(DInputDevice *) {}

void InputHost::release(DInputDevice *) {}
