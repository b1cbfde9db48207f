//-----------------------------------------------------------------------------
// efscript: runs script files, then typed lines, through the engine's console.
//
//    efscript [file.cs ...]
//
// Each file is run with exec, in order, from a catalogue of the directories
// that hold them; compiled files and files the scripts write go below the
// current directory. Scheduled events fall due between files and lines, in
// time order, as if the clock jumped to each. When no file asked to quit and
// standard input is a terminal or a pipe, every line read is run as a typed
// console command. Console output goes to standard output.
//
// Exit status: the value given to quit (0 when none), 1 when a file could not
// be run.
//-----------------------------------------------------------------------------
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/gameInterface.h"
#include "platform/platformAssert.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/frameAllocator.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "math/mMathInit.h"

namespace
{
   // Every console line, as the console window would show it.
   void printLine(ConsoleLogEntry::Level, const char *line)
   {
      fputs(line, stdout);
      fputc('\n', stdout);
      fflush(stdout);
   }

   bool quitRequested(S32 *status)
   {
      U32 value = 0;
      if (!Platform::quitPosted(&value))
         return false;
      *status = S32(value);
      return true;
   }

   // Delivers every queued event; each one moves the clock to its time.
   void runDueEvents()
   {
      S32 ignored;
      while (Sim::gEventQueue && !quitRequested(&ignored))
         Sim::advanceClock(Sim::gEventQueue->time);
   }

   // Catalogues the directories holding the named scripts; a script named
   // without a directory gets a record of its own.
   void catalogueScripts(S32 argc, const char **argv)
   {
      Vector<char> paths;
      for (S32 i = 1; i < argc; i++)
      {
         const char *slash = dStrrchr(argv[i], '/');
         if (!slash)
         {
            struct stat st;
            if (stat(argv[i], &st) == 0 && S_ISREG(st.st_mode))
            {
               StringTableEntry name = StringTable->insert(argv[i]);
               ResourceObject *obj = ResourceManager->createResource(nullptr, name, nullptr, name);
               obj->flags = ResourceObject::ResFlagFile;
               obj->fileOffset = 0;
               obj->fileSize = S32(st.st_size);
               obj->compressedFileSize = S32(st.st_size);
            }
            continue;
         }
         if (paths.size())
            paths.push_back(';');
         for (const char *c = argv[i]; c < slash; c++)
            paths.push_back(*c);
         if (slash == argv[i])
            paths.push_back('/');
      }
      paths.push_back(0);
      if (paths[0])
         ResourceManager->setModPaths(paths.address());
   }

   // Runs lines from standard input until it ends or a line asks to quit.
   void runTypedLines(S32 *status)
   {
      char line[4096];
      while (fgets(line, sizeof(line), stdin))
      {
         dsize_t n = dStrlen(line);
         while (n && (line[n - 1] == '\n' || line[n - 1] == '\r'))
            line[--n] = 0;
         if (n)
            Con::evaluate(line, false, nullptr);
         runDueEvents();
         if (quitRequested(status))
            return;
      }
   }

   bool inputIsInteractive()
   {
      struct stat st;
      if (isatty(STDIN_FILENO))
         return true;
      return fstat(STDIN_FILENO, &st) == 0 && S_ISFIFO(st.st_mode);
   }
}

class EfScriptGame : public GameInterface
{
 public:
   int main(int argc, const char **argv) override;
};

EfScriptGame GameObject;

int EfScriptGame::main(int argc, const char **argv)
{
   PlatformAssert::create();
   FrameAllocator::init(0x200000);
   _StringTable::create();
   ResManager::create();
   Con::init();
   Math::init(0);
   Platform::init();
   Sim::startManager();
   // Only what the scripts print is shown, not the start-up report.
   Con::addConsumer(printLine);

   ResourceManager->setPrimaryPath(".");
   catalogueScripts(argc, argv);

   S32 status = 0;
   bool quit = false;
   for (S32 i = 1; i < argc && !quit; i++)
   {
      const char *result = Con::executef(2, "exec", argv[i]);
      if (!dAtob(result))
      {
         fprintf(stderr, "efscript: %s could not be run\n", argv[i]);
         status = 1;
         break;
      }
      runDueEvents();
      quit = quitRequested(&status);
   }
   if (!quit && status == 0 && inputIsInteractive())
      runTypedLines(&status);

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
