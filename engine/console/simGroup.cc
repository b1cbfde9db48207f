//-----------------------------------------------------------------------------
// SimGroup
//-----------------------------------------------------------------------------
#include "console/simGroup.h"
#include "console/simManager.h"
#include "console/console.h"

IMPLEMENT_CONOBJECT(SimGroup);

SimGroup::~SimGroup()
{
   for (U32 i = 0; i < objectList.size(); i++)
      nameDictionary.remove(objectList[i]);

   // Members were unregistered by onRemove; now they are destroyed, highest
   // id first. Each is taken off the list before its destructor runs, so a
   // member that is itself a group never sees a stale list.
   objectList.sortId();
   while (!objectList.empty())
   {
      SimObject *obj = objectList.last();
      objectList.decrement();
      obj->mGroup = nullptr;
      delete obj;
   }
}

void SimGroup::addObject(SimObject *obj)
{
   if (obj->mGroup == this)
      return;
   // A group that took in itself or a group it sits in would close a loop of
   // ownership: the loop leaves the tree under the root, is never freed, and
   // walks through it never end. Such an add is refused and nothing moves.
   for (SimGroup *up = this; up; up = up->mGroup)
      if (up == obj)
      {
         Con::warnf("Group::add: Object %d cannot be added to itself or to a group inside it", S32(obj->getId()));
         return;
      }
   if (obj->mGroup)
      obj->mGroup->removeObject(obj);
   nameDictionary.insert(obj);
   obj->mGroup = this;
   objectList.push_back(obj);
   obj->onGroupAdd();
}

void SimGroup::addObject(SimObject *obj, const char *name)
{
   addObject(obj);
   if (obj->mGroup == this)   // a refused add leaves the object as it was
      obj->assignName(name);
}

void SimGroup::removeObject(SimObject *obj)
{
   if (obj->mGroup != this)
      return;
   obj->onGroupRemove();
   nameDictionary.remove(obj);
   objectList.remove(obj);
   obj->mGroup = nullptr;
}

void SimGroup::onRemove()
{
   // A member's unregistration may delete siblings, which shrinks and
   // reorders the list: bounds are checked at every step and members that
   // have already left are passed over.
   objectList.sortId();
   for (S32 i = S32(objectList.size()) - 1; i >= 0; i--)
   {
      if (U32(i) >= objectList.size())
         continue;
      SimObject *obj = objectList[i];
      if (obj->mFlags.test(Removed))
         continue;
      obj->onGroupRemove();
      obj->mGroup = nullptr;
      obj->unregisterObject();
      obj->mGroup = this;
   }
   Parent::onRemove();
}

SimObject *SimGroup::findObject(const char *path)
{
   const char *rest = nullptr;
   StringTableEntry name = Sim::lookupPathSegment(path, &rest);
   if (!name)
      return nullptr;
   SimObject *found = nameDictionary.find(name);
   if (!found || !rest)
      return found;
   return found->findObject(rest);
}

bool SimGroup::processArguments(S32, const char **)
{
   return true;
}
