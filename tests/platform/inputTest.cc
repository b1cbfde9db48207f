//-----------------------------------------------------------------------------
// The input layer fed through host devices: hats, axes, buttons, keys with
// modifiers, the layout table and its two queries, and the console functions.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <climits>
#include <string>
#include <vector>
#include "fakeConsole.h"
#include "platform/gameInterface.h"
#include "platform/platformInputDevice.h"
#include "platform/platformKeyboardLayout.h"

namespace
{

// Drives the input layer with made-up devices and checks the events that arrive at Game. The
// recorder takes the place of Game for one test, copies each input event it is sent, and puts the
// previous object back when it is destroyed. Values enter either straight through a device's
// buildEvent, or through queueData followed by a processing pass, which also depends on the device
// being acquired. The fixture registers its devices before Input::init and fetches the manager
// afterwards. Layout tests install their own layout and must refill the character table before
// they query it.
class EventRecorder final : public GameInterface
{
 public:
   std::vector<InputEvent> events;
   GameInterface *saved;

   explicit EventRecorder(GameInterface *previous) : saved(previous) {}
   ~EventRecorder() { Game = saved; }
   void postEvent(Event &event) override
   {
      ASSERT_EQ(event.type, InputEventType);
      ASSERT_EQ(event.size, 24);
      events.push_back(static_cast<InputEvent &>(event));
   }
};

// Limits that mark an object as having no range; an axis with them reports its raw value.
const S32 NoMin = INT_MIN, NoMax = INT_MAX;

// A joystick: x axis 0..65535, y axis without range, a slider, two hats, a button.
const DInputObject sgStick[] = {
   {SI_XAXIS, 0, 0, 65535}, {SI_YAXIS, 1, NoMin, NoMax}, {SI_SLIDER, 2, -100, 100},
   {SI_POV, 0, NoMin, NoMax}, {SI_POV, 1, NoMin, NoMax}, {SI_BUTTON, 256, NoMin, NoMax},
   {SI_NONE, 0, NoMin, NoMax},
};
// Positions in sgStick, in the same order. buildEvent and queueData take these indices, not the
// instance numbers in the table, so the button is 5 here although its events carry 256.
enum { StickX, StickY, StickSlider, StickHat0, StickHat1, StickButton, StickNone };

// A layout with an AltGr-only character on q, a dead key on the tilde key,
// and a key giving two characters.
class TestLayout : public KeyboardLayout
{
 public:
   int clears = 0;
   bool deadPending = false;
   U8 getScanCode(U16 keyCode) const override { return Input::getUSKeyboardLayout()->getScanCode(keyCode); }
   // Returns how many characters were written to out, or DeadKey. After a dead key the next call,
   // for whatever key, is used up: it returns 0 and resets the state, as a real layout's pending
   // accent would otherwise spill into the next key. Keys not special here fall through to the US
   // layout.
   S32 translate(U8 scan, KEY_STATE state, U16 out[2]) override
   {
      U16 key = getKeyCodeOfScan(scan);
      if (deadPending)
      {
         deadPending = false;
         clears++;
         return 0;
      }
      if (key == 49 && state == STATE_GOOFY)   // q
      {
         out[0] = '@';
         return 1;
      }
      if (key == 59 && state == STATE_LOWER)   // tilde key: dead accent
      {
         out[0] = 0xB4;
         deadPending = true;
         return DeadKey;
      }
      // The two characters differ so that a test can tell which one the table keeps: it is the
      // second, 'b'.
      if (key == 34 && state == STATE_LOWER)   // b: two characters
      {
         out[0] = 'x';
         out[1] = 'b';
         return 2;
      }
      // With 0 as the second character the table must keep the first, 'c'.
      if (key == 35 && state == STATE_LOWER)   // c: two characters, second 0
      {
         out[0] = 'c';
         out[1] = 0;
         return 2;
      }
      return Input::getUSKeyboardLayout()->translate(scan, state, out);
   }
};

class InputTest : public ::testing::Test
{
 protected:
   FakeConsole console;
   // Built while Game still holds the previous object, which is what the recorder later restores;
   // SetUp then swaps it in.
   EventRecorder game{Game};
   DInputManager *mgr = nullptr;

