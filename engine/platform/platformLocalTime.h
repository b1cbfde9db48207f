//-----------------------------------------------------------------------------
// The broken-down local time, the same on every host.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMLOCALTIME_H_
#define _EF_PLATFORMLOCALTIME_H_

#include <ctime>
#include "platform/platform.h"

/// The broken-down local time of t, in the C library's numbering (months
/// from 0, years from 1900); all 0 when the system cannot convert it.
void convertLocalTime(time_t t, Platform::LocalTime &lt);

#endif // _EF_PLATFORMLOCALTIME_H_
