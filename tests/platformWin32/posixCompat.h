//-----------------------------------------------------------------------------
// The few POSIX calls the engine's tests use to set up their fixtures
// (temporary directories, directory creation, file times), written over the
// Windows C runtime and kernel, so the same tests build and run in the
// Windows suite. Included ahead of every test source of a Windows build.
//-----------------------------------------------------------------------------
#ifndef _EF_TESTS_POSIXCOMPAT_H_
#define _EF_TESTS_POSIXCOMPAT_H_

#include <direct.h>
#include <io.h>
#include <process.h>
#include <unistd.h>
#include <sys/utime.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <ctime>
#include <sys/stat.h>

// The runtime names its environment block with a macro, which would take
// over every member or variable of that name.
#undef environ

/// mkdir with a mode: the mode has no meaning for the Windows runtime.
inline int mkdir(const char *path, int /*mode*/) { return _mkdir(path); }

/// Makes a fresh directory from a template ending in XXXXXX, as POSIX does.
inline char *mkdtemp(char *tmpl)
{
   size_t len = std::strlen(tmpl);
   if (len < 6 || std::strcmp(tmpl + len - 6, "XXXXXX") != 0)
      return nullptr;
   static unsigned counter = 0;
   for (int attempt = 0; attempt < 1000; attempt++)
   {
      unsigned v = unsigned(std::clock()) * 2654435761u ^ unsigned(_getpid()) * 40503u ^ ++counter * 2246822519u;
      for (int i = 0; i < 6; i++)
      {
         tmpl[len - 6 + i] = "abcdefghijklmnopqrstuvwxyz0123456789"[v % 36];
         v /= 36;
      }
      if (_mkdir(tmpl) == 0)
         return tmpl;
   }
   return nullptr;
}

#ifndef AT_FDCWD
#define AT_FDCWD (-100)
#endif

/// Sets a file's access and modification times (seconds past 1970; the
/// nanoseconds are dropped); only relative to the current directory.
inline int utimensat(int /*dirfd*/, const char *path, const struct timespec times[2], int /*flags*/)
{
   struct __utimbuf64 t;
   t.actime = times[0].tv_sec;
   t.modtime = times[1].tv_sec;
   return _utime64(path, &t);
}

/// The fixtures remove their directories with "rm -rf <path>" (the path
/// plain or in single quotes); there is no such command here, so that one
/// is done directly. Any other command goes to the system's own shell.
namespace std
{
inline int efCompatSystem(const char *command)
{
   std::string cmd = command ? command : "";
   const std::string rm = "rm -rf ";
   if (cmd.compare(0, rm.size(), rm) != 0)
      return ::system(command);
   std::string path = cmd.substr(rm.size());
   if (path.size() >= 2 && path.front() == '\'' && path.back() == '\'')
      path = path.substr(1, path.size() - 2);
   if (path.empty() || path.find_first_of("'\" ;&|") != std::string::npos)
      return ::system(command);
   std::error_code ec;
   std::filesystem::remove_all(path, ec);
   return ec ? 1 : 0;
}
}
using std::efCompatSystem;
#define system efCompatSystem

#endif // _EF_TESTS_POSIXCOMPAT_H_
