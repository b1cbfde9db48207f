//-----------------------------------------------------------------------------
// WinConsole: the optional text console that echoes every console log line.
//
// On this host the console window is the process's own standard output.
// It starts disabled; script switches it with enableWinConsole(bool). The
// object receives every log line once it exists, but prints only while
// enabled, each line followed by the prompt.
//-----------------------------------------------------------------------------
#ifndef _EF_POSIXCONSOLE_H_
#define _EF_POSIXCONSOLE_H_

#include <cstdio>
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

   bool  winConsoleEnabled;     ///< output is on
   FILE *stdOut;                ///< taken when enabled
   FILE *stdIn;
   FILE *stdErr;
   char  inbuf[BufferSize];     ///< the line being typed (always empty here)
   S32   inpos;                 ///< its length
};

extern WinConsole *WindowsConsole;   ///< the one object, or null

/// The log consumer: hands every line to the console window, if any.
void winConsoleConsumer(S32 level, const char *consoleLine);

#endif // _EF_POSIXCONSOLE_H_
