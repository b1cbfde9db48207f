//-----------------------------------------------------------------------------
// Directory listing: the files below a directory, for the catalogues that
// make records from what lies on disk.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMDIRECTORY_H_
#define _EF_PLATFORMDIRECTORY_H_

#include "platform/types.h"

namespace Platform
{
   /// Called once per regular file: its directory as it was reached from the
   /// listed path (forward slashes, no trailing slash), its name and its size.
   typedef void (*DirEntryCallback)(void *userData, const char *dirPath, const char *fileName, U32 fileSize);

   /// Lists the regular files in path, and with recurse those of every
   /// directory below it, in name order within each directory. Entries whose
   /// full name would pass 1023 characters are left out; directory links are
   /// not followed. False when path is not a readable directory.
   bool dumpPath(const char *path, DirEntryCallback callback, void *userData, bool recurse = true);
}

#endif // _EF_PLATFORMDIRECTORY_H_
