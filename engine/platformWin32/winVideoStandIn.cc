//-----------------------------------------------------------------------------
// STAND-IN for the video layer: no display is opened by this engine on the
// Windows host yet, so there is nothing to release or switch.
//-----------------------------------------------------------------------------
#include "platform/platformVideo.h"

namespace Video
{
void destroy() {}
void reactivate() {}
void deactivate() {}
bool isFullScreen() { return false; }
}
