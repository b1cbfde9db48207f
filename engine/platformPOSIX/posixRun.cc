//-----------------------------------------------------------------------------
// run: the platform's wrapper around the application's main routine.
//-----------------------------------------------------------------------------
#include "platformPOSIX/platformPOSIX.h"
#include "platform/gameInterface.h"

// Font rasterising needs a drawing surface where the system draws the glyphs;
// this host rasterises nothing, so the surface's set-up and release are
// empty steps kept in their place.
static void createFontInit() {}
static void createFontShutdown() {}

S32 run(S32 argc, const char **argv)
{
   createFontInit();
   windowSize.x = 0;
   windowSize.y = 0;
   lastTimeTick = Platform::getRealMilliseconds();

   S32 ret = 1;
   if (Game)
      ret = Game->main(argc, argv);
   else
      fputs("Error: no application object\n", stderr);

   createFontShutdown();
   return ret;
}
