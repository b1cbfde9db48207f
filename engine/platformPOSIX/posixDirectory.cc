//-----------------------------------------------------------------------------
// Directory listing over POSIX opendir/readdir.
//-----------------------------------------------------------------------------
#include <dirent.h>
#include <sys/stat.h>
#include "platform/platform.h"
#include "platform/platformDirectory.h"

// Reports the regular files of a directory to a callback, with or without its subdirectories.
// dumpPath checks the arguments and trims the path, then listDirectory does the listing and calls
// itself for each subdirectory. Each level copies all its names into a NameList and closes the
// directory before sorting them and making any callback, so the order is by name and no directory
// stays open during the descent. This limit counts characters without the terminator, which is why
// the buffers are one larger.
static const dsize_t MaxListedPath = 1023;

namespace
{
// Owns both the array and the strings in it, so the names stay valid until listDirectory returns
// and must not be kept by a callback.
struct NameList
{
   char   **names = nullptr;
   dsize_t  count = 0;
   dsize_t  capacity = 0;

   ~NameList()
   {
      for (dsize_t i = 0; i < count; i++)
         dFree(names[i]);
      dFree(names);
   }
   void add(const char *name)
   {
      // Room grows 32, 64, 128 and so on; the 33rd name moves the array to 64 slots.
      if (count == capacity)
      {
         capacity = capacity ? capacity * 2 : 32;
         names = static_cast<char **>(dRealloc(names, capacity * sizeof(char *)));
      }
      names[count++] = dStrdup(name);
   }
};

S32 compareNames(const void *a, const void *b)
{
   // The array elements are themselves pointers, so each argument is a pointer to a string
   // pointer.
   return dStrcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}
} // namespace

static bool listDirectory(const char *path, Platform::DirEntryCallback callback, void *userData, bool recurse)
{
   DIR *dir = opendir(path);
   if (!dir)
      return false;
   NameList entries;
   while (struct dirent *ent = readdir(dir))
   {
      if (dStrcmp(ent->d_name, ".") == 0 || dStrcmp(ent->d_name, "..") == 0)
         continue;
      entries.add(ent->d_name);
   }
   closedir(dir);
   if (entries.count)
      dQsort(entries.names, entries.count, sizeof(char *), compareNames);

   char full[MaxListedPath + 1];
   for (dsize_t i = 0; i < entries.count; i++)
   {
      const char *name = entries.names[i];
      // Too long a joined path skips just this entry. With a path of 1000 characters, a name of 22
      // still fits: 1000 + 1 + 22 = 1023.
      if (dStrlen(path) + 1 + dStrlen(name) > MaxListedPath)
         continue;
      dSprintf(full, sizeof(full), "%s/%s", path, name);
      struct stat st;
      // lstat describes a link itself, so a link to a directory never reaches the recursion below
      // and cannot cause a loop.
      if (lstat(full, &st) != 0)
         continue;
      if (S_ISDIR(st.st_mode))
      {
         // The result is ignored: a subdirectory that cannot be opened is left out and the listing
         // still succeeds.
         if (recurse)
            listDirectory(full, callback, userData, recurse);
         continue;
      }
      // A link to a file counts as the file; a link to a directory is not followed.
      if (S_ISLNK(st.st_mode) && (stat(full, &st) != 0 || !S_ISREG(st.st_mode)))
         continue;
      if (!S_ISREG(st.st_mode))
         continue;
      // The callback gets the containing directory and the bare name. Sizes are capped, so a 5 GB
      // file is reported as 0xFFFFFFFF rather than wrapping to about 1 GB.
      callback(userData, path, name, st.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : U32(st.st_size));
   }
   return true;
}

bool Platform::dumpPath(const char *path, DirEntryCallback callback, void *userData, bool recurse)
{
   if (!path || !callback || dStrlen(path) > MaxListedPath)
      return false;
   // The listed directory is named without a trailing slash so joined names stay canonical.
   char root[MaxListedPath + 1];
   dStrcpy(root, path);
   dsize_t len = dStrlen(root);
   // "data//" becomes "data", while "/" alone is kept because the loop stops at one character.
   while (len > 1 && root[len - 1] == '/')
      root[--len] = '\0';
   return listDirectory(root, callback, userData, recurse);
}
