//-----------------------------------------------------------------------------
// The process entry: hands the command line to the application object
// through run, and returns its result as the exit status.
//
// Kept apart from the library so test programs can bring their own main.
//-----------------------------------------------------------------------------
#include <csignal>
#include "platformPOSIX/platformPOSIX.h"
#include "platform/gameInterface.h"

int main(int argc, char **argv)
{
   // Output to the console is best effort: a write to a pipe whose reader has
   // gone fails and is ignored like any other failed write, instead of the
   // system ending the process for it.
   signal(SIGPIPE, SIG_IGN);
   // Likewise a write past the file-size limit fails and is reported by its
   // writer, instead of the process being ended for it.
   signal(SIGXFSZ, SIG_IGN);

   // The program has no module handle on this host; nothing reads it.
   winState.appInstance = nullptr;
   return run(argc, const_cast<const char **>(argv));
}
