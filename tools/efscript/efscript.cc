//-----------------------------------------------------------------------------
// efscript: runs script files, then typed lines, through the engine's console.
//
//    efscript [file.cs ...]
//
// Each file is run with exec, in order. The resource manager catalogues the
// current directory's own files and the folders that hold the named scripts;
// scripts are named relative to the current directory, where compiled files
// and the files scripts write go. Scheduled events fall due between files and lines, in
// time order, as if the clock jumped to each. When no file asked to quit and
// standard input is a pipe, every line read is run as a typed console
// command; on a terminal the same happens through the interactive console
// (line editing, a history, statements typed over several lines). Console
// output goes to standard output.
//
// Exit status: the value given to quit (0 when none), 1 when a file could not
// be run or lies outside the current directory, or when standard output
// could not be written (a full device, a closed descriptor; said on
// standard error).
//-----------------------------------------------------------------------------
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/gameInterface.h"
#include "platform/platformAssert.h"
#include "platform/platformDirectory.h"
#include "platform/platformFile.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/frameAllocator.h"
#include "core/looseFiles.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "math/mMathInit.h"
#include "efscript/lineEditor.h"
#include "efscript/typedStatement.h"

namespace
{
   int sgOutputError = 0;   // why standard output first failed, 0 while it has not

   // Every console line, as the console window would show it.
   void printLine(ConsoleLogEntry::Level, const char *line)
   {
      fputs(line, stdout);
      fputc('\n', stdout);
      if (fflush(stdout) != 0 && !sgOutputError)
         sgOutputError = errno ? errno : EIO;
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

   // One whole line of standard input, however long, without its line end;
   // false at the end of input.
   bool readLine(Vector<char> &line)
   {
      line.clear();
      char chunk[4096];
      while (fgets(chunk, sizeof(chunk), stdin))
      {
         dsize_t n = dStrlen(chunk);
         for (dsize_t i = 0; i < n; i++)
            line.push_back(chunk[i]);
         if (n && chunk[n - 1] == '\n')
            break;
      }
      if (!line.size())
         return false;
      while (line.size() && (line.last() == '\n' || line.last() == '\r'))
         line.pop_back();
      line.push_back(0);
      return true;
   }

   // Runs lines from standard input until it ends or a line asks to quit.
   void runTypedLines(S32 *status)
   {
      Vector<char> line;
      while (readLine(line))
      {
         if (line[0])
            Con::evaluate(line.address(), false, nullptr);
         runDueEvents();
         if (quitRequested(status))
            return;
      }
   }

   // The interactive console on a terminal: edited lines with a history, and
   // a statement left open (a function's body, say) read on over the next
   // lines, under the continuation prompt, before it is run.
   void runConsole(S32 *status)
   {
      std::string statement, line;
      while (readEditedLine(statement.empty() ? "efscript> " : "      ...> ", line))
      {
         if (!statement.empty())
            statement += '\n';
         statement += line;
         if (statementIsOpen(statement.c_str()))
            continue;
         if (statement.find_first_not_of(" \t") != std::string::npos)
            Con::evaluate(statement.c_str(), false, nullptr);
         statement.clear();
         runDueEvents();
         if (quitRequested(status))
            return;
      }
      // The end of input (Ctrl-D) ends the prompt's line.
      fputc('\n', stdout);
      if (!statement.empty())
         Con::evaluate(statement.c_str(), false, nullptr);
      runDueEvents();
      quitRequested(status);
   }

   bool inputIsInteractive()
   {
      struct stat st;
      if (Platform::inputIsTerminal())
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
   // A standard descriptor the caller closed is held by /dev/null opened
   // for reading only, so no file the scripts open takes its number, and
   // output to it fails as output to a closed descriptor does.
   // (On Windows a closed standard handle stays invalid and is never reused.)
#ifndef _WIN32
   for (int fd = 0; fd <= 2; fd++)
      if (fcntl(fd, F_GETFD) < 0 && errno == EBADF && open("/dev/null", O_RDONLY) != fd)
         return 1;
#endif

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

   S32 status = 0;
   char cwd[1024];
   Platform::getCurrentDirectory(cwd, sizeof(cwd));
   Vector<const char *> scripts;
   for (S32 i = 1; i < argc; i++)
   {
      const char *name = LooseFiles::scriptName(argv[i], cwd);
      if (!name)
      {
         fprintf(stderr, "efscript: %s is outside the current directory; run it from a folder above it\n", argv[i]);
         status = 1;
      }
      scripts.push_back(name);
   }

   ResourceManager->setPrimaryPath(".");
   if (!status)
      LooseFiles::catalogueScripts(scripts.address(), scripts.size());

   bool quit = false;
   for (U32 i = 0; i < scripts.size() && !quit && !status; i++)
   {
      const char *result = Con::executef(2, "exec", scripts[i]);
      if (!dAtob(result))
      {
         fprintf(stderr, "efscript: %s could not be run\n", argv[i + 1]);
         status = 1;
         break;
      }
      runDueEvents();
      quit = quitRequested(&status);
   }
   if (!quit && status == 0 && Platform::inputIsTerminal())
      runConsole(&status);
   else if (!quit && status == 0 && inputIsInteractive())
      runTypedLines(&status);

   Sim::stopManager();
   Con::removeConsumer(printLine);
   Platform::shutdown();
   Con::shutdown();
   ResManager::destroy();
   _StringTable::destroy();
   FrameAllocator::destroy();
   PlatformAssert::destroy();
   // Output that could not be written is a failure, as for any command.
   if (fflush(stdout) != 0 && !sgOutputError)
      sgOutputError = errno ? errno : EIO;
   if (ferror(stdout))
   {
      fprintf(stderr, "efscript: error writing standard output: %s\n", strerror(sgOutputError ? sgOutputError : EIO));
      if (status == 0)
         status = 1;
   }
   return status;
}
