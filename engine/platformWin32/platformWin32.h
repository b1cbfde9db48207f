//-----------------------------------------------------------------------------
// The Windows host's process-wide platform state and the host-only services
// behind the Platform functions: the application window's class, state and
// message procedure, time conversion, the dedicated-server launch, and the
// seams tests use to see what would reach the system.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMWIN32_H_
#define _EF_PLATFORMWIN32_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <cstdio>
#include <ctime>
#include "platform/platform.h"
#include "platform/platformLocalTime.h"
#include "platform/platformWindowState.h"

/// Handles of the process and its libraries, and the desktop's mode at start.
struct Win32PlatState
{
   FILE     *log_fp;         ///< log of the graphics binding
   HINSTANCE hinstOpenGL;    ///< loaded graphics library
   HINSTANCE hinstGLU;       ///< loaded graphics utility library
   HINSTANCE hinstOpenAL;    ///< loaded audio library
   HWND      appWindow;      ///< the application window
   HDC       appDC;          ///< its device context
   HINSTANCE appInstance;    ///< the program's module, set by the process entry
   HGLRC     hGLRC;          ///< graphics context
   U32       processId;
   S32       desktopBitsPixel;
   S32       desktopWidth;
   S32       desktopHeight;
   U32       currentTime;    ///< the virtual clock, milliseconds

   Win32PlatState();         // clears every handle and the clock
};

extern Win32PlatState winState;

//------------------------------------------------------------------------------
// Window and input state (winWindow.cc; what every host keeps alike is in
// platform/platformWindowState.h)

void InitInput();            // clear key and button state, read Caps Lock
void InitWindowClass();      // register the application and curtain window classes
void GetDesktopState();      // the desktop's mode into winState
void installRedBookDevices();// CD-audio devices (none are driven by this engine)
void setMouseClipping();     // apply windowLocked and windowActive to the cursor

/// The answer refusing a suspend query.
static const LRESULT WinPowerDeny = 0x424D5144;

/// The application window's message procedure.
LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

//------------------------------------------------------------------------------
// Process control (winProcessControl.cc)

extern bool sgQuitPosted;    ///< postQuitMessage was called
extern U32  sgQuitValue;     ///< with this value

//------------------------------------------------------------------------------
// Time (winTime.cc)

// convertLocalTime is platform/platformLocalTime.h.

//------------------------------------------------------------------------------
// Dedicated server launch (winPlatformCommands.cc)

/// What launching a dedicated server would start: the logged command line,
/// this program's own executable and the command line handed to it, each
/// argument quoted so the new process reads back exactly the arguments given.
struct DedicatedServerLaunch
{
   enum { MaxArgs = 12 };
   char        commandLine[512];   ///< the text logged, cut to 511 characters
   char        program[MAX_PATH];  ///< this program's own executable
   char        botCount[16];       ///< the bot count as text
   const char *argv[MaxArgs];      ///< null-terminated; points into this record and the arguments
   char        processCommandLine[4096]; ///< argv joined and quoted for the new process
};

/// Builds the launch from a script call's arguments (name first); false when
/// the program's own path cannot be found or the arguments do not fit.
bool buildDedicatedServerLaunch(S32 argc, const char **argv, DedicatedServerLaunch &out);

/// Joins an argument vector into one command line that the C runtime of the
/// new process splits back into the same arguments; false when it does not fit.
bool quoteCommandLine(const char *const *argv, char *out, dsize_t outSize);

/// Starts a process; tests replace it to read the launch instead.
typedef bool (*SpawnHook)(const DedicatedServerLaunch &launch);
void setSpawnHook(SpawnHook hook);    // null restores the real start
bool spawnDetached(const DedicatedServerLaunch &launch); // new console and process group, no handles inherited

#endif // _EF_PLATFORMWIN32_H_
