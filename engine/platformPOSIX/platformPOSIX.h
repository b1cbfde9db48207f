//-----------------------------------------------------------------------------
// This host's process-wide platform state and the host-only services behind
// the Platform functions: the window model (there is no window: the state is
// kept and acts on nothing), the message procedure, time conversion, and the
// seams tests use to see what would reach the system.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMPOSIX_H_
#define _EF_PLATFORMPOSIX_H_

#include <cstdio>
#include <ctime>
#include "platform/platform.h"
#include "platform/platformLocalTime.h"
#include "platform/platformWindowState.h"

/// Handles of the process and its libraries, and the desktop's mode at start.
struct Win32PlatState
{
   FILE *log_fp;             ///< log of the graphics binding
   void *hinstOpenGL;        ///< loaded graphics library
   void *hinstGLU;           ///< loaded graphics utility library
   void *hinstOpenAL;        ///< loaded audio library
   void *appWindow;          ///< the application window (none on this host)
   void *appDC;              ///< its drawing context
   void *appInstance;        ///< the program's module, set by the process entry
   void *hGLRC;              ///< graphics context
   U32   processId;
   S32   desktopBitsPixel;
   S32   desktopWidth;
   S32   desktopHeight;
   U32   currentTime;        ///< the virtual clock, milliseconds

   Win32PlatState();         // clears every handle and the clock
};

extern Win32PlatState winState;

//------------------------------------------------------------------------------
// Window and input state (posixWindow.cc; what every host keeps alike is in
// platform/platformWindowState.h)

/// The host's cursor as the window code would leave it.
struct HostCursor
{
   bool            visible;   ///< shown
   bool            confined;  ///< held inside the window rectangle
   PlatformPoint2I pos;       ///< screen position
};

extern HostCursor      hostCursor;

void InitInput();            // clear key and button state, read Caps Lock
void InitWindowClass();      // register the window classes (nothing to register here)
void GetDesktopState();      // the desktop's mode into winState (no display in use: all 0)
/// The desktop's mode from the display; without `connect` only when the
/// program already uses the display. False (all 0) without one.
bool readDesktopMode(bool connect, S32 *width, S32 *height, S32 *bitsPerPixel);
void installRedBookDevices();// CD-audio devices (none on this host)
void setMouseClipping();     // apply windowLocked and windowActive to the cursor

/// The messages the window procedure understands on this host.
enum WinMessageType
{
   WinMsgMove = 1,           ///< the window moved
   WinMsgActivate,           ///< wParam low 16 bits: non-zero when activated
   WinMsgClose,              ///< the user asked to close the window
   WinMsgActivateApp,        ///< wParam: non-zero when the application is activated
   WinMsgSysCommand,         ///< wParam: a WinSysCommand
   WinMsgPowerBroadcast,     ///< wParam: a WinPowerEvent
   WinMsgCDNotify,           ///< CD-audio notification
   WinMsgUser = 0x400,       ///< anything from here on is queued
};

enum WinSysCommand
{
   WinSysScreenSave = 1,     ///< start the screen saver
   WinSysMonitorPower = 2,   ///< power the monitor down
   WinSysOther = 3,
};

enum WinPowerEvent
{
   WinPowerQuerySuspend = 0, ///< may the system suspend?
};

static const S64 WinPowerDeny = 0x424D5144;   ///< the answer refusing a suspend

/// The application window's message procedure; returns the message's result.
S64 WindowProc(void *hWnd, U32 message, U32 wParam, U32 lParam);

//------------------------------------------------------------------------------
// Process control (posixProcessControl.cc)

extern bool sgQuitPosted;    ///< postQuitMessage was called
extern U32  sgQuitValue;     ///< with this value

//------------------------------------------------------------------------------
// Time (posixTime.cc)

// convertLocalTime is platform/platformLocalTime.h.

//------------------------------------------------------------------------------
// Dedicated server launch (posixPlatformCommands.cc)

/// What launching a dedicated server would start: the logged command line
/// and the argument vector given to the new process.
struct DedicatedServerLaunch
{
   enum { MaxArgs = 12 };
   char        commandLine[512];   ///< the text logged, cut to 511 characters
   char        program[4096];      ///< this program's own executable
   char        botCount[16];       ///< the bot count as text
   const char *argv[MaxArgs];      ///< null-terminated; points into this record and the arguments
};

/// Builds the launch from a script call's arguments (name first); false when
/// the program's own path cannot be found.
bool buildDedicatedServerLaunch(S32 argc, const char **argv, DedicatedServerLaunch &out);

/// Starts a process; tests replace it to read the argument vector instead.
typedef bool (*SpawnHook)(const char *const *argv);
void setSpawnHook(SpawnHook hook);    // null restores the real start
bool spawnDetached(const char *const *argv); // own session, no shell, stdin from /dev/null, never waited for

#endif // _EF_PLATFORMPOSIX_H_
