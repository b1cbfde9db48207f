//-----------------------------------------------------------------------------
// Action maps: key texts, binding rules, lookups, and the saved script form
// (written, then executed to re-create the map).
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "console/console.h"
#include "console/simBase.h"
#include "console/simManager.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "platform/platformInput.h"
#include "sim/actionMap.h"

namespace
{

// Fixture for driving action maps mostly through console script and checking what comes back as
// return text, node fields, log lines or saved files. The string table, console, resource manager
// and a temporary directory are set up once for the suite, in that order, while a sim manager is
// started and stopped around each test. Tests work by creating a named map with eval, fetching it
// with map, and then binding and querying it, so the steps inside one test build on each other.
class ActionMapTest : public ::testing::Test
{
 protected:
   static inline std::string sDir;

   static void SetUpTestSuite()
   {
      // Each global is created only when it is absent, because another suite in the same process
      // may have made it already.
      if (!StringTable)
         _StringTable::create();
      if (!Con::isActive())
         Con::init();
      if (!ResourceManager)
         ResManager::create();
      // Key texts of a single character, such as "," in the cases below, depend on the character
      // table, so it is filled before the first test runs.
      Input::fillAsciiTable();
      // mkdtemp overwrites the six X characters in place, so the template has to be a writable
      // array and not a literal. It returns that same array, which sDir copies before it goes out
      // of scope.
      char tmpl[] = "/tmp/actionMapTestXXXXXX";
      sDir = mkdtemp(tmpl);
   }
   static void TearDownTestSuite() { std::system(("rm -rf " + sDir).c_str()); }

   void SetUp() override
   {
      Sim::startManager();
      // File names in scripts are relative, so "maps/saved.cs" ends up under sDir, where readFile
      // looks for it.
      ResourceManager->setPrimaryPath(sDir.c_str());
   }
   void TearDown() override { Sim::stopManager(); }

