//-----------------------------------------------------------------------------
// Loose files of the current directory in the resource manager's catalogue.
//-----------------------------------------------------------------------------
#include "core/looseFiles.h"
#include "platform/platform.h"
#include "platform/platformDirectory.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "core/tVector.h"

namespace
{
   // A record for a file of the current directory, which has no directory
   // part in its name. Scripts find it by any spelling, but it is opened by
   // the spelling it has on disk: the same text interned earlier in another
   // case (a function name, say) must not stand in for it.
   void addLooseFile(void *, const char *, const char *fileName, U32 fileSize)
   {
      StringTableEntry name = StringTable->insert(fileName);
      if (ResourceManager->find(name))
         return;
      StringTableEntry location = StringTable->insert(fileName, true);
      ResourceObject *obj = ResourceManager->createResource(nullptr, name, nullptr, location);
      obj->flags = ResourceObject::ResFlagFile;
      obj->fileOffset = 0;
      obj->fileSize = S32(fileSize);
      obj->compressedFileSize = S32(fileSize);
   }
}

const char *LooseFiles::scriptName(const char *arg, const char *cwd)
{
   dsize_t cwdLen = dStrlen(cwd);
   if (arg[0] == '/')
   {
      if (dStrncmp(arg, cwd, cwdLen) || arg[cwdLen] != '/')
         return nullptr;
      arg += cwdLen + 1;
   }
   while (arg[0] == '.' && arg[1] == '/')
      arg += 2;
   return arg;
}

void LooseFiles::catalogueScripts(const char *const *scripts, U32 count)
{
   Vector<char> paths;
   for (U32 i = 0; i < count; i++)
   {
      const char *slash = dStrrchr(scripts[i], '/');
      if (!slash)
         continue;
      if (paths.size())
         paths.push_back(';');
      for (const char *c = scripts[i]; c < slash; c++)
         paths.push_back(*c);
   }
   paths.push_back(0);
   if (paths[0])
      ResourceManager->setModPaths(paths.address());
   Platform::dumpPath(".", addLooseFile, nullptr, false);
}
