//-----------------------------------------------------------------------------
// Sim objects: registration, naming, deletion with watchers and references,
// fields, saving as text, and the object console methods.
//-----------------------------------------------------------------------------
#include <cstdio>
#include <fstream>
#include <sstream>
#include "simFixture.h"
#include "compilerHarness.h"
#include "console/scriptObject.h"
#include "console/consoleInternal.h"
#include "core/fileStream.h"
#include "core/resManager.h"

// Checks sim objects through the C++ calls and through script, over their whole life: registered,
// renamed, given fields, written as text and deleted. The tests mostly create objects with the
// fixture's make, change them, then ask Sim::findObject, the field getters or the console for the
// result, and delete what they made before the fixture stops the manager. Text tests go through a
// real file, so the comparison covers the exact bytes, line ends included. The console and the
// string table outlive each test, so a test that sets a console variable or a path used by others
// puts it back.
IMPLEMENT_CONOBJECT(SimTestThing);
IMPLEMENT_CONOBJECT(SimTestWatcher);
IMPLEMENT_CONOBJECT(SimTestRefuser);
IMPLEMENT_CONOBJECT(SimTestSiblingKiller);

namespace
{
/// A console class that is not a sim object.
class SimTestNotSim : public ConsoleObject
{
   typedef ConsoleObject Parent;

 public:
   DECLARE_CONOBJECT(SimTestNotSim);
};
} // namespace
// The unnamed namespace is closed before this macro so that it expands at file scope, like the
// four above; the class name still resolves here because an unnamed namespace is visible to the
// scope around it.
IMPLEMENT_CONOBJECT(SimTestNotSim);

