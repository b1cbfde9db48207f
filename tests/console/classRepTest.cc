//-----------------------------------------------------------------------------
// The class registry: creation by name and id, fields, namespaces and the
// numbering of id groups.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <set>
#include "consoleTestEnv.h"
#include "console/consoleObject.h"
#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "core/stringTable.h"

// Checks the class registry from two sides. Console classes declared here register through the
// ordinary macros, and the tests read their ids, fields and namespaces back through each class's
// dynClassRep. The numbering tests instead build FakeRep records and hand them to assignClassIds
// with a table on the stack, so ids can be compared exactly. The first kind needs the registry set
// up before any test runs; the second needs its records to outlive the table that points at them.
static StringTableEntry ste(const char *s) { return StringTable->insert(s); }

// A small hierarchy: the derived class declares neither initPersistFields
// nor consoleInit, so it gets its base's fields and runs its base's set-up.
static int sgBaseConsoleInits = 0;

class RegTestBase : public ConsoleObject
{
   typedef ConsoleObject Parent;

 public:
   S32 mCount = 0;
   F32 mScale = 1.0f;

   static void initPersistFields()
   {
      // Chaining first puts inherited fields ahead of these two; the field test relies on that
      // order when it indexes the list.
      Parent::initPersistFields();
      addField("count", TypeS32, Offset(mCount, RegTestBase));
      addField("scale", TypeF32, Offset(mScale, RegTestBase));
   }
   // Counts runs: one for this class and one for RegTestDerived, which inherits it, giving the 2
   // the field test expects.
   static void consoleInit() { sgBaseConsoleInits++; }
   DECLARE_CONOBJECT(RegTestBase);
};
IMPLEMENT_CONOBJECT(RegTestBase);

class RegTestDerived : public RegTestBase
{
   typedef RegTestBase Parent;

 public:
   DECLARE_CONOBJECT(RegTestDerived);
};
IMPLEMENT_CONOBJECT(RegTestDerived);

class RegTestLeaf : public RegTestDerived
{
   typedef RegTestDerived Parent;

 public:
   bool mOn = false;
   static void initPersistFields()
   {
      // Without this call the leaf would list only "on", not the three fields the test expects.
      Parent::initPersistFields();
      addField("on", TypeBool, Offset(mOn, RegTestLeaf));
   }
   // Hides the inherited consoleInit, so registering the leaf leaves the base's counter at 2.
   static void consoleInit() {}
   DECLARE_CONOBJECT(RegTestLeaf);
};
IMPLEMENT_CONOBJECT(RegTestLeaf);

// A numbered class: the event group, which no other class of this program
// uses, so it shifts nobody's id.
class ZRegTestEvent : public ConsoleObject
{
   typedef ConsoleObject Parent;

 public:
   DECLARE_CONOBJECT(ZRegTestEvent);
};
IMPLEMENT_CO_NETEVENT_V1(ZRegTestEvent);

TEST(ClassRegistry, CreationById)
{
   S32 id = ZRegTestEvent::dynClassRep.getClassId();
   // Asserted because the id is cast to U32 below, where -1 would become a huge index.
   ASSERT_GE(id, S32(AbstractClassRep::NetClassGroupEvent));
   EXPECT_EQ(AbstractClassRep::getClassRep(U32(id)), &ZRegTestEvent::dynClassRep);
   ConsoleObject *obj = AbstractClassRep::create(U32(id));
   ASSERT_NE(obj, nullptr);
   EXPECT_NE(dynamic_cast<ZRegTestEvent *>(obj), nullptr);
   EXPECT_EQ(obj->getClassRep(), &ZRegTestEvent::dynClassRep);
   delete obj;
}

TEST(ClassRegistry, CreationByNameIsExact)
{
   ConsoleObject *obj = AbstractClassRep::create("RegTestDerived");
   ASSERT_NE(obj, nullptr);
   EXPECT_STREQ(obj->getClassName(), "RegTestDerived");
   EXPECT_NE(dynamic_cast<RegTestDerived *>(obj), nullptr);
   delete obj;
   // Creation compares names by exact case, unlike the interned field names looked up further
   // down.
   EXPECT_EQ(AbstractClassRep::create("regtestderived"), nullptr);
   EXPECT_EQ(AbstractClassRep::create("NoSuchClass"), nullptr);
   EXPECT_EQ(AbstractClassRep::create(static_cast<const char *>(nullptr)), nullptr);
}

