//-----------------------------------------------------------------------------
// WinConsole's streams on Windows: the process's console host. A program
// started from a console, or with its output sent to a file or a pipe,
// already has its standard handles; the window is made only for a process
// that has none, so redirected output goes where it was sent.
//-----------------------------------------------------------------------------
#include "platform/platformWinConsole.h"
#include "platform/platformConsole.h"
#include "platformWin32/platformWin32.h"

void WinConsole::takeStreams()
{
   HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
   if (!out || out == INVALID_HANDLE_VALUE)
      AllocConsole();
   const char *title = PlatformConsole::getVariable("Con::WindowTitle");
   if (title && *title)
      SetConsoleTitleA(title);
   stdOut = GetStdHandle(STD_OUTPUT_HANDLE);
   stdIn = GetStdHandle(STD_INPUT_HANDLE);
   stdErr = GetStdHandle(STD_ERROR_HANDLE);
}

void WinConsole::writeText(const char *text)
{
   // The program's own buffered output goes first, so the two stay in order.
   fflush(stdout);
   HANDLE out = stdOut ? static_cast<HANDLE>(stdOut) : GetStdHandle(STD_OUTPUT_HANDLE);
   if (!out || out == INVALID_HANDLE_VALUE)
      return;
   DWORD written;
   WriteFile(out, text, DWORD(dStrlen(text)), &written, nullptr);
}
