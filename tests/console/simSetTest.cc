//-----------------------------------------------------------------------------
// Sets, groups, paths, name dictionaries, the set iterator, data blocks and
// the set console methods.
//-----------------------------------------------------------------------------
#include "simFixture.h"
#include "core/bitStream.h"
#include "console/console.h"

namespace
{

// Checks how sets and groups order, own, find and release their objects, from C++ and from script,
// and how data blocks get their table indexes. A typical test builds objects with make, changes a
// set, then compares its exact order with an expected list, using members to copy the contents
// out. Table-driven tests loop over cases and stream the case text into the failure message. The
// Sim tree and the two data block managers are global, so tests usually delete their objects and
// flush the tables before they end.
std::vector<SimObject *> members(SimSet *set)
{
   return std::vector<SimObject *>(set->begin(), set->end());
}

TEST_F(SimTest, SetOrderAfterRemovePushAndReorder)
{
   SimSet *set = make<SimSet>();
   SimObject *a = make(), *b = make(), *c = make();
   // Empties the set through first() instead of deleting the members, so the same a, b and c serve
   // again in the next case.
   auto reset = [&] {
      while (!set->empty())
         set->removeObject(set->first());
      set->addObject(a);
      set->addObject(b);
      set->addObject(c);
   };

   // One operation on a fresh a, b, c, with the value it must return and the order it must leave.
   struct Case
   {
      const char                       *what;
      // Operations with no result of their own return true, so one signature serves them and
      // reOrder alike.
      std::function<bool()>             op;
      bool                              result;
      std::vector<SimObject *>          order;
   };
   // removeObject fills the hole with the last member instead of shifting, so removing a from a,
   // b, c leaves c, b. pushObject on a member moves it to the end and keeps the others in order,
   // and reOrder with a null target does the same. When either argument of reOrder is not a
   // member, it returns false and the order stays as it was.
   const Case cases[] = {
      { "remove the middle", [&] { set->removeObject(b); return true; }, true, { a, c } },
      { "remove the first", [&] { set->removeObject(a); return true; }, true, { c, b } },
      { "add a member again", [&] { set->addObject(a); return true; }, true, { a, b, c } },
      { "push a member", [&] { set->pushObject(a); return true; }, true, { b, c, a } },
      { "pop", [&] { set->popObject(); return true; }, true, { a, b } },
      { "first to front", [&] { return set->reOrder(a, a); }, true, { a, b, c } },
      { "last before first", [&] { return set->reOrder(c, a); }, true, { c, a, b } },
      { "first to the end", [&] { return set->reOrder(a, nullptr); }, true, { b, c, a } },
      { "last to the end", [&] { return set->reOrder(c, nullptr); }, true, { a, b, c } },
      { "non-member", [&] { return set->reOrder(set, a); }, false, { a, b, c } },
      { "non-member target", [&] { return set->reOrder(a, set); }, false, { a, b, c } },
   };
   for (const Case &cs : cases)
   {
      reset();
      // The operation has to run before the order is read, so these two checks cannot be swapped.
      EXPECT_EQ(cs.op(), cs.result) << cs.what;
      EXPECT_EQ(members(set), cs.order) << cs.what;
   }

   // Pushing or adding a member twice leaves one watch: deleting the set
   // and then the member must not reach the destroyed set.
   set->pushObject(a);
   set->addObject(a);
   set->deleteObject();
   a->deleteObject();
   b->deleteObject();
   c->deleteObject();
}

// A group owns its members and an object sits in one group at a time, while a plain set only
// refers to its members. The test moves one child away before deleting the first group, then
// checks that the child lives on and that what stayed behind is gone, two levels deep.
TEST_F(SimTest, GroupOwnsMembersAndMovesThemBetweenGroups)
{
   SimGroup *g1 = make<SimGroup>();
   SimGroup *g2 = make<SimGroup>();
   SimSet *watchers = make<SimSet>();
   SimObject *child = make<SimObject>("kid");
   SimGroup *sub = make<SimGroup>("sub");
   SimObject *grandchild = make<SimObject>("grand");
   g1->addObject(child);
   g1->addObject(sub);
   sub->addObject(grandchild);
   watchers->addObject(grandchild);
   SimObjectPtr<SimObject> gcPtr(grandchild);

   // Adding to a second group is a move: g1 loses the member and its name entry, and g2 gains
   // both. The lookups by name check that the dictionaries follow the member lists.
   g2->addObject(child);
   EXPECT_EQ(child->getGroup(), g2);
   EXPECT_EQ(members(g1), std::vector<SimObject *>{ sub });
   EXPECT_EQ(g1->findObject("kid"), nullptr);
   EXPECT_EQ(g2->findObject("kid"), child);

   // Save the ids now, since sub and grandchild are destroyed along with g1 and their pointers
   // cannot be used afterwards.
   SimObjectId subId = sub->getId(), gcId = grandchild->getId();
   g1->deleteObject();
   EXPECT_EQ(Sim::findObject(subId), nullptr);
   EXPECT_EQ(Sim::findObject(gcId), nullptr);
   // Destroying the grandchild must also clear the smart pointer and take it out of the watching
   // set, which does not own it.
   EXPECT_TRUE(gcPtr.isNull());
   EXPECT_TRUE(watchers->empty());
   EXPECT_EQ(child->getGroup(), g2);
   g2->deleteObject();
   watchers->deleteObject();
}

TEST_F(SimTest, GroupUnregistersMembersHighestIdFirst)
{
   SimTestWatcher *w = make<SimTestWatcher>();
   SimGroup *g = make<SimGroup>();
   std::vector<SimObjectId> ids;
   // The insertion order 300, 100, 200 differs from the expected 300, 200, 100 both forwards and
   // backwards, so the check cannot pass by following the member list in either direction.
   for (U32 id : { 300u, 100u, 200u })
   {
      SimObject *obj = make<SimObject>(nullptr, id);
      g->addObject(obj);
      // Asks for w to be told when obj is deleted; the ids it hears of, in order, end up in heard.
      w->deleteNotify(obj);
   }
   g->deleteObject();
   EXPECT_EQ(w->heard, (std::vector<SimObjectId>{ 300, 200, 100 }));
   w->deleteObject();
}

// Members go highest id first, so 403 is removed, then the killer at 402 while its victim 401 is
// still waiting its turn. The group must cope with a member that disappears during its own removal
// loop and still reach 400.
TEST_F(SimTest, GroupSurvivesMembersDeletingSiblingsWhileItIsRemoved)
{
   SimGroup *g = make<SimGroup>();
   SimObject *low = make<SimObject>(nullptr, 400);
   SimObject *victim = make<SimObject>(nullptr, 401);
   SimTestSiblingKiller *killer = make<SimTestSiblingKiller>(nullptr, 402);
   SimObject *high = make<SimObject>(nullptr, 403);
   killer->victim = victim;
   // The cast gives the braced list a single element type; with mixed pointer types the loop would
   // not compile.
   for (SimObject *o : { low, victim, (SimObject *)killer, high })
      g->addObject(o);
   g->deleteObject();
   for (U32 id : { 400u, 401u, 402u, 403u })
      EXPECT_EQ(Sim::findObject(SimObjectId(id)), nullptr) << id;
}

// Covers the ways a text can name an object: an id, a global name, or a path that starts from
// either of them or, with a leading slash, from the root group.
TEST_F(SimTest, FindObjectByIdNameAndPath)
{
   SimGroup *top = make<SimGroup>("Top", 5);
   SimGroup *child = make<SimGroup>("child");
   SimObject *grand = make<SimObject>("grand");
   SimSet *set = make<SimSet>("aSet");
   SimObject *leaf = make<SimObject>("leaf");
   top->addObject(child);
   child->addObject(grand);
   set->addObject(leaf);
   Sim::getRootGroup()->addObject(top);

   struct Case { const char *path; SimObject *expect; };
   // The first part of a path picks the start, and later parts are looked up by name inside the
   // object found so far, ignoring case. Thus 5/child/grand goes from id 5 to child to grand. A
   // plain set can be a step as well as a group, as aSet/leaf shows. An unknown part gives null,
   // not the last object that was found.
   const Case cases[] = {
      { "5", top },
      { "5/child", child },
      { "5/child/grand", grand },
      { "Top/child/GRAND", grand },
      { "/Top/child", child },
      { "/top/child/grand", grand },
      { "5/child/grand/more", nullptr },       // through an object that is no set
      { "5/nobody", nullptr },
      { "99999/child", nullptr },
      { "aSet/leaf", leaf },
      { "aSet/nobody", nullptr },
      { "/aSet", nullptr },                     // not in the root group
      { "child", child },
      { "", nullptr },
      { "/", nullptr },
   };
   for (const Case &c : cases)
      EXPECT_EQ(Sim::findObject(c.path), c.expect) << c.path;
   EXPECT_EQ(Sim::findObject(SimObjectId(Sim::RootGroupId)), Sim::getRootGroup());
   // Deleting top also deletes child and grand, which it owns. The set does not own leaf, so leaf
   // needs a deletion of its own.
   top->deleteObject();
   set->deleteObject();
   leaf->deleteObject();
}

TEST_F(SimTest, IdTextFindsTheRootGroupButMinusOneNamesNothing)
{
   SimGroup *top = make<SimGroup>("RootMember");
   Sim::getRootGroup()->addObject(top);
   SimGroup *root = Sim::getRootGroup();

   // Only text that starts with a digit is an id. "-1" is what nameToID and
   // getGroup give for "nothing", so it must never resolve to an object.
   struct Case { const char *text; SimObject *expect; };
   // The root's id is 4294967295, the largest 32-bit value and the same bits as -1, so parsing a
   // sign or clamping a larger number would wrongly reach the root. Going one over, to 4294967296,
   // must find nothing, with or without a path behind it.
   const Case cases[] = {
      { "4294967295", root },            // the root's id, unsigned
      { "4294967295/RootMember", top },
      { "-1", nullptr },
      { "-1/RootMember", nullptr },
      { "-", nullptr },
      { "4294967296", nullptr },         // beyond 32 bits: no object, not a clamped id
      { "04294967295", root },           // leading zeros read as part of the number
      { "4294967295x", root },           // the id ends at the first non-digit
      { "4294967295x/RootMember", top },
      { "4294967296/RootMember", nullptr },
      { "99999999999999999999999", nullptr },
   };
   for (const Case &c : cases)
      EXPECT_EQ(Sim::findObject(c.text), c.expect) << c.text;

   // The same rule seen from script: a failed nameToID must not produce a value that isObject
   // accepts.
   EXPECT_EQ(std::string(Con::evaluate("return isObject(nameToID(\"NoSuchObjectAnywhere\"));")), "0");
   top->deleteObject();
}

// A group inside its own subtree would make the ownership tree a loop. Each refused add must log
// exactly one message and leave both the parents and the member lists as they were, so the check
// has to come before the object leaves its old group.
TEST_F(SimTest, GroupRefusesToHoldItselfOrAGroupItSitsIn)
{
   SimGroup *outer = make<SimGroup>("CycOuter");
   SimGroup *middle = make<SimGroup>("CycMiddle");
   SimGroup *inner = make<SimGroup>("CycInner");
   Sim::getRootGroup()->addObject(outer);
   outer->addObject(middle);
   middle->addObject(inner);

   struct Case { const char *script; };
   const Case cases[] = {
      { "CycInner.add(CycInner);" },                 // itself
      { "CycInner.add(CycMiddle);" },                // its parent
      { "CycInner.add(CycOuter);" },                 // a farther ancestor
      { "CycMiddle.add(RootGroup);" },            // the root of the whole tree
   };
   for (const Case &c : cases)
   {
      std::vector<std::string> log = captureLog([&] { Con::evaluate(c.script); });
      // Stops here when the count is wrong, because the next line reads log[0].
      ASSERT_EQ(log.size(), 1u) << c.script;
      EXPECT_NE(log[0].find("cannot be added to itself or to a group inside it"), std::string::npos) << log[0];
      EXPECT_EQ(outer->getGroup(), Sim::getRootGroup()) << c.script;
      EXPECT_EQ(middle->getGroup(), outer) << c.script;
      EXPECT_EQ(inner->getGroup(), middle) << c.script;
      EXPECT_EQ(members(inner), std::vector<SimObject *>{}) << c.script;
      EXPECT_EQ(members(middle), std::vector<SimObject *>{ inner }) << c.script;
   }

   // Moving a group down into a sibling's subtree is no loop and still works.
   SimGroup *side = make<SimGroup>("CycSide");
   // side starts next to middle under outer, and inner lies below middle. As inner is not inside
   // side, the move closes no loop.
   outer->addObject(side);
   Con::evaluate("CycInner.add(CycSide);");
   EXPECT_EQ(side->getGroup(), inner);
   // Shutdown frees the whole tree; the sanitized build reports any leak.
}

// Unlike groups, sets own nothing, so they may contain themselves or each other. The iterator must
// then keep itself from descending for ever.
TEST_F(SimTest, SetsMayHoldThemselvesAndIteratorsStillEnd)
{
   SimSet *a = make<SimSet>("LoopA");
   SimSet *b = make<SimSet>("LoopB");
   SimObject *leaf = make();
   // Leaves LoopA holding itself and LoopB, and LoopB holding LoopA; leaf joins LoopB on the next
   // line.
   Con::evaluate("LoopA.add(LoopA); LoopA.add(LoopB); LoopB.add(LoopA);");
   b->addObject(leaf);
   EXPECT_EQ(members(a), (std::vector<SimObject *>{ a, b }));

   // Each set in the loop is visited again where it is met, but not entered.
   std::vector<SimObject *> seen;
   SimSetIterator itr(a);
   for (SimObject *obj = *itr; obj; obj = ++itr)
      seen.push_back(obj);
   // The walk meets a inside itself and does not enter it, enters b, meets a again there without
   // entering it, and ends with leaf.
   EXPECT_EQ(seen, (std::vector<SimObject *>{ a, b, a, leaf }));

   // Deleting a set in the loop leaves the other with no stale member.
   a->deleteObject();
   EXPECT_EQ(members(b), std::vector<SimObject *>{ leaf });
   b->deleteObject();
   leaf->deleteObject();
}

// The table holds 29 entries at its first size. The 30th name, at i equal to 29, makes it grow to
// 59, and names added before the growth must still be found afterwards.
TEST_F(SimTest, GroupNameDictionaryGrowsAndKeepsEveryName)
{
   SimGroup *g = make<SimGroup>();
   std::vector<SimObject *> objs;
   for (int i = 0; i < 30; i++)
   {
      SimObject *obj = make<SimObject>(("grow" + std::to_string(i)).c_str());
      g->addObject(obj);
      objs.push_back(obj);
      EXPECT_EQ(g->getNameDictionary().getTableSize(), i < 29 ? 29 : 59) << i;
   }
   for (int i = 0; i < 30; i++)
      EXPECT_EQ(g->findObject(("grow" + std::to_string(i)).c_str()), objs[i]);
   g->deleteObject();
}

// A nested set is returned before its own members, and the walk then carries on with the outer
// set. An empty nested set is returned like any other member and adds nothing after it.
TEST_F(SimTest, IteratorWalksNestedSetsPreOrder)
{
   SimSet *root = make<SimSet>();
   SimObject *a = make();
   SimSet *inner = make<SimSet>();
   SimObject *b = make(), *c = make();
   SimSet *empty = make<SimSet>();
   SimObject *d = make();
   root->addObject(a);
   root->addObject(inner);
   inner->addObject(b);
   inner->addObject(c);
   root->addObject(empty);
   root->addObject(d);

   std::vector<SimObject *> seen;
   SimSetIterator itr(root);
   for (SimObject *obj = *itr; obj; obj = ++itr)
      seen.push_back(obj);
   EXPECT_EQ(seen, (std::vector<SimObject *>{ a, inner, b, c, empty, d }));

   // Over an empty set the iterator starts at null and stays null when advanced, so the usual loop
   // body does not run.
   SimSetIterator none(empty);
   EXPECT_EQ(*none, nullptr);
   EXPECT_EQ(++none, nullptr);
   for (SimObject *o : { (SimObject *)root, a, (SimObject *)inner, b, c, (SimObject *)empty, d })
      o->deleteObject();
}

TEST_F(SimTest, ManagerCreatesTheWellKnownGroups)
{
   SimGroup *root = Sim::getRootGroup();
   ASSERT_NE(root, nullptr);
   EXPECT_EQ(root->getId(), 0xFFFFFFFFu);
   EXPECT_EQ(Sim::getDataBlockGroup()->getGroup(), root);
   EXPECT_EQ(Sim::gClientGroup->getGroup(), root);
   EXPECT_TRUE(Sim::gGhostAlwaysSet->isProperlyAdded());
   EXPECT_EQ(Sim::findObject("DataBlockGroup"), Sim::getDataBlockGroup());

   // Stopping deletes everything under the root.
   SimObject *obj = make();
   root->addObject(obj);
   SimObjectPtr<SimObject> ptr(obj);
   // Stopping the manager destroys the root group and with it obj, which the smart pointer shows
   // by turning null.
   Sim::stopManager();
   EXPECT_TRUE(ptr.isNull());
   // Start the manager again so that the test ends with the well-known groups in place.
   Sim::startManager();
}

TEST_F(SimTest, ScriptsMayDeleteTheManagersGroups)
{
   // The manager's groups are ordinary objects to scripts; once one is
   // deleted the manager no longer reaches it, and creating objects,
   // scheduling and stopping still work.
   Con::evaluate("ClientGroup.delete(); DataBlockGroup.delete();"
                 "datablock SimDataBlock(SimAfterDBGroup) { a = 1; };");
   EXPECT_EQ(Sim::gClientGroup, nullptr);
   EXPECT_EQ(Sim::getDataBlockGroup(), nullptr);
   SimObject *db = Sim::findObject("SimAfterDBGroup");
   ASSERT_NE(db, nullptr);
   // With its group gone the block belongs to no data block group, so deleteDataBlocks leaves it
   // alive and it is deleted by hand.
   deleteDataBlocks();
   db->deleteObject();

   Con::evaluate("RootGroup.delete(); new SimObject(SimAfterRoot);");
   EXPECT_EQ(Sim::getRootGroup(), nullptr);
   // A leading slash starts from the root group, which no longer exists, so this must give null
   // and not follow a null root. The plain name below still works because it does not depend on
   // the tree.
   EXPECT_EQ(Sim::findObject("/SimAfterRoot"), nullptr);
   SimObject *obj = Sim::findObject("SimAfterRoot");
   ASSERT_NE(obj, nullptr);
   EXPECT_EQ(call({ "schedule", "1", "0", "echo", "x" }), "0") << "no root group to tie the event to";
   obj->deleteObject();
}

//-----------------------------------------------------------------------------
// Data blocks
//-----------------------------------------------------------------------------

TEST_F(SimTest, DataBlocksGetIndexesJoinTheirGroupAndAreFlushed)
{
   // Created with new and not with make, because the block must be given its index by addDataBlock
   // before it is registered.
   SimDataBlock *db1 = new SimDataBlock;
   SimDataBlock *db2 = new SimDataBlock;
   EXPECT_TRUE(db1->getFlags() & SimObject::ModStaticFields);
   ASSERT_TRUE(gServerDBManager.addDataBlock(db1));
   ASSERT_TRUE(gServerDBManager.addDataBlock(db2));
   EXPECT_EQ(db1->getIndex(), 0);
   EXPECT_EQ(db2->getIndex(), 1);
   ASSERT_TRUE(db1->registerObject());
   ASSERT_TRUE(db2->registerObject());
   EXPECT_EQ(db1->getGroup(), Sim::getDataBlockGroup());
   EXPECT_EQ(gServerDBManager.resolveDataBlock(1), db2);
   // Valid indexes run from 0 to 2047, so 2048 is the first one out of range.
   EXPECT_EQ(gServerDBManager.resolveDataBlock(2048), nullptr);
   EXPECT_LT(db1->getModifiedKey(), db2->getModifiedKey());

   // The index travels in 11 bits.
   U8 buf[4] = {};
   BitStream bs(buf, 4);
   SimDataBlock::writeDataBlockId(&bs, db2);
   EXPECT_EQ(bs.getCurPos(), 11);
   // Rewind to the first bit, so the read starts where the write did.
   bs.setCurPos(0);
   EXPECT_EQ(SimDataBlock::readDataBlockId(&bs), 1u);

   SimObjectPtr<SimDataBlock> p1(db1);
   // Deletes the registered blocks and resets both managers' next index as well as the modified
   // key counter, so numbering starts from 0 again.
   deleteDataBlocks();
   EXPECT_TRUE(p1.isNull());
   EXPECT_TRUE(Sim::getDataBlockGroup()->empty());
   EXPECT_EQ(gServerDBManager.getNextAvailableId(), 0u);
   EXPECT_EQ(gClientDBManager.getNextAvailableId(), 0u);
   EXPECT_EQ(SimDataBlock::getNextModifiedKey(), 0);

   SimDataBlock *db3 = new SimDataBlock;
   ASSERT_TRUE(gServerDBManager.addDataBlock(db3));
   EXPECT_EQ(db3->getIndex(), 0);
   // This block was never registered, so a plain delete is enough. Its destruction must clear its
   // table slot, or index 0 would resolve to freed memory.
   delete db3;
   EXPECT_EQ(gServerDBManager.resolveDataBlock(0), nullptr);
   gServerDBManager.flushTable();
}

// The table has 2048 slots, matching the 11 bits an index is sent in. A refused block keeps the
// index -1, so it cannot be taken for one that has a slot.
TEST_F(SimTest, DataBlockTableRefusesThe2049th)
{
   std::vector<SimDataBlock *> blocks;
   for (int i = 0; i < 2048; i++)
   {
      blocks.push_back(new SimDataBlock);
      ASSERT_TRUE(gClientDBManager.addDataBlock(blocks.back()));
   }
   SimDataBlock extra;
   EXPECT_FALSE(gClientDBManager.addDataBlock(&extra));
   EXPECT_EQ(extra.getIndex(), -1);
   // Empty the table while the blocks still exist, then free them one by one; the manager does not
   // own them.
   gClientDBManager.flushTable();
   for (SimDataBlock *db : blocks)
      delete db;
}

//-----------------------------------------------------------------------------
// Set console methods
//-----------------------------------------------------------------------------

TEST_F(SimTest, SetConsoleMethods)
{
   SimSet *set = make<SimSet>("TheSet");
   SimObject *a = make<SimObject>("ma");
   SimObject *b = make<SimObject>("mb");
   SimObject *ghost = make<SimObject>("ghosty");
   ghost->setClientGhost();
   std::string aid = std::to_string(a->getId()), bid = std::to_string(b->getId());

   // Arguments may be names or ids. The ghost and the unknown name are skipped without stopping
   // the call, so only a and b are added.
   call({ "add", "ma", bid, "ghosty", "nobody" }, set);
   EXPECT_EQ(members(set), (std::vector<SimObject *>{ a, b }));

   struct Case { std::vector<std::string> args; std::string expect; };
   const Case cases[] = {
      { { "getCount" }, "2" },
      { { "getObject", "0" }, aid },
      { { "getObject", "2" }, "-1" },
      { { "getObject", "-1" }, "-1" },
      { { "isMember", "mb" }, "1" },
      { { "isMember", "ghosty" }, "0" },
      { { "isMember", "TheSet" }, "0" },
   };
   for (const Case &c : cases)
      EXPECT_EQ(call(c.args, set), c.expect) << c.args[0];

   SimSet *nested = make<SimSet>();
   set->addObject(nested);
   // addObject accepts the ghost that the console add skipped, giving a, b, nested, ghost. The
   // listing leaves the ghost out, and index 3 reads as -1 although a member is there.
   set->addObject(ghost);
   std::string nid = std::to_string(nested->getId());
   EXPECT_EQ(captureLog([&] { call({ "listObjects" }, set); }),
             (std::vector<std::string>{ "   " + aid + ",\"ma\": SimObject ", "   " + bid + ",\"mb\": SimObject ",
                                        "   " + nid + ": SimSet (g)" }));
   EXPECT_EQ(call({ "getObject", "3" }, set), "-1") << "a ghost member reads as -1";
   set->removeObject(ghost);
   nested->deleteObject();

   call({ "bringToFront", "mb" }, set);
   EXPECT_EQ(members(set), (std::vector<SimObject *>{ b, a }));
   call({ "pushToBack", "mb" }, set);
   EXPECT_EQ(members(set), (std::vector<SimObject *>{ a, b }));
   // The second "ma" no longer names a member when its turn comes and must do no harm.
   call({ "remove", "ma", "ma" }, set);
   EXPECT_EQ(members(set), std::vector<SimObject *>{ b });
   call({ "clear" }, set);
   EXPECT_TRUE(set->empty());
   call({ "bringToFront", "mb" }, set);   // empty set: nothing happens
   EXPECT_TRUE(set->empty());
   for (SimObject *o : { (SimObject *)set, a, b, ghost })
      o->deleteObject();
}

} // namespace

