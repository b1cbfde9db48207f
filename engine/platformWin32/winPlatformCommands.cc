//-----------------------------------------------------------------------------
// The desktop's display mode, and the platform's console functions: the
// desktop's resolution, launching a dedicated server, and the regional-build
// query.
//
// The functions are registered by static records, which a program linking
// the engine as a static library keeps only if it uses something else of
// this file; Platform::init's call of GetDesktopState is that use, so every
// program that starts the platform has the functions.
//-----------------------------------------------------------------------------
#include "platformWin32/platformWin32.h"
#include "platform/platformConsole.h"

void GetDesktopState()
{
   HWND desktop = GetDesktopWindow();
   HDC dc = GetDC(desktop);
   if (!dc)
   {
      winState.desktopBitsPixel = winState.desktopWidth = winState.desktopHeight = 0;
      return;
   }
   winState.desktopBitsPixel = GetDeviceCaps(dc, BITSPIXEL);
   winState.desktopWidth = GetDeviceCaps(dc, HORZRES);
   winState.desktopHeight = GetDeviceCaps(dc, VERTRES);
   ReleaseDC(desktop, dc);
}

//-----------------------------------------------------------------------------
// getDesktopResolution(): "width height bitsPerPixel"
//-----------------------------------------------------------------------------
static const char *cgetDesktopResolution(SimObject *, S32, const char **)
{
   // Used by the console before the next call, like its own return buffer.
   static char result[48];
   dSprintf(result, sizeof(result), "%d %d %d", winState.desktopWidth, winState.desktopHeight,
            winState.desktopBitsPixel);
   return result;
}
static PlatformConsole::Command ggetDesktopResolutionobj("getDesktopResolution", cgetDesktopResolution,
                                                         "getDesktopResolution()", 1, 1);

//-----------------------------------------------------------------------------
// isKoreanBuild(): the "Korean" value of the system's version key, when it is
// there as a non-zero 32-bit number.
//-----------------------------------------------------------------------------
static bool cisKoreanBuild(SimObject *, S32, const char **)
{
   HKEY key;
   if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, &key) !=
       ERROR_SUCCESS)
      return false;
   DWORD type = 0, value = 0, size = sizeof(value);
   LONG rc = RegQueryValueExA(key, "Korean", nullptr, &type, reinterpret_cast<BYTE *>(&value), &size);
   RegCloseKey(key);
   return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value) && value != 0;
}
static PlatformConsole::Command gisKoreanBuildobj("isKoreanBuild", cisKoreanBuild, "isKoreanBuild()", 1, 1);

//-----------------------------------------------------------------------------
// Launching a dedicated server.
//
// The new process is this program's own executable, named to the system
// directly rather than found from the command line's text, and its options
// are quoted one by one: a mission or map name that holds spaces or quotes
// stays one argument in the new process and cannot add options of its own.
// The joined command line is only logged.
//-----------------------------------------------------------------------------
static SpawnHook sgSpawnHook = nullptr;

void setSpawnHook(SpawnHook hook)
{
   sgSpawnHook = hook;
}

//-----------------------------------------------------------------------------
// The C runtime's splitting rules, undone: an argument is quoted when it is
// empty or holds a space, tab or quote; inside quotes a quote is escaped and
// the backslashes before a quote (or before the closing quote) are doubled.
//-----------------------------------------------------------------------------
bool quoteCommandLine(const char *const *argv, char *out, dsize_t outSize)
{
   dsize_t n = 0;
   auto put = [&](char c) {
      if (n + 1 >= outSize)
         return false;
      out[n++] = c;
      return true;
   };
   for (U32 a = 0; argv[a]; a++)
   {
      const char *arg = argv[a];
      if (a && !put(' '))
         return false;
      bool quote = !*arg || dStrcspn(arg, " \t\"") != dStrlen(arg);
      if (!quote)
      {
         for (const char *p = arg; *p; p++)
            if (!put(*p))
               return false;
         continue;
      }
      if (!put('"'))
         return false;
      for (const char *p = arg;; p++)
      {
         dsize_t slashes = 0;
         while (*p == '\\')
         {
            slashes++;
            p++;
         }
         if (!*p)
         {
            for (dsize_t i = 0; i < slashes * 2; i++)
               if (!put('\\'))
                  return false;
            break;
         }
         if (*p == '"')
         {
            for (dsize_t i = 0; i < slashes * 2 + 1; i++)
               if (!put('\\'))
                  return false;
         }
         else
            for (dsize_t i = 0; i < slashes; i++)
               if (!put('\\'))
                  return false;
         if (!put(*p))
            return false;
      }
      if (!put('"'))
         return false;
   }
   out[n] = 0;
   return true;
}

bool spawnDetached(const DedicatedServerLaunch &launch)
{
   // The command line buffer may be written by the system, so it is a copy.
   static char commandLine[sizeof(launch.processCommandLine)];
   dStrcpy(commandLine, launch.processCommandLine);
   STARTUPINFOA si = {};
   si.cb = sizeof(si);
   PROCESS_INFORMATION pi = {};
   if (!CreateProcessA(launch.program, commandLine, nullptr, nullptr, FALSE,
                       CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si, &pi))
      return false;
   CloseHandle(pi.hThread);
   CloseHandle(pi.hProcess);
   return true;
}

bool buildDedicatedServerLaunch(S32 argc, const char **argv, DedicatedServerLaunch &out)
{
   DWORD n = GetModuleFileNameA(nullptr, out.program, sizeof(out.program));
   if (n == 0 || n >= sizeof(out.program))
      return false;

   bool online = PlatformConsole::getBoolVariable("$PlayingOnline");
   bool pure = argc > 4 && dAtob(argv[4]);
   const char *missionType = argv[1];
   const char *map = argv[2];
   dSprintf(out.botCount, sizeof(out.botCount), "%d", dAtoi(argv[3]));

   dSprintf(out.commandLine, sizeof(out.commandLine), "%s %s-dedicated %s-mission %s %s -bot %s",
            out.program, online ? "" : "-nologin ", pure ? "" : "-nonpure ", missionType, map,
            out.botCount);

   U32 i = 0;
   out.argv[i++] = out.program;
   if (!online)
      out.argv[i++] = "-nologin";
   out.argv[i++] = "-dedicated";
   if (!pure)
      out.argv[i++] = "-nonpure";
   out.argv[i++] = "-mission";
   out.argv[i++] = missionType;
   out.argv[i++] = map;
   out.argv[i++] = "-bot";
   out.argv[i++] = out.botCount;
   out.argv[i] = nullptr;
   return quoteCommandLine(out.argv, out.processCommandLine, sizeof(out.processCommandLine));
}

static bool claunchDedicatedServer(SimObject *, S32 argc, const char **argv)
{
   static DedicatedServerLaunch launch;
   if (!buildDedicatedServerLaunch(argc, argv, launch))
      return false;
   PlatformConsole::errorf(PlatformConsole::General, "** launching dedicated server - command line = \"%s\" **",
                           launch.commandLine);
   return sgSpawnHook ? sgSpawnHook(launch) : spawnDetached(launch);
}
static PlatformConsole::Command glaunchDedicatedServerobj("launchDedicatedServer", claunchDedicatedServer,
                                                          "launchDedicatedServer( missionType, map, botCount{, pureServer} )",
                                                          4, 5);
