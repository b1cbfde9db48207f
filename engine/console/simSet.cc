//-----------------------------------------------------------------------------
// SimObjectList, SimSet, SimSetIterator, and the set's console methods.
//-----------------------------------------------------------------------------
#include "console/simSet.h"
#include "console/simManager.h"
#include "console/simText.h"
#include "core/stream.h"

// Keeps ordered lists of object pointers and pairs each SimSet membership with a deletion watch:
// adding an object starts the watch, removing it ends it. A member that leaves the simulation
// comes back through onDeleteNotify into removeObject, so its list entry goes too. The console
// functions turn script arguments into objects and then call these same set methods. Writing and
// walking both descend into nested sets, and both remember which sets are open, because membership
// can form loops.
IMPLEMENT_CONOBJECT(SimSet);

//-----------------------------------------------------------------------------
// SimObjectList
//-----------------------------------------------------------------------------

// The index is built when a search first needs it, so a list that is sorted
// and then emptied (a group being torn down) never builds it again.
void SimObjectList::buildIndex()
{
   mPositions.clear();
   for (U32 i = 0; i < size(); i++)
      mPositions.insert(uintptr_t((*this)[i]), i);
   mIndexed = true;
}

void SimObjectList::indexFrom(U32 first)
{
   if (!mIndexed)
      return;
   for (U32 i = first; i < size(); i++)
      mPositions.insert(uintptr_t((*this)[i]), i);
}

// The lists hold each object once (every add checks), so an object that
// leaves the list leaves the index.
void SimObjectList::unindex(SimObject *obj)
{
   if (mIndexed)
      mPositions.remove(uintptr_t(obj));
}

S32 SimObjectList::find_next(SimObject *obj)
{
   if (!mIndexed)
   {
      if (size() < IndexFrom)
         return Parent::find_next(obj);
      buildIndex();
   }
   U32 *at = mPositions.find(uintptr_t(obj));
   if (!at)
      return -1;
   if (*at < size() && (*this)[*at] == obj)
      return S32(*at);
   // Reordered through address(): found by a walk and put right.
   S32 found = Parent::find_next(obj);
   if (found == -1)
      mPositions.remove(uintptr_t(obj));
   else
      *at = U32(found);
   return found;
}

void SimObjectList::push_back(SimObject *obj)
{
   Parent::push_back(obj);
   indexFrom(size() - 1);
}

void SimObjectList::insert(U32 index, SimObject *obj)
{
   Parent::insert(index, obj);
   indexFrom(index);
}

void SimObjectList::erase(U32 index)
{
   SimObject *obj = (*this)[index];
   Parent::erase(index);
   indexFrom(index);
   unindex(obj);
}

void SimObjectList::erase_fast(U32 index)
{
   SimObject *obj = (*this)[index];
   Parent::erase_fast(index);
   unindex(obj);
   // Only the last member moved: into the hole.
   if (mIndexed && index < size())
      mPositions.insert(uintptr_t((*this)[index]), index);
}

void SimObjectList::decrement()
{
   SimObject *obj = last();
   Parent::decrement();
   unindex(obj);
}

void SimObjectList::pushBack(SimObject *obj)
{
   if (find_next(obj) == -1)
      push_back(obj);
}

// erase closes the gap in order, so the other members keep their sequence: forcing a to the back
// of [a, b, c] gives [b, c, a].
void SimObjectList::pushBackForce(SimObject *obj)
{
   S32 at = find_next(obj);
   if (at != -1)
      erase(U32(at));
   push_back(obj);
}

void SimObjectList::pushFront(SimObject *obj)
{
   if (find_next(obj) == -1)
      insert(0, obj);
}

// erase_fast fills the hole with the last element, so removing b from [a, b, c, d] leaves [a, d,
// c]. A caller that depends on list order across a removal needs removeStable.
void SimObjectList::remove(SimObject *obj)
{
   S32 at = find_next(obj);
   if (at != -1)
      erase_fast(U32(at));
}

void SimObjectList::removeStable(SimObject *obj)
{
   S32 at = find_next(obj);
   if (at != -1)
      erase(U32(at));
}