// Applies the same pseudo-random operations to a set and to a plain vector and compares the two
// after each step. The seed is fixed, so a failure repeats at the same step number.
TEST_F(SimTest, LargeSetOrderMatchesAListModel)
{
   // Past the size from which a set indexes its members, every operation
   // must leave the order a plain list would have.
   SimSet *set = make<SimSet>();
   std::vector<SimObject *> pool, model;
   for (int i = 0; i < 120; i++)
      pool.push_back(make<SimObject>());
   // Position of an object in the model, or -1 when it is absent. The result is signed so that
   // absence can be told from index 0.
   auto find = [&model](SimObject *o) {
      for (size_t i = 0; i < model.size(); i++)
         if (model[i] == o)
            return long(i);
      return -1L;
   };
   U32 state = 7;
   // The low bits of such a generator repeat after short periods, so they are dropped before the
   // modulo is taken. Unsigned overflow wraps and is part of the sequence.
   auto next = [&state]() { state = state * 1103515245u + 12345u; return state >> 8; };
   for (int step = 0; step < 4000; step++)
   {
      SimObject *obj = pool[next() % pool.size()];
      SimObject *target = pool[next() % pool.size()];
      // Taken before the set changes, so the cases below know whether obj was a member and where
      // it stood.
      long at = find(obj);
      switch (next() % 5)
      {
         // Two of the five outcomes add, against one that removes, which keeps the set well
         // filled.
         case 0:
         case 1:
            set->addObject(obj);
            if (at < 0)
               model.push_back(obj);
            break;
         case 2:
            set->removeObject(obj);
            if (at >= 0)
            {
               // Mirrors the set's removal: the last member moves into the hole. If obj is itself
               // the last, it is assigned to itself and then popped.
               model[size_t(at)] = model.back();
               model.pop_back();
            }
            break;
         case 3:
            set->pushObject(obj);
            if (at >= 0)
               model.erase(model.begin() + at);
            model.push_back(obj);
            break;
         case 4:
         {
            // reOrder succeeds only when obj is a member and the target is either obj itself or
            // another member.
            bool expected = at >= 0 && (obj == target || find(target) >= 0);
            EXPECT_EQ(set->reOrder(obj, target), expected);
            if (expected && obj != target)
            {
               // The target's position is looked up after the erase, since it shifts down by one
               // if it stood behind obj. Moving a before c in a, b, c erases to b, c, finds c at 1
               // and gives b, a, c. With obj as its own target that lookup would fail, so that
               // case is left out.
               model.erase(model.begin() + at);
               model.insert(model.begin() + find(target), obj);
            }
            break;
         }
      }
      // A fatal check, because the loop below indexes the set by the model's size.
      ASSERT_EQ(set->size(), model.size()) << step;
      for (size_t i = 0; i < model.size(); i++)
         ASSERT_EQ(set->at(U32(i)), model[i]) << step << " at " << i;
      EXPECT_EQ(set->isMember(obj), find(obj) >= 0);
   }
   // Members deleted while in the set leave it, the last moving into the hole.
   for (size_t i = 0; i < pool.size(); i += 2)
   {
      long at = find(pool[i]);
      pool[i]->deleteObject();
      if (at >= 0)
      {
         model[size_t(at)] = model.back();
         model.pop_back();
      }
   }
   ASSERT_EQ(set->size(), model.size());
   for (size_t i = 0; i < model.size(); i++)
      EXPECT_EQ(set->at(U32(i)), model[i]) << i;
   set->deleteObject();
   // The even entries were deleted above, so only the odd ones are left to free.
   for (size_t i = 1; i < pool.size(); i += 2)
      pool[i]->deleteObject();
}
