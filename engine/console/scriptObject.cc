//-----------------------------------------------------------------------------
// ScriptObject
//-----------------------------------------------------------------------------
#include "console/scriptObject.h"
#include "console/consoleTypes.h"
#include "console/consoleInternal.h"
#include "core/stringTable.h"

IMPLEMENT_CONOBJECT(ScriptObject);

namespace
{
// Links the namespace named child under the one named parent, unless child
// already stands on parent's chain: method lookup walks parents until the
// end, so a loop (a class that is its own superclass, or "SimObject" as a
// superclass, which would put SimObject under ScriptObject) would never end.
void linkUnlessLoop(const char *parent, const char *child)
{
   Namespace *pns = Con::lookupNamespace(parent);
   Namespace *cns = Con::lookupNamespace(child);
   if (!pns || !cns)
      return;
   for (Namespace *walk = pns; walk; walk = walk->getParent())
      if (walk->mName == cns->mName)
      {
         Con::errorf("ScriptObject: namespace %s cannot be linked under %s: it would form a loop.", child, parent);
         return;
      }
   Con::linkNamespaces(parent, child);
}
} // namespace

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

   if (mClassName && *mClassName)
   {
      if (mSuperClassName && *mSuperClassName)
      {
         linkUnlessLoop(mSuperClassName, mClassName);
         linkUnlessLoop("ScriptObject", mSuperClassName);
      }
      else
         linkUnlessLoop("ScriptObject", mClassName);
      mNameSpace = Con::lookupNamespace(mClassName);
   }
   return true;
}
