//-----------------------------------------------------------------------------
// The few object services the console core needs from the sim layer: finding
// an object for an "object.field" path, and an object's id and namespace for
// method calls from native code. Kept in one place so the core itself does
// not depend on the object system's headers.
//-----------------------------------------------------------------------------
#ifndef _EF_SIMBRIDGE_H_
#define _EF_SIMBRIDGE_H_

#include "platform/types.h"

class SimObject;
class Namespace;

namespace SimBridge
{
   const char *getObjectPathValue(const char *path);  // "obj.field": the field's text, "" when missing
   Namespace  *getNamespace(SimObject *object);       // the object's namespace, or null
   S32         getId(SimObject *object);              // the object's id
}

#endif // _EF_SIMBRIDGE_H_
