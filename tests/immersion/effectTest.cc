//-----------------------------------------------------------------------------
// Force-feedback effects by name, effect profiles (creation, network form)
// and the effect-profile reference type, against the host's recording
// force-feedback service.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simBase.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "immersion/effectDataBlock.h"
#include "immersion/immSupport.h"

namespace
{

// Process-wide services are created once for the suite and only if absent. Each test then starts
// its own Sim manager with an empty call list, so the objects and recorded calls of one test don't
// reach the next. The project files and their resource entries are shared, so tests should only
// read them.
class EffectTest : public ::testing::Test
{
 protected:
   // Set by SetUpTestSuite before the first addProject call, which builds its paths from it.
   static inline std::string sDir;

   static void SetUpTestSuite()
   {
      // The string table and the resource manager must both exist before addProject runs, since it
      // inserts names in one and creates entries in the other.
      if (!StringTable)
         _StringTable::create();
      if (!Con::isActive())
         Con::init();
      if (!ResourceManager)
         ResManager::create();
      // mkdtemp replaces the X characters in place, so the template has to be a writable array,
      // not a pointer to a literal.
      char tmpl[] = "/tmp/effectTestXXXXXX";
      sDir = mkdtemp(tmpl);
      // An ofstream doesn't create folders, so this one has to exist before hits.ifr is written
      // into it.
      mkdir((sDir + "/effects").c_str(), 0755);
      // hits.ifr only under effects/; root.ifr only at the top.
      addProject("effects", "hits.ifr");
      addProject(nullptr, "root.ifr");
      addProject(nullptr, "a.ifr");
   }
   static void TearDownTestSuite() { std::system(("rm -rf " + sDir).c_str()); }

   // Writes a small file and registers it with the resource manager; a null dir means the top
   // level. With "effects" and "hits.ifr" the file is sDir/effects/hits.ifr and the entry has the
   // path "effects". The names go through StringTable because the local folder string ends with
   // this method.
   static void addProject(const char *dir, const char *name)
   {
      std::string folder = dir ? sDir + "/" + dir : sDir;
      // The temporary stream closes at the end of the statement, so the file is complete before
      // its entry is created.
      std::ofstream(folder + "/" + name) << "project";
      ResourceObject *obj = ResourceManager->createResource(dir ? StringTable->insert(dir) : nullptr,
                                                            StringTable->insert(name), StringTable->insert(folder.c_str()),
                                                            StringTable->insert(name));
      obj->flags = ResourceObject::ResFlagFile;
   }

   void SetUp() override
   {
      Sim::startManager();
      ForceFeedback::clearCalls();
   }
   void TearDown() override
   {
      // A device set by a test is a local of that test, so its pointer must not stay in the global
      // for the next one.
      gImmSupport.setDevice(nullptr);
      Sim::stopManager();
   }

