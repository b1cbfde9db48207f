//-----------------------------------------------------------------------------
// ScriptObject
//-----------------------------------------------------------------------------
#include "console/scriptObject.h"
#include "console/consoleTypes.h"
#include "core/stringTable.h"

// Gives each script object its method namespace from two text fields. The fields must be set
// before onAdd runs, since the links are made there and nothing here repeats them after a later
// change.
IMPLEMENT_CONOBJECT(ScriptObject);

ScriptObject::ScriptObject()
{
   mClassName      = StringTable ? StringTable->insert("", false) : "";
   mSuperClassName = mClassName;
}

void ScriptObject::initPersistFields()
{
   Parent::initPersistFields();
   addField("class", TypeString, Offset(mClassName, ScriptObject));
   addField("superClass", TypeString, Offset(mSuperClassName, ScriptObject));
}

bool ScriptObject::onAdd()
{
   if (!Parent::onAdd())
      return false;

   // Without a class name the superclass is ignored too. With class A and superclass B, B becomes
   // A's parent and ScriptObject becomes B's.
   if (mClassName && *mClassName)
   {
      if (mSuperClassName && *mSuperClassName)
      {
         Con::linkNamespaces(mSuperClassName, mClassName);
         Con::linkNamespaces("ScriptObject", mSuperClassName);
      }
      else
         Con::linkNamespaces("ScriptObject", mClassName);
      mNameSpace = Con::lookupNamespace(mClassName);
   }
   return true;
}