   void SetUp() override
   {
      Game = &game;
      console.vars["$enabledirectinput"] = "1";
      // These settings are static and some tests switch them off, so each test starts by turning
      // them on again.
      DInputManager::smKeyboardEnabled = true;
      DInputManager::smMouseEnabled = true;
      DInputManager::smJoystickEnabled = true;
      Input::addHostDevice(DInputDevice::createKeyboard(0));
      Input::addHostDevice(DInputDevice::createMouse(0));
      Input::addHostDevice(new DInputDevice(JoystickDeviceType, 0, sgStick, sizeof(sgStick) / sizeof(sgStick[0])));
      Input::init();
      Input::activate();
      mgr = Input::getManager();
      ASSERT_TRUE(mgr);
      // Tests count events from zero, so anything posted during start-up is dropped.
      game.events.clear();
   }
   // A layout installed by a test is a local of its body and is already gone here. Resetting the
   // layout and refilling the table keeps its characters out of the next test.
   void TearDown() override
   {
      Input::destroy();
      Input::setKeyboardLayout(nullptr);
      Input::fillAsciiTable();
   }

   DInputDevice *stick() { return mgr->findDevice(JoystickDeviceType, 0); }
   DInputDevice *keyboard() { return mgr->findDevice(KeyboardDeviceType, 0); }

   // Sends one key change the whole way: the key code is turned into an object index, bit 0x80
   // says down, and process() delivers it. Nothing is posted while the keyboard is not acquired.
   void key(U16 keyCode, bool down)
   {
      DInputDevice *kb = keyboard();
      kb->queueData(U32(kb->findObject(SI_KEY, keyCode)), down ? 0x80 : 0);
      Input::process();
   }

