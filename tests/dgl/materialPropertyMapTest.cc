//-----------------------------------------------------------------------------
// Material property map: the parameter grammar of addMaterialMapping, reuse
// of an entry, lookups without regard to case, and a missing or false map.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "dgl/materialPropertyMap.h"
#include "console/console.h"
#include "console/simBase.h"
#include "console/scriptObject.h"
#include "core/stringTable.h"

namespace
{

// Points at the running test's message list between SetUp and TearDown and is null outside them.
// The console consumer is a plain function with no argument for user data, so it finds the list
// through this global.
std::vector<std::string> *sgMessages = nullptr;

void captureConsumer(ConsoleLogEntry::Level, const char *line)
{
   if (sgMessages)
      sgMessages->push_back(line);
}

// Each test gets a fresh object manager, a map registered under the name the console function
// looks up, and its own record of console lines.
class MaterialMapTest : public ::testing::Test
{
 protected:
   std::vector<std::string> messages;
   MaterialPropertyMap *map = nullptr;

   static void SetUpTestSuite()
   {
      // The string table and the console last for the whole process, so they are created only if
      // another suite in the same program has not done so already.
      if (!StringTable)
         _StringTable::create();
      if (!Con::isActive())
         Con::init();
   }
   void SetUp() override
   {
      Sim::startManager();
      map = new MaterialPropertyMap;
      ASSERT_TRUE(map->registerObject("MaterialPropertyMap"));
      // The list is set before the consumer is added, and TearDown removes the consumer before
      // clearing it, so no line of the test is lost.
      sgMessages = &messages;
      Con::addConsumer(captureConsumer);
   }
   void TearDown() override
   {
      Con::removeConsumer(captureConsumer);
      sgMessages = nullptr;
      // A test that deletes the map itself must set the pointer to null, or it would be deleted
      // twice.
      if (map)
         map->deleteObject();   // registered outside any group, so the manager would not free it
      Sim::stopManager();
   }

   // Runs addMaterialMapping as a script would. The function name goes in as argument 0 and a null
   // result becomes an empty string.
   std::string call(std::vector<std::string> args)
   {
      args.insert(args.begin(), "addMaterialMapping");
      std::vector<const char *> argv;
      // These pointers refer to the strings in args, so args must not change after this loop until
      // the call has returned.
      for (auto &a : args)
         argv.push_back(a.c_str());
      const char *r = Con::execute(S32(argv.size()), argv.data());
      return r ? r : "";
   }

   // Matches whole lines only, so the expected text must be complete, prefix included.
   bool heard(const std::string &text) const
   {
      for (const std::string &m : messages)
         if (m == text)
            return true;
      return false;
   }
};

void expectColor(const ColorF &c, F32 r, F32 g, F32 b, F32 a)
{
   EXPECT_FLOAT_EQ(c.red, r);
   EXPECT_FLOAT_EQ(c.green, g);
   EXPECT_FLOAT_EQ(c.blue, b);
   EXPECT_FLOAT_EQ(c.alpha, a);
}

} // namespace

TEST_F(MaterialMapTest, FullMappingThenOverwrite)
{
   // The colour takes five numbers: red, green and blue go to both puff colours, the fourth is the
   // alpha of the first and the fifth that of the second.
   EXPECT_EQ(call({"rock", "detail: details/rock", "environment: env/sky 0.5", "color: 0.5 0.4 0.3 1 0", "sound: 3"}),
             "1");
   const MaterialPropertyMap::MapEntry *e = map->getMapEntry("ROCK");
   ASSERT_NE(e, nullptr);
   // Interned names are compared by pointer: equal text inserted again gives back the same
   // address.
   EXPECT_EQ(e->name, StringTable->insert("rock"));
   EXPECT_EQ(e->detailMapName, StringTable->insert("details/rock"));
   EXPECT_EQ(e->environMapName, StringTable->insert("env/sky"));
   EXPECT_FLOAT_EQ(e->environMapFactor, 0.5f);
   expectColor(e->puffColor[0], 0.5f, 0.4f, 0.3f, 1.0f);
   expectColor(e->puffColor[1], 0.5f, 0.4f, 0.3f, 0.0f);
   EXPECT_EQ(e->sound, 3);
   EXPECT_EQ(e->matType, MaterialPropertyMap::Default);
   EXPECT_TRUE(messages.empty());

   // Naming the material again without parameters clears both texture names but keeps the factor,
   // the colours and the sound, and adds no second entry.
   EXPECT_EQ(call({"rock"}), "1");
   EXPECT_TRUE(heard("Warning, overwriting material properties for: rock"));
   ASSERT_EQ(map->getNumEntries(), 1u);
   e = map->getMapEntry("rock");
   EXPECT_EQ(e->detailMapName, nullptr);
   EXPECT_EQ(e->environMapName, nullptr);
   EXPECT_FLOAT_EQ(e->environMapFactor, 0.5f);
   expectColor(e->puffColor[1], 0.5f, 0.4f, 0.3f, 0.0f);
   EXPECT_EQ(e->sound, 3);

   EXPECT_EQ(map->getMapEntry("sand"), nullptr);
}

