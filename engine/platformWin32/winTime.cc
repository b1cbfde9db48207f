//-----------------------------------------------------------------------------
// Clocks: milliseconds since start-up and the virtual clock (local time is
// platform/platformLocalTime.cc).
//-----------------------------------------------------------------------------
#include "platformWin32/platformWin32.h"

// Milliseconds since the system started; wraps after about 49.7 days.
U32 Platform::getRealMilliseconds()
{
   return GetTickCount();
}

U32 Platform::getVirtualMilliseconds()
{
   return winState.currentTime;
}
