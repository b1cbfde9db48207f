//-----------------------------------------------------------------------------
// Loading the window, event and device library on first use.
//-----------------------------------------------------------------------------
#include <dlfcn.h>
#include "platformPOSIX/posixSDL.h"
#include "platformPOSIX/platformPOSIX.h"
#include "platform/platform.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Opens the SDL2 library at run time, fills one table with its entry points, and starts and stops
// its subsystems. load makes a single attempt and keeps the outcome, so a failure is final and its
// text stays readable through loadFailure. startSubsystem loads on demand, while stopSubsystem
// does nothing unless the library is loaded. This switch decides whether ForeignAllocations talks
// to the leak checker or is empty.
#define EF_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define EF_LEAK_CHECKED 1
#endif
#ifdef EF_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#ifndef EF_SDL2_SONAME
#define EF_SDL2_SONAME "libSDL2-2.0.so.0"
#endif

namespace
{
SDLHost::Functions sgFunctions;
bool               sgTried = false;
bool               sgLoaded = false;
char               sgFailure[512] = "";
}

namespace SDLHost
{

bool load()
{
   if (sgTried)
      return sgLoaded;
   // Set before the attempt, so a missing library is searched for once and later calls return
   // false at once.
   sgTried = true;

   void *lib = dlopen(EF_SDL2_SONAME, RTLD_NOW | RTLD_LOCAL);
#ifdef EF_SDL2_LIBRARY
   if (!lib)
      lib = dlopen(EF_SDL2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
#endif
   if (!lib)
   {
      const char *err = dlerror();
      dSprintf(sgFailure, sizeof(sgFailure), "cannot load %s: %s", EF_SDL2_SONAME, err ? err : "not found");
      return false;
   }

// One expansion per listed function; the first missing name closes the library and leaves load
// with sgLoaded still false. Entries filled before that point into the closed library, so the
// table is valid only after success.
#define EF_SDL_LOOKUP(ret, name, params)                                                     \
   sgFunctions.name = reinterpret_cast<ret(SDLCALL *) params>(dlsym(lib, #name));            \
   if (!sgFunctions.name)                                                                    \
   {                                                                                         \
      dSprintf(sgFailure, sizeof(sgFailure), "%s has no entry point %s", EF_SDL2_SONAME, #name); \
      dlclose(lib);                                                                          \
      return false;                                                                          \
   }
   EF_SDL_FUNCTIONS(EF_SDL_LOOKUP)
#undef EF_SDL_LOOKUP

   winState.hinstOpenGL = lib;   // the graphics binding's module, as the state names it
   sgLoaded = true;
   return true;
}

bool isLoaded() { return sgLoaded; }
const char *loadFailure() { return sgFailure; }
const Functions &fn() { return sgFunctions; }

#ifdef EF_LEAK_CHECKED
// The checker counts disables per thread, so these guards may nest.
ForeignAllocations::ForeignAllocations() { __lsan_disable(); }
ForeignAllocations::~ForeignAllocations() { __lsan_enable(); }
#else
ForeignAllocations::ForeignAllocations() {}
ForeignAllocations::~ForeignAllocations() {}
#endif

bool startSubsystem(Uint32 flags, char *why, U32 whySize)
{
   // Placed ahead of load so that blocks allocated while the library is opened are covered too.
   ForeignAllocations foreign;
   if (!load())
   {
      dSprintf(why, whySize, "%s", sgFailure);
      return false;
   }
   // The whole mask must be running: with video up, asking for video and joystick still goes on to
   // the init call. When all of it runs, SDL's own start count is not raised, so repeated starts
   // need one stop.
   if ((sgFunctions.SDL_WasInit(flags) & flags) == flags)
      return true;
   if (sgFunctions.SDL_InitSubSystem(flags) != 0)
   {
      dSprintf(why, whySize, "%s", sgFunctions.SDL_GetError());
      return false;
   }
   return true;
}

void stopSubsystem(Uint32 flags)
{
   // sgLoaded is tested first because the table's pointers are null before loading.
   if (sgLoaded && sgFunctions.SDL_WasInit(flags))
      sgFunctions.SDL_QuitSubSystem(flags);
}

} // namespace SDLHost
