//-----------------------------------------------------------------------------
// Small fixtures shared by the core tests: a scratch directory and raw file
// helpers that bypass the streams under test.
//-----------------------------------------------------------------------------
#ifndef _EF_CORETESTUTIL_H_
#define _EF_CORETESTUTIL_H_

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace coretest
{
/// A fresh directory under /tmp, removed with its contents afterwards.
struct TempDir
{
   std::string path;
   TempDir()
   {
      char tmpl[] = "/tmp/efcoreXXXXXX";
      path = mkdtemp(tmpl);
   }
   ~TempDir() { std::string cmd = "rm -rf '" + path + "'"; (void)!system(cmd.c_str()); }
   std::string file(const std::string &name) const { return path + "/" + name; }
};

inline void writeFile(const std::string &name, const std::vector<unsigned char> &bytes)
{
   FILE *f = fopen(name.c_str(), "wb");
   if (!bytes.empty())
      fwrite(bytes.data(), 1, bytes.size(), f);
   fclose(f);
}

inline std::vector<unsigned char> readFile(const std::string &name)
{
   std::vector<unsigned char> out;
   FILE *f = fopen(name.c_str(), "rb");
   if (!f)
      return out;
   int c;
   while ((c = fgetc(f)) != EOF)
      out.push_back((unsigned char)c);
   fclose(f);
   return out;
}

inline long diskSize(const std::string &name)
{
   struct stat st;
   return stat(name.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

inline std::vector<unsigned char> pattern(size_t n, unsigned seed = 1)
{
   std::vector<unsigned char> v(n);
   unsigned x = seed;
   for (size_t i = 0; i < n; i++)
   {
      x = x * 1103515245u + 12345u;
      v[i] = (unsigned char)(x >> 16);
   }
   return v;
}
} // namespace coretest

#endif
