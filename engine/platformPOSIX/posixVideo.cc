//-----------------------------------------------------------------------------
// The video layer: one application window with an OpenGL context, through
// the host's window library (loaded on first use, posixSDL.h).
//
// The context asked for is OpenGL 4.5 with the compatibility profile, since
// the texture code uses the fixed-function and extension interface; when the
// driver cannot make one, the driver's default context is taken and the log
// says so. Opening the window also starts the devices that need it
// (keyboard and mouse) and the joysticks, by starting the input layer again.
//-----------------------------------------------------------------------------
#include <cstdlib>
#include "platformPOSIX/platformPOSIX.h"
#include "platformPOSIX/posixSDL.h"
#include "platformPOSIX/posixSDLInput.h"
#include "platform/gameInterface.h"
#include "platform/platformConsole.h"
#include "platform/platformInput.h"
#include "platform/platformVideo.h"

namespace
{
SDL_Window   *sgWindow = nullptr;
SDL_GLContext sgContext = nullptr;
char          sgFailure[512] = "";
bool          sgListenersStarted = false;

const SDLHost::Functions &sdl() { return SDLHost::fn(); }

bool fail(const char *what, const char *why)
{
   dSprintf(sgFailure, sizeof(sgFailure), "%s: %s", what, why);
   PlatformConsole::warnf(PlatformConsole::General, "Video: %s", sgFailure);
   return false;
}

// The context as the driver reports it: "major.minor" from the version
// text, and the profile bits of a 3.2 or later context.
void queryContext(S32 *major, S32 *minor, bool *compatibility)
{
   *major = *minor = 0;
   *compatibility = false;
   if (!sgContext)
      return;
   typedef const unsigned char *(*GetStringFn)(U32);
   typedef void (*GetIntegervFn)(U32, S32 *);
   GetStringFn getString = reinterpret_cast<GetStringFn>(sdl().SDL_GL_GetProcAddress("glGetString"));
   GetIntegervFn getIntegerv = reinterpret_cast<GetIntegervFn>(sdl().SDL_GL_GetProcAddress("glGetIntegerv"));
   if (!getString || !getIntegerv)
      return;
   const char *version = reinterpret_cast<const char *>(getString(0x1F02 /* GL_VERSION */));
   if (!version || dSscanf(version, "%d.%d", major, minor) != 2)
      return;
   if (*major > 3 || (*major == 3 && *minor >= 2))
   {
      S32 mask = 0;
      getIntegerv(0x9126 /* GL_CONTEXT_PROFILE_MASK */, &mask);
      *compatibility = (mask & 0x2 /* compatibility bit */) != 0;
   }
   else
      *compatibility = true;   // before profiles every context is the full interface
}

void startListeners()
{
   for (Video::ContextListener *l = Video::ContextListener::first; l; l = l->next)
      if (l->created)
         l->created();
   sgListenersStarted = true;
}

// In the reverse order of starting: the list is newest first, so walk it
// into an array and run that backwards.
void stopListeners()
{
   if (!sgListenersStarted)
      return;
   sgListenersStarted = false;
   Video::ContextListener *order[64];
   U32 n = 0;
   for (Video::ContextListener *l = Video::ContextListener::first; l && n < 64; l = l->next)
      order[n++] = l;
   while (n--)
      if (order[n]->destroyed)
         order[n]->destroyed();
}

bool isFullScreenWindow()
{
   return sgWindow && (sdl().SDL_GetWindowFlags(sgWindow) & SDL_WINDOW_FULLSCREEN) != 0;
}

// The display. Without one the library falls back to drivers that show
// nothing; a window nobody can see is refused unless such a driver was asked
// for by name (SDL_VIDEODRIVER).
bool startDisplay(char *why, U32 whySize)
{
   if (!SDLHost::startSubsystem(SDL_INIT_VIDEO, why, whySize))
      return false;
   const char *driver = sdl().SDL_GetCurrentVideoDriver();
   const char *wanted = getenv("SDL_VIDEODRIVER");
   if (driver && (!dStrcmp(driver, "offscreen") || !dStrcmp(driver, "dummy")) && !(wanted && dStrstr(wanted, driver)))
   {
      SDLHost::stopSubsystem(SDL_INIT_VIDEO);
      dSprintf(why, whySize, "no X11 or Wayland display to open a window on (DISPLAY is not set)");
      return false;
   }
   return true;
}

// The window and its context, asking for OpenGL 4.5 compatibility first.
bool createWindowAndContext(const char *title, S32 width, S32 height, bool fullScreen)
{
   SDLHost::ForeignAllocations foreign;
   sdl().SDL_GL_ResetAttributes();
   sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
   sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
   sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
   sdl().SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
   sdl().SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

   Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
   sgWindow = sdl().SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                     height, flags);
   if (!sgWindow)
      return fail("cannot open a window", sdl().SDL_GetError());

