//-----------------------------------------------------------------------------
// Object services for the console core.
//
// The object system is not linked into this build yet: no object can be
// found, so object paths read as unset and objects have no namespace.
//-----------------------------------------------------------------------------
#include "console/simBridge.h"

namespace SimBridge
{
const char *getObjectPathValue(const char *)
{
   return "";
}

Namespace *getNamespace(SimObject *)
{
   return nullptr;
}

S32 getId(SimObject *)
{
   return 0;
}
} // namespace SimBridge
