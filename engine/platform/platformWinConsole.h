//-----------------------------------------------------------------------------
// WinConsole: the optional console window that echoes every console log line.
//
// It starts disabled; script switches it with enableWinConsole(bool). When
// enabled, it takes the host's console streams (on Windows a console window,
// or the one the process was started in; elsewhere the process's own
// standard streams) and every log line is written to its output, followed by
// the prompt. The object receives every line once it exists, but prints only
// while enabled.
//
// The object, its command and its text are the same on every host
// (platformWinConsole.cc); each host supplies takeStreams and writeText.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMWINCONSOLE_H_
#define _EF_PLATFORMWINCONSOLE_H_

#include "platform/types.h"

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

   void takeStreams();                 // host: fill the three streams as output is switched on
   void writeText(const char *text);   // host: write to stdOut, or the standard output without one

   bool  winConsoleEnabled;     ///< output is on
   void *stdOut;                ///< the host's streams, taken when enabled
   void *stdIn;
   void *stdErr;
   char  inbuf[BufferSize];     ///< the line being typed (always empty here)
   S32   inpos;                 ///< its length
};

extern WinConsole *WindowsConsole;   ///< the one object, or null

/// The log consumer: hands every line to the console window, if any.
void winConsoleConsumer(S32 level, const char *consoleLine);

#endif // _EF_PLATFORMWINCONSOLE_H_
