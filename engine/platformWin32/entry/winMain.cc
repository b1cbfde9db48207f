//-----------------------------------------------------------------------------
// The process entry: hands the command line to the application object
// through run, and returns its result as the exit status. A console program
// starts at main; a windowed one at WinMain, which takes the same road with
// the runtime's split of the command line.
//
// Kept apart from the library so test programs can bring their own main.
//-----------------------------------------------------------------------------
#include <cstdlib>
#include "platformWin32/platformWin32.h"
#include "platform/gameInterface.h"


int main(int argc, char **argv)
{
   // The module of this program; asked by the name it was started with, and
   // by its own handle when that name is not one the loader knows.
   winState.appInstance = GetModuleHandleA(argc > 0 ? argv[0] : nullptr);
   if (!winState.appInstance)
      winState.appInstance = GetModuleHandleA(nullptr);
   winState.processId = GetCurrentProcessId();
   return run(argc, const_cast<const char **>(argv));
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
   return main(__argc, __argv);
}
