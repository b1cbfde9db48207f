//-----------------------------------------------------------------------------
// Platform start-up and shutdown, and the application window's state and
// message procedure.
//
// The window itself is the video layer's (posixVideo.cc); its messages reach
// the procedure here through the device source (posixSDLInput.cc), in this
// host's own message numbers. Without a window the state is a model: it is
// kept, the cursor is a record of where it would be, and nothing is shown.
//-----------------------------------------------------------------------------
#include "platformPOSIX/platformPOSIX.h"
#include "platform/platformWinConsole.h"
#include "platformPOSIX/posixSDLInput.h"
#include "platformPOSIX/posixSDL.h"
#include "platform/gameInterface.h"
#include "platform/platformConsole.h"
#include "platform/platformInput.h"
#include "platform/platformVideo.h"

Win32PlatState winState;

Win32PlatState::Win32PlatState()
   : log_fp(nullptr), hinstOpenGL(nullptr), hinstGLU(nullptr), hinstOpenAL(nullptr),
     appWindow(nullptr), appDC(nullptr), appInstance(nullptr), hGLRC(nullptr), processId(0),
     desktopBitsPixel(0), desktopWidth(0), desktopHeight(0), currentTime(0)
{
}

HostCursor      hostCursor = {true, false, {0, 0}};

// The window's screen rectangle; empty at 0,0 without a window.
struct HostRect { S32 left, top, right, bottom; };

static SDL_Window *appWindow() { return static_cast<SDL_Window *>(winState.appWindow); }

static HostRect windowRect()
{
   HostRect r = {0, 0, 0, 0};
   if (SDL_Window *win = appWindow())
   {
      S32 w = 0, h = 0;
      SDLHost::fn().SDL_GetWindowPosition(win, &r.left, &r.top);
      SDLHost::fn().SDL_GetWindowSize(win, &w, &h);
      r.right = r.left + w;
      r.bottom = r.top + h;
   }
   return r;
}

// The cursor record applied to the real window: shown or hidden, held inside
// it, and placed where the record says.
static void applyCursor(const HostRect &r, bool move)
{
   SDL_Window *win = appWindow();
   if (!win)
      return;
   SDLHost::fn().SDL_ShowCursor(hostCursor.visible ? SDL_ENABLE : SDL_DISABLE);
   SDLHost::fn().SDL_SetWindowGrab(win, hostCursor.confined ? SDL_TRUE : SDL_FALSE);
   if (windowActive && move)
      SDLHost::fn().SDL_WarpMouseInWindow(win, hostCursor.pos.x - r.left, hostCursor.pos.y - r.top);
}


//-----------------------------------------------------------------------------
// Start and stop
//-----------------------------------------------------------------------------
void Platform::init()
{
   PlatformConsole::setVariable("$platform", "linux");
   WinConsole::create();
   if (!WinConsole::isEnabled())
      Input::init();
   InitInput();
   InitWindowClass();
   GetDesktopState();
   installRedBookDevices();
   sgDoubleByteEnabled = false;   // this host's text is 8-bit
   sgQueueEvents = true;
}

void Platform::shutdown()
{
   sgQueueEvents = false;
   Platform::setWindowLocked(false);
   Video::destroy();
   Input::destroy();
   SDLInput::stop();
   WinConsole::destroy();
}

// No keyboard is attached to the tool, so Caps Lock reads as off.
void InitInput()
{
   dMemset(keyboardState, 0, sizeof(keyboardState));
   dMemset(mouseButtonState, 0, sizeof(mouseButtonState));
   capsLockDown = false;
}

void InitWindowClass() {}

void installRedBookDevices() {}

//-----------------------------------------------------------------------------
// Window and mouse
//-----------------------------------------------------------------------------
void Platform::setWindowLocked(bool locked)
{
   windowLocked = locked;
   setMouseClipping();
}