   std::string log()
   {
      std::string s;
      for (auto &l : console.log)
         s += l.text + "\n";
      return s;
   }
};

TEST_F(InputTest, HatsPostBreakThenMakeForEachDirectionChange)
{
   struct Case { U16 hat; S32 oldV, newV; std::vector<std::pair<U8, U16>> expect; };
   // Up runs from 31500 through 0, and 4500 already counts as right. So 31500 to 0 posts nothing,
   // while 0 to 31499 breaks up and makes left. A centred hat has no direction to break or make,
   // hence the single events to and from 0xFFFF; -1 has the same low 16 bits and is centred too.
   const Case cases[] = {
      {0, 0, 4500, {{SI_BREAK, SI_UPOV}, {SI_MAKE, SI_RPOV}}},
      {0, 31500, 0, {}},                                   // both count as up
      {0, 0, 31499, {{SI_BREAK, SI_UPOV}, {SI_MAKE, SI_LPOV}}},
      {0, 0xFFFF, 18000, {{SI_MAKE, SI_DPOV}}},
      {0, 9000, 0xFFFF, {{SI_BREAK, SI_RPOV}}},
      {0, 0xFFFF, -1, {}},                                 // centred either way
      {1, 0xFFFF, 27000, {{SI_MAKE, SI_LPOV2}}},
      {1, 0, 9000, {{SI_BREAK, SI_UPOV2}, {SI_MAKE, SI_RPOV2}}},
   };
   for (const Case &c : cases)
   {
      game.events.clear();
      // The new value comes before the old one, the reverse of the order in Case. The result is
      // true even when the direction stays the same and no event is posted.
      EXPECT_TRUE(stick()->buildEvent(c.hat ? StickHat1 : StickHat0, c.newV, c.oldV));
      ASSERT_EQ(game.events.size(), c.expect.size()) << c.oldV << " -> " << c.newV;
      for (size_t i = 0; i < c.expect.size(); i++)
      {
         const InputEvent &e = game.events[i];
         EXPECT_EQ(e.action, c.expect[i].first);
         EXPECT_EQ(e.objInst, c.expect[i].second);
         EXPECT_EQ(e.objType, SI_POV);
         EXPECT_EQ(e.deviceType, JoystickDeviceType);
         EXPECT_EQ(e.fValue, e.action == SI_MAKE ? 1.0f : 0.0f);
      }
   }
}

TEST_F(InputTest, AxesScaleToTheirRangeAndButtonsFollowBit80)
{
   struct Case { U32 obj; S32 value; F32 expect; };
   // A ranged axis maps its minimum to -1 and its maximum to 1. For 32767 of 0..65535 that is 2 *
   // 32767 / 65535 - 1 = -1/65535, just short of centre; for 50 of -100..100 it is 2 * 150 / 200 -
   // 1 = 0.5.
   const Case cases[] = {
      {StickX, 0, -1.0f},
      {StickX, 65535, 1.0f},
      {StickX, 32767, F32(-1.0 / 65535)},
      {StickY, 1234, 1234.0f},     // no range: raw value
      {StickSlider, 50, 0.5f},
   };
   for (const Case &c : cases)
   {
      game.events.clear();
      EXPECT_TRUE(stick()->buildEvent(c.obj, c.value, 0));
      ASSERT_EQ(game.events.size(), 1u);
      EXPECT_EQ(game.events[0].action, SI_MOVE);
      EXPECT_FLOAT_EQ(game.events[0].fValue, c.expect) << c.obj << " " << c.value;
   }

   // A mouse axis is relative movement even when a range is reported.
   DInputObject ranged = {SI_XAXIS, 0, 0, 100};
   DInputDevice mouse(MouseDeviceType, 0, &ranged, 1);
   game.events.clear();
   mouse.buildEvent(0, -7, 0);
   ASSERT_EQ(game.events.size(), 1u);
   EXPECT_EQ(game.events[0].fValue, -7.0f);

   // A range of width zero, or one too wide for int arithmetic, stays finite.
   DInputObject flat = {SI_ZAXIS, 0, 5, 5}, wide = {SI_ZAXIS, 0, INT_MIN + 1, INT_MAX - 1};
   // The wide limits lie one inside the no-range markers, so they count as a real range, of width
   // 4294967293, which an int cannot hold. The flat range would divide by zero, so its raw value 5
   // is expected.
   DInputDevice flatStick(JoystickDeviceType, 1, &flat, 1), wideStick(JoystickDeviceType, 2, &wide, 1);
   game.events.clear();
   flatStick.buildEvent(0, 5, 0);
   wideStick.buildEvent(0, INT_MAX - 1, 0);
   ASSERT_EQ(game.events.size(), 2u);
   EXPECT_EQ(game.events[0].fValue, 5.0f);
   EXPECT_FLOAT_EQ(game.events[1].fValue, 1.0f);

   game.events.clear();
   stick()->buildEvent(StickButton, 0x80, 0);
   // 0x7F is not zero but lacks bit 0x80, so it is a release.
   stick()->buildEvent(StickButton, 0x7F, 0x80);
   ASSERT_EQ(game.events.size(), 2u);
   EXPECT_EQ(game.events[0].action, SI_MAKE);
   EXPECT_EQ(game.events[0].fValue, 1.0f);
   EXPECT_EQ(game.events[0].objInst, 256);
   EXPECT_EQ(game.events[1].action, SI_BREAK);

   // An object of type SI_NONE and an index past the table are both refused, and the event count
   // stays at 2.
   EXPECT_FALSE(stick()->buildEvent(StickNone, 1, 0));
   EXPECT_FALSE(stick()->buildEvent(999, 1, 0));
   EXPECT_EQ(game.events.size(), 2u);
}

TEST_F(InputTest, ShiftedKeyCarriesUpperCaseAndModifier)
{
   U8 shiftScan = Input::getKeyboardLayout()->getScanCode(KEY_LSHIFT);
   key(KEY_LSHIFT, true);
   ASSERT_EQ(game.events.size(), 1u);
   // A modifier key's own event does not carry its bit, on press or on release; only keys that
   // change while it is held do.
   EXPECT_EQ(game.events[0].modifier, 0);
   EXPECT_EQ(Input::getModifierKeys(), SI_LSHIFT);
   EXPECT_TRUE(Input::getKeyState(shiftScan));

   key(33, true);    // a
   ASSERT_EQ(game.events.size(), 2u);
   EXPECT_EQ(game.events[1].ascii, 'A');
   EXPECT_EQ(game.events[1].modifier, SI_LSHIFT);
   EXPECT_EQ(game.events[1].action, SI_MAKE);
   EXPECT_EQ(game.events[1].deviceType, KeyboardDeviceType);

   key(KEY_LSHIFT, false);
   ASSERT_EQ(game.events.size(), 3u);
   EXPECT_EQ(game.events[2].modifier, 0);
   EXPECT_EQ(game.events[2].action, SI_BREAK);
   EXPECT_EQ(Input::getModifierKeys(), 0);
   EXPECT_FALSE(Input::getKeyState(shiftScan));

   key(33, false);
   // The character is looked up again at release. Shift is up by now, so the key that went down as
   // 'A' comes up as 'a'.
   EXPECT_EQ(game.events[3].ascii, 'a');

   // Ctrl alone already selects the ctrl-alt column, which is empty on a US layout.
   key(KEY_RCONTROL, true);
   key(33, true);
   EXPECT_EQ(game.events.back().modifier, SI_RCTRL);
   EXPECT_EQ(game.events.back().ascii, 0);
}

TEST_F(InputTest, LayoutTableAndQueries)
{
   EXPECT_EQ(Input::getAscii(33, STATE_LOWER), 'a');
   EXPECT_EQ(Input::getAscii(24, STATE_UPPER), '!');
   // A key code or a column outside the table reads as 0.
   EXPECT_EQ(Input::getAscii(129, STATE_LOWER), 0);
   EXPECT_EQ(Input::getAscii(33, KEY_STATE(3)), 0);
   EXPECT_EQ(Input::getKeyCode('a'), 33);
   EXPECT_EQ(Input::getKeyCode('A'), 33);    // through the shift column
   EXPECT_EQ(Input::getKeyCode(' '), 10);
   EXPECT_EQ(Input::getKeyCode(','), 67);
   EXPECT_EQ(Input::getKeyCode('0'), 23);    // the digit row before the keypad
   EXPECT_EQ(Input::getKeyCode('\t'), 0);    // below key code 9, outside the table
   EXPECT_EQ(Input::getKeyCode('@'), 25);

   TestLayout layout;
   Input::setKeyboardLayout(&layout);
   // Lookups read a table built in advance, so the new layout shows only after this refill.
   Input::fillAsciiTable();
   EXPECT_EQ(Input::getKeyCode('@'), 25);    // shift-2 is still found first
   EXPECT_EQ(Input::getAscii(49, STATE_GOOFY), '@');
   EXPECT_EQ(Input::getAscii(59, STATE_LOWER), 0xB4);
   EXPECT_TRUE(Input::isDeadChar(59, STATE_LOWER));
   EXPECT_FALSE(Input::isDeadChar(59, STATE_UPPER));
   // The fill met one dead entry and made exactly one further translate call to clear it. Without
   // that call the entry after the accent would have come out empty.
   EXPECT_EQ(layout.clears, 1);
   EXPECT_EQ(Input::getAscii(34, STATE_LOWER), 'b');
   EXPECT_EQ(Input::getAscii(35, STATE_LOWER), 'c');
}

TEST_F(InputTest, AltGrOnlyCharacterIsFoundThroughGoofyColumn)
{
   class AltGrLayout : public TestLayout
   {
    public:
      S32 translate(U8 scan, KEY_STATE state, U16 out[2]) override
      {
         // Only the goofy column of this key changes, so finding 0xE6 proves that getKeyCode
         // searches that column as well.
         if (getKeyCodeOfScan(scan) == 33 && state == STATE_GOOFY)
         {
            out[0] = 0xE6;
            return 1;
         }
         return TestLayout::translate(scan, state, out);
      }
   } layout;
   Input::setKeyboardLayout(&layout);
   Input::fillAsciiTable();
   EXPECT_EQ(Input::getKeyCode(0xE6), 33);

   key(KEY_RALT, true);
   key(KEY_LCONTROL, true);
   key(33, true);
   // Right alt and left control together select the goofy column, and the event still reports both
   // modifiers.
   EXPECT_EQ(game.events.back().ascii, 0xE6);
   EXPECT_EQ(game.events.back().modifier, SI_RALT | SI_LCTRL);
}

TEST_F(InputTest, QueuedDataFollowsAcquisition)
{
   DInputDevice *s = stick();
   // The hat starts centred, and each queued value is compared with the one before it, so two
   // values give three events.
   s->queueData(StickHat0, 0);
   s->queueData(StickHat0, 9000);
   mgr->process();
   ASSERT_EQ(game.events.size(), 3u);    // make up; break up, make right
   EXPECT_EQ(game.events[2].objInst, SI_RPOV);

   Input::deactivate();
   EXPECT_FALSE(Input::isActive());
   game.events.clear();
   s->queueData(StickHat0, 18000);
   mgr->process();
   EXPECT_TRUE(game.events.empty());

   // Without full screen the mouse is not taken.
   Input::activate();
   EXPECT_TRUE(mgr->isKeyboardActive());
   EXPECT_FALSE(mgr->isMouseActive());
   EXPECT_TRUE(mgr->isJoystickActive());
}

TEST_F(InputTest, ConsoleFunctions)
{
   // Uses EXPECT because ASSERT returns without a value, which a lambda that returns a pointer
   // cannot do.
   auto call = [](const char *name) {
      const PlatformConsole::Command *c = FakeConsole::command(name);
      EXPECT_TRUE(c) << name;
      return c;
   };
   const char *one[] = {"getJoystickAxes", "0"};
   const PlatformConsole::Command *axes = call("getJoystickAxes");
   ASSERT_TRUE(axes && axes->sc);
   EXPECT_EQ(axes->minArgs, 2);
   EXPECT_EQ(axes->maxArgs, 2);
   // The axis count comes first, then one tab-separated letter per axis; hats, the button and the
   // SI_NONE entry are left out.
   EXPECT_STREQ(axes->sc(nullptr, 2, one), "3\tX\tY\tS");
   const char *other[] = {"getJoystickAxes", "5"};
   EXPECT_STREQ(axes->sc(nullptr, 2, other), "");
   EXPECT_STREQ(keyboard()->getJoystickAxesString(), "");

   const char *none[] = {"x"};
   EXPECT_TRUE(call("isJoystickDetected")->bc(nullptr, 1, none));

   call("disableJoystick")->vc(nullptr, 1, none);
   EXPECT_FALSE(mgr->isJoystickActive());
   EXPECT_EQ(console.vars["$pref::input::joystickenabled"], "0");
   EXPECT_TRUE(call("enableJoystick")->bc(nullptr, 1, none));
   EXPECT_TRUE(mgr->isJoystickActive());

   console.log.clear();
   call("echoInputState")->vc(nullptr, 1, none);
   // The mouse is inactive because it is not taken without full screen, though its setting is on.
   EXPECT_EQ(log(), "DirectInput is enabled and active.\n"
                    "- Keyboard is enabled and active.\n"
                    "- Mouse is enabled and inactive.\n"
                    "- Joystick is enabled and active.\n");

   // With the manager gone the functions must still answer: a plain message, false, or an empty
   // string.
   Input::destroy();
   console.log.clear();
   call("echoInputState")->vc(nullptr, 1, none);
   EXPECT_EQ(log(), "DirectInput is not enabled.\n");
   EXPECT_FALSE(call("activateKeyboard")->bc(nullptr, 1, none));
   EXPECT_STREQ(axes->sc(nullptr, 2, one), "");
}

// Stays off the fixture because SetUp adds host devices. With none added, init creates no manager
// although the variable asks for one, and activate has nothing to take.
TEST(InputInit, WithoutDevicesTheLayerRunsDisabled)
{
   FakeConsole console;
   console.vars["$enabledirectinput"] = "1";
   Input::init();
   Input::activate();
   EXPECT_FALSE(Input::getManager());
   EXPECT_FALSE(Input::isActive());
   std::string s;
   for (auto &l : console.log)
      s += l.text + "\n";
   EXPECT_EQ(s, "Input Init:\n   DirectInput not enabled.\n \n");
   EXPECT_EQ(Input::getAscii(33, STATE_LOWER), 'a');   // the layout table is built regardless
   Input::destroy();
}

} // namespace

