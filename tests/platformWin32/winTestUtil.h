//-----------------------------------------------------------------------------
// Fixture helpers of the Windows platform tests: a fresh directory under the
// system's temporary folder, removed with its contents afterwards, and files
// written and read whole through the system.
//-----------------------------------------------------------------------------
#ifndef _EF_TESTS_WINTESTUTIL_H_
#define _EF_TESTS_WINTESTUTIL_H_

#include <filesystem>
#include <string>
#include <gtest/gtest.h>
#include "platformWin32/platformWin32.h"

namespace wintest
{
class TempDir
{
 public:
   std::string path;   ///< forward slashes, as engine paths are written

   TempDir()
   {
      char base[MAX_PATH], name[MAX_PATH];
      GetTempPathA(sizeof(base), base);
      GetTempFileNameA(base, "ef", 0, name);   // makes a file of that name
      DeleteFileA(name);
      CreateDirectoryA(name, nullptr);
      path = name;
      for (char &c : path)
         if (c == '\\')
            c = '/';
   }
   ~TempDir()
   {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
   }
   std::string file(const std::string &name) const { return path + "/" + name; }
};

inline void writeFile(const std::string &path, const std::string &bytes)
{
   HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
   ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
   DWORD n = 0;
   WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
   CloseHandle(h);
   ASSERT_EQ(n, bytes.size());
}

inline std::string readFile(const std::string &path)
{
   HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
   if (h == INVALID_HANDLE_VALUE)
      return "<missing>";
   std::string out;
   char buf[4096];
   DWORD n;
   while (ReadFile(h, buf, sizeof(buf), &n, nullptr) && n)
      out.append(buf, n);
   CloseHandle(h);
   return out;
}
} // namespace wintest

#endif // _EF_TESTS_WINTESTUTIL_H_
