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
#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>
#include "platformPOSIX/platformPOSIX.h"
#include "platform/platformConsole.h"

// The desktop's mode, when this program already talks to the display (a
// window is open); otherwise all 0 until a script asks for it.
void GetDesktopState()
{
   readDesktopMode(false, &winState.desktopWidth, &winState.desktopHeight, &winState.desktopBitsPixel);
}

//-----------------------------------------------------------------------------
// getDesktopResolution(): "width height bitsPerPixel"
//-----------------------------------------------------------------------------
static const char *cgetDesktopResolution(SimObject *, S32, const char **)
{
   // Used by the console before the next call, like its own return buffer.
   static char result[48];
   // Asked before any window: the display is reached now, if there is one.
   if (!winState.desktopWidth)
      readDesktopMode(true, &winState.desktopWidth, &winState.desktopHeight, &winState.desktopBitsPixel);
   dSprintf(result, sizeof(result), "%d %d %d", winState.desktopWidth, winState.desktopHeight,
            winState.desktopBitsPixel);
   return result;
}
static PlatformConsole::Command ggetDesktopResolutionobj("getDesktopResolution", cgetDesktopResolution,
                                                         "getDesktopResolution()", 1, 1);

//-----------------------------------------------------------------------------
// isKoreanBuild(): this host keeps no registry, so the marker value is never
// there to read.
//-----------------------------------------------------------------------------
static bool cisKoreanBuild(SimObject *, S32, const char **)
{
   return false;
}
static PlatformConsole::Command gisKoreanBuildobj("isKoreanBuild", cisKoreanBuild, "isKoreanBuild()", 1, 1);

//-----------------------------------------------------------------------------
// Launching a dedicated server.
//
// The new process is this program's own executable, given its options as an
// argument vector: no shell and no re-parsing, so a mission or map name that
// holds spaces or quotes stays one argument and cannot add options of its
// own. The joined command line is only logged.
//-----------------------------------------------------------------------------
static SpawnHook sgSpawnHook = nullptr;

void setSpawnHook(SpawnHook hook)
{
   sgSpawnHook = hook;
}

// Starts the program in its own session with no share in this program's
// typed input. A short-lived intermediate process does the start and reports
// its result, so the server belongs to the system rather than to this
// program, which never waits for it and so leaves no finished child behind.
static bool spawnInSession(const char *const *argv)
{
   posix_spawn_file_actions_t actions;
   posix_spawnattr_t attr;
   if (posix_spawn_file_actions_init(&actions) != 0)
      return false;
   if (posix_spawnattr_init(&attr) != 0)
   {
      posix_spawn_file_actions_destroy(&actions);
      return false;
   }
   posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
   posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);

   extern char **environ;
   pid_t pid;
   int rc = posix_spawn(&pid, argv[0], &actions, &attr, const_cast<char *const *>(argv), environ);
   posix_spawnattr_destroy(&attr);
   posix_spawn_file_actions_destroy(&actions);
   return rc == 0;
}

bool spawnDetached(const char *const *argv)
{
   int report[2];
   if (pipe2(report, O_CLOEXEC) != 0)
      return false;

   pid_t helper = fork();
   if (helper < 0)
   {
      close(report[0]);
      close(report[1]);
      return false;
   }
   if (helper == 0)
   {
      char ok = spawnInSession(argv) ? 1 : 0;
      ssize_t written = write(report[1], &ok, 1);
      _exit(written == 1 ? 0 : 1);
   }

   close(report[1]);
   char ok = 0;
   ssize_t n;
   do
      n = read(report[0], &ok, 1);
   while (n < 0 && errno == EINTR);
   close(report[0]);
   while (waitpid(helper, nullptr, 0) < 0 && errno == EINTR)
      ;
   return n == 1 && ok == 1;
}

bool buildDedicatedServerLaunch(S32 argc, const char **argv, DedicatedServerLaunch &out)
{
   ssize_t n = readlink("/proc/self/exe", out.program, sizeof(out.program) - 1);
   if (n <= 0 || n >= ssize_t(sizeof(out.program) - 1))
      return false;
   out.program[n] = 0;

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
   return true;
}

static bool claunchDedicatedServer(SimObject *, S32 argc, const char **argv)
{
   static DedicatedServerLaunch launch;
   if (!buildDedicatedServerLaunch(argc, argv, launch))
      return false;
   PlatformConsole::errorf(PlatformConsole::General, "** launching dedicated server - command line = \"%s\" **",
                           launch.commandLine);
   return sgSpawnHook ? sgSpawnHook(launch.argv) : spawnDetached(launch.argv);
}
static PlatformConsole::Command glaunchDedicatedServerobj("launchDedicatedServer", claunchDedicatedServer,
                                                          "launchDedicatedServer( missionType, map, botCount{, pureServer} )",
                                                          4, 5);
