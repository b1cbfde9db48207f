//-----------------------------------------------------------------------------
// SimSet: an ordered list of objects that watches its members, so a member
// that leaves the simulation leaves the set by itself. SimObjectList is the
// list; SimSetIterator walks a set and every set nested in it.
//-----------------------------------------------------------------------------
#ifndef _EF_SIMSET_H_
#define _EF_SIMSET_H_

#include "console/simObject.h"
#include "core/tVector.h"
#include "console/wordMap.h"

/// A list of object pointers; removal moves the last element into the hole.
/// A list past a few members keeps an index from member to position beside
/// it (built on the first search that needs it, dropped when the list is
/// sorted), so membership and removal do not walk the list. Every change goes
/// through these members; a reordering made through address() is repaired
/// as it is met, since each position taken from the index is checked.
class SimObjectList : private Vector<SimObject *>
{
   typedef Vector<SimObject *> Parent;
   enum { IndexFrom = 16 };              // members from which the index is kept

   static S32 compareId(SimObject *const *a, SimObject *const *b);

   WordMap<U32> mPositions;
   bool         mIndexed;

   void buildIndex();                    // every position entered
   void indexFrom(U32 first);            // positions of first.. entered anew, when indexed
   void unindex(SimObject *obj);         // its position dropped

 public:
   using Parent::iterator;
   using Parent::const_iterator;
   using Parent::begin;
   using Parent::end;
   using Parent::size;
   using Parent::empty;
   using Parent::first;
   using Parent::last;
   using Parent::address;
   using Parent::operator[];

   SimObjectList() : mIndexed(false) {}

   S32  find_next(SimObject *obj);       // position of obj, -1 when absent
   bool contains(SimObject *obj) { return find_next(obj) != -1; }
   void push_back(SimObject *obj);       // append (duplicates not checked)
   void insert(U32 index, SimObject *obj); // before index
   void erase(U32 index);                // order kept
   void erase_fast(U32 index);           // the last element moves into the hole
   void decrement();                     // drop the last element

   void pushBack(SimObject *obj);        // append unless present
   void pushBackForce(SimObject *obj);   // move to the end, appending if absent
   void pushFront(SimObject *obj);       // insert at the front unless present
   void remove(SimObject *obj);          // order not kept
   void removeStable(SimObject *obj);    // order kept
   void sortId();                        // ascending id
};

class SimSet : public SimObject
{
   typedef SimObject Parent;

 protected:
   SimObjectList objectList;

 public:
   typedef SimObjectList::iterator iterator;

   DECLARE_CONOBJECT(SimSet);

   //--- list operations
   virtual void addObject(SimObject *obj);     // append (no duplicate) and watch it
   virtual void removeObject(SimObject *obj);  // drop and stop watching
   virtual void pushObject(SimObject *obj);    // move or append to the end and watch it
   virtual void popObject();                   // remove the last member

   bool reOrder(SimObject *obj, SimObject *target = nullptr);  // obj before target (null: to the end)

   iterator   begin()           { return objectList.begin(); }
   iterator   end()             { return objectList.end(); }
   SimObject *first()           { return objectList.first(); }
   SimObject *last()            { return objectList.last(); }
   SimObject *at(U32 i)         { return objectList[i]; }
   U32        size() const      { return objectList.size(); }
   bool       empty() const     { return objectList.empty(); }
   bool       isMember(SimObject *obj) { return objectList.contains(obj); }

   //--- SimObject
   void       onRemove() override;                      // stop watching every member
   void       onDeleteNotify(SimObject *obj) override;  // a member left: drop it
   SimObject *findObject(const char *name) override;    // member by name, then down the path
   void       write(Stream &stream, U32 tabStop, U32 flags = 0) override;  // the set and its members
};

/// Pre-order walk over a set and every set nested in it: a set is visited
/// before its members, members in list order. A set met again inside its
/// own walk is visited once more but not entered.
class SimSetIterator
{
   struct Entry
   {
      SimSet           *set;
      SimSet::iterator  itr;
   };
   Vector<Entry> stack;
   WordMap<U32>  onStack;                // how often each set is on the stack

   bool isOnStack(SimSet *set) const;    // the set is being walked already
   void push(SimSet *set);
   void pop();

 public:
   SimSetIterator(SimSet *set);
   SimObject *operator++();              // the next object, or null at the end
   SimObject *operator*();               // the current object, or null at the end
};

#endif // _EF_SIMSET_H_
