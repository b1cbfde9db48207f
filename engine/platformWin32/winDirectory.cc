//-----------------------------------------------------------------------------
// Directory listing over Win32 FindFirstFile/FindNextFile.
//-----------------------------------------------------------------------------
#include "platformWin32/platformWin32.h"
#include "platform/platformDirectory.h"
#include "platform/platformFile.h"

static const dsize_t MaxListedPath = 1023;

namespace
{
struct Entry
{
   char *name;
   bool  directory;
   U32   size;
};

struct EntryList
{
   Entry  *entries = nullptr;
   dsize_t count = 0;
   dsize_t capacity = 0;

   ~EntryList()
   {
      for (dsize_t i = 0; i < count; i++)
         dFree(entries[i].name);
      dFree(entries);
   }
   void add(const char *name, bool directory, U32 size)
   {
      if (count == capacity)
      {
         capacity = capacity ? capacity * 2 : 32;
         entries = static_cast<Entry *>(dRealloc(entries, capacity * sizeof(Entry)));
      }
      entries[count++] = {dStrdup(name), directory, size};
   }
};

S32 compareEntries(const void *a, const void *b)
{
   return dStrcmp(static_cast<const Entry *>(a)->name, static_cast<const Entry *>(b)->name);
}
} // namespace

static bool listDirectory(const char *path, Platform::DirEntryCallback callback, void *userData, bool recurse)
{
   // The system is asked for path\*; a pattern character in the listed name
   // itself would widen the search, so such a name lists nothing.
   if (dStrchr(path, '*') || dStrchr(path, '?') || dStrlen(path) + 2 > MaxListedPath)
      return false;
   char pattern[MaxListedPath + 1];
   dSprintf(pattern, sizeof(pattern), "%s/*", path);
   backslash(pattern);

   WIN32_FIND_DATAA data;
   HANDLE h = FindFirstFileA(pattern, &data);
   if (h == INVALID_HANDLE_VALUE)
   {
      // An empty drive root reports no file; anything else is not a directory.
      return GetLastError() == ERROR_FILE_NOT_FOUND &&
             (GetFileAttributesA(path) & FILE_ATTRIBUTE_DIRECTORY) &&
             GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
   }
   EntryList entries;
   do
   {
      if (dStrcmp(data.cFileName, ".") == 0 || dStrcmp(data.cFileName, "..") == 0)
         continue;
      const DWORD attr = data.dwFileAttributes;
      const bool directory = (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // A linked directory is not followed; devices are not files.
      if (directory && (attr & FILE_ATTRIBUTE_REPARSE_POINT))
         continue;
      if (attr & FILE_ATTRIBUTE_DEVICE)
         continue;
      U32 size = data.nFileSizeHigh ? 0xFFFFFFFFu : U32(data.nFileSizeLow);
      entries.add(data.cFileName, directory, size);
   } while (FindNextFileA(h, &data));
   FindClose(h);
   if (entries.count)
      dQsort(entries.entries, entries.count, sizeof(Entry), compareEntries);

   char full[MaxListedPath + 1];
   for (dsize_t i = 0; i < entries.count; i++)
   {
      const Entry &e = entries.entries[i];
      if (dStrlen(path) + 1 + dStrlen(e.name) > MaxListedPath)
         continue;
      if (e.directory)
      {
         if (recurse)
         {
            dSprintf(full, sizeof(full), "%s/%s", path, e.name);
            listDirectory(full, callback, userData, recurse);
         }
         continue;
      }
      callback(userData, path, e.name, e.size);
   }
   return true;
}

bool Platform::dumpPath(const char *path, DirEntryCallback callback, void *userData, bool recurse)
{
   if (!path || !callback || dStrlen(path) > MaxListedPath)
      return false;
   // The listed directory is named with forward slashes and without a
   // trailing one, so the directories handed to the callback stay canonical.
   char root[MaxListedPath + 1];
   dStrcpy(root, path);
   forwardslash(root);
   dsize_t len = dStrlen(root);
   while (len > 1 && root[len - 1] == '/')
      root[--len] = '\0';
   return listDirectory(root, callback, userData, recurse);
}
