//-----------------------------------------------------------------------------
// SimGroup: a set that owns its members.
//
// Every object belongs to at most one group; adding it to another group
// takes it out of the old one. Unregistering a group unregisters its
// members (highest id first) and destroying it destroys them. A group's
// named members have their own name index, which paths descend through.
//-----------------------------------------------------------------------------
#ifndef _EF_SIMGROUP_H_
#define _EF_SIMGROUP_H_

#include "console/simSet.h"
#include "console/simDictionary.h"

class SimGroup : public SimSet
{
   typedef SimSet Parent;

   friend class SimObject;   // keeps nameDictionary in step on renames

 protected:
   SimNameDictionary nameDictionary;

 public:
   DECLARE_CONOBJECT(SimGroup);
   ~SimGroup() override;                            // destroys the members

   void       addObject(SimObject *obj) override;   // take ownership (from any other group)
   void       addObject(SimObject *obj, const char *name);   // the same under a new name
   void       removeObject(SimObject *obj) override; // give up ownership
   void       onRemove() override;                  // unregister the members, highest id first
   SimObject *findObject(const char *path) override; // named member, then down the path
   bool       processArguments(S32 argc, const char **argv) override;  // accepts any

   SimNameDictionary &getNameDictionary() { return nameDictionary; }
};

#endif // _EF_SIMGROUP_H_
