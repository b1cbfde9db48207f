//-----------------------------------------------------------------------------
// A program on the real process entry, for tests of exit statuses and of
// what reaches standard output and standard error:
//   entryHelper return <n>    main returns n
//   entryHelper force <n>     prints a line, then ends at once with n
//   entryHelper alert         an alert and a line of output
//   entryHelper break         a debugger break, then a line of output
//   entryHelper commands      starts the platform and lists the console
//                             functions declared below the console
//-----------------------------------------------------------------------------
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platform/platformConsole.h"

class HelperGame : public GameInterface
{
 public:
   int main(int argc, const char **argv) override
   {
      if (argc < 2)
         return 0;
      if (!dStrcmp(argv[1], "return") && argc > 2)
         return dAtoi(argv[2]);
      if (!dStrcmp(argv[1], "force") && argc > 2)
      {
         dPrintf("before the forced exit");   // no line break: only a flush shows it
         Platform::forceShutdown(dAtoi(argv[2]));
      }
      if (!dStrcmp(argv[1], "alert"))
      {
         dPrintf("printed first\n");
         Platform::AlertOK("Title", "message\n");
         return 0;
      }
      if (!dStrcmp(argv[1], "break"))
      {
         Platform::debugBreak();
         dPrintf("after the break\n");
         return 0;
      }
      if (!dStrcmp(argv[1], "commands"))
      {
         Platform::init();
         for (const PlatformConsole::Command *c = PlatformConsole::Command::first; c; c = c->next)
            dPrintf("%s\n", c->name);
         Platform::shutdown();
         return 0;
      }
      dPrintf("unknown request: %s\n", argv[1]);
      return 2;
   }
};

HelperGame GameObject;
