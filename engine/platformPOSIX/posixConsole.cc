//-----------------------------------------------------------------------------
// WinConsole's streams on this host: the process's own standard streams are
// the console; the window title ($Con::WindowTitle) has no place to go on a
// stream that may be a file.
//-----------------------------------------------------------------------------
#include <cstdio>
#include "platform/platformWinConsole.h"

void WinConsole::takeStreams()
{
   stdOut = stdout;
   stdIn = stdin;
   stdErr = stderr;
}

void WinConsole::writeText(const char *text)
{
   // Through stdio, so the echo stays in order with the program's own output.
   FILE *out = stdOut ? static_cast<FILE *>(stdOut) : stdout;
   fputs(text, out);
   fflush(out);
}
