//-----------------------------------------------------------------------------
// Platform start-up and shutdown, and the application window's class, state
// and message procedure.
//-----------------------------------------------------------------------------
#include "platformWin32/platformWin32.h"
#include "platform/platformWinConsole.h"
#include "platform/gameInterface.h"
#include "platform/platformConsole.h"
#include "platform/platformInput.h"
#include "platform/platformVideo.h"

// Starts and stops the Windows platform layer and turns the thread's window messages into engine
// state and events. Start-up registers a window class whose procedure is WindowProc; processEvents
// then pumps messages, which reach that procedure through DispatchMessageA, and runs device input
// afterwards. WindowProc acts on activation, closing, power and system commands itself and passes
// other messages to queueWinMessage while sgQueueEvents is set. Cursor confinement depends on
// windowActive, windowLocked and winState.appWindow together, so the code here that changes either
// flag calls setMouseClipping again. Class registration reads winState.appInstance, so that must
// be set before init.
Win32PlatState winState;

// A null appWindow stands for "no window": the cursor, minimise and system-command code tests it
// before using the handle.
Win32PlatState::Win32PlatState()
   : log_fp(nullptr), hinstOpenGL(nullptr), hinstGLU(nullptr), hinstOpenAL(nullptr),
     appWindow(nullptr), appDC(nullptr), appInstance(nullptr), hGLRC(nullptr), processId(0),
     desktopBitsPixel(0), desktopWidth(0), desktopHeight(0), currentTime(0)
{
}


//-----------------------------------------------------------------------------
// Start and stop
//-----------------------------------------------------------------------------
void Platform::init()
{
   PlatformConsole::setVariable("$platform", "windows");
   WinConsole::create();
   // The console must have been created before this test, because device input is initialised only
   // when the console is not enabled.
   if (!WinConsole::isEnabled())
      Input::init();
   InitInput();
   InitWindowClass();
   GetDesktopState();
   installRedBookDevices();
   sgDoubleByteEnabled = GetSystemMetrics(SM_DBCSENABLED) != 0;
   // Set last, so WindowProc queues nothing until the input state and window classes are ready.
   sgQueueEvents = true;
}

void Platform::shutdown()
{
   // Cleared first, so messages sent while the window is torn down are not queued. The cursor is
   // unlocked next, while winState.appWindow can still be used to put it back.
   sgQueueEvents = false;
   Platform::setWindowLocked(false);
   Video::destroy();
   Input::destroy();
   WinConsole::destroy();
}

void InitInput()
{
   dMemset(keyboardState, 0, sizeof(keyboardState));
   dMemset(mouseButtonState, 0, sizeof(mouseButtonState));
   // The low bit of GetKeyState is the toggle, not whether the key is held; it is copied into
   // keyboardState so that the table starts out agreeing with capsLockDown.
   capsLockDown = (GetKeyState(VK_CAPITAL) & 0x01) != 0;
   if (capsLockDown)
      keyboardState[VK_CAPITAL] |= 0x01;
}

void InitWindowClass()
{
   WNDCLASSA wc = {};
   wc.style = CS_OWNDC;
   wc.lpfnWndProc = WindowProc;
   wc.hInstance = winState.appInstance;
   wc.hIcon = LoadIconA(winState.appInstance, MAKEINTRESOURCEA(107));
   wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
   wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
   wc.lpszClassName = windowClassName;
   RegisterClassA(&wc);   // already registered by an earlier start: kept

   WNDCLASSA curtain = {};
   curtain.style = CS_OWNDC;
   // Curtain windows get default handling only, so their messages never change the activation or
   // input state kept by WindowProc.
   curtain.lpfnWndProc = DefWindowProcA;
   curtain.hInstance = winState.appInstance;
   curtain.hIcon = wc.hIcon;
   curtain.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
   curtain.lpszClassName = "Curtain";
   RegisterClassA(&curtain);
}

// The engine drives no CD-audio device.
void installRedBookDevices() {}

//-----------------------------------------------------------------------------
// Window and mouse
//-----------------------------------------------------------------------------
void Platform::setWindowLocked(bool locked)
{
   // With no window the flag is merely stored; it takes effect at the next setMouseClipping call
   // that finds an active window.
   windowLocked = locked;
   setMouseClipping();
}

