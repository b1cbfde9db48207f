//-----------------------------------------------------------------------------
// Loose files: the script hosts run scripts that lie as plain files below
// the current directory. Before the first script runs, the current
// directory's own files are catalogued by name, and the folders holding the
// named scripts join the resource manager's search as its mod paths.
//-----------------------------------------------------------------------------
#ifndef _EF_LOOSEFILES_H_
#define _EF_LOOSEFILES_H_

#include "platform/types.h"

namespace LooseFiles
{
   /// The name a script is run under: relative to the current directory
   /// (`cwd`, with no trailing slash), since compiled files and written files
   /// stay below it; leading "./" parts are dropped. Null for an absolute
   /// path outside `cwd`.
   const char *scriptName(const char *arg, const char *cwd);

   /// Catalogues the current directory's own files and makes the folders of
   /// the named scripts (in order, those with a folder part) the mod paths.
   void catalogueScripts(const char *const *scripts, U32 count);
}

#endif // _EF_LOOSEFILES_H_