static S32 floorHalf(S32 v)
{
   return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

//-----------------------------------------------------------------------------
// A locked, active window holds the cursor at its centre and remembers where
// the cursor was, so unlocking puts it back there.
//-----------------------------------------------------------------------------
void setMouseClipping()
{
   // A real pointer is where it is: the record follows it before it is kept
   // (over the window, from the window's own latest pointer position).
   const bool wasConfined = hostCursor.confined;
   hostCursor.confined = false;
   const HostRect r = windowRect();
   if (SDL_Window *win = appWindow())
   {
      if (SDLHost::fn().SDL_GetMouseFocus() == win)
      {
         SDLHost::fn().SDL_GetMouseState(&hostCursor.pos.x, &hostCursor.pos.y);
         hostCursor.pos.x += r.left;
         hostCursor.pos.y += r.top;
      }
      else
         SDLHost::fn().SDL_GetGlobalMouseState(&hostCursor.pos.x, &hostCursor.pos.y);
   }
   if (!windowActive)
   {
      hostCursor.visible = true;
      applyCursor(r, false);
      return;
   }

   hostCursor.visible = false;
   if (windowLocked)
   {
      lastCursorPos.x = hostCursor.pos.x - r.left;
      lastCursorPos.y = hostCursor.pos.y - r.top;
      hostCursor.confined = true;
      hostCursor.pos.x = floorHalf(r.left + r.right);
      hostCursor.pos.y = floorHalf(r.top + r.bottom);
   }
   else
   {
      hostCursor.pos.x = r.left + lastCursorPos.x;
      hostCursor.pos.y = r.top + lastCursorPos.y;
   }
   applyCursor(r, windowLocked || wasConfined);
}

void Platform::minimizeWindow()
{
   if (SDL_Window *win = appWindow())
      SDLHost::fn().SDL_MinimizeWindow(win);
}

PlatformPoint2I *Platform::getWindowSize()
{
   return &windowSize;
}

void Platform::setModifierKeys(S32 keys)
{
   modifierKeys = keys;
}

void Platform::hideTheTaskbar() {}
void Platform::restoreTheTaskbar() {}

//-----------------------------------------------------------------------------
// Releases of the mouse buttons still held, so the program does not see a
// button stuck down after it lost the window.
//-----------------------------------------------------------------------------
static void releaseMouseButtons()
{
   for (U32 i = 0; i < 3; i++)
   {
      if (!mouseButtonState[i])
         continue;
      mouseButtonState[i] = false;
      if (!Game)
         continue;
      InputEvent event;
      event.deviceType = 1;          // mouse
      event.objType = 2;             // button
      event.objInst = U16(256 + i);  // button0 and on
      event.action = 2;              // break
      event.modifier = U8(modifierKeys);
      Game->postEvent(event);
   }
}

S64 WindowProc(void *, U32 message, U32 wParam, U32 lParam)
{
   switch (message)
   {
      case WinMsgMove:
         if (Game)
            Game->refreshWindow();
         break;

      case WinMsgActivate:
         windowActive = (wParam & 0xFFFF) != 0;
         if (windowActive)
         {
            if (Game)
               Game->refreshWindow();
            Input::activate();
         }
         else
         {
            if (!Input::isManagerEnabled())
               releaseMouseButtons();
            Input::deactivate();
         }
         setMouseClipping();
         break;

      case WinMsgClose:
         Platform::postQuitMessage(0);
         break;

      case WinMsgActivateApp:
         if (wParam)
         {
            Video::reactivate();
            hostCursor.visible = false;
            if (appWindow())
               SDLHost::fn().SDL_ShowCursor(SDL_DISABLE);
            if (Video::isFullScreen())
               Platform::hideTheTaskbar();
            if (SDL_Window *win = appWindow())
               SDLHost::fn().SDL_RaiseWindow(win);
         }
         else
         {
            Video::deactivate();
            Platform::restoreTheTaskbar();
         }
         break;

      case WinMsgSysCommand:
         // The application's window is in front exactly while it is active.
         if ((wParam == WinSysScreenSave || wParam == WinSysMonitorPower) && windowActive)
            return 0;
         break;

      case WinMsgPowerBroadcast:
         return wParam == WinPowerQuerySuspend ? WinPowerDeny : 1;

      case WinMsgCDNotify:
         break;   // no CD-audio layer on this host

      default:
         if (sgQueueEvents)
            queueWinMessage(message, wParam, lParam);
         break;
   }
   return 0;
}