S32 SimObjectList::compareId(SimObject *const *a, SimObject *const *b)
{
   // Compared rather than subtracted: ids above 0x7FFFFFFF (the root group)
   // would make a difference change sign.
   U32 ia = (*a)->getId(), ib = (*b)->getId();
   return ia < ib ? -1 : (ia > ib ? 1 : 0);
}

void SimObjectList::sortId()
{
   if (size() > 1)
   {
      sort(compareId);
      if (mIndexed)
      {
         mPositions.clear();
         mIndexed = false;
      }
   }
}

//-----------------------------------------------------------------------------
// SimSet
//-----------------------------------------------------------------------------

void SimSet::addObject(SimObject *obj)
{
   // A repeated add must stop before deleteNotify, or one list entry would be paired with two
   // watches.
   if (objectList.contains(obj))
      return;
   objectList.push_back(obj);
   deleteNotify(obj);
}

// The order of the remaining members may change. The watch is dropped even when obj is not in the
// list, so a caller that is unsure tests isMember first, as cSimSetremove does.
void SimSet::removeObject(SimObject *obj)
{
   objectList.remove(obj);
   clearNotify(obj);
}

void SimSet::pushObject(SimObject *obj)
{
   // A member that is moved keeps its single watch.
   bool present = objectList.contains(obj);
   objectList.pushBackForce(obj);
   if (!present)
      deleteNotify(obj);
}

void SimSet::popObject()
{
   if (objectList.empty())
      return;
   // Goes through the virtual removeObject, so a derived set's own removal work runs as well and
   // the watch ends with the entry.
   removeObject(objectList.last());
}

// Changes positions only; the watches stay as they are. Returns false, with the list untouched,
// when obj or a non-null target is not a member.
bool SimSet::reOrder(SimObject *obj, SimObject *target)
{
   S32 from = objectList.find_next(obj);
   if (from == -1)
      return false;
   if (obj == target)
      return true;

   if (!target)
   {
      // obj was found, so the list holds at least one element and size() - 1 cannot wrap.
      if (U32(from) != objectList.size() - 1)
      {
         objectList.erase(U32(from));
         objectList.push_back(obj);
      }
      return true;
   }

   if (objectList.find_next(target) == -1)
      return false;
   objectList.erase(U32(from));
   // The target is looked up again because the erase may have shifted it. Moving a before d in [a,
   // b, c, d] leaves [b, c, d] after the erase, where d is now at 2, and the insert gives [b, c,
   // a, d]; the old index 3 would have put a after d.
   objectList.insert(U32(objectList.find_next(target)), obj);
   return true;
}

void SimSet::onRemove()
{
   objectList.sortId();
   // The signed index lets the loop end below zero; for an empty set it starts at -1 and the body
   // does not run.
   for (S32 i = S32(objectList.size()) - 1; i >= 0; i--)
      clearNotify(objectList[i]);
   Parent::onRemove();
}

// Dropping the entry here keeps the list from holding a pointer to an object that may soon be
// destroyed.
void SimSet::onDeleteNotify(SimObject *obj)
{
   removeObject(obj);
   Parent::onDeleteNotify(obj);
}

SimObject *SimSet::findObject(const char *path)
{
   const char *rest = nullptr;
   StringTableEntry name = Sim::lookupPathSegment(path, &rest);
   if (!name)
      return nullptr;
   // Names are interned, so comparing pointers is enough. The first member with the name decides
   // the result: if the rest of the path fails below it, later members of the same name are not
   // tried.
   for (U32 i = 0; i < objectList.size(); i++)
      if (objectList[i]->getName() == name)
         return rest ? objectList[i]->findObject(rest) : objectList[i];
   return nullptr;
}

namespace
{
// The sets whose write is under way, outermost first.
Vector<SimSet *> sSetsBeingWritten;
} // namespace