   // Notes the log length, runs fn and copies the entries added after that point. It relies on fn
   // not clearing the log: if the buffer ends up shorter than start, the result is empty.
   static std::vector<std::string> captureLog(const std::function<void()> &fn)
   {
      U32 start = Con::getLogBufferSize();
      fn();
      std::vector<std::string> lines;
      for (U32 i = start; i < Con::getLogBufferSize(); i++)
         lines.push_back(Con::getLogEntry(i).mString);
      return lines;
   }
   static std::string eval(const std::string &script) { return Con::evaluate(script.c_str()); }
   // Gives null both when no object has the name and when the object is not an ActionMap. Look the
   // map up again after running a script that may have replaced it.
   static ActionMap *map(const char *name) { return dynamic_cast<ActionMap *>(Sim::findObject(name)); }
   // Binary mode keeps line ends exactly as saved. A file that cannot be opened reads as an empty
   // string, so it shows up as a failed comparison.
   static std::string readFile(const std::string &name)
   {
      std::ifstream in(sDir + "/" + name, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      return s.str();
   }
   // Returns the single node of a map with one device and one binding, or null with a recorded
   // failure. The pointer leads into the map's own node list, so read through it before the next
   // bind.
   static const ActionMap::Node *only(ActionMap *m)
   {
      // ASSERT macros cannot be used in a function that returns a value, hence EXPECT followed by
      // an explicit check.
      EXPECT_EQ(m->getDeviceMapCount(), 1u);
      if (m->getDeviceMapCount() != 1)
         return nullptr;
      EXPECT_EQ(m->getDeviceMap(0)->nodeMap.size(), 1u);
      return m->getDeviceMap(0)->nodeMap.size() == 1 ? &m->getDeviceMap(0)->nodeMap[0] : nullptr;
   }
};

TEST_F(ActionMapTest, KeyTextsParse)
{
   // Rows with ok false leave the other columns at zero, and these are not compared.
   struct Case { const char *text; bool ok; U8 mods, type; U16 code; };
   // Modifiers are pairs of bits: ctrl-shift gives 0x0F, made of 0x03 for shift and 0x0C for ctrl,
   // and alt adds 0x30. "alt-bogus-ctrl" therefore gives 0x3C, the unknown word being skipped.
   // Buttons count up from 256, so button31 is 287. Letter case does not matter.
   const Case cases[] = {
      {"ctrl-shift a", true, 0x0F, 10, 33},
      {"alt-bogus-ctrl f1", true, 0x3C, 10, 87},
      {"A", true, 0, 10, 33},
      {"0", true, 0, 10, 23},
      {"9", true, 0, 10, 32},
      {",", true, 0, 10, 67},
      {"space", true, 0, 10, 10},       // the character table gives a code below 23: named key instead
      {"comma", true, 0, 10, 67},
      {"apostrophe", true, 0, 10, 66},
      {"enter", true, 0, 10, 3},
      {"NUMPAD5", true, 0, 10, 75},
      {"button31", true, 0, 2, 287},
      {"xaxis", true, 0, 3, 523},
      {"rpov2", true, 0, 3, 535},
      {"anykey", true, 0, 10, 0xFFFE},
      {"lessthan", true, 0, 10, 128},
      {"shift", true, 0, 10, 6},
      {"nomatch", false, 0, 0, 0},
      {"bogus", false, 0, 0, 0},
      {"\x01", false, 0, 0, 0},
      {"", false, 0, 0, 0},
   };
   for (const Case &c : cases)
   {
      // Zeroed, so that a field the parser leaves unwritten reads as 0 and not as leftover stack
      // contents.
      EventDescriptor d = {};
      EXPECT_EQ(ActionMap::createEventDescriptor(c.text, &d), c.ok) << c.text;
      if (c.ok)
      {
         EXPECT_EQ(d.flags, c.mods) << c.text;
         EXPECT_EQ(d.eventType, c.type) << c.text;
         EXPECT_EQ(d.eventCode, c.code) << c.text;
      }
   }
   // A text longer than the parse buffer is cut, not overrun.
   EventDescriptor d;
   // What remains after the cut is still a long run of x, which names no key, so the parse has to
   // fail.
   EXPECT_FALSE(ActionMap::createEventDescriptor(std::string(1000, 'x').c_str(), &d));

   struct Dev { const char *name; bool ok; U32 type, inst; };
   // The number after keyboard is ignored, so keyboard2 is instance 0, while mouse and joystick
   // keep theirs, as in Mouse3. A negative number, as in joystick-4, gives instance 0.
   const Dev devs[] = {
      {"keyboard", true, 2, 0}, {"KEYBOARD", true, 2, 0}, {"keyboard2", true, 2, 0}, {"mouse", true, 1, 0}, {"Mouse3", true, 1, 3},
      {"joystick1", true, 3, 1}, {"joystick-4", true, 3, 0}, {"gamepad", false, 0, 0},
   };
   for (const Dev &v : devs)
   {
      // 99 occurs nowhere in the table, so an output that was not written fails the comparison.
      U32 type = 99, inst = 99;
      EXPECT_EQ(ActionMap::getDeviceTypeAndInstance(v.name, type, inst), v.ok) << v.name;
      if (v.ok)
      {
         EXPECT_EQ(type, v.type) << v.name;
         EXPECT_EQ(inst, v.inst) << v.name;
      }
   }
}

TEST_F(ActionMapTest, TextFormsOfKeysAndModifiers)
{
   struct Case { U32 action; const char *text; };
   const Case cases[] = {{33, "a"}, {23, "0"}, {67, "comma"}, {66, "apostrophe"}, {60, "minus"},
                         {64, "backslash"}, {59, "grave"}, {10, "space"}, {3, "return"}, {87, "f1"},
                         {0xFFFE, "anykey"}, {523, "xaxis"}, {256, "button0"}, {69, "/"}};
   for (const Case &c : cases)
   {
      // getKeyString is given no size, so the array must be long enough for the name. The longest
      // in this table, "apostrophe", takes 11 bytes with its terminator.
      char buf[32];
      EXPECT_TRUE(ActionMap::getKeyString(c.action, buf)) << c.action;
      EXPECT_STREQ(buf, c.text);
   }
   char buf[32];
   auto log = captureLog([&] { EXPECT_FALSE(ActionMap::getKeyString(9999, buf)); });
   ASSERT_EQ(log.size(), 1u);
   EXPECT_EQ(log[0], "ActionMap::getKeyString: no string for action 9999");

   // One bit of a pair is enough to name the modifier: 0x28 is 0x20 plus 0x08 and gives "ctrl-alt
   // ". The order is fixed as shift, ctrl, alt, and the trailing space lets a key name follow
   // directly.
   EXPECT_STREQ(ActionMap::getModifierString(0x01), "shift ");
   EXPECT_STREQ(ActionMap::getModifierString(0x0F), "shift-ctrl ");
   EXPECT_STREQ(ActionMap::getModifierString(0x28), "ctrl-alt ");
   EXPECT_STREQ(ActionMap::getModifierString(0x3F), "shift-ctrl-alt ");
   EXPECT_STREQ(ActionMap::getModifierString(0), "");
}

TEST_F(ActionMapTest, BindingRules)
{
   eval("new ActionMap(Keys);");
   ActionMap *m = map("Keys");
   ASSERT_TRUE(m);
   // A new map joins the global group by itself; the script did not add it.
   EXPECT_TRUE(Sim::gActionMapGroup->isMember(m));

   eval("Keys.bind(keyboard, \"ctrl-shift a\", jump);");
   const ActionMap::Node *n = only(m);
   ASSERT_TRUE(n);
   EXPECT_EQ(n->modifiers, 0x0Fu);
   EXPECT_EQ(n->action, 33u);
   EXPECT_EQ(n->scaleFactor, 1.0f);
   // The command is matched without regard to case, and device and key come back separated by a
   // tab. The modifiers return in their fixed order, not as they were typed.
   EXPECT_EQ(eval("return Keys.getBinding(JUMP);"), "keyboard\tshift-ctrl a");
   EXPECT_EQ(eval("return Keys.getCommand(keyboard, \"shift-ctrl a\");"), "jump");

   // Rebinding the command elsewhere drops its first binding, on any device.
   eval("Keys.bind(keyboard, b, jump);");
   // Both the other device and the other spelling of the command still count as a rebind, so the
   // binding on b must go too.
   eval("Keys.bind(mouse0, button1, Jump);");
   EXPECT_EQ(eval("return Keys.getCommand(keyboard, \"ctrl-shift a\");"), "");
   EXPECT_EQ(eval("return Keys.getCommand(keyboard, b);"), "");
   EXPECT_EQ(eval("return Keys.getBinding(jump);"), "mouse0\tbutton1");

   // bindCmd bindings are neither removed by a rebind nor found by getBinding.
   eval("Keys.bindCmd(keyboard, c, \"jump\", \"\");");
   eval("Keys.bind(keyboard, d, jump);");
   // getCommand joins the two commands of a bindCmd node with a tab, so an empty second command
   // leaves the tab at the end.
   EXPECT_EQ(eval("return Keys.getCommand(keyboard, c);"), "jump\t");
   EXPECT_EQ(eval("return Keys.getBinding(jump);"), "keyboard\td");

   // A node switched between kinds keeps only the new kind's commands.
   eval("Keys.bind(keyboard, c, fire);");
   EXPECT_EQ(eval("return Keys.getCommand(keyboard, c);"), "fire");
   eval("Keys.bindCmd(keyboard, c, \"go();\", \"stop();\");");
   EXPECT_EQ(eval("return Keys.getCommand(keyboard, c);"), "go();\tstop();");
   EXPECT_EQ(eval("return Keys.getBinding(fire);"), "");

   eval("Keys.unbind(keyboard, c);");
   EXPECT_EQ(eval("return Keys.getCommand(keyboard, c);"), "");
   // Neither call names anything that is bound; they only have to run through, and their log
   // output is not examined.
   eval("Keys.unbind(gamepad, c);");
   eval("Keys.unbind(keyboard, bogus);");

   auto log = captureLog([] {
      eval("Keys.bind(gamepad, a, x);");
      eval("Keys.bind(keyboard, bogus, x);");
      eval("Keys.bindCmd(gamepad, a, x, y);");
   });
   EXPECT_EQ(log, (std::vector<std::string>{"processBind: unknown device: gamepad",
                                            "Could not create a description for binding: bogus",
                                            "processBindCmd: unknown device: gamepad"}));

   eval("Keys.push();");
   // Pushing Keys a second time moves it to the end of the active set and does not list it twice,
   // so the size stays 2 and Keys is last.
   eval("new ActionMap(Other); Other.push(); Keys.push();");
   ASSERT_EQ(Sim::gActiveActionMapSet->size(), 2u);
   EXPECT_EQ(Sim::gActiveActionMapSet->last(), m);
   eval("Keys.pop();");
   EXPECT_EQ(Sim::gActiveActionMapSet->size(), 1u);
}

TEST_F(ActionMapTest, FlagsValuesAndLookups)
{
   eval("new ActionMap(Stick);");
   ActionMap *m = map("Stick");
   ASSERT_TRUE(m);
   // After the flag letters come the arguments they call for, in the order dead zone, scale, and
   // then the command.
   eval("Stick.bind(joystick0, xaxis, SD, \"0.1 0.2\", 2.5, steer);");
   const ActionMap::Node *n = only(m);
   ASSERT_TRUE(n);
   EXPECT_EQ(n->flags, 0x06u);
   EXPECT_FLOAT_EQ(n->deadZoneBegin, 0.1f);
   EXPECT_FLOAT_EQ(n->deadZoneEnd, 0.2f);
   EXPECT_FLOAT_EQ(n->scaleFactor, 2.5f);
   // A joystick without a number means instance 0, so this finds the binding made on joystick0.
   EXPECT_EQ(eval("return Stick.getDeadZone(joystick, xaxis);"), "0.100000 0.200000");
   EXPECT_EQ(eval("return Stick.getScale(joystick0, xaxis);"), "2.5");

   // The number is taken as a scale although the letters contain no S, and lower and upper case
   // letters can be mixed.
   eval("Stick.bind(joystick0, yaxis, rIL, 3, pitch);");
   EXPECT_EQ(eval("return Stick.isInverted(joystick0, yaxis);"), "1");
   EXPECT_EQ(eval("return Stick.isRelativeAxis(joystick0, yaxis);"), "1");
   EXPECT_EQ(eval("return Stick.getScale(joystick0, yaxis);"), "3");
   EXPECT_EQ(eval("return Stick.getDeadZone(joystick0, yaxis);"), "0 0");

   // The first call lacks the scale that S calls for; the second has a number that D alone does
   // not allow. Both must be refused whole, leaving zaxis unbound.
   auto log = captureLog([] {
      eval("Stick.bind(joystick0, zaxis, \"S\", roll);");
      eval("Stick.bind(joystick0, zaxis, \"D\", \"1 2\", 3, roll);");
   });
   EXPECT_EQ(log, (std::vector<std::string>{"Improperly specified bind for key: S",
                                            "Improperly specified bind for key: D"}));
   EXPECT_EQ(eval("return Stick.getCommand(joystick0, zaxis);"), "");

   // Lookups of unbound inputs fall back to scale 1, an empty dead zone and "0" for inversion,
   // each with a warning. The fourth call stays silent, which is why three lines are expected from
   // four calls.
   log = captureLog([] {
      EXPECT_EQ(eval("return Stick.getScale(keyboard, q);"), "1");
      EXPECT_EQ(eval("return Stick.getDeadZone(joystick0, rzaxis);"), "");
      EXPECT_EQ(eval("return Stick.isInverted(gamepad, q);"), "0");
      EXPECT_EQ(eval("return Stick.isRelativeAxis(keyboard, q);"), "0");   // no warning off a joystick
   });
   EXPECT_EQ(log, (std::vector<std::string>{"The input event specified by keyboard q is not in this action map!",
                                            "The input event specified by joystick0 rzaxis is not in this action map!",
                                            "The input event specified by gamepad q is not in this action map!"}));

   // anykey answers for f1, but neither for 0 nor for f1 with a modifier held.
   eval("Stick.bind(keyboard, anykey, typed);");
   EXPECT_EQ(eval("return Stick.getCommand(keyboard, f1);"), "typed");
   EXPECT_EQ(eval("return Stick.getCommand(keyboard, 0);"), "");
   EXPECT_EQ(eval("return Stick.getCommand(keyboard, \"shift f1\");"), "");
}

TEST_F(ActionMapTest, SavedScriptRecreatesTheMap)
{
   eval("new ActionMap(Saved);");
   eval("Saved.bind(keyboard, \"ctrl-shift a\", jump);");
   eval("Saved.bindCmd(keyboard, space, \"fire(1);\", \"\");");
   eval("Saved.bind(joystick0, xaxis, SD, \"0.1 0.2\", 2.5, steer);");
   eval("Saved.bind(joystick1, slider, R, 0.5, throttle);");

   // Saving writes a normal form, not the original text: modifiers are reordered, numbers get six
   // decimals, and the R binding comes back as S with its scale of 0.5.
   const std::string lines =
      "Saved.bind(keyboard, \"shift-ctrl a\", jump);\n"
      "Saved.bindCmd(keyboard, \"space\", \"fire(1);\", \"\");\n"
      "Saved.bind(joystick0, \"xaxis\", SD, \"0.100000 0.200000\", 2.500000, steer);\n"
      "Saved.bind(joystick1, \"slider\", S, 0.500000, throttle);\n";
   eval("Saved.save(\"maps/saved.cs\");");
   EXPECT_EQ(readFile("maps/saved.cs"),
             "// Skyreach 2 Input Map File\nSaved.delete();\nnew ActionMap(Saved);\n" + lines);
   // With true the map is appended. The heading is not repeated, but the delete and new lines are,
   // so executing the file leaves just the last copy.
   eval("Saved.save(\"maps/saved.cs\", true);");
   EXPECT_EQ(readFile("maps/saved.cs"), "// Skyreach 2 Input Map File\nSaved.delete();\nnew ActionMap(Saved);\n" +
                                           lines + "Saved.delete();\nnew ActionMap(Saved);\n" + lines);

   // Without a file the lines go to the console.
   auto log = captureLog([] { eval("Saved.save();"); });
   ASSERT_EQ(log.size(), 4u);
   EXPECT_EQ(log[0], "Saved.bind(keyboard, \"shift-ctrl a\", jump);");
   EXPECT_EQ(log[3], "Saved.bind(joystick1, \"slider\", S, 0.500000, throttle);");

   // Saving without the append flag replaces the doubled file. The id is noted as a number because
   // the script deletes the object, which would leave a pointer dangling.
   eval("Saved.save(\"maps/saved.cs\");");
   SimObjectId before = map("Saved")->getId();
   eval("exec(\"maps/saved.cs\");");
   ActionMap *after = map("Saved");
   ASSERT_TRUE(after);
   // A different id proves that the checks below read the re-created map and not the old one.
   EXPECT_NE(before, after->getId());
   EXPECT_EQ(eval("return Saved.getBinding(jump);"), "keyboard\tshift-ctrl a");
   EXPECT_EQ(eval("return Saved.getCommand(keyboard, space);"), "fire(1);\t");
   EXPECT_EQ(eval("return Saved.getDeadZone(joystick0, xaxis);"), "0.100000 0.200000");
   EXPECT_EQ(eval("return Saved.getScale(joystick1, slider);"), "0.5");
}

TEST_F(ActionMapTest, SavedCommandsCannotEscapeTheirStrings)
{
   // Commands holding quotes and script of their own come back as the same text.
   eval("new ActionMap(Tricky);");
   // The text passes through two levels of escaping, C++ and script. The stored commands are
   // echo("hi"); $evil = 1; and a\b with a single backslash.
   eval("Tricky.bindCmd(keyboard, q, \"echo(\\\"hi\\\"); $evil = 1;\", \"a\\\\b\");");
   // Written without quotes, this command would close the bind call and run the rest as script.
   // The value 2, against 1 in the binding above, would tell which of them got out.
   eval("Tricky.bind(keyboard, w, \"x); $evil = 2; (\");");
   eval("Tricky.bind(keyboard, e, \"\");");
   // Long enough to show whether the save cuts a long command short.
   const std::string line(3000, 'z');
   eval("Tricky.bind(keyboard, r, \"" + line + "\");");
   eval("Tricky.save(\"tricky.cs\");");
   // Set after the save and before the exec, so only running the saved file could change it.
   Con::setVariable("$evil", "0");
   SimObjectId before = map("Tricky")->getId();
   eval("exec(\"tricky.cs\");");
   ASSERT_TRUE(map("Tricky"));
   EXPECT_NE(map("Tricky")->getId(), before);
   EXPECT_EQ(Con::getVariable("$evil"), std::string("0"));
   EXPECT_EQ(eval("return Tricky.getCommand(keyboard, q);"), "echo(\"hi\"); $evil = 1;\ta\\b");
   EXPECT_EQ(eval("return Tricky.getCommand(keyboard, w);"), "x); $evil = 2; (");
   EXPECT_EQ(eval("return Tricky.getCommand(keyboard, r);"), line);

   // A path that climbs out of the primary path is refused with one error line.
   auto log = captureLog([] { eval("Tricky.save(\"../outside.cs\");"); });
   ASSERT_EQ(log.size(), 1u);
   EXPECT_EQ(log[0], "Unable to open file '../outside.cs' for writing.");
}

} // namespace