namespace
{

// The three preferences are console variables bound to the settings (type
// 3, a one-byte boolean): a value set before the binding is kept, and a later
// assignment, which writes the setting itself, takes or releases the devices
// on the next pass.
TEST_F(InputTest, PreferencesAreBoundToTheSettings)
{
   const std::pair<const char *, bool *> prefs[] = {
      {"$pref::input::keyboardenabled", &DInputManager::smKeyboardEnabled},
      {"$pref::input::mouseenabled", &DInputManager::smMouseEnabled},
      {"$pref::input::joystickenabled", &DInputManager::smJoystickEnabled},
   };
   for (const auto &p : prefs)
   {
      // Checked with count first, since operator[] on a missing name would insert an empty
      // binding.
      ASSERT_TRUE(console.bound.count(p.first)) << p.first;
      EXPECT_EQ(console.bound[p.first].type, 3);
      EXPECT_EQ(console.bound[p.first].pointer, p.second);
   }

   Input::destroy();
   // Set between destroy and init, so the value is already there when the layer binds the
   // variable.
   console.vars["$pref::input::joystickenabled"] = "0";
   Input::addHostDevice(DInputDevice::createKeyboard(0));
   Input::addHostDevice(new DInputDevice(JoystickDeviceType, 0, sgStick, sizeof(sgStick) / sizeof(sgStick[0])));
   Input::init();
   Input::activate();
   // The manager found in SetUp ended with destroy, so the pointer is fetched again.
   mgr = Input::getManager();
   ASSERT_TRUE(mgr);
   // SetUp left this true, and the fake binder copies nothing, so false shows that the layer
   // itself carried the earlier value into the setting.
   EXPECT_FALSE(DInputManager::smJoystickEnabled);
   EXPECT_FALSE(mgr->isJoystickActive());
   EXPECT_TRUE(mgr->isKeyboardActive());

   *static_cast<bool *>(console.bound["$pref::input::keyboardenabled"].pointer) = false;
   *static_cast<bool *>(console.bound["$pref::input::joystickenabled"].pointer) = true;
   Input::process();
   EXPECT_FALSE(mgr->isKeyboardActive());
   EXPECT_TRUE(mgr->isJoystickActive());
   game.events.clear();
   // The keyboard was released on the last pass, so this press is queued and processed without an
   // event.
   key(33, true);
   EXPECT_TRUE(game.events.empty());
}

} // namespace