TEST(ClassRegistry, UnnumberedClassesHaveNoSlot)
{
   EXPECT_EQ(RegTestBase::dynClassRep.getClassId(), -1);
   // An id of -1 in the record does not prove that no slot points at it, so the whole table is
   // searched.
   for (U32 id = 0; id < AbstractClassRep::ClassTableSize; id++)
      EXPECT_NE(AbstractClassRep::getClassRep(id), &RegTestBase::dynClassRep);
   // The first id past the end of the table must give null rather than read beyond it.
   EXPECT_EQ(AbstractClassRep::create(U32(AbstractClassRep::ClassTableSize)), nullptr);
   EXPECT_EQ(AbstractClassRep::create(U32(5000)), nullptr);
   EXPECT_TRUE(AbstractClassRep::isInitialized());
}

TEST(ClassRegistry, FieldsNamespacesAndConsoleInit)
{
   const AbstractClassRep::FieldList &base = RegTestBase::dynClassRep.mFieldList;
   ASSERT_EQ(base.size(), 2u);
   EXPECT_STREQ(base[0].pFieldname, "count");
   EXPECT_EQ(base[0].type, U32(TypeS32));
   EXPECT_EQ(base[1].offset, U32(Offset(mScale, RegTestBase)));
   EXPECT_EQ(base[1].elementCount, 1);

   // Derived lists its base's fields first.
   EXPECT_EQ(RegTestDerived::dynClassRep.mFieldList.size(), 2u);
   const AbstractClassRep::FieldList &leaf = RegTestLeaf::dynClassRep.mFieldList;
   ASSERT_EQ(leaf.size(), 3u);
   // The two inherited fields take places 0 and 1, so the leaf's own field is third.
   EXPECT_STREQ(leaf[2].pFieldname, "on");

   // Base's consoleInit ran for itself and for the class without its own.
   EXPECT_EQ(sgBaseConsoleInits, 2);

   // Interned names match whatever their case; a name not interned does not.
   EXPECT_EQ(RegTestBase::dynClassRep.findField(ste("COUNT")), &base[0]);
   // This array has the right text at an address the string table never handed out, which shows
   // that findField matches by pointer, not by characters.
   char notInterned[] = "count";
   EXPECT_EQ(RegTestBase::dynClassRep.findField(notInterned), nullptr);

   Namespace *nsBase = RegTestBase::dynClassRep.getNameSpace();
   Namespace *nsDerived = RegTestDerived::dynClassRep.getNameSpace();
   ASSERT_NE(nsDerived, nullptr);
   EXPECT_EQ(nsDerived, Con::lookupNamespace("RegTestDerived"));
   EXPECT_EQ(nsDerived->mParent, nsBase);
   EXPECT_EQ(RegTestLeaf::dynClassRep.getNameSpace()->mParent, nsDerived);
   // The namespace chain stops here: ConsoleObject adds no parent above the first class.
   EXPECT_EQ(nsBase->mParent, nullptr);

   // Field values cross through text by the field's type.
   RegTestLeaf obj;
   const char *arg = "12";
   const AbstractClassRep::Field *f = obj.getClassRep()->findField(ste("count"));
   // The field's address is the start of the object plus the recorded offset; the text "12" is
   // converted by the field's type and stored as element 0.
   Con::setData(f->type, reinterpret_cast<U8 *>(&obj) + f->offset, 0, 1, &arg, f->table, f->flag);
   EXPECT_EQ(obj.mCount, 12);
   f = obj.getClassRep()->findField(ste("on"));
   obj.mOn = true;
   EXPECT_STREQ(Con::getData(f->type, reinterpret_cast<U8 *>(&obj) + f->offset, 0), "1");
}

// The numbering rule on records of its own.
class FakeRep : public AbstractClassRep
{
 public:
   // Sets what numbering sorts by: name, group base and version. A base of -1 leaves the record
   // outside the groups.
   FakeRep(const char *name, S32 base, S32 version = 1)
   {
      mClassName = name;
      mClassIdBase = base;
      mClassVersion = version;
   }
   ConsoleObject *create() const override { return nullptr; }
   void init() const override {}
};

