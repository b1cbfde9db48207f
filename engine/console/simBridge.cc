//-----------------------------------------------------------------------------
// Object services for the console core, answered by the sim object system.
//-----------------------------------------------------------------------------
#include "console/simBridge.h"
#include "console/simManager.h"
#include "core/stringTable.h"

namespace SimBridge
{
const char *getObjectPathValue(const char *path)
{
   // "object.field": the object by name or id, then its field. Anything
   // other than exactly two components reads as unset.
   const char *dot = dStrchr(path, '.');
   if (!dot || dStrchr(dot + 1, '.'))
      return "";

   dsize_t len = dsize_t(dot - path);
   char  small[256];
   char *objName = len < sizeof(small) ? small : static_cast<char *>(dMalloc(len + 1));
   dMemcpy(objName, path, len);
   objName[len] = '\0';
   SimObject *obj = Sim::findObject(objName);
   if (objName != small)
      dFree(objName);
   if (!obj)
      return "";
   return obj->getDataField(StringTable->insert(dot + 1, false), nullptr);
}

Namespace *getNamespace(SimObject *object)
{
   return object ? object->getNamespace() : nullptr;
}

S32 getId(SimObject *object)
{
   return object ? S32(object->getId()) : 0;
}
} // namespace SimBridge
