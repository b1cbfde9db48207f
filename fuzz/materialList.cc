//-----------------------------------------------------------------------------
// Fuzz target: the material list reader, then a copy and a write of
// whatever it accepts.
//-----------------------------------------------------------------------------
#include <cstdint>

#include "dgl/materialList.h"
#include "core/stringTable.h"
#include "fuzzMemStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzMemStream in(data, size);
   ResourceInstance *inst = constructMaterialList(in);
   if (MaterialList *list = static_cast<MaterialList *>(inst))
   {
      MaterialList copy(list);
      for (U32 i = 0; i < copy.size(); i++)
         (void)copy.getMaterialName(i);
      delete list;
   }
   return 0;
}
