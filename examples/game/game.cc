//-----------------------------------------------------------------------------
// A game of its own on the Emberfall engine: its GameInterface brings the
// libraries up, runs the script named on the command line and exits with the
// status the script gives to quit (0 when it gives none).
//
//    emberfallGame main.cs
//-----------------------------------------------------------------------------
#include <cstdio>

#include "platform/platform.h"
#include "platform/gameInterface.h"
#include "platform/platformAssert.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/fileStream.h"
#include "core/frameAllocator.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "math/mMathInit.h"

namespace
{
   void printLine(ConsoleLogEntry::Level, const char *line)
   {
      std::printf("%s\n", line);
   }

   // Reads a whole script through the engine's file stream and runs it.
   bool runScript(const char *fileName)
   {
      FileStream file;
      if (!file.open(fileName, FileStream::Read))
      {
         Con::errorf("cannot open %s", fileName);
         return false;
      }
      const U32 size = file.getStreamSize();
      char *text = new char[size + 1];
      const bool read = file.read(size, text);
      text[read ? size : 0] = 0;
      if (read)
         Con::evaluate(text, false, fileName);
      delete[] text;
      return read;
   }
}

class ExampleGame : public GameInterface
{
 public:
   int main(int argc, const char **argv) override;
};

ExampleGame GameObject;

int ExampleGame::main(int argc, const char **argv)
{
   if (argc < 2)
   {
      std::fprintf(stderr, "usage: emberfallGame <script.cs>\n");
      return 2;
   }

   PlatformAssert::create();
   FrameAllocator::init(0x200000);
   _StringTable::create();
   ResManager::create();
   Con::init();
   Math::init(0);
   Platform::init();
   Sim::startManager();
   Con::addConsumer(printLine);

   Con::setVariable("$Game::name", "Example");
   const bool ran = runScript(argv[1]);
   U32 status = ran ? 0 : 1;
   Platform::quitPosted(&status);

   Sim::stopManager();
   Con::removeConsumer(printLine);
   Platform::shutdown();
   Con::shutdown();
   ResManager::destroy();
   _StringTable::destroy();
   FrameAllocator::destroy();
   PlatformAssert::destroy();
   return S32(status);
}