   sgContext = sdl().SDL_GL_CreateContext(sgWindow);
   if (!sgContext)
   {
      PlatformConsole::warnf(PlatformConsole::General,
                             "Video: no OpenGL 4.5 compatibility context (%s); using the driver's default",
                             sdl().SDL_GetError());
      sdl().SDL_GL_ResetAttributes();
      sgContext = sdl().SDL_GL_CreateContext(sgWindow);
   }
   if (!sgContext || sdl().SDL_GL_MakeCurrent(sgWindow, sgContext) != 0)
      return fail("cannot make an OpenGL context", sdl().SDL_GetError());
   return true;
}

} // namespace

Video::ContextListener *Video::ContextListener::first = nullptr;

Video::ContextListener::ContextListener(void (*onCreated)(), void (*onDestroyed)())
   : created(onCreated), destroyed(onDestroyed), next(first)
{
   first = this;
}

//-----------------------------------------------------------------------------
// Opening the window
//-----------------------------------------------------------------------------
bool Video::openWindow(const char *title, S32 width, S32 height, bool fullScreen)
{
   if (sgWindow)
      return true;
   sgFailure[0] = 0;
   if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
      return fail("cannot open a window", "width and height must be 1 to 16384");

   char why[512];
   if (!SDLHost::load())
      return fail("no window library", SDLHost::loadFailure());
   // The engine keeps its own signal handling, and a window losing focus in
   // full-screen mode is left as it is, not minimized.
   sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
   sdl().SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
   // Contexts come from EGL on every display, as the headless ones do, so a
   // program may hold both kinds on one thread.
   sdl().SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
   if (!startDisplay(why, sizeof(why)))
      return fail("no display", why);

   if (!createWindowAndContext(title, width, height, fullScreen))
   {
      destroy();
      return false;
   }

   winState.appWindow = sgWindow;
   winState.hGLRC = sgContext;
   S32 w = 0, h = 0;
   sdl().SDL_GetWindowSize(sgWindow, &w, &h);
   windowSize.x = w;
   windowSize.y = h;
   GetDesktopState();

   S32 major, minor;
   bool compat;
   queryContext(&major, &minor, &compat);
   PlatformConsole::printf("Video: %dx%d window (%s), OpenGL %d.%d %s", w, h, sdl().SDL_GetCurrentVideoDriver(),
                           major, minor, compat ? "compatibility" : "core");
   startListeners();

   // The devices that need a window, and the joysticks, join the input
   // layer; key presses bring the layout's text with them.
   sdl().SDL_StartTextInput();
   SDLInput::start(true);
   Input::init();
   SDLInput::syncFocus();
   return true;
}

bool Video::isWindowOpen() { return sgWindow != nullptr; }
const char *Video::getFailure() { return sgFailure; }

