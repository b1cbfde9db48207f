//-----------------------------------------------------------------------------
// run: the platform's wrapper around the application's main routine.
//-----------------------------------------------------------------------------
#include "platformWin32/platformWin32.h"
#include "platform/gameInterface.h"

// The surface fonts are rasterised on: a memory device context compatible
// with the screen and a 256 by 256 bitmap selected into it.
static HDC     sgFontDC = nullptr;
static HBITMAP sgFontBitmap = nullptr;
static HGDIOBJ sgFontOldBitmap = nullptr;

static void createFontInit()
{
   sgFontDC = CreateCompatibleDC(nullptr);
   if (!sgFontDC)
      return;
   HDC screen = GetDC(nullptr);
   sgFontBitmap = CreateCompatibleBitmap(screen ? screen : sgFontDC, 256, 256);
   if (screen)
      ReleaseDC(nullptr, screen);
   if (sgFontBitmap)
      sgFontOldBitmap = SelectObject(sgFontDC, sgFontBitmap);
}

static void createFontShutdown()
{
   if (sgFontDC && sgFontOldBitmap)
      SelectObject(sgFontDC, sgFontOldBitmap);
   if (sgFontBitmap)
      DeleteObject(sgFontBitmap);
   if (sgFontDC)
      DeleteDC(sgFontDC);
   sgFontDC = nullptr;
   sgFontBitmap = nullptr;
   sgFontOldBitmap = nullptr;
}

S32 run(S32 argc, const char **argv)
{
   createFontInit();
   windowSize.x = 0;
   windowSize.y = 0;
   lastTimeTick = GetTickCount();

   S32 ret = 1;
   if (Game)
      ret = Game->main(argc, argv);
   else
      fputs("Error: no application object\n", stderr);

   createFontShutdown();
   return ret;
}
