//-----------------------------------------------------------------------------
// The process entry: hands the command line to the application object
// through run, and returns its result as the exit status.
//
// Kept apart from the library so test programs can bring their own main.
//-----------------------------------------------------------------------------
#include "platformPOSIX/platformPOSIX.h"
#include "platform/gameInterface.h"

int main(int argc, char **argv)
{
   // The program has no module handle on this host; nothing reads it.
   winState.appInstance = nullptr;
   return run(argc, const_cast<const char **>(argv));
}
