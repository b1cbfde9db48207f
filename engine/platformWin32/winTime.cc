//-----------------------------------------------------------------------------
// Clocks: local time, milliseconds since start-up, and the virtual clock.
//-----------------------------------------------------------------------------
#include "platformWin32/platformWin32.h"

// The C library's numbering is kept as it is: months from 0, years from 1900.
void convertLocalTime(time_t t, Platform::LocalTime &lt)
{
   struct tm st;
   if (localtime_s(&st, &t) != 0)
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

// Milliseconds since the system started; wraps after about 49.7 days.
U32 Platform::getRealMilliseconds()
{
   return GetTickCount();
}

U32 Platform::getVirtualMilliseconds()
{
   return winState.currentTime;
}