//-----------------------------------------------------------------------------
// Closing: the layers let go of their textures while the context is still
// current, then the context and the window go.
//-----------------------------------------------------------------------------
void Video::destroy()
{
   if (!sgWindow && !sgContext)
      return;
   stopListeners();
   SDLHost::ForeignAllocations foreign;
   if (sgContext)
      sdl().SDL_GL_DeleteContext(sgContext);
   if (sgWindow)
      sdl().SDL_DestroyWindow(sgWindow);
   sgContext = nullptr;
   sgWindow = nullptr;
   winState.appWindow = nullptr;
   winState.hGLRC = nullptr;
   SDLInput::windowClosed();
}

void Video::setWindowTitle(const char *title)
{
   if (sgWindow)
      sdl().SDL_SetWindowTitle(sgWindow, title ? title : "");
}

const char *Video::getWindowTitle()
{
   return sgWindow ? sdl().SDL_GetWindowTitle(sgWindow) : "";
}

bool Video::setWindowSize(S32 width, S32 height)
{
   if (!sgWindow || width <= 0 || height <= 0 || width > 16384 || height > 16384 || isFullScreenWindow())
      return false;
   sdl().SDL_SetWindowSize(sgWindow, width, height);
   S32 w = 0, h = 0;
   sdl().SDL_GetWindowSize(sgWindow, &w, &h);
   windowSize.x = w;
   windowSize.y = h;
   return true;
}

//-----------------------------------------------------------------------------
// Full screen covers the desktop at its own mode, so switching never changes
// the display's mode. The mouse device is taken only in full-screen mode, so
// the switch re-applies that rule while input is active.
//-----------------------------------------------------------------------------
bool Video::setFullScreen(bool fullScreen)
{
   if (!sgWindow)
      return false;
   if (sdl().SDL_SetWindowFullscreen(sgWindow, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
   {
      fail("cannot switch the display mode", sdl().SDL_GetError());
      return false;
   }
   S32 w = 0, h = 0;
   sdl().SDL_GetWindowSize(sgWindow, &w, &h);
   windowSize.x = w;
   windowSize.y = h;
   SDLInput::applyMouseMode();
   return true;
}

bool Video::isFullScreen() { return isFullScreenWindow(); }

void Video::swapBuffers()
{
   if (sgWindow)
      sdl().SDL_GL_SwapWindow(sgWindow);
}

//-----------------------------------------------------------------------------
// Activation. A full-screen display that loses the application tells the
// program its textures may go, and gets them back on return; while the
// application is in front the screen saver stays off.
//-----------------------------------------------------------------------------
void Video::reactivate()
{
   if (!sgWindow)
      return;
   sdl().SDL_DisableScreenSaver();
   if (isFullScreenWindow() && Game)
      Game->textureResurrect();
}

void Video::deactivate()
{
   if (!sgWindow)
      return;
   sdl().SDL_EnableScreenSaver();
   if (isFullScreenWindow() && Game)
      Game->textureKill();
}

void Video::getContextVersion(S32 *major, S32 *minor, bool *compatibility)
{
   queryContext(major, minor, compatibility);
}

//-----------------------------------------------------------------------------
// The desktop's mode from the display. Only a program that already uses the
// window library, or asks to connect, pays for loading it and reaching the
// display; without a display the mode stays all 0.
//-----------------------------------------------------------------------------
bool readDesktopMode(bool connect, S32 *width, S32 *height, S32 *bitsPerPixel)
{
   *width = *height = *bitsPerPixel = 0;
   if (!SDLHost::isLoaded())
   {
      if (!connect || (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) || !SDLHost::load())
         return false;
   }
   if (!(sdl().SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO))
   {
      char why[512];
      if (!connect)
         return false;
      sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
      if (!startDisplay(why, sizeof(why)))
         return false;
   }
   SDL_DisplayMode mode;
   if (sdl().SDL_GetDesktopDisplayMode(0, &mode) != 0)
      return false;
   *width = mode.w;
   *height = mode.h;
   *bitsPerPixel = S32(SDL_BITSPERPIXEL(mode.format));
   return true;
}