void SimSet::write(Stream &stream, U32 tabStop, U32 flags)
{
   // Scripts can make a set hold itself, directly or through nested sets or
   // groups. A set met again inside its own write is skipped: its block is
   // already open, and writing it again would never end.
   if (sSetsBeingWritten.contains(this))
      return;
   sSetsBeingWritten.push_back(this);

   // Bit 0 of flags asks for selected objects only. An unselected set opens no block of its own
   // but still passes the request on, since a selected object may sit deeper down. Its members are
   // written at the same tabStop because no enclosing block was added.
   if ((flags & 1) && !isSelected())
   {
      for (U32 i = 0; i < objectList.size(); i++)
         objectList[i]->write(stream, tabStop, flags);
   }
   else
   {
      SimText::writeObjectHead(stream, tabStop, getClassName(), getName());
      writeFields(stream, tabStop + 1);
      if (objectList.size())
      {
         SimText::writeText(stream, "\r\n");
         for (U32 i = 0; i < objectList.size(); i++)
            objectList[i]->write(stream, tabStop + 1, flags);
      }
      SimText::writeObjectTail(stream, tabStop);
   }

   // The early return above happens before the push, so each push is matched by this pop, and a
   // set that appears in two separate branches is written in both.
   sSetsBeingWritten.pop_back();
}

//-----------------------------------------------------------------------------
// SimSetIterator
//-----------------------------------------------------------------------------

SimSetIterator::SimSetIterator(SimSet *set)
{
   if (set && !set->empty())
      push(set);
}

// Sets nest as deep as scripts make them, so the stack is not searched.
bool SimSetIterator::isOnStack(SimSet *set) const
{
   return onStack.find(uintptr_t(set)) != nullptr;
}

void SimSetIterator::push(SimSet *set)
{
   stack.push_back({ set, set->begin() });
   U32 *count = onStack.find(uintptr_t(set));
   if (count)
      (*count)++;
   else
      onStack.insert(uintptr_t(set), 1);
}

void SimSetIterator::pop()
{
   SimSet *set = stack.last().set;
   stack.pop_back();
   U32 *count = onStack.find(uintptr_t(set));
   if (count && !--*count)
      onStack.remove(uintptr_t(set));
}

SimObject *SimSetIterator::operator*()
{
   return stack.empty() ? nullptr : *stack.last().itr;
}

SimObject *SimSetIterator::operator++()
{
   if (stack.empty())
      return nullptr;

   // Sets do not own their members, so scripts may make a set hold itself
   // or a set that holds it. A set already being walked is visited but not
   // entered again, which keeps such a loop from running forever.
   SimSet *set = dynamic_cast<SimSet *>(*stack.last().itr);
   if (set && !set->empty() && !isOnStack(set))
   {
      push(set);
      return *set->begin();
   }

   while (++stack.last().itr == stack.last().set->end())
   {
      pop();
      if (stack.empty())
         return nullptr;
   }
   return *stack.last().itr;
}

//-----------------------------------------------------------------------------
// Console methods
//-----------------------------------------------------------------------------

namespace
{
// The object a set method runs on; null when the namespace reached a
// non-set object.
SimSet *asSet(SimObject *obj)
{
   return dynamic_cast<SimSet *>(obj);
}

// An object scripts may see: found and not a network ghost.
SimObject *findVisible(const char *name)
{
   SimObject *obj = Sim::findObject(name);
   return (obj && !obj->isClientGhost()) ? obj : nullptr;
}
} // namespace

static void cSimSetlistObjects(SimObject *obj, S32, const char **)
{
   SimSet *set = asSet(obj);
   if (!set)
      return;
   for (SimSet::iterator i = set->begin(); i != set->end(); i++)
   {
      SimObject *member = *i;
      if (member->isClientGhost())
         continue;
      const char *marker = dynamic_cast<SimSet *>(member) ? "(g)" : "";
      if (member->getName())
         Con::printf("   %d,\"%s\": %s %s", S32(member->getId()), member->getName(), member->getClassName(), marker);
      else
         Con::printf("   %d: %s %s", S32(member->getId()), member->getClassName(), marker);
   }
}
static ConsoleConstructor gSimSetlistObjectsobj("SimSet", "listObjects", cSimSetlistObjects, "set.listObjects();", 2, 2);

