//-----------------------------------------------------------------------------
// WinConsole: the optional console window that echoes every console log line.
//
// It starts disabled; script switches it with enableWinConsole(bool). When
// enabled, the process gets a console window (or keeps the one it was started
// in) and every log line is written to the window's output, followed by the
// prompt. The object receives every line once it exists, but prints only
// while enabled.
//-----------------------------------------------------------------------------
#ifndef _EF_WINCONSOLE_H_
#define _EF_WINCONSOLE_H_

#include "platformWin32/platformWin32.h"

class WinConsole
{
 public:
   enum { BufferSize = 512 };   ///< the typed line and the output buffer

   static void create();        // make the one object and register the log consumer
   static void destroy();       // delete it; lines arriving afterwards print nothing
   static bool isEnabled();     // the flag of the object, false when there is none

   void enable(bool enabled);   // switch output on (printing the prompt) or off
   void processConsoleLine(const char *consoleLine); // echo a log line and the prompt again
   void printf(const char *format, ...) __attribute__((format(printf, 2, 3))); // at most 511 characters

 private:
   WinConsole();

   bool   winConsoleEnabled;    ///< output is on
   HANDLE stdOut;               ///< taken when enabled
   HANDLE stdIn;
   HANDLE stdErr;
   char   inbuf[BufferSize];    ///< the line being typed (always empty here)
   S32    inpos;                ///< its length
};

extern WinConsole *WindowsConsole;   ///< the one object, or null

/// The log consumer: hands every line to the console window, if any.
void winConsoleConsumer(S32 level, const char *consoleLine);

#endif // _EF_WINCONSOLE_H_
