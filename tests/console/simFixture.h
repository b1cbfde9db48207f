//-----------------------------------------------------------------------------
// Shared set-up for the sim object tests: the string table and the console
// once per process, a fresh sim manager per test, and small object classes
// that record what happens to them.
//-----------------------------------------------------------------------------
#ifndef _EF_TESTS_SIMFIXTURE_H_
#define _EF_TESTS_SIMFIXTURE_H_

#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "console/simBase.h"
#include "console/consoleTypes.h"
#include "core/stringTable.h"

/// An object with persistent fields of each common kind.
class SimTestThing : public SimObject
{
   typedef SimObject Parent;

 public:
   S32              mCount    = 0;
   StringTableEntry mLabel    = "";
   S32              mArr[3]   = { 0, 0, 0 };
   S32              mModified = 0;

   DECLARE_CONOBJECT(SimTestThing);
   static void initPersistFields()
   {
      Parent::initPersistFields();
      addField("count", TypeS32, Offset(mCount, SimTestThing));
      addField("label", TypeString, Offset(mLabel, SimTestThing));
      addField("arr", TypeS32, Offset(mArr, SimTestThing), 3);
   }
   void onStaticModified(const char *) override { mModified++; }
};

/// Records the deletions it hears of, in order.
class SimTestWatcher : public SimObject
{
   typedef SimObject Parent;

 public:
   std::vector<SimObjectId> heard;
   DECLARE_CONOBJECT(SimTestWatcher);
   void onDeleteNotify(SimObject *obj) override { heard.push_back(obj->getId()); }
};

/// Refuses to be added.
class SimTestRefuser : public SimObject
{
   typedef SimObject Parent;

 public:
   DECLARE_CONOBJECT(SimTestRefuser);
   bool onAdd() override { Parent::onAdd(); return false; }
};

/// Deletes another object when it leaves the simulation.
class SimTestSiblingKiller : public SimObject
{
   typedef SimObject Parent;

 public:
   SimObjectPtr<SimObject> victim;
   DECLARE_CONOBJECT(SimTestSiblingKiller);
   void onRemove() override
   {
      if (!victim.isNull())
         victim->deleteObject();
      Parent::onRemove();
   }
};

class SimTest : public ::testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      if (!StringTable)
         _StringTable::create();
      if (!Con::isActive())
         Con::init();
   }
   void SetUp() override
   {
      Sim::startManager();
      // Other suites in this program leave data-block indexes handed out;
      // every sim test starts from empty tables.
      gServerDBManager.flushTable();
      gClientDBManager.flushTable();
   }
   void TearDown() override { Sim::stopManager(); }

   /// A registered object of class T, optionally named and with a fixed id.
   template <class T = SimObject> T *make(const char *name = nullptr, U32 id = 0)
   {
      T *obj = new T;
      if (name)
         obj->assignName(name);
      if (id)
         EXPECT_TRUE(obj->registerObject(id));
      else
         EXPECT_TRUE(obj->registerObject());
      return obj;
   }

   /// The console lines printed while `fn` runs.
   static std::vector<std::string> captureLog(const std::function<void()> &fn)
   {
      U32 start = Con::getLogBufferSize();
      fn();
      std::vector<std::string> lines;
      for (U32 i = start; i < Con::getLogBufferSize(); i++)
         lines.push_back(Con::getLogEntry(i).mString);
      return lines;
   }

   /// Runs a console function or method with native arguments.
   static std::string call(std::vector<std::string> args, SimObject *obj = nullptr)
   {
      std::vector<const char *> argv;
      for (auto &a : args)
         argv.push_back(a.c_str());
      if (obj)
         argv.insert(argv.begin() + 1, "");
      const char *ret = obj ? Con::execute(obj, S32(argv.size()), argv.data())
                            : Con::execute(S32(argv.size()), argv.data());
      return ret ? ret : "";
   }
};

#endif // _EF_TESTS_SIMFIXTURE_H_
