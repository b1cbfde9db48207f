//-----------------------------------------------------------------------------
// efwindow: opens a window with an OpenGL context, runs a script, and hands
// the keyboard, mouse and joysticks to the script's action maps.
//
//    efwindow [--fullscreen] [--size WIDTHxHEIGHT] [--title TEXT] script.cs
//
// The script runs once the window is open; it binds keys, buttons and axes
// with action maps and pushes them. Then every press, release and axis
// movement runs the bound command, until a script calls quit() or the window
// is closed. "$enableDirectInput" is set true before the window opens.
// The resource manager catalogues the current directory's own files and the
// script's folder, as efscript does. Console output goes to standard output.
//
// Exit status: the value given to quit (0 when none), 1 when the window
// cannot open or the script cannot be run.
//-----------------------------------------------------------------------------
#include <cstdio>
#include <GL/gl.h>

#include "actionDispatch.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/frameAllocator.h"
#include "core/looseFiles.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "math/mMathInit.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"
#include "platform/platformDirectory.h"
#include "platform/platformInput.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"

namespace
{
   void printLine(ConsoleLogEntry::Level, const char *line)
   {
      fputs(line, stdout);
      fputc('\n', stdout);
      fflush(stdout);
   }

   struct Options
   {
      bool        fullScreen = false;
      S32         width = 640, height = 480;
      const char *title = "efwindow";
      const char *script = nullptr;
   };

   bool parseOptions(int argc, const char **argv, Options &o)
   {
      for (int i = 1; i < argc; i++)
      {
         const char *a = argv[i];
         if (!dStrcmp(a, "--fullscreen"))
            o.fullScreen = true;
         else if (!dStrcmp(a, "--size") && i + 1 < argc)
         {
            char extra;
            if (dSscanf(argv[++i], "%dx%d%c", &o.width, &o.height, &extra) != 2 || o.width <= 0 || o.height <= 0)
            {
               fprintf(stderr, "efwindow: --size wants WIDTHxHEIGHT, not %s\n", argv[i]);
               return false;
            }
         }
         else if (!dStrcmp(a, "--title") && i + 1 < argc)
            o.title = argv[++i];
         else if (a[0] == '-' || o.script)
         {
            fprintf(stderr, "efwindow: unexpected argument %s\n", a);
            return false;
         }
         else
            o.script = a;
      }
      if (!o.script)
      {
         fprintf(stderr, "usage: efwindow [--fullscreen] [--size WIDTHxHEIGHT] [--title TEXT] script.cs\n");
         return false;
      }
      while (o.script[0] == '.' && o.script[1] == '/')
         o.script += 2;
      if (o.script[0] == '/' || dStrstr(o.script, "../"))
      {
         fprintf(stderr, "efwindow: %s must lie below the current directory\n", o.script);
         return false;
      }
      return true;
   }

   bool quitRequested(S32 *status)
   {
      U32 value = 0;
      if (!Platform::quitPosted(&value))
         return false;
      *status = S32(value);
      return true;
   }
}

class EfWindowGame : public GameInterface
{
 public:
   int  main(int argc, const char **argv) override;
   void processInputEvent(InputEvent *event) override { ActionDispatch::handleEvent(*event); }
};

EfWindowGame GameObject;

int EfWindowGame::main(int argc, const char **argv)
{
   Options options;
   if (!parseOptions(argc, argv, options))
      return 1;

   PlatformAssert::create();
   FrameAllocator::init(0x200000);
   _StringTable::create();
   ResManager::create();
   Con::init();
   Math::init(0);
   Platform::init();
   Sim::startManager();
   Con::addConsumer(printLine);
   Con::setVariable("$enableDirectInput", "1");

   S32 status = 0;
   if (!Video::openWindow(options.title, options.width, options.height, options.fullScreen))
   {
      fprintf(stderr, "efwindow: %s\n", Video::getFailure());
      status = 1;
   }
   else
   {
      ResourceManager->setPrimaryPath(".");
      LooseFiles::catalogueScripts(&options.script, 1);
      if (!dAtob(Con::executef(2, "exec", options.script)))
      {
         fprintf(stderr, "efwindow: %s could not be run\n", options.script);
         status = 1;
      }
   }

   // The loop: events, then whatever the script scheduled, by the real clock.
   const U32 simStart = Sim::getCurrentTime();
   const U32 realStart = Platform::getRealMilliseconds();
   while (!status && !quitRequested(&status))
   {
      Platform::processEvents(10);
      Sim::advanceClock(simStart + (Platform::getRealMilliseconds() - realStart));
      glClearColor(0.1f, 0.1f, 0.15f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      Video::swapBuffers();
   }

   Sim::stopManager();
   Con::removeConsumer(printLine);
   Platform::shutdown();
   Con::shutdown();
   ResManager::destroy();
   _StringTable::destroy();
   FrameAllocator::destroy();
   PlatformAssert::destroy();
   return status;
}
