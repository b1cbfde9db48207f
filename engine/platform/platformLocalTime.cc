//-----------------------------------------------------------------------------
// Local time: the C library's broken-down time, kept in its own numbering.
//-----------------------------------------------------------------------------
#include "platform/platformLocalTime.h"

void convertLocalTime(time_t t, Platform::LocalTime &lt)
{
   struct tm st;
   // Each host's reentrant form: the shared buffer of localtime is not used.
#ifdef _WIN32
   const bool ok = localtime_s(&st, &t) == 0;
#else
   const bool ok = localtime_r(&t, &st) != nullptr;
#endif
   if (!ok)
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