static void cSimSetadd(SimObject *obj, S32 argc, const char *argv[])
{
   SimSet *set = asSet(obj);
   if (!set)
      return;
   // Script arguments start at argv[2]. A name that fails is reported and the loop goes on, so the
   // remaining objects are still added.
   for (S32 i = 2; i < argc; i++)
   {
      SimObject *member = findVisible(argv[i]);
      if (member)
         set->addObject(member);
      else
         Con::printf("Set::add: Object \"%s\" doesn't exist", argv[i]);
   }
}
static ConsoleConstructor gSimSetaddobj("SimSet", "add", cSimSetadd, "set.add(obj1,...)", 3, 0);

static void cSimSetremove(SimObject *obj, S32 argc, const char *argv[])
{
   SimSet *set = asSet(obj);
   if (!set)
      return;
   for (S32 i = 2; i < argc; i++)
   {
      SimObject *member = findVisible(argv[i]);
      if (member && set->isMember(member))
         set->removeObject(member);
      else
         Con::printf("Set::remove: Object \"%s\" does not exist in set", argv[i]);
   }
}
static ConsoleConstructor gSimSetremoveobj("SimSet", "remove", cSimSetremove, "set.remove(obj1,...)", 3, 0);

static void cSimSetclear(SimObject *obj, S32, const char **)
{
   SimSet *set = asSet(obj);
   // Each removal shortens the list, which is what ends the loop. Taking first() anew each time
   // matters because removeObject may move another member into that slot.
   while (set && !set->empty())
      set->removeObject(set->first());
}
static ConsoleConstructor gSimSetclearobj("SimSet", "clear", cSimSetclear, "set.clear()", 2, 2);

static S32 cSimSetgetCount(SimObject *obj, S32, const char **)
{
   SimSet *set = asSet(obj);
   return set ? S32(set->size()) : 0;
}
static ConsoleConstructor gSimSetgetCountobj("SimSet", "getCount", cSimSetgetCount, "set.getCount()", 2, 2);

static S32 cSimSetgetObject(SimObject *obj, S32, const char *argv[])
{
   SimSet *set = asSet(obj);
   S32 index = dAtoi(argv[2]);
   // The sign is tested before the cast to U32, where a negative index would become a huge one.
   if (!set || index < 0 || index >= S32(set->size()))
   {
      Con::printf("Set::getObject index out of range.");
      return -1;
   }
   SimObject *member = set->at(U32(index));
   // A ghost gives -1 without a message, yet it still counts in getCount, so indices stay aligned
   // with the list.
   return member->isClientGhost() ? -1 : S32(member->getId());
}
static ConsoleConstructor gSimSetgetObjectobj("SimSet", "getObject", cSimSetgetObject, "set.getObject(objIndex)", 3, 3);

static bool cSimSetisMember(SimObject *obj, S32, const char *argv[])
{
   SimSet *set = asSet(obj);
   SimObject *member = findVisible(argv[2]);
   if (!member)
   {
      Con::printf("SimSet::isMember: %s is not an object.", argv[2]);
      return false;
   }
   return set && set->isMember(member);
}
static ConsoleConstructor gSimSetisMemberobj("SimSet", "isMember", cSimSetisMember, "set.isMember(object)", 3, 3);

static void cSimSetbringToFront(SimObject *obj, S32, const char *argv[])
{
   SimSet *set = asSet(obj);
   SimObject *member = Sim::findObject(argv[2]);
   // first() needs a non-empty list. A member already in front is its own target, which reOrder
   // accepts without moving anything.
   if (set && member && !set->empty())
      set->reOrder(member, set->first());
}
static ConsoleConstructor gSimSetbringToFrontobj("SimSet", "bringToFront", cSimSetbringToFront, "set.bringToFront(object)", 3, 3);

static void cSimSetpushToBack(SimObject *obj, S32, const char *argv[])
{
   SimSet *set = asSet(obj);
   SimObject *member = Sim::findObject(argv[2]);
   // A null target selects the move to the end; an object outside the set is refused by reOrder
   // and nothing changes.
   if (set && member)
      set->reOrder(member, nullptr);
}
static ConsoleConstructor gSimSetpushToBackobj("SimSet", "pushToBack", cSimSetpushToBack, "set.pushToBack(object)", 3, 3);