namespace
{

// Field names are passed to the object calls as string table entries, not as plain text. With
// false the table ignores case, so a value stored under ste("foo") is read back through
// ste("FOO").
StringTableEntry ste(const char *s)
{
   return StringTable->insert(s, false);
}

// Binary mode keeps "\r\n" as two characters, which the expected texts spell out. A file that
// cannot be opened gives an empty string, so a missing file shows up as a failed comparison in the
// caller.
std::string readFile(const std::string &path)
{
   std::ifstream in(path, std::ios::binary);
   std::stringstream ss;
   ss << in.rdbuf();
   return ss.str();
}

// Replaces the whole file, and the stream's destructor flushes and closes it before the caller
// goes on. Passing readFile(path) for the same path works, because the argument is read completely
// before the file is opened and emptied.
void writeFile(const std::string &path, const std::string &text)
{
   std::ofstream out(path, std::ios::binary);
   out << text;
}

// Named after the running test too: the tests of this program run in
// parallel processes under ctest and must not share a scratch file.
std::string tempPath(const char *name)
{
   // Call this only while a test is running, since current_test_info() is null otherwise. Inside
   // WriteKeepsValuesOfAnyLengthWhole, for example, "write.txt" becomes
   // "simtest_WriteKeepsValuesOfAnyLengthWhole_write.txt" in the build directory.
   return std::string(EF_BINARY_DIR) + "/simtest_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

//-----------------------------------------------------------------------------
// Lifecycle
//-----------------------------------------------------------------------------

TEST_F(SimTest, RegistrationGivesIdsAndFlagsAndUnregistrationUndoesThem)
{
   SimObject *a = make();
   SimObject *b = make();
   // Automatic ids are consecutive, so nothing may be registered between the two make calls above
   // or this difference is no longer 1.
   EXPECT_EQ(b->getId(), a->getId() + 1);
   EXPECT_TRUE(a->isProperlyAdded());
   EXPECT_EQ(Sim::findObject(a->getId()), a);
   EXPECT_EQ(a->getNamespace(), SimObject::getStaticClassRep()->getNameSpace());

   SimObject *fixed = make<SimObject>(nullptr, 5);
   EXPECT_EQ(fixed->getId(), 5u);
   // Text made of digits is looked up as an id, so "5" finds the object although it has no name.
   EXPECT_EQ(Sim::findObject("5"), fixed);

   // Unlike deleteObject, unregistering leaves the object allocated, which is why its flags and id
   // can still be read through the same pointer below.
   a->unregisterObject();
   EXPECT_FALSE(a->isProperlyAdded());
   EXPECT_TRUE(a->isRemoved());
   EXPECT_EQ(Sim::findObject(a->getId()), nullptr);

   // An unregistered object can come back and keeps its id.
   SimObjectId id = a->getId();
   EXPECT_TRUE(a->registerObject());
   EXPECT_EQ(a->getId(), id);
   EXPECT_FALSE(a->isRemoved());
   a->deleteObject();
   b->deleteObject();
   fixed->deleteObject();
}

TEST_F(SimTest, RefusedAddUndoesTheRegistration)
{
   // Created by hand because make expects registration to succeed. The class runs the parent's
   // onAdd first and only then returns false, so the refusal comes when the id and the name are
   // already in use and both must be taken back.
   SimTestRefuser *r = new SimTestRefuser;
   r->assignName("refused");
   EXPECT_FALSE(r->registerObject());
   EXPECT_EQ(Sim::findObject(r->getId()), nullptr);
   EXPECT_EQ(Sim::findObject("refused"), nullptr);
   EXPECT_FALSE(r->isProperlyAdded());
   // The failed registration left the object with the test and outside the simulation, so it is
   // freed with a plain delete instead of deleteObject.
   delete r;
}

TEST_F(SimTest, NamesAreCaseInsensitiveWholeAndFollowRenames)
{
   SimObject *obj = make<SimObject>("Alpha");
   EXPECT_EQ(Sim::findObject("alpha"), obj);
   EXPECT_EQ(Sim::findObject("ALPHA"), obj);

   // Only whole names match, also where a prefix was interned.
   SimObject *abc = make<SimObject>("abc");
   EXPECT_EQ(Sim::findObject("ab"), nullptr);
   // Puts the prefix into the string table, so that the next lookup cannot miss merely because the
   // text has no entry; it has to miss because no object bears that name.
   ste("ab");
   EXPECT_EQ(Sim::findObject("ab"), nullptr);
   EXPECT_EQ(Sim::findObject("ab/x"), nullptr);
   EXPECT_EQ(Sim::findObject("abcd"), nullptr);

   obj->assignName("Beta");
   EXPECT_EQ(Sim::findObject("Alpha"), nullptr);
   EXPECT_EQ(Sim::findObject("beta"), obj);
   // An empty name takes the name away: getName then gives null, not an empty string, so callers
   // have to test the pointer before they use the text.
   obj->assignName("");
   EXPECT_EQ(obj->getName(), nullptr);
   EXPECT_EQ(Sim::findObject("Beta"), nullptr);

   // Duplicates coexist; the most recently linked one is found.
   SimObject *first = make<SimObject>("dup");
   SimObject *second = make<SimObject>("dup");
   EXPECT_EQ(Sim::findObject("dup"), second);
   // The older duplicate stayed linked behind the newer one all along, so removing the newer makes
   // the older reachable again without any renaming.
   second->deleteObject();
   EXPECT_EQ(Sim::findObject("dup"), first);

   // A name never interned is not found, not even from the root.
   EXPECT_EQ(Sim::findObject("neverInternedName93"), nullptr);
   EXPECT_EQ(Sim::findObject("/neverInternedName93"), nullptr);

   first->deleteObject();
   abc->deleteObject();
   obj->deleteObject();
}

// The same text asked again and again follows every change of the names:
// lookups of recent names are remembered, and must never outlive a rename,
// a deletion or a new object taking the name.
TEST_F(SimTest, RepeatedNameLookupsFollowEveryChange)
{
   // Asked before the object exists, so that a miss comes first: if misses were remembered past a
   // registration, the lookup after make would still give null.
   EXPECT_EQ(Sim::findObject("Gamma"), nullptr);
   SimObject *a = make<SimObject>("Gamma");
   EXPECT_EQ(Sim::findObject("Gamma"), a);
   // Repeated on purpose, so that the second call may be answered from memory and still has to
   // agree with the first.
   EXPECT_EQ(Sim::findObject("Gamma"), a);
   EXPECT_EQ(Sim::findObject("gAMMA"), a);   // another spelling, the same object

   a->assignName("Delta");
   EXPECT_EQ(Sim::findObject("Gamma"), nullptr);
   EXPECT_EQ(Sim::findObject("Delta"), a);
   // Taking the old name back checks both directions: the miss just seen for "Gamma" and the hit
   // just seen for "Delta" must both be given up.
   a->assignName("Gamma");
   EXPECT_EQ(Sim::findObject("Gamma"), a);
   EXPECT_EQ(Sim::findObject("Delta"), nullptr);

   a->deleteObject();
   EXPECT_EQ(Sim::findObject("Gamma"), nullptr);
   // A different object under another spelling of the name; a remembered pointer to the deleted
   // one would be caught by the next line.
   SimObject *b = make<SimObject>("gamma");
   EXPECT_EQ(Sim::findObject("Gamma"), b);

   // An unregistered object is gone for its name too, and back once registered.
   b->unregisterObject();
   EXPECT_EQ(Sim::findObject("Gamma"), nullptr);
   EXPECT_TRUE(b->registerObject());
   EXPECT_EQ(Sim::findObject("Gamma"), b);

   // Many names at once, each asked twice, all stay right.
   std::vector<SimObject *> objs;
   for (int i = 0; i < 40; i++)
      objs.push_back(make<SimObject>(("Many" + std::to_string(i)).c_str()));
   // Forty different names compete for whatever room there is for remembered lookups. The second
   // round asks again after all the others have passed through, when an entry may have been
   // replaced, and must give the same objects.
   for (int round = 0; round < 2; round++)
      for (int i = 0; i < 40; i++)
         ASSERT_EQ(Sim::findObject(("Many" + std::to_string(i)).c_str()), objs[i]) << i;
   for (SimObject *o : objs)
      o->deleteObject();
   // The same forty texts must now miss, so no answer remembered in the rounds above may survive
   // the deletion of its object.
   for (int i = 0; i < 40; i++)
      ASSERT_EQ(Sim::findObject(("Many" + std::to_string(i)).c_str()), nullptr) << i;
   b->deleteObject();
}

// The name asked last is answered without a full lookup; a longer or
// shorter text that shares its start, or a name too long to remember, must
// still find its own object.
TEST_F(SimTest, NamesSharingAStartWithTheLastOneFindTheirOwnObjects)
{
   const std::string longName(60, 'L');
   SimObject *gam = make<SimObject>("Gam");
   SimObject *gamma = make<SimObject>("Gamma");
   SimObject *gammaX = make<SimObject>("GammaX");
   SimObject *longer = make<SimObject>(longName.c_str());
   struct Case { std::string text; SimObject *expect; };
   // The order of the rows is the test, since each text is compared against what the row before
   // left behind. "Gam" after "Gamma" is a shorter text with the same start, "GammaX" after
   // "Gamma" a longer one, and "Gamma/" adds only a separator. The long name comes twice and is
   // then asked with a 61st letter, which must miss.
   const Case cases[] = {
      { "Gamma", gamma }, { "Gamma", gamma }, { "Gam", gam }, { "Gamma", gamma }, { "GammaX", gammaX },
      { "Gamma", gamma }, { "Ga", nullptr }, { "GammaXY", nullptr }, { longName, longer }, { longName, longer },
      { longName + "L", nullptr }, { "Gamma", gamma }, { "Gamma/", nullptr }, { "Gamma", gamma },
   };
   for (const Case &c : cases)
      EXPECT_EQ(Sim::findObject(c.text.c_str()), c.expect) << c.text;
   // Renaming must also take effect for the long name, which goes through the full lookup and not
   // through the remembered one.
   longer->assignName("Short");
   EXPECT_EQ(Sim::findObject(longName.c_str()), nullptr);
   for (SimObject *o : { gam, gamma, gammaX, longer })
      o->deleteObject();
}

// A script keeps asking for the same object name through field access while
// it renames, deletes and recreates the object.
TEST_F(SimTest, ScriptFieldAccessFollowsRenamesAndDeletion)
{
   // One function body holds all the steps, so the same names are used in field access while their
   // meaning changes underneath. %c reads both names after the rename, %d both after the deletion,
   // and %e the name once a new object has taken it in another spelling. The value of v also grows
   // to a long text and shrinks again, so storage kept from an earlier value must not show
   // through.
   const char *script = R"(
   function nameProbe()
   {
      new ScriptObject(Probe) { v = 1; };
      %a = Probe.v;
      Probe.v = "12345678901234567";
      %b = Probe.v;
      Probe.setName("Other");
      %c = Probe.v @ "|" @ Other.v;
      Other.delete();
      %d = Other.v @ "|" @ Probe.v;
      new ScriptObject(probe) { v = "back"; };
      %e = Probe.v;
      Probe.v = "a value long enough to need a bigger block";
      Probe.v = "short";
      %f = Probe.v;
      $nameProbeResult = %a @ ";" @ %b @ ";" @ %c @ ";" @ %d @ ";" @ %e @ ";" @ %f;
      probe.delete();
   }
   nameProbe();
   )";
   Con::evaluate(script, false, nullptr);
   // The six parts between semicolons are %a to %f. The third is "|12345678901234567", because
   // after the rename Probe.v is empty and Other.v holds the value; the fourth is a bare "|",
   // because neither name finds an object.
   EXPECT_STREQ(Con::getVariable("$nameProbeResult"), "1;12345678901234567;|12345678901234567;|;back;short");
}

TEST_F(SimTest, DeletionNotifiesWatchersAndNullsReferences)
{
   SimTestWatcher *w1 = make<SimTestWatcher>();
   SimTestWatcher *w2 = make<SimTestWatcher>();
   SimObject *target = make();
   // Saved now because the target is gone by the time the watcher's record is compared.
   SimObjectId targetId = target->getId();

   w1->deleteNotify(target);
   w2->deleteNotify(target);
   w2->clearNotify(target);          // withdrawn: w2 hears nothing

   SimObjectPtr<SimObject> ptr(target);
   SimObjectPtr<SimObject> copy(ptr);
   // Three references are taken in different ways, but this one is let go before the deletion. The
   // target must then null exactly the two that remain, without touching the one that was
   // withdrawn.
   SimObjectPtr<SimObject> cleared(target);
   cleared = nullptr;
   EXPECT_EQ(ptr.getObject(), target);

   target->deleteObject();
   EXPECT_TRUE(ptr.isNull());
   EXPECT_TRUE(copy.isNull());
   // Comparing the whole list shows that the watcher heard exactly once. It reads the id from the
   // object it is given, so the notice has to come while the object can still be used.
   EXPECT_EQ(w1->heard, std::vector<SimObjectId>{ targetId });
   EXPECT_TRUE(w2->heard.empty());

   // A watcher that goes first leaves nothing behind in its target.
   SimObject *other = make();
   w1->deleteNotify(other);
   w1->deleteObject();
   other->deleteObject();   // must not call the destroyed watcher
   w2->deleteObject();
}

TEST_F(SimTest, ManyWatchesAndReferencesComeAndGoInAnyOrder)
{
   // A set watches its many members, and references to the set and to the
   // members are taken and dropped around those watches, an object also
   // watching itself; whatever remains is undone when the objects leave.
   SimSet *set = make<SimSet>();
   // The set becomes one of its own members, so it is both watcher and watched. It therefore
   // counts in size(), and its own deletion has to undo a record that points back at itself.
   set->addObject(set);
   std::vector<SimObject *> members;
   std::vector<SimObjectPtr<SimObject>> toSet(50), toMember(50);
   for (int i = 0; i < 50; i++)
   {
      members.push_back(make());
      set->addObject(members.back());
      toSet[size_t(i)] = set;
      toMember[size_t(i)] = members.back();
   }
   // Runs for 0, 3, ... 48, which is 17 times. Each pass drops one reference to the set, takes one
   // member out and moves that member's reference to its neighbour, so records are removed from
   // the middle of lists that stay in use. For 48 the neighbour is 49.
   for (int i = 0; i < 50; i += 3)
   {
      toSet[size_t(i)] = nullptr;
      set->removeObject(members[size_t(i)]);
      toMember[size_t(i)] = members[size_t((i + 1) % 50)];
   }
   SimObjectPtr<SimObject> twice(set);
   SimObjectPtr<SimObject> again(twice);
   // The copy must have a record of its own: with its source cleared, it still has to be nulled
   // when the set is deleted further down.
   twice = nullptr;
   // Deletes members 1, 4, ... 49, again 17 of them. None was taken out of the set in the loop
   // above, so each has to leave the set through its deletion.
   for (int i = 1; i < 50; i += 3)
      members[size_t(i)]->deleteObject();
   for (int i = 0; i < 50; i++)
   {
      // A reference is null if its own member was deleted (remainder 1), or if it was moved to the
      // next member and that one was deleted (remainder 0). With remainder 2, neither happened. So
      // entry 0 is null because member 1 is gone, while entry 2 still points at member 2.
      bool gone = i % 3 == 1 || (i % 3 == 0 && (i + 1) % 3 == 1);
      EXPECT_EQ(toMember[size_t(i)].isNull(), gone) << i;
   }
   // That leaves 17: the 16 members with remainder 2, and the set itself.
   EXPECT_EQ(set->size(), 50u - 17u - 17u + 1u);   // itself, less removed and deleted members
   set->deleteObject();
   EXPECT_TRUE(again.isNull());
   for (int i = 0; i < 50; i++)
      EXPECT_TRUE(toSet[size_t(i)].isNull()) << i;
   // A plain set does not own its members, so those that were not deleted above outlive it and
   // have to be deleted here.
   for (int i = 0; i < 50; i++)
      if (i % 3 != 1)
         members[size_t(i)]->deleteObject();
}

TEST_F(SimTest, NotificationRecordsAreReused)
{
   SimObject *a = make();
   SimObject *b = make();
   // A first round of watch and withdraw makes sure that the records it needs exist before the
   // baseline is read. The hundred rounds after it must get by with those, so a growing count
   // means that withdrawn records are not being used again.
   a->deleteNotify(b);
   a->clearNotify(b);
   U32 pooled = SimObject::getNotifyPoolCount();
   for (int i = 0; i < 100; i++)
   {
      a->deleteNotify(b);
      a->clearNotify(b);
   }
   EXPECT_EQ(SimObject::getNotifyPoolCount(), pooled);
   a->deleteObject();
   b->deleteObject();
}

TEST_F(SimTest, DeletingAnObjectInTwoSetsAndAGroupRemovesItFromAll)
{
   SimSet *s1 = make<SimSet>();
   SimSet *s2 = make<SimSet>();
   SimGroup *g = make<SimGroup>();
   SimObject *obj = make<SimObject>("member");
   s1->addObject(obj);
   s2->addObject(obj);
   // An object may be in any number of sets but has one group, so this add sets getGroup without
   // ending the two set memberships made before it.
   g->addObject(obj);
   EXPECT_EQ(obj->getGroup(), g);
   EXPECT_EQ(g->findObject("member"), obj);

   obj->deleteObject();
   EXPECT_EQ(s1->size(), 0u);
   EXPECT_EQ(s2->size(), 0u);
   EXPECT_EQ(g->size(), 0u);
   // The group can find members by name as well as list them, so the deleted object has to leave
   // both, not just the count.
   EXPECT_EQ(g->findObject("member"), nullptr);
   s1->deleteObject();
   s2->deleteObject();
   g->deleteObject();
}

TEST_F(SimTest, ScriptsNamingTheWrongClassFailCleanly)
{
   // A console class that is no sim object cannot be created by script.
   Con::evaluate("$simTestNew = new SimTestNotSim(SimNotSimObj);");
   EXPECT_STREQ(Con::getVariable("$simTestNew"), "0");
   EXPECT_EQ(Sim::findObject("SimNotSimObj"), nullptr);

   // An instant group that names something other than a group is ignored:
   // the new object lands in the root group.
   SimObject *impostor = make<SimObject>("SimImpostorGroup");
   Con::setVariable("instantGroup", "SimImpostorGroup");
   Con::evaluate("new SimObject(SimPlacedObj);");
   // The console lives as long as the process, so without this reset, objects created by script in
   // later tests would still be steered by the variable.
   Con::setVariable("instantGroup", "");
   SimObject *placed = Sim::findObject("SimPlacedObj");
   // An assertion and not an expectation, because the next line goes through the pointer.
   ASSERT_NE(placed, nullptr);
   EXPECT_EQ(placed->getGroup(), Sim::getRootGroup());
   placed->deleteObject();
   impostor->deleteObject();
}

TEST_F(SimTest, WrongClassLookupsFailCleanly)
{
   // A plain object that took a name callers expect to be a group.
   SimObject *impostor = make<SimObject>("MissionGroup");
   // Starts as a pointer that is not null, to prove that a failed lookup writes null to it and
   // does not just leave it alone. The value is only compared, never followed.
   SimGroup *grp = reinterpret_cast<SimGroup *>(1);
   EXPECT_FALSE(Sim::findObject("MissionGroup", grp));
   EXPECT_EQ(grp, nullptr);
   SimObject *any = nullptr;
   // The counterpart of the failure above: the name does exist, and asking for it as a SimObject
   // succeeds, so it was the class that made the first lookup fail.
   EXPECT_TRUE(Sim::findObject("MissionGroup", any));
   EXPECT_EQ(any, impostor);
   SimGroup *root = nullptr;
   EXPECT_TRUE(Sim::findObject(SimObjectId(Sim::RootGroupId), root));
   impostor->deleteObject();
}

//-----------------------------------------------------------------------------
// Fields
//-----------------------------------------------------------------------------

TEST_F(SimTest, DynamicFieldsSetReplaceDeleteAndIndex)
{
   SimObject *obj = make();
   // The dictionary is created on demand. An object without dynamic fields has none, so callers
   // must be ready for null, while reading a field in that state simply gives an empty string.
   EXPECT_EQ(obj->getFieldDictionary(), nullptr);
   EXPECT_STREQ(obj->getDataField(ste("foo"), nullptr), "");

   obj->setDataField(ste("foo"), nullptr, "one");
   obj->setDataField(ste("foo"), nullptr, "two");
   EXPECT_STREQ(obj->getDataField(ste("FOO"), nullptr), "two");

   // An index is joined to the name, so "foo" with "2" and plain "foo2" are one and the same
   // dynamic field, reachable either way.
   obj->setDataField(ste("foo"), "2", "indexed");
   EXPECT_STREQ(obj->getDataField(ste("foo2"), nullptr), "indexed");
   EXPECT_STREQ(obj->getDataField(ste("foo"), "2"), "indexed");

   // Setting an empty value removes the field. Only the exact name goes: "foo2" was made through
   // "foo" with an index, but it is a separate field and stays.
   obj->setDataField(ste("foo"), nullptr, "");
   EXPECT_STREQ(obj->getDataField(ste("foo"), nullptr), "");
   EXPECT_STREQ(obj->getDataField(ste("foo2"), nullptr), "indexed");

   EXPECT_FALSE(obj->isHidden());
   // This name reaches the object's own state even though setModStaticFields was not called,
   // unlike the persistent fields in the next test.
   obj->setDataField(ste("hidden"), nullptr, "true");
   EXPECT_TRUE(obj->isHidden());

   // Long indexed names are kept whole: two that differ only at the end
   // stay two fields.
   std::string longIndex(600, '7');
   // Each joined name is 602 characters long ("f", 600 sevens and a last digit). If names were cut
   // to a fixed length, both writes would land in one field and the first read below would give
   // "two".
   obj->setDataField(ste("f"), (longIndex + "1").c_str(), "one");
   obj->setDataField(ste("f"), (longIndex + "2").c_str(), "two");
   EXPECT_STREQ(obj->getDataField(ste("f"), (longIndex + "1").c_str()), "one");
   EXPECT_STREQ(obj->getDataField(ste(("f" + longIndex + "2").c_str()), nullptr), "two");
   obj->deleteObject();
}

TEST_F(SimTest, PersistentFieldsNeedTheStaticFlagAndRespectBounds)
{
   SimTestThing *t = make<SimTestThing>();
   // Without ModStaticFields the name goes to a dynamic field.
   t->setDataField(ste("count"), nullptr, "7");
   EXPECT_EQ(t->mCount, 0);
   EXPECT_STREQ(t->getDataField(ste("count"), nullptr), "7");

   // From here the name reaches the member. The dynamic "count" holding "7" was not removed, so
   // the read below also shows that the persistent field is preferred when both exist.
   t->setModStaticFields(true);
   t->setDataField(ste("count"), nullptr, "42");
   EXPECT_EQ(t->mCount, 42);
   EXPECT_STREQ(t->getDataField(ste("Count"), nullptr), "42");
   // Only the write that reached the member was reported; the earlier one, which went to a dynamic
   // field, did not call onStaticModified.
   EXPECT_EQ(t->mModified, 1);

   t->setDataField(ste("arr"), "1", "5");
   t->setDataField(ste("arr"), "3", "9");     // out of range: ignored but still reported
   t->setDataField(ste("arr"), "-1", "9");
   EXPECT_EQ(t->mArr[1], 5);
   EXPECT_EQ(t->mArr[0], 0);
   EXPECT_EQ(t->mArr[2], 0);
   // One report for "count" and three for "arr". The two with an index outside 0 to 2 are counted
   // although they stored nothing, so a report does not prove that a value changed.
   EXPECT_EQ(t->mModified, 4);
   EXPECT_STREQ(t->getDataField(ste("arr"), "1"), "5");
   EXPECT_STREQ(t->getDataField(ste("arr"), "3"), "");
   EXPECT_STREQ(t->getDataField(ste("arr"), nullptr), "") << "a multi-element field needs an index";
   t->deleteObject();
}

TEST_F(SimTest, AssignFieldsFromCopiesPersistentOfTheSameClassAndAllDynamic)
{
   SimTestThing *parent = make<SimTestThing>();
   parent->setModStaticFields(true);
   parent->setDataField(ste("count"), nullptr, "3");
   parent->setDataField(ste("label"), nullptr, "hello");
   parent->setDataField(ste("extra"), nullptr, "x");

   SimTestThing *child = make<SimTestThing>();
   // The child never had its static flag set, yet its members are filled, so the copy does not
   // depend on the flag of the receiving object.
   child->assignFieldsFrom(parent);
   EXPECT_EQ(child->mCount, 3);
   EXPECT_STREQ(child->mLabel, "hello");
   EXPECT_STREQ(child->getDataField(ste("extra"), nullptr), "x");

   SimObject *plain = make();
   plain->assignFieldsFrom(parent);
   EXPECT_STREQ(plain->getDataField(ste("extra"), nullptr), "x");
   // A plain SimObject has no "count" of its own, and the persistent value is not turned into a
   // dynamic field to make up for it.
   EXPECT_STREQ(plain->getDataField(ste("count"), nullptr), "");
   parent->deleteObject();
   child->deleteObject();
   plain->deleteObject();
}

//-----------------------------------------------------------------------------
// Saving as text
//-----------------------------------------------------------------------------

std::string writeToText(SimObject *obj, U32 flags = 0)
{
   std::string path = tempPath("write.txt");
   {
      // The stream lives in its own block so that it is closed, with everything written out,
      // before the file is read back below.
      FileStream fs;
      EXPECT_TRUE(fs.open(path.c_str(), FileStream::Write));
      obj->write(fs, 0, flags);
   }
   return readFile(path);
}

TEST_F(SimTest, WriteProducesNestedScriptWithEscapedValues)
{
   SimGroup *grp = make<SimGroup>("SimOuterGrp");
   SimTestThing *t = make<SimTestThing>("SimInnerThing");
   t->setModStaticFields(true);
   t->setDataField(ste("count"), nullptr, "12");
   t->setDataField(ste("arr"), "2", "4");
   t->setDataField(ste("label"), nullptr, "say \"hi\"\n");
   t->setDataField(ste("note"), nullptr, "dyn");
   grp->addObject(t);
   SimObject *unnamed = make();
   grp->addObject(unnamed);

   // Some layout rules are easy to break here. A group with members has a blank line after its
   // header, each array element gets its own line even when it holds the default, and a dynamic
   // field is indented one tab deeper than a persistent one. An object without a name keeps its
   // empty parentheses.
   std::string expect =
      "new SimGroup(SimOuterGrp) {\r\n"
      "\r\n"
      "\tnew SimTestThing(SimInnerThing) {\r\n"
      "\t\tcount = \"12\";\r\n"
      "\t\tlabel = \"say \\\"hi\\\"\\n\";\r\n"
      "\t\tarr[0] = \"0\";\r\n"
      "\t\tarr[1] = \"0\";\r\n"
      "\t\tarr[2] = \"4\";\r\n"
      "\t\t\tnote = \"dyn\";\r\n"
      "\t};\r\n"
      "\tnew SimObject() {\r\n"
      "\t};\r\n"
      "};\r\n";
   EXPECT_EQ(writeToText(grp), expect);

   // Selected only: an unselected set is skipped but its selected members
   // are written at its own depth.
   t->setSelected(true);
   // The 1 asks for selected objects only. The group is not selected, so its header and its
   // closing line are left out.
   std::string selected = writeToText(grp, 1);
   // rfind with position 0 can match only at the very start, so this means "begins with". It shows
   // that the member is written without the tab it would have inside the group.
   EXPECT_EQ(selected.rfind("new SimTestThing(SimInnerThing) {\r\n", 0), 0u);
   EXPECT_EQ(selected.find("SimObject()"), std::string::npos);
   grp->deleteObject();
}

TEST_F(SimTest, WrittenTextParsesAsTheSameObjectsAndFields)
{
   SimGroup *grp = make<SimGroup>("SimParseGrp");
   SimTestThing *t = make<SimTestThing>("SimParseThing");
   t->setModStaticFields(true);
   t->setDataField(ste("count"), nullptr, "3");
   t->setDataField(ste("label"), nullptr, "quote \" and \\ and tab\t");
   t->setDataField(ste("arr"), "1", "9");
   grp->addObject(t);

   // Starts at a value that is not success, so the 0 checked below has to come from the parser.
   int result = -1;
   std::string tree = ScriptTest::parse(writeToText(grp).c_str(), &result);
   EXPECT_EQ(result, 0);
   // The tree shows the values after the parser has resolved the escapes: \" is a bare quote
   // again, the doubled backslash is single, and the tab is printed as <09>. Writing and parsing
   // therefore cancel out.
   EXPECT_EQ(tree, "(new SimGroup SimParseGrp (new SimTestThing SimParseThing (.= _ count \"3\") "
                   "(.= _ label \"quote \" and \\ and tab<09>\") (.= _ arr[0] \"0\") (.= _ arr[1] \"9\") "
                   "(.= _ arr[2] \"0\")))");
   grp->deleteObject();
}

TEST_F(SimTest, WrittenTextRunsBackToTheSameObjectsAndFields)
{
   SimGroup *grp = make<SimGroup>("SimEvalGrp");
   SimTestThing *t = make<SimTestThing>("SimEvalThing");
   t->setModStaticFields(true);
   t->setDataField(ste("count"), nullptr, "5");
   t->setDataField(ste("label"), nullptr, "line\nbreak \"quoted\"");
   t->setDataField(ste("arr"), "2", "8");
   t->setDataField(ste("simEvalDyn"), nullptr, "dynamic\tvalue");
   grp->addObject(t);
   grp->addObject(make());
   // The text has to be taken before the group is deleted. Deleting the group takes its members
   // along and frees both names, so whatever is found under them later can only come from running
   // the text.
   const std::string text = writeToText(grp);
   grp->deleteObject();
   ASSERT_EQ(Sim::findObject("SimEvalThing"), nullptr);

   Con::evaluate(text.c_str());
   SimGroup *again = nullptr;
   ASSERT_TRUE(Sim::findObject("SimEvalGrp", again));
   SimTestThing *thing = nullptr;
   ASSERT_TRUE(Sim::findObject("SimEvalGrp/SimEvalThing", thing));
   EXPECT_EQ(thing->mCount, 5);
   EXPECT_STREQ(thing->mLabel, "line\nbreak \"quoted\"");
   EXPECT_EQ(thing->mArr[2], 8);
   EXPECT_STREQ(thing->getDataField(ste("simEvalDyn"), nullptr), "dynamic\tvalue");
   EXPECT_EQ(again->size(), 2u);
   // Writing the recreated group gives the same bytes again. This also covers what is not checked
   // one by one, such as the order of the fields and the unnamed member.
   EXPECT_EQ(writeToText(again), text);
   again->deleteObject();
}

TEST_F(SimTest, WriteKeepsValuesOfAnyLengthWhole)
{
   SimObject *obj = make<SimObject>("Large");
   std::string big(3000, 'v');
   obj->setDataField(ste("big"), nullptr, big.c_str());
   std::string text = writeToText(obj);
   // The closing quote and the line end belong to the searched text, so a value cut short anywhere
   // in its 3000 characters would not match.
   EXPECT_NE(text.find("\t\tbig = \"" + big + "\";\r\n"), std::string::npos);
   obj->deleteObject();
}

TEST_F(SimTest, SetsThatHoldThemselvesAreWrittenOnce)
{
   // Scripts may put a set into itself; writing it must end, with its block
   // written once. Two groups cannot take each other in: the second add is
   // refused, so the inner group is written empty.
   Con::evaluate("new SimSet(SimSelfSet); SimSelfSet.add(SimSelfSet);"
                 "new SimGroup(SimLoopA); new SimGroup(SimLoopB); SimLoopA.add(SimLoopB); SimLoopB.add(SimLoopA);");
   SimObject *self = Sim::findObject("SimSelfSet");
   SimObject *a = Sim::findObject("SimLoopA");
   ASSERT_NE(self, nullptr);
   ASSERT_NE(a, nullptr);

   // The blank line that introduces the members is still there, since the set does have one; only
   // the repeated block inside it is left out.
   EXPECT_EQ(writeToText(self), "new SimSet(SimSelfSet) {\r\n\r\n};\r\n");
   EXPECT_EQ(writeToText(a),
             "new SimGroup(SimLoopA) {\r\n\r\n\tnew SimGroup(SimLoopB) {\r\n\t};\r\n};\r\n");
   self->deleteObject();
   // Deleting the outer group also deletes the inner one, which is why SimLoopB needs no deletion
   // of its own and must be gone on the next line.
   a->deleteObject();
   EXPECT_EQ(Sim::findObject("SimLoopB"), nullptr);
}

TEST_F(SimTest, SaveAppendsThenReplacesOnlyTheMarkedBlock)
{
   // Saving writes below the resource manager's primary path.
   if (!ResourceManager)
      ResManager::create();
   ResourceManager->setPrimaryPath(EF_BINARY_DIR);
   const char *name = "simtest_save.cs";
   std::string path = std::string(EF_BINARY_DIR) + "/" + name;
   // The three lines end in three ways: "\r\n", a bare "\n" and nothing. Saving copies the old
   // lines one by one, so all of them come out with "\r\n", and the block starts on a line of its
   // own.
   writeFile(path, "// header\r\nexec(\"a\");\nlast line without end");
   SimObject *obj = make<SimObject>("Saved");
   obj->setDataField(ste("v"), nullptr, "1");
   ASSERT_TRUE(obj->save(name, false));

   const std::string block1 =
      "//--- OBJECT WRITE BEGIN ---\r\n"
      "new SimObject(Saved) {\r\n"
      "\t\tv = \"1\";\r\n"
      "};\r\n"
      "//--- OBJECT WRITE END ---\r\n";
   EXPECT_EQ(readFile(path), "// header\r\nexec(\"a\");\r\nlast line without end\r\n" + block1);

   // Text after the block survives a second save, which replaces only the
   // block.
   writeFile(path, readFile(path) + "trailer();\r\n");
   obj->setDataField(ste("v"), nullptr, "2");
   ASSERT_TRUE(obj->save(name, false));
   std::string block2 = block1;
   // Replaces the three characters "1" with their quotes, so the expected second block differs
   // from the first only in the value.
   block2.replace(block2.find("\"1\""), 3, "\"2\"");
   EXPECT_EQ(readFile(path), "// header\r\nexec(\"a\");\r\nlast line without end\r\n" + block2 + "trailer();\r\n");

   // A missing file gets just the block; an unwritable path fails.
   std::remove(path.c_str());
   // Back to the first value, so that block1 is again the exact text expected.
   obj->setDataField(ste("v"), nullptr, "1");
   ASSERT_TRUE(obj->save(name, false));
   EXPECT_EQ(readFile(path), block1);
   EXPECT_FALSE(obj->save("/abs/x.cs", false)) << "refused by the write rules";
   EXPECT_FALSE(obj->save("sub/../../x.cs", false)) << "no climbing out of the primary path";

   // Lone CRs end lines too.
   writeFile(path, "a\rb\r\nc");
   ASSERT_TRUE(obj->save(name, false));
   EXPECT_EQ(readFile(path), "a\r\nb\r\nc\r\n" + block1);
   // Also puts the resource manager back, as it outlives this test. The refused save must leave
   // the existing file untouched, not emptied, which the comparison after it confirms.
   ResourceManager->setPrimaryPath("");
   EXPECT_FALSE(obj->save(name, false)) << "no primary path: no writing";
   EXPECT_EQ(readFile(path), "a\r\nb\r\nc\r\n" + block1);
   obj->deleteObject();
}

//-----------------------------------------------------------------------------
// Console methods
//-----------------------------------------------------------------------------

TEST_F(SimTest, ObjectConsoleMethods)
{
   SimGroup *grp = make<SimGroup>("Holder");
   // Placing the holder in the root group is what lets the path "/Holder/Thingy" in the table
   // resolve, since a leading slash starts the search at the root.
   Sim::getRootGroup()->addObject(grp);
   SimTestThing *t = make<SimTestThing>("Thingy");
   grp->addObject(t);
   // Has neither a name nor a group, to show what the methods answer then: an empty string for the
   // name and "-1" for the group.
   SimObject *loose = make();
   std::string tid = std::to_string(t->getId());

   struct Case { std::vector<std::string> args; SimObject *obj; std::string expect; };
   // Rows with a null object call a console function; the others call a method on that object, for
   // which the fixture's call puts an extra empty argument after the name. Note that nameToID
   // reports a miss as "-1", whereas isObject answers "0".
   const Case cases[] = {
      { { "nameToID", "Thingy" }, nullptr, tid },
      { { "nameToID", "nobody" }, nullptr, "-1" },
      { { "isObject", "Thingy" }, nullptr, "1" },
      { { "isObject", tid }, nullptr, "1" },
      { { "isObject", "0" }, nullptr, "0" },
      { { "isObject", "" }, nullptr, "0" },
      { { "isObject", "/Holder/Thingy" }, nullptr, "1" },
      { { "getName" }, t, "Thingy" },
      { { "getName" }, loose, "" },
      { { "getClassName" }, t, "SimTestThing" },
      { { "getId" }, t, tid },
      { { "getGroup" }, t, std::to_string(grp->getId()) },
      { { "getGroup" }, loose, "-1" },
      { { "getType" }, t, "0" },
   };
   for (const Case &c : cases)
      EXPECT_EQ(call(c.args, c.obj), c.expect) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");

   call({ "setName", "Renamed" }, t);
   EXPECT_EQ(Sim::findObject("Renamed"), t);
   // The group finds its members by name on its own, so a rename through the console has to reach
   // that lookup as well as the global one.
   EXPECT_EQ(grp->findObject("Renamed"), t);
   call({ "delete" }, loose);
   EXPECT_EQ(Sim::findObject(tid.c_str()), t);
   grp->deleteObject();
}

TEST_F(SimTest, DumpListsFieldsSortedAndMethods)
{
   SimTestThing *t = make<SimTestThing>();
   t->setModStaticFields(true);
   t->setDataField(ste("label"), nullptr, "tab\there");
   t->setDataField(ste("simZetaField"), nullptr, "z");
   t->setDataField(ste("simAlphaField"), nullptr, "a");
   std::vector<std::string> lines = captureLog([&] { t->dump(); });

   // Gives the position of the first line that matches exactly, or -1 if there is none, so the
   // order of the dump can be checked by comparing numbers.
   auto at = [&](const std::string &line) {
      for (size_t i = 0; i < lines.size(); i++)
         if (lines[i] == line)
            return int(i);
      return -1;
   };
   int member = at("Member Fields:"), tagged = at("Tagged Fields:"), methods = at("Methods:");
   ASSERT_GE(member, 0);
   EXPECT_LT(at("  arr[0] = \"0\""), at("  count = \"0\""));
   EXPECT_LT(at("  count = \"0\""), at("  label = \"tab\\there\""));
   EXPECT_GT(at("  label = \"tab\\there\""), member);
   EXPECT_LT(at("  label = \"tab\\there\""), tagged);
   // The fields were set as zeta and then alpha, so their places show the sorting. The exact
   // offsets 1, 2 and 3 also show that nothing else is printed between the heading of the tagged
   // fields and that of the methods.
   EXPECT_EQ(at("  simAlphaField = \"a\""), tagged + 1);
   EXPECT_EQ(at("  simZetaField = \"z\""), tagged + 2);
   EXPECT_EQ(methods, tagged + 3);
   EXPECT_GT(at("  getId() - obj.getId()"), methods);
   EXPECT_GT(at("  schedule() - object.schedule(time, command, <arg1...argN>);"), methods);
   t->deleteObject();
}

TEST_F(SimTest, TypeMaskVariablesAreSet)
{
   EXPECT_STREQ(Con::getVariable("$TypeMasks::StaticObjectType"), "1");
   EXPECT_STREQ(Con::getVariable("$TypeMasks::PlayerObjectType"), "16384");
   // The value is 1 shifted left by 30, and it has to appear as plain decimal digits, neither
   // rounded nor in exponent form, for a script to use it as a mask.
   EXPECT_STREQ(Con::getVariable("$TypeMasks::GeneratorObjectType"), "1073741824");
}

TEST_F(SimTest, ScriptObjectUsesItsClassAndSuperclassNamespaces)
{
   ScriptObject *plain = new ScriptObject;
   ASSERT_TRUE(plain->registerObject());
   EXPECT_EQ(plain->getNamespace(), ScriptObject::getStaticClassRep()->getNameSpace());

   ScriptObject *obj = new ScriptObject;
   // The order matters: the flag comes first so that "class" and "superClass" reach the object's
   // persistent fields, and both are set before registration, after which the namespaces are
   // expected to be linked.
   obj->setModStaticFields(true);
   obj->setDataField(ste("class"), nullptr, "SimTestClassA");
   obj->setDataField(ste("superClass"), nullptr, "SimTestClassB");
   ASSERT_TRUE(obj->registerObject());
   Namespace *a = Con::lookupNamespace("SimTestClassA");
   EXPECT_EQ(obj->getNamespace(), a);
   EXPECT_EQ(a->getParent(), Con::lookupNamespace("SimTestClassB"));
   // The whole chain is SimTestClassA, then SimTestClassB, then ScriptObject, so methods of the
   // engine classes stay reachable behind the two script classes.
   EXPECT_EQ(a->getParent()->getParent(), Con::lookupNamespace("ScriptObject"));

   // A method of the superclass is reached through the object.
   Con::addCommand("SimTestClassB", "simTestInB", [](SimObject *, S32, const char **) -> const char * { return "fromB"; },
                   "obj.simTestInB()", 2, 2);
   // The command takes exactly two arguments, and call supplies them: the method name and the
   // empty place for the object.
   EXPECT_EQ(call({ "simTestInB" }, obj), "fromB");
   EXPECT_EQ(call({ "getId" }, obj), std::to_string(obj->getId())) << "and the SimObject methods at the end of the chain";
   plain->deleteObject();
   obj->deleteObject();
}

TEST_F(SimTest, ScriptObjectClassesThatWouldLoopTheNamespacesAreNotLinked)
{
   // A class that is its own superclass, and SimObject as a superclass (which
   // would hang SimObject under ScriptObject): either would leave method
   // lookup, for this object or for every object, walking a loop.
   const struct { const char *cls, *super; } cases[] = {
      { "SimTestLoopSelf", "SimTestLoopSelf" },
      { "SimTestLoopTop", "SimObject" },
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::string(c.cls) + " : " + c.super);
      ScriptObject *obj = new ScriptObject;
      obj->setModStaticFields(true);
      obj->setDataField(ste("class"), nullptr, c.cls);
      obj->setDataField(ste("superClass"), nullptr, c.super);
      // ASSERT_TRUE returns from the function it stands in, which here is the lambda, so a failed
      // registration ends only the captured call and the checks after it still run.
      std::vector<std::string> log = captureLog([&] { ASSERT_TRUE(obj->registerObject()); });
      EXPECT_FALSE(log.empty()) << "the refused link is reported";

      S32 depth = 0;
      // The limit of 16 ends the walk even if the parents do form a loop, so that case fails the
      // check below instead of hanging the test.
      for (Namespace *ns = obj->getNamespace(); ns && depth < 16; ns = ns->getParent())
         depth++;
      EXPECT_LT(depth, 16);
      // SimObject has to remain the end of the chain. A parent here would affect every object
      // whose lookup passes through it, not just the one made in this case.
      EXPECT_EQ(Con::lookupNamespace("SimObject")->getParent(), nullptr);
      EXPECT_EQ(call({ "getId" }, obj), std::to_string(obj->getId()));
      obj->deleteObject();
   }
}

} // namespace