TEST_F(MaterialMapTest, NewEntryDefaults)
{
   call({"plain"});
   const MaterialPropertyMap::MapEntry *e = map->getMapEntry("plain");
   ASSERT_NE(e, nullptr);
   EXPECT_EQ(e->sound, -1);
   EXPECT_FLOAT_EQ(e->environMapFactor, 0.0f);
   // These defaults explain the alphas of 1 in ParameterForms, in the rows whose parameter is not
   // a colour.
   expectColor(e->puffColor[0], 0, 0, 0, 1);
   expectColor(e->puffColor[1], 0, 0, 0, 1);
   EXPECT_EQ(e->matFlags, 0u);
}

// One parameter at a time on a fresh entry.
TEST_F(MaterialMapTest, ParameterForms)
{
   // A null detail or environ means that name must stay null, and a null warning means that
   // nothing at all may be printed. Numbers left out of a colour read as 0: "color:0.25   0.5"
   // gives blue 0 and turns both alphas from the default 1 to 0.
   struct Case
   {
      const char *param;
      const char *detail, *environ;
      F32 factor;
      F32 rgb[3], alpha0, alpha1;
      S32 sound;
      const char *warning;
   } cases[] = {
      {"COLOR: 1 1 1", nullptr, nullptr, 0, {1, 1, 1}, 0, 0, -1, nullptr},
      {"color:0.25   0.5", nullptr, nullptr, 0, {0.25f, 0.5f, 0}, 0, 0, -1, nullptr},
      {"Detail:\t \tgrain", "grain", nullptr, 0, {0, 0, 0}, 1, 1, -1, nullptr},
      {"environment: env/only", nullptr, "env/only", 0, {0, 0, 0}, 1, 1, -1, nullptr},
      {"SOUND: 12 trailing", nullptr, nullptr, 0, {0, 0, 0}, 1, 1, 12, nullptr},
      {"", nullptr, nullptr, 0, {0, 0, 0}, 1, 1, -1, nullptr},
      {"shine: 2", nullptr, nullptr, 0, {0, 0, 0}, 1, 1, -1,
       "Warning, misunderstood material parameter: shine: 2 in materialEntry m"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.param);
      // Starting over gives every row a new entry. A second "m" in the same map would print the
      // overwrite warning and carry over values from the row before.
      map->deleteObject();
      Sim::stopManager();
      Sim::startManager();
      map = new MaterialPropertyMap;
      ASSERT_TRUE(map->registerObject("MaterialPropertyMap"));
      messages.clear();

      // The result is "1" for the misunderstood parameter too: it is warned about, but the mapping
      // still counts as added.
      EXPECT_EQ(call({"m", c.param}), "1");
      const MaterialPropertyMap::MapEntry *e = map->getMapEntry("m");
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->detailMapName, c.detail ? StringTable->insert(c.detail) : nullptr);
      EXPECT_EQ(e->environMapName, c.environ ? StringTable->insert(c.environ) : nullptr);
      EXPECT_FLOAT_EQ(e->environMapFactor, c.factor);
      expectColor(e->puffColor[0], c.rgb[0], c.rgb[1], c.rgb[2], c.alpha0);
      expectColor(e->puffColor[1], c.rgb[0], c.rgb[1], c.rgb[2], c.alpha1);
      EXPECT_EQ(e->sound, c.sound);
      if (c.warning)
         EXPECT_TRUE(heard(c.warning));
      else
         EXPECT_TRUE(messages.empty());
   }
}

TEST_F(MaterialMapTest, MisunderstoodParameterDoesNotStopTheRest)
{
   // The bad parameter stands before the good one, so the sound is set only if parsing carries on
   // after the warning.
   EXPECT_EQ(call({"rock", "shine: 2", "sound: 7"}), "1");
   EXPECT_TRUE(heard("Warning, misunderstood material parameter: shine: 2 in materialEntry rock"));
   EXPECT_EQ(map->getMapEntry("rock")->sound, 7);
}

// Arguments longer than the working buffers are cut, never written past them.
TEST_F(MaterialMapTest, LongArgumentsAreCut)
{
   // Each name is cut to 255 characters, and the key before it does not count towards that. The
   // factor after the 300-character environment name is still read as 2, so cutting the name does
   // not lose the rest of the argument.
   const std::string longName(1000, 'n');
   EXPECT_EQ(call({longName, "detail: " + std::string(600, 'd'), "color: " + std::string(400, '1'),
                   "environment: " + std::string(300, 'e') + " 2"}),
             "1");
   const MaterialPropertyMap::MapEntry *e = map->getMapEntry(std::string(255, 'n').c_str());
   ASSERT_NE(e, nullptr);
   EXPECT_EQ(std::string(e->detailMapName), std::string(255, 'd'));
   EXPECT_EQ(std::string(e->environMapName), std::string(255, 'e'));
   EXPECT_FLOAT_EQ(e->environMapFactor, 2.0f);
}

TEST_F(MaterialMapTest, MissingOrForeignMapObject)
{
   map->deleteObject();
   map = nullptr;
   EXPECT_EQ(call({"rock", "sound: 3"}), "0");
   EXPECT_TRUE(heard("Error, cannot find the global material map object"));

   // An object of another class under the name is not a map.
   messages.clear();
   // The lookup by name succeeds here, so it is the check of the object's class that has to turn
   // it down.
   ScriptObject *impostor = new ScriptObject;
   ASSERT_TRUE(impostor->registerObject("MaterialPropertyMap"));
   EXPECT_EQ(call({"rock"}), "0");
   EXPECT_TRUE(heard("Error, cannot find the global material map object"));
   // TearDown deletes only what map points at, so this object has to be removed here.
   impostor->deleteObject();
}
