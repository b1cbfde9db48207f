//-----------------------------------------------------------------------------
// Object services for the console core, over the sim layer.
//-----------------------------------------------------------------------------
#include "console/simBridge.h"
#include "console/simObject.h"
#include "console/simManager.h"
#include "core/stringTable.h"

namespace SimBridge
{
// "object.field": the object by name or id, then its field. A path of more
// than two components has no defined meaning and reads as unset.
const char *getObjectPathValue(const char *path)
{
   const char *dot = path ? dStrchr(path, '.') : nullptr;
   if (!dot || dStrchr(dot + 1, '.'))
      return "";

   dsize_t len = dsize_t(dot - path);
   char    stackBuf[256];
   char   *objName = len < sizeof(stackBuf) ? stackBuf : static_cast<char *>(dMalloc(len + 1));
   dMemcpy(objName, path, len);
   objName[len] = 0;
   SimObject *obj = Sim::findObject(objName);
   if (objName != stackBuf)
      dFree(objName);
   if (!obj)
      return "";

   const char *value = obj->getDataField(StringTable->insert(dot + 1), "");
   return value ? value : "";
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
