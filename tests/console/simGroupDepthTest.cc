//-----------------------------------------------------------------------------
// Nested groups: torn down in the order nested calls would give, and without
// nesting the calls, so a chain deeper than the machine stack could follow
// builds, refuses a cycle and deletes cleanly.
//-----------------------------------------------------------------------------
#include <pthread.h>

#include "console/simFixture.h"

TEST_F(SimTest, NestedGroupsLeaveMembersFirstHighestIdFirst)
{
   SimTestWatcher *w = make<SimTestWatcher>();
   SimGroup *top = make<SimGroup>();
   SimGroup *mid = make<SimGroup>(nullptr, 510);
   SimGroup *low = make<SimGroup>(nullptr, 513);
   top->addObject(make<SimObject>(nullptr, 500));
   top->addObject(mid);
   top->addObject(make<SimObject>(nullptr, 520));
   mid->addObject(make<SimObject>(nullptr, 512));
   mid->addObject(low);
   mid->addObject(make<SimObject>(nullptr, 511));
   low->addObject(make<SimObject>(nullptr, 514));
   for (U32 id : { 500u, 510u, 511u, 512u, 513u, 514u, 520u })
      w->deleteNotify(Sim::findObject(SimObjectId(id)));

   top->deleteObject();
   EXPECT_EQ(w->heard, (std::vector<SimObjectId>{ 520, 514, 513, 512, 511, 510, 500 }));
   for (U32 id : { 500u, 510u, 511u, 512u, 513u, 514u, 520u })
      EXPECT_EQ(Sim::findObject(SimObjectId(id)), nullptr) << id;
   w->deleteObject();
}

namespace
{
   const U32 ChainDepth = 20000;

   // Builds a chain of groups both ways a script would (adding a new group
   // to the deepest one, and adding the chain so far to a new top), checks
   // that closing the loop is still refused, and deletes both chains.
   void *buildAndDeleteChains(void *result)
   {
      SimGroup *root = new SimGroup;
      root->registerObject();
      SimGroup *deepest = root;
      for (U32 i = 0; i < ChainDepth; i++)
      {
         SimGroup *g = new SimGroup;
         g->registerObject();
         deepest->addObject(g);
         deepest = g;
      }
      deepest->addObject(root);
      bool refused = root->getGroup() == nullptr;

      SimGroup *top = new SimGroup;
      top->registerObject();
      for (U32 i = 0; i < ChainDepth; i++)
      {
         SimGroup *g = new SimGroup;
         g->registerObject();
         g->addObject(top);
         top = g;
      }
      SimObjectId lastId = top->getId();
      SimObjectId deepestId = deepest->getId();

      root->deleteObject();
      top->deleteObject();
      *static_cast<bool *>(result) = refused && !Sim::findObject(lastId) && !Sim::findObject(deepestId);
      return nullptr;
   }
}

TEST_F(SimTest, DeepGroupChainsBuildAndDeleteOnASmallStack)
{
   // Far less stack than one nested call per level would take.
   pthread_attr_t attr;
   pthread_attr_init(&attr);
   pthread_attr_setstacksize(&attr, 512 * 1024);
   bool ok = false;
   pthread_t thread;
   ASSERT_EQ(pthread_create(&thread, &attr, buildAndDeleteChains, &ok), 0);
   pthread_join(thread, nullptr);
   pthread_attr_destroy(&attr);
   EXPECT_TRUE(ok);
}
