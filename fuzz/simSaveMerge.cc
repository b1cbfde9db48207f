//-----------------------------------------------------------------------------
// Fuzz target: saving an object into an existing file of arbitrary content.
// The old file is split into lines and merged around the object block; the
// result must keep every line outside the markers.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include "console/simBase.h"
#include "core/resManager.h"
#include "core/stringTable.h"

namespace
{
SimObject  *gObj = nullptr;
std::string gDir;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
   _StringTable::create();
   Con::init();
   ResManager::create();
   char tmpl[] = "/tmp/simSaveMergeXXXXXX";
   gDir = mkdtemp(tmpl);
   ResourceManager->setPrimaryPath(gDir.c_str());
   Sim::startManager();
   gObj = new SimObject;
   gObj->registerObject("FuzzSaved");
   gObj->setDataField(StringTable->insert("field", false), nullptr, "value");
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   std::string path = gDir + "/merge.cs";
   FILE *f = fopen(path.c_str(), "wb");
   if (!f)
      return 0;
   fwrite(data, 1, size, f);
   fclose(f);
   gObj->save("merge.cs", size & 1);
   return 0;
}
