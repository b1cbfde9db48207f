//-----------------------------------------------------------------------------
// Force feedback on this host: when a joystick with force feedback is plugged
// in, a started effect plays on it as a rumble (a quarter second per
// iteration, or until stopped for endless play), since the project files'
// own effect descriptions are not read here.
//-----------------------------------------------------------------------------
#include "platform/platformForceFeedback.h"
#include "platformPOSIX/posixSDL.h"
#include "platformPOSIX/posixSDLInput.h"
#include "platform/platform.h"

namespace
{

enum { RumbleMsPerIteration = 250, MaxRumbleMs = 60000 };

void rumbleStart(long iterations)
{
   SDL_Haptic *haptic = SDLInput::getHaptic();
   if (!haptic)
      return;
   Uint32 length = iterations < 0 ? SDL_HAPTIC_INFINITY
                 : iterations > MaxRumbleMs / RumbleMsPerIteration ? U32(MaxRumbleMs)
                 : U32(iterations) * RumbleMsPerIteration;
   SDLHost::fn().SDL_HapticRumblePlay(haptic, 0.75f, length);
}

void rumbleStop()
{
   if (SDL_Haptic *haptic = SDLInput::getHaptic())
      SDLHost::fn().SDL_HapticRumbleStop(haptic);
}

} // namespace

void ForceFeedback::hostRumbleStart(long iterations)
{
   rumbleStart(iterations);
}

void ForceFeedback::hostRumbleStop()
{
   rumbleStop();
}
