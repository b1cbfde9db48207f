//-----------------------------------------------------------------------------
// The host's window, event and device library, loaded when first asked for.
//
// The library and the display libraries it pulls in take longer to load than
// a whole texture conversion, so nothing links it: the first window, joystick
// or haptic request opens it and looks up the entry points listed below. A
// program that never asks (the command-line tools) never loads it. The
// library's headers give the types and constants only.
//-----------------------------------------------------------------------------
#ifndef _EF_POSIXSDL_H_
#define _EF_POSIXSDL_H_

#include <SDL.h>
#include "platform/types.h"

// Every entry point used, as (result, name, parameters).
#define EF_SDL_FUNCTIONS(X)                                                                          \
   X(int, SDL_InitSubSystem, (Uint32))                                                               \
   X(void, SDL_QuitSubSystem, (Uint32))                                                              \
   X(Uint32, SDL_WasInit, (Uint32))                                                                  \
   X(void, SDL_Quit, (void))                                                                         \
   X(const char *, SDL_GetError, (void))                                                             \
   X(SDL_bool, SDL_SetHint, (const char *, const char *))                                            \
   X(const char *, SDL_GetCurrentVideoDriver, (void))                                                \
   X(SDL_Window *, SDL_CreateWindow, (const char *, int, int, int, int, Uint32))                     \
   X(void, SDL_DestroyWindow, (SDL_Window *))                                                        \
   X(Uint32, SDL_GetWindowID, (SDL_Window *))                                                        \
   X(Uint32, SDL_GetWindowFlags, (SDL_Window *))                                                     \
   X(void, SDL_SetWindowTitle, (SDL_Window *, const char *))                                         \
   X(const char *, SDL_GetWindowTitle, (SDL_Window *))                                               \
   X(void, SDL_SetWindowSize, (SDL_Window *, int, int))                                              \
   X(void, SDL_GetWindowSize, (SDL_Window *, int *, int *))                                          \
   X(void, SDL_GetWindowPosition, (SDL_Window *, int *, int *))                                      \
   X(int, SDL_SetWindowFullscreen, (SDL_Window *, Uint32))                                           \
   X(void, SDL_MinimizeWindow, (SDL_Window *))                                                       \
   X(void, SDL_RaiseWindow, (SDL_Window *))                                                          \
   X(void, SDL_SetWindowGrab, (SDL_Window *, SDL_bool))                                              \
   X(void, SDL_WarpMouseInWindow, (SDL_Window *, int, int))                                          \
   X(int, SDL_ShowCursor, (int))                                                                     \
   X(Uint32, SDL_GetGlobalMouseState, (int *, int *))                                                \
   X(Uint32, SDL_GetMouseState, (int *, int *))                                                      \
   X(SDL_Window *, SDL_GetMouseFocus, (void))                                                        \
   X(int, SDL_GetDesktopDisplayMode, (int, SDL_DisplayMode *))                                       \
   X(void, SDL_DisableScreenSaver, (void))                                                           \
   X(void, SDL_EnableScreenSaver, (void))                                                            \
   X(int, SDL_GL_SetAttribute, (SDL_GLattr, int))                                                    \
   X(int, SDL_GL_GetAttribute, (SDL_GLattr, int *))                                                  \
   X(void, SDL_GL_ResetAttributes, (void))                                                           \
   X(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window *))                                            \
   X(void, SDL_GL_DeleteContext, (SDL_GLContext))                                                    \
   X(int, SDL_GL_MakeCurrent, (SDL_Window *, SDL_GLContext))                                         \
   X(void, SDL_GL_SwapWindow, (SDL_Window *))                                                        \
   X(void *, SDL_GL_GetProcAddress, (const char *))                                                  \
   X(void, SDL_PumpEvents, (void))                                                                   \
   X(int, SDL_PollEvent, (SDL_Event *))                                                              \
   X(int, SDL_WaitEventTimeout, (SDL_Event *, int))                                                  \
   X(int, SDL_PeepEvents, (SDL_Event *, int, SDL_eventaction, Uint32, Uint32))                       \
   X(int, SDL_PushEvent, (SDL_Event *))                                                              \
   X(void, SDL_FlushEvents, (Uint32, Uint32))                                                        \
   X(SDL_Keycode, SDL_GetKeyFromScancode, (SDL_Scancode))                                            \
   X(void, SDL_StartTextInput, (void))                                                               \
   X(int, SDL_NumJoysticks, (void))                                                                  \
   X(SDL_Joystick *, SDL_JoystickOpen, (int))                                                        \
   X(void, SDL_JoystickClose, (SDL_Joystick *))                                                      \
   X(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick *))                                       \
   X(SDL_JoystickID, SDL_JoystickGetDeviceInstanceID, (int))                                         \
   X(const char *, SDL_JoystickName, (SDL_Joystick *))                                               \
   X(int, SDL_JoystickNumAxes, (SDL_Joystick *))                                                     \
   X(int, SDL_JoystickNumButtons, (SDL_Joystick *))                                                  \
   X(int, SDL_JoystickNumHats, (SDL_Joystick *))                                                     \
   X(Sint16, SDL_JoystickGetAxis, (SDL_Joystick *, int))                                             \
   X(Uint8, SDL_JoystickGetHat, (SDL_Joystick *, int))                                               \
   X(int, SDL_JoystickEventState, (int))                                                             \
   X(int, SDL_JoystickAttachVirtual, (SDL_JoystickType, int, int, int))                              \
   X(int, SDL_JoystickDetachVirtual, (int))                                                          \
   X(int, SDL_JoystickSetVirtualAxis, (SDL_Joystick *, int, Sint16))                                 \
   X(int, SDL_JoystickSetVirtualButton, (SDL_Joystick *, int, Uint8))                                \
   X(int, SDL_JoystickSetVirtualHat, (SDL_Joystick *, int, Uint8))                                   \
   X(int, SDL_JoystickIsHaptic, (SDL_Joystick *))                                                    \
   X(SDL_Haptic *, SDL_HapticOpenFromJoystick, (SDL_Joystick *))                                     \
   X(void, SDL_HapticClose, (SDL_Haptic *))                                                          \
   X(int, SDL_HapticRumbleSupported, (SDL_Haptic *))                                                 \
   X(int, SDL_HapticRumbleInit, (SDL_Haptic *))                                                      \
   X(int, SDL_HapticRumblePlay, (SDL_Haptic *, float, Uint32))                                       \
   X(int, SDL_HapticRumbleStop, (SDL_Haptic *))

namespace SDLHost
{
   struct Functions
   {
#define EF_SDL_MEMBER(ret, name, params) ret(SDLCALL *name) params;
      EF_SDL_FUNCTIONS(EF_SDL_MEMBER)
#undef EF_SDL_MEMBER
   };

   bool             load();           // open the library once; false when it or an entry point is missing
   bool             isLoaded();       // load() has succeeded (never loads)
   const char      *loadFailure();    // why load() failed, "" when it did not
   const Functions &fn();             // the entry points (only after load() succeeded)

   /// Starts a subsystem (SDL_INIT_VIDEO, SDL_INIT_JOYSTICK, ...) once;
   /// false with the library's reason in `why` (at least 256 characters).
   bool startSubsystem(Uint32 flags, char *why, U32 whySize);
   void stopSubsystem(Uint32 flags);  // stop one again; the library stays loaded

   /// While one lives, memory allocated is not reported as leaked by the leak
   /// checker of sanitized builds: the window library, the display client
   /// libraries and the graphics driver keep blocks for the life of the
   /// process (and unload the code that knows them), which are not ours to free.
   struct ForeignAllocations
   {
      ForeignAllocations();
      ~ForeignAllocations();
   };
}

#endif // _EF_POSIXSDL_H_
