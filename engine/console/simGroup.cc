//-----------------------------------------------------------------------------
// SimGroup
//-----------------------------------------------------------------------------
#include "console/simGroup.h"
#include "console/simManager.h"
#include "console/console.h"

#include <typeinfo>

IMPLEMENT_CONOBJECT(SimGroup);

// A member that is a plain group has no steps of its own beyond the
// group's, so its members can be taken in by the walk of the outer group
// instead of by a call nested one level deeper: groups nest as deep as a
// script builds them, far deeper than the machine stack would allow.
static SimGroup *plainGroup(SimObject *obj)
{
   SimGroup *group = dynamic_cast<SimGroup *>(obj);
   return (group && typeid(*group) == typeid(SimGroup)) ? group : nullptr;
}

SimGroup::~SimGroup()
{
   for (U32 i = 0; i < objectList.size(); i++)
      nameDictionary.remove(objectList[i]);

   // Members were unregistered by onRemove; now they are destroyed, highest
   // id first. Each is taken off the list before its destructor runs, so a
   // member that is itself a group never sees a stale list. A plain group
   // member is emptied the same way, its members first, before it is
   // destroyed: the order of nested destructors, without their nesting.
   objectList.sortId();
   Vector<SimGroup *> pending;
   pending.push_back(this);
   while (pending.size())
   {
      SimGroup *group = pending.last();
      if (group->objectList.empty())
      {
         pending.pop_back();
         if (group != this)
            delete group;
         continue;
      }
      SimObject *obj = group->objectList.last();
      group->objectList.decrement();
      obj->mGroup = nullptr;
      SimGroup *inner = plainGroup(obj);
      if (!inner || inner->objectList.empty())
      {
         delete obj;
         continue;
      }
      for (U32 i = 0; i < inner->objectList.size(); i++)
         inner->nameDictionary.remove(inner->objectList[i]);
      inner->objectList.sortId();
      pending.push_back(inner);
   }
}

void SimGroup::addObject(SimObject *obj)
{
   if (obj->mGroup == this)
      return;
   // A group that took in itself or a group it sits in would close a loop of
   // ownership: the loop leaves the tree under the root, is never freed, and
   // walks through it never end. Such an add is refused and nothing moves.
   // Only a group with members can sit above this one, so adding a new or
   // empty group (how a script builds a deep chain) needs no walk.
   SimGroup *objGroup = dynamic_cast<SimGroup *>(obj);
   bool mayHoldThis = obj == this || (objGroup && !objGroup->empty());
   for (SimGroup *up = this; mayHoldThis && up; up = up->mGroup)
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
   // have already left are passed over. A plain group member is unregistered
   // inside this walk, in the order its own onRemove would give: its
   // members (highest id first, each fully), then the rest of its onRemove
   // and of its unregistration.
   struct Frame
   {
      SimGroup *group;
      S32       next;   // the member taken next, counting down
   };
   Vector<Frame> frames;
   objectList.sortId();
   frames.push_back({ this, S32(objectList.size()) - 1 });
   while (frames.size())
   {
      SimGroup *group = frames.last().group;
      S32 i = frames.last().next--;
      if (i < 0)
      {
         frames.pop_back();
         if (group == this)
            break;
         group->SimSet::onRemove();
         group->finishUnregister();
         group->mGroup = frames.last().group;
         continue;
      }
      if (U32(i) >= group->objectList.size())
         continue;
      SimObject *obj = group->objectList[i];
      if (obj->mFlags.test(Removed))
         continue;
      obj->onGroupRemove();
      obj->mGroup = nullptr;
      if (SimGroup *inner = plainGroup(obj))
      {
         inner->mFlags.set(Removed);
         inner->objectList.sortId();
         frames.push_back({ inner, S32(inner->objectList.size()) - 1 });
         continue;
      }
      obj->unregisterObject();
      obj->mGroup = group;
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
