//-----------------------------------------------------------------------------
// Force feedback on Windows: the record only; no rumble is played here.
//-----------------------------------------------------------------------------
#include "platform/platformForceFeedback.h"

void ForceFeedback::hostRumbleStart(long)
{
}

void ForceFeedback::hostRumbleStop()
{
}
