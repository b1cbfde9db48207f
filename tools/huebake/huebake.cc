//-----------------------------------------------------------------------------
// STAND-IN tool driver until the process entry and game interface land.
//-----------------------------------------------------------------------------
#include "platform/platform.h"
