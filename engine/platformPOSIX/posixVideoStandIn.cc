//-----------------------------------------------------------------------------
// STAND-IN for the video layer: no display is ever opened on this host's
// tool path, so there is nothing to release or switch.
//-----------------------------------------------------------------------------
#include "platform/platformVideo.h"

namespace Video
{
void destroy() {}
void reactivate() {}
void deactivate() {}
bool isFullScreen() { return false; }
}
