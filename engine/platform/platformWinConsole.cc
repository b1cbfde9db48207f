//-----------------------------------------------------------------------------
// WinConsole: the object, its script command and the text it writes; the
// host's own streams are behind takeStreams and writeText.
//-----------------------------------------------------------------------------
#include <cstdarg>
#include "platform/platformWinConsole.h"
#include "platform/platform.h"
#include "platform/platformConsole.h"

WinConsole *WindowsConsole = nullptr;

// Shared by every call: the text must be written before the next one.
static char sgOutputBuffer[WinConsole::BufferSize];

//-----------------------------------------------------------------------------
// enableWinConsole(bool): before the platform is up or after it is down there
// is no window to switch, and the call does nothing.
//-----------------------------------------------------------------------------
static void cenableWinConsole(SimObject *, S32, const char **argv)
{
   if (WindowsConsole)
      WindowsConsole->enable(dAtob(argv[1]));
}
static PlatformConsole::Command genableWinConsoleobj("enableWinConsole", cenableWinConsole,
                                                     "enableWinConsole(bool);", 2, 2);

void winConsoleConsumer(S32, const char *consoleLine)
{
   if (WindowsConsole)
      WindowsConsole->processConsoleLine(consoleLine);
}

WinConsole::WinConsole()
   : winConsoleEnabled(false), stdOut(nullptr), stdIn(nullptr), stdErr(nullptr), inpos(0)
{
   inbuf[0] = 0;
   // The consumer stays registered when a window is destroyed, so a window
   // made again would otherwise add it twice and echo every line twice.
   PlatformConsole::removeConsumer(winConsoleConsumer);
   PlatformConsole::addConsumer(winConsoleConsumer);
}

void WinConsole::create()
{
   if (!WindowsConsole)
      WindowsConsole = new (__FILE_NAME__, __LINE__) WinConsole;
}

void WinConsole::destroy()
{
   delete WindowsConsole;
   WindowsConsole = nullptr;
}

bool WinConsole::isEnabled()
{
   return WindowsConsole && WindowsConsole->winConsoleEnabled;
}

void WinConsole::enable(bool enabled)
{
   winConsoleEnabled = enabled;
   if (!enabled)
      return;
   takeStreams();
   printf("%s", PlatformConsole::getVariable("Con::Prompt"));
}

void WinConsole::printf(const char *format, ...)
{
   va_list args;
   va_start(args, format);
   dVsprintf(sgOutputBuffer, sizeof(sgOutputBuffer), format, args);
   va_end(args);
   writeText(sgOutputBuffer);
}

void WinConsole::processConsoleLine(const char *consoleLine)
{
   if (!winConsoleEnabled)
      return;
   inbuf[inpos] = 0;
   printf("%c%s\n%s%s", 13, consoleLine, PlatformConsole::getVariable("Con::Prompt"), inbuf);
}
