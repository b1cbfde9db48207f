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
#include <sys/utime.h>
#include <cstdlib>
#include <cstring>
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

#endif // _EF_TESTS_POSIXCOMPAT_H_
