//-----------------------------------------------------------------------------
// Clocks: local time, milliseconds since start-up, and the virtual clock.
//-----------------------------------------------------------------------------
#include <ctime>
#include "platformPOSIX/platformPOSIX.h"

// The C library's numbering is kept as it is: months from 0, years from 1900.
void convertLocalTime(time_t t, Platform::LocalTime &lt)
{
   struct tm st;
   if (!localtime_r(&t, &st))
   {
      lt = Platform::LocalTime();
      return;
   }
   lt.sec = U8(st.tm_sec);
   lt.min = U8(st.tm_min);
   lt.hour = U8(st.tm_hour);
   lt.month = U8(st.tm_mon);
   lt.monthday = U8(st.tm_mday);
   lt.weekday = U8(st.tm_wday);
   lt.year = U16(st.tm_year);
   lt.yearday = U16(st.tm_yday);
   lt.isdst = st.tm_isdst > 0;
}

void Platform::getLocalTime(LocalTime &lt)
{
   convertLocalTime(time(nullptr), lt);
}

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