   static std::string eval(const std::string &s) { return Con::evaluate(s.c_str()); }
   // Remembers the log size, runs fn and copies just the entries added since. This works as long
   // as fn doesn't clear the log.
   static std::vector<std::string> captureLog(const std::function<void()> &fn)
   {
      U32 start = Con::getLogBufferSize();
      fn();
      std::vector<std::string> lines;
      for (U32 i = start; i < Con::getLogBufferSize(); i++)
         lines.push_back(Con::getLogEntry(i).mString);
      return lines;
   }
   // The recorded calls as "kind project effect iterations".
   static std::vector<std::string> calls()
   {
      std::vector<std::string> out;
      // Indexed by c.kind, so the order here must match the enum's values.
      static const char *kinds[] = {"create", "start", "stop"};
      for (U32 i = 0; i < ForceFeedback::getCallCount(); i++)
      {
         const ForceFeedback::Call &c = ForceFeedback::getCall(i);
         std::string s = std::string(kinds[c.kind]) + " " + c.project + " " + c.effect;
         // The iteration count is added for starts alone; an infinite effect shows as -1.
         if (c.kind == ForceFeedback::Call::Start)
            s += " " + std::to_string(c.iterations);
         out.push_back(s);
      }
      return out;
   }
};

TEST_F(EffectTest, StartAndStopByName)
{
   struct Case { const char *script; std::vector<std::string> expect; };
   // The project is the part before the slash, with or without ".ifr". "hits" ends as
   // effects/hits.ifr because no hits.ifr exists at the top, while "a" is found there. The count
   // is 1 when it is absent or unreadable, and the lower-case "infinite" gives -1; "Infinite"
   // counts as unreadable. An empty list means that nothing reached the service.
   const Case cases[] = {
      {"StartEffect(\"hits/punch\");", {"start effects/hits.ifr punch 1"}},
      {"StartEffect(\"root.ifr/punch\", \"infinite\");", {"start root.ifr punch -1"}},
      {"StartEffect(\"hits/punch\", 3);", {"start effects/hits.ifr punch 3"}},
      {"StartEffect(\"hits/punch\", \"often\");", {"start effects/hits.ifr punch 1"}},
      {"StartEffect(\"hits/punch\", \"Infinite\");", {"start effects/hits.ifr punch 1"}},
      {"StartEffect(\"a/kick\");", {"start a.ifr kick 1"}},       // a short project name
      {"StartEffect(\"punch\");", {}},                            // no '/'
      {"StartEffect(\"missing/punch\");", {}},                     // no project file
      {"StopEffect(\"hits/punch\");", {"stop effects/hits.ifr punch"}},
      {"StopEffect(\"hits/\");", {}},                              // empty effect part
      {"StopEffect(\"punch\");", {}},
   };
   for (const Case &c : cases)
   {
      // Recorded calls pile up across scripts, so each row needs an empty list to compare with.
      ForceFeedback::clearCalls();
      eval(c.script);
      EXPECT_EQ(calls(), c.expect) << c.script;
   }

   // Called directly, the methods also show by their result whether a name was accepted, which the
   // script rows don't check.
   EXPECT_FALSE(gImmSupport.Start(nullptr, 1));
   EXPECT_FALSE(gImmSupport.Stop(nullptr));
   EXPECT_TRUE(gImmSupport.Start("hits/punch", 2));
   EXPECT_TRUE(gImmSupport.Stop("hits.ifr/punch"));               // not at the top: effects/hits.ifr
   EXPECT_TRUE(gImmSupport.Stop("effects/hits/punch"));

   // Names longer than the copy buffers are refused whole.
   ForceFeedback::clearCalls();
   // This name has 305 characters: Start takes it and Stop refuses it, so the two have different
   // limits. With 605 characters Start refuses as well. The single recorded call shows that a
   // refused name isn't cut short and passed on.
   std::string longEffect = "hits/" + std::string(300, 'e');
   EXPECT_TRUE(gImmSupport.Start(longEffect.c_str(), 1));
   EXPECT_FALSE(gImmSupport.Stop(longEffect.c_str()));
   EXPECT_FALSE(gImmSupport.Start(("hits/" + std::string(600, 'e')).c_str(), 1));
   EXPECT_EQ(ForceFeedback::getCallCount(), 1u);

   char name[] = "x/y";
   // The result is the zero-based index of the last match: the slashes in "a/b/c" are at 1 and 3.
   EXPECT_EQ(rcpos("a/b/c", '/'), 3);
   EXPECT_EQ(rcpos("abc", '/'), -1);
   // Passed by address because the call moves it past the slash. It ends at "y" even though no
   // project x exists and the result is null.
   char *effect = name;
   EXPECT_EQ(ProjectFromEffect(&effect), nullptr);
   EXPECT_STREQ(effect, "y");
}

TEST_F(EffectTest, ProfilesCreateEffectsOnlyWithADevice)
{
   EXPECT_EQ(eval("return isImmersionEnabled();"), "0");
   eval("datablock EffectProfile(Punch) { effectname = \"hits/punch\"; minDistance = 2; };");
   EffectProfile *p = dynamic_cast<EffectProfile *>(Sim::findObject("Punch"));
   ASSERT_TRUE(p);
   // Without a device the fields are still read from the script, here 2 for the minimum and the
   // default -1 for the maximum; only the effect is left out.
   EXPECT_EQ(p->mDescription.mpEffect, nullptr);
   EXPECT_FLOAT_EQ(p->mDescription.mMinDistance, 2.0f);
   EXPECT_FLOAT_EQ(p->mDescription.mMaxDistance, -1.0f);
   EXPECT_TRUE(calls().empty());

   CImmDevice device;
   // The device has to be set before the data blocks are declared, because their effects are
   // created while the declaration runs.
   gImmSupport.setDevice(&device);
   EXPECT_EQ(eval("return isImmersionEnabled();"), "1");
   eval("datablock EffectProfile(Kick) { effectname = \"hits/kick\"; };");
   eval("datablock EffectProfile(Kick2) { effectname = \"hits/kick\"; };");
   EffectProfile *k = dynamic_cast<EffectProfile *>(Sim::findObject("Kick"));
   EffectProfile *k2 = dynamic_cast<EffectProfile *>(Sim::findObject("Kick2"));
   ASSERT_TRUE(k && k2);
   ASSERT_TRUE(k->mDescription.mpEffect);
   ASSERT_TRUE(k2->mDescription.mpEffect);
   // The second profile finds the effect already created.
   EXPECT_EQ(k->mDescription.mpEffect->getEffect(), k2->mDescription.mpEffect->getEffect());
   EXPECT_EQ(calls(), (std::vector<std::string>{"create effects/hits.ifr kick"}));
   EXPECT_EQ(ForceFeedback::getCall(0).param, 0x80000000u);

   // An unknown project doesn't stop the data block from being registered; it just has no effect.
   eval("datablock EffectProfile(Nowhere) { effectname = \"gone/kick\"; };");
   EffectProfile *n = dynamic_cast<EffectProfile *>(Sim::findObject("Nowhere"));
   ASSERT_TRUE(n);
   EXPECT_EQ(n->mDescription.mpEffect, nullptr);
}

TEST_F(EffectTest, NetworkFormRoundTrips)
{
   // Every field set here differs from its default, so the receiver shows which ones travel and
   // which stay behind.
   EffectProfile sent;
   sent.mDescription.mEffectName = StringTable->insert("Hits/Punch");
   sent.mDescription.mMinDistance = 1.5f;
   sent.mDescription.mMaxDistance = 40.0f;
   sent.mDescription.mAudioScale = 0.5f;
   sent.mDescription.mDirectional = true;
   sent.mDescription.mVolume = 0.25f;
   sent.mDescription.mLooping = true;

   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   sent.packData(&out);
   // Three floats and the flag byte lie raw at the front.
   F32 first;
   // Copying the bytes avoids reading a float through a U8 pointer. The three floats fill bytes 0
   // to 11, which puts the flag byte at 12; its value 1 comes from mDirectional.
   memcpy(&first, buffer, 4);
   EXPECT_EQ(first, 1.5f);
   EXPECT_EQ(buffer[12], 1);

   BitStream in(buffer, sizeof(buffer));
   EffectProfile received;
   received.unpackData(&in);
   EXPECT_TRUE(in.isValid());
   EXPECT_EQ(received.mDescription.mMinDistance, 1.5f);
   EXPECT_EQ(received.mDescription.mMaxDistance, 40.0f);
   EXPECT_EQ(received.mDescription.mAudioScale, 0.5f);
   EXPECT_TRUE(received.mDescription.mDirectional);
   // This compares pointers, not characters, so the received name must be the very string table
   // entry that the lower-case spelling gives.
   EXPECT_EQ(received.mDescription.mEffectName, StringTable->insert("hits/punch"));
   // Volume and looping aren't sent: the receiver keeps its defaults 1.0 and false, not the
   // sender's 0.25 and true.
   EXPECT_EQ(received.mDescription.mVolume, 1.0f);
   EXPECT_FALSE(received.mDescription.mLooping);

   // An unnamed profile arrives with the empty name; a short stream keeps what it did not reach.
   EffectProfile unnamed, partial;
   U8 small[64] = {};
   BitStream o2(small, sizeof(small));
   unnamed.packData(&o2);
   BitStream i2(small, sizeof(small));
   EffectProfile back;
   back.unpackData(&i2);
   EXPECT_STREQ(back.mDescription.mEffectName, "");
   EXPECT_FLOAT_EQ(back.mDescription.mAudioScale, 0.125f);

   // Six bytes hold the first float and half of the second, so the minimum arrives while the
   // maximum and the flag keep their defaults.
   BitStream shortIn(buffer, 6);
   partial.unpackData(&shortIn);
   EXPECT_EQ(partial.mDescription.mMinDistance, 1.5f);
   EXPECT_EQ(partial.mDescription.mMaxDistance, -1.0f);
   EXPECT_FALSE(partial.mDescription.mDirectional);
}

TEST_F(EffectTest, ProfileReferenceType)
{
   eval("datablock EffectProfile(Ref) { effectname = \"hits/punch\"; };");
   eval("new SimObject(NotAProfile);");
   EffectProfile *ref = dynamic_cast<EffectProfile *>(Sim::findObject("Ref"));
   ASSERT_TRUE(ref);

   EffectProfile *slot = nullptr;
   // Calls the setter as a console field assignment would, with the address of the slot and an
   // argument list.
   auto set = [&](std::vector<const char *> argv) {
      setDataTypeEffectProfilePtr(&slot, S32(argv.size()), argv.data(), nullptr, BitSet32());
   };
   auto log = captureLog([&] { set({"Ref"}); });
   EXPECT_EQ(slot, ref);
   EXPECT_TRUE(log.empty());
   EXPECT_STREQ(getDataTypeEffectProfilePtr(&slot, nullptr, BitSet32()), "Ref");

   // The object exists but has the wrong class. The slot, which held ref, is cleared and not left
   // as it was, and one line is logged.
   log = captureLog([&] { set({"NotAProfile"}); });
   EXPECT_EQ(slot, nullptr);
   EXPECT_EQ(log, (std::vector<std::string>{"Object \"NotAProfile\" is not an EffectProfile data block"}));
   EXPECT_STREQ(getDataTypeEffectProfilePtr(&slot, nullptr, BitSet32()), "");

   set({"Ref"});
   // An empty name is the silent way to clear the reference. The slot is set to Ref just before,
   // so the null is known to come from this call.
   log = captureLog([&] { set({""}); });
   EXPECT_EQ(slot, nullptr);
   EXPECT_TRUE(log.empty());

   set({"Ref"});
   // Two arguments are refused before the slot is touched, so it still holds ref.
   log = captureLog([&] { set({"Ref", "Ref"}); });
   EXPECT_EQ(slot, ref);
   EXPECT_EQ(log, (std::vector<std::string>{"Cannot set multiple args to a single pointer."}));

   // An unnamed profile reads back as the empty text, never null.
   EffectProfile unnamed;
   slot = &unnamed;
   EXPECT_STREQ(getDataTypeEffectProfilePtr(&slot, nullptr, BitSet32()), "");
}

} // namespace
