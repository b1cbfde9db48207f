//-----------------------------------------------------------------------------
// Clocks: milliseconds since start-up and the virtual clock (local time is
// platform/platformLocalTime.cc).
//-----------------------------------------------------------------------------
#include <ctime>
#include "platformPOSIX/platformPOSIX.h"

// Milliseconds since the system started, suspended time included; the count
// wraps at 2^32 like any 32-bit tick count.
U32 Platform::getRealMilliseconds()
{
   struct timespec ts;
   clock_gettime(CLOCK_BOOTTIME, &ts);
   return U32(U64(ts.tv_sec) * 1000u + U64(ts.tv_nsec) / 1000000u);
}

U32 Platform::getVirtualMilliseconds()
{
   return winState.currentTime;
}