TEST(ClassRegistry, NumberingSortsWithinGroupsAndRestartsAtBases)
{
   // The records are listed out of order, beta before Beta and Zed before Aux, so the expected ids
   // can only come from sorting.
   FakeRep a("beta", 0), b("Beta", 0), c("alpha", 0), d("Zed", 128), e("Aux", 128), f("Loose", -1),
      g("Late", 0, 2), h("Evt", 255);
   Vector<AbstractClassRep *> reps;
   for (AbstractClassRep *r : std::initializer_list<AbstractClassRep *>{&a, &b, &c, &d, &e, &f, &g, &h})
      reps.push_back(r);
   // Starts with null in each slot; the check that slot 4 stays empty depends on it.
   AbstractClassRep *table[AbstractClassRep::ClassTableSize] = {};
   AbstractClassRep::assignClassIds(reps, table, AbstractClassRep::ClassTableSize);

   // Upper case sorts before lower case; a higher version comes after.
   EXPECT_EQ(b.getClassId(), 0);
   EXPECT_EQ(c.getClassId(), 1);
   EXPECT_EQ(a.getClassId(), 2);
   // By name alone "Late" would fall between "Beta" and "alpha" and take 1; version 2 moves it
   // behind the version 1 records, to 3.
   EXPECT_EQ(g.getClassId(), 3);
   EXPECT_EQ(e.getClassId(), 128);
   EXPECT_EQ(d.getClassId(), 129);
   EXPECT_EQ(h.getClassId(), 255);
   EXPECT_EQ(f.getClassId(), -1);
   EXPECT_EQ(table[129], &d);
   EXPECT_EQ(table[4], nullptr);

   // The engine's own classes number as both ends of a connection expect.
   const char *objects[] = {"Marker", "InteriorInstance"};
   const char *blocks[] = {"SimDataBlock", "EffectProfile", "CannedChatItem", "DecalData"};
   const char *events[] = {"PathManagerEvent", "NetStringEvent", "GhostingMessageEvent", "GhostAlwaysObjectEvent"};
   // Keeps the records for deletion; real holds the same pointers as the base type that
   // assignClassIds takes.
   Vector<FakeRep *> owned;
   Vector<AbstractClassRep *> real;
   for (const char *n : objects)
      owned.push_back(new FakeRep(n, 0));
   for (const char *n : blocks)
      owned.push_back(new FakeRep(n, 128));
   for (const char *n : events)
      owned.push_back(new FakeRep(n, 255));
   for (FakeRep *r : owned)
      real.push_back(r);
   AbstractClassRep *realTable[AbstractClassRep::ClassTableSize] = {};
   AbstractClassRep::assignClassIds(real, realTable, AbstractClassRep::ClassTableSize);
   // Order is by character code, so GhostAlwaysObjectEvent comes before GhostingMessageEvent: 'A'
   // is 65 and 'i' is 105.
   const std::pair<const char *, S32> expect[] = {
      {"InteriorInstance", 0}, {"Marker", 1}, {"CannedChatItem", 128}, {"DecalData", 129}, {"EffectProfile", 130},
      {"SimDataBlock", 131}, {"GhostAlwaysObjectEvent", 255}, {"GhostingMessageEvent", 256}, {"NetStringEvent", 257},
      {"PathManagerEvent", 258},
   };
   for (const auto &ex : expect)
   {
      ASSERT_NE(realTable[ex.second], nullptr) << ex.first;
      EXPECT_STREQ(realTable[ex.second]->getClassName(), ex.first);
   }
   for (FakeRep *r : owned)
      delete r;
}

TEST(ClassRegistry, OverlappingGroupsNeverShareAnId)
{
   // 130 data blocks from 128 would reach the event group's first id.
   Vector<FakeRep *> owned;
   Vector<AbstractClassRep *> reps;
   char name[32];
   for (int i = 0; i < 130; i++)
   {
      dSprintf(name, sizeof(name), "Block%03d", i);
      // The record keeps only the pointer and the buffer is rewritten on each pass, so the name
      // has to be interned.
      owned.push_back(new FakeRep(StringTable->insert(name, true), 128));
   }
   owned.push_back(new FakeRep("Event", 255));
   for (FakeRep *r : owned)
      reps.push_back(r);
   AbstractClassRep *table[AbstractClassRep::ClassTableSize] = {};
   // Must exist before the numbering call so that the complaints about clashing ids are caught.
   ConsoleTest::Capture cap;
   AbstractClassRep::assignClassIds(reps, table, AbstractClassRep::ClassTableSize);
   // Block127 takes 255 first (sorted by base, blocks come first); the
   // event and the rest find their ids taken or beyond the table.
   std::set<AbstractClassRep *> seen;
   for (AbstractClassRep *r : table)
   {
      if (r)
      {
         // The insertion fails if the same record was already met in an earlier slot.
         EXPECT_TRUE(seen.insert(r).second);
      }
   }
   // The reverse check: a record that holds an id must be the one in that slot. Records left
   // without an id are skipped.
   for (FakeRep *r : owned)
      if (r->getClassId() >= 0)
      {
         EXPECT_EQ(table[r->getClassId()], r);
      }
   EXPECT_FALSE(cap.messages().empty());
   for (FakeRep *r : owned)
      delete r;
}
