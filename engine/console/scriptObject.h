//-----------------------------------------------------------------------------
// ScriptObject: a plain object whose script class and superclass are chosen
// per instance, through its "class" and "superClass" fields. Method lookup
// runs class -> superclass -> ScriptObject -> SimObject.
//-----------------------------------------------------------------------------
#ifndef _EF_SCRIPTOBJECT_H_
#define _EF_SCRIPTOBJECT_H_

#include "console/simObject.h"

class ScriptObject : public SimObject
{
   typedef SimObject Parent;

   StringTableEntry mClassName;        ///< "class" field; "" for none
   StringTableEntry mSuperClassName;   ///< "superClass" field; "" for none

 public:
   ScriptObject();
   DECLARE_CONOBJECT(ScriptObject);
   static void initPersistFields();

   bool onAdd() override;              // link the chosen namespaces, use the class's
};

#endif // _EF_SCRIPTOBJECT_H_
