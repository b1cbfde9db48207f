//-----------------------------------------------------------------------------
// STAND-IN for the input layer: no devices, nothing to start or stop.
// Removed when the input layer lands.
//-----------------------------------------------------------------------------
#include "platform/platformInput.h"

namespace Input
{
void init() {}
void destroy() {}
void activate() {}
void deactivate() {}
bool isActive() { return false; }
bool isManagerEnabled() { return false; }
}