// Halves rounding down, where plain division rounds toward zero: -3 gives -((3 + 1) / 2) = -2, not
// -1, and 3 gives 1. Window coordinates are negative on a monitor left of or above the primary
// one.
static LONG floorHalf(LONG v)
{
   return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

//-----------------------------------------------------------------------------
// A locked, active window holds the cursor at its centre and remembers where
// the cursor was, so unlocking puts it back there. Without a window there is
// nothing to confine the cursor to, so only the confinement is released.
//-----------------------------------------------------------------------------
void setMouseClipping()
{
   // Released before any test, so each early return leaves the cursor free.
   ClipCursor(nullptr);
   if (!winState.appWindow)
      return;
   if (!windowActive)
   {
      ShowCursor(TRUE);
      return;
   }

   ShowCursor(FALSE);
   RECT r;
   GetWindowRect(winState.appWindow, &r);
   if (windowLocked)
   {
      POINT p;
      GetCursorPos(&p);
      // Kept relative to the window's corner, so the place survives a move: a cursor at x 340 in a
      // window at 100 is stored as 240, and goes back to 540 if the window is then at 300. It must
      // be read before the cursor is centred.
      lastCursorPos.x = p.x - r.left;
      lastCursorPos.y = p.y - r.top;
      ClipCursor(&r);
      SetCursorPos(floorHalf(r.left + r.right), floorHalf(r.top + r.bottom));
   }
   else
      SetCursorPos(r.left + lastCursorPos.x, r.top + lastCursorPos.y);
}

void Platform::minimizeWindow()
{
   if (winState.appWindow)
      ShowWindow(winState.appWindow, SW_MINIMIZE);
}

PlatformPoint2I *Platform::getWindowSize()
{
   return &windowSize;
}

void Platform::setModifierKeys(S32 keys)
{
   modifierKeys = keys;
}

//-----------------------------------------------------------------------------
// One pass of the loop: the thread's window messages go to their procedures
// (waiting up to waitMs for the first), then the devices' buffered changes
// become events.
//-----------------------------------------------------------------------------
bool Platform::processEvents(U32 waitMs)
{
   bool any = false;
   // A waitMs of zero skips the wait and only polls.
   if (waitMs && MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT) == WAIT_TIMEOUT)
      waitMs = 0;
   MSG msg;
   while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
   {
      any = true;
      // PeekMessageA hands over WM_QUIT like any other message. It is recorded for quitPosted and
      // the loop goes on, so messages still waiting are handled too.
      if (msg.message == WM_QUIT)
      {
         sgQuitPosted = true;
         sgQuitValue = U32(msg.wParam);
         continue;
      }
      // Posts the character message for a key press, which a later turn of this loop picks up.
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
   }
   // Runs even when no message came; the return value speaks only of window messages, not of
   // device input.
   Input::process();
   return any;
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
      // Cleared before the Game test, so the held state is reset even when there is nobody to
      // receive the event.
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

// Cases that break still go on to DefWindowProcA; only those that return replace the system's
// default handling.
LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
   switch (message)
   {
      case WM_MOVE:
         if (Game)
            Game->refreshWindow();
         break;

      case WM_ACTIVATE:
         // The low word holds the activation state. The flag must be updated before
         // setMouseClipping below, which reads it to choose between freeing and holding the
         // cursor.
         windowActive = LOWORD(wParam) != WA_INACTIVE;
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

      case WM_CLOSE:
         // The request is recorded before DefWindowProcA, whose default answer to WM_CLOSE is to
         // destroy the window.
         Platform::postQuitMessage(0);
         break;

      case WM_ACTIVATEAPP:
         if (wParam)
         {
            Video::reactivate();
            ShowCursor(FALSE);
            if (Video::isFullScreen())
               Platform::hideTheTaskbar();
            if (winState.appWindow)
               SetForegroundWindow(winState.appWindow);
         }
         else
         {
            Video::deactivate();
            Platform::restoreTheTaskbar();
         }
         break;

      case WM_SYSCOMMAND:
      {
         // The system uses the low four bits of the command itself, so they are masked off before
         // comparing: 0xF142 becomes 0xF140, SC_SCREENSAVE. Returning 0 keeps the screen saver or
         // monitor power-down from starting, but only while this window is in the foreground.
         WPARAM cmd = wParam & 0xFFF0;
         if ((cmd == SC_SCREENSAVE || cmd == SC_MONITORPOWER) && winState.appWindow &&
             GetForegroundWindow() == winState.appWindow)
            return 0;
         break;
      }

      case WM_POWERBROADCAST:
         // A request to suspend is refused; other power messages are answered with 1, and neither
         // reaches the default procedure.
         return wParam == PBT_APMQUERYSUSPEND ? WinPowerDeny : 1;

      default:
         if (sgQueueEvents)
            queueWinMessage(message, U32(wParam), U32(lParam));
         break;
   }
   return DefWindowProcA(hWnd, message, wParam, lParam);
}
