//-----------------------------------------------------------------------------
// The real window and devices: key presses and mouse moves sent to a window
// on a virtual display, the layout's text bounded to the event's character,
// and joysticks from the device library's virtual joysticks (no display
// needed), including one pulled out while running.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "fakeConsole.h"
#include "xvfbServer.h"
#include "platform/gameInterface.h"
#include "platform/platformInputDevice.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "platformPOSIX/platformPOSIX.h"
#include "platformPOSIX/posixSDL.h"
#include "platformPOSIX/posixSDLInput.h"

namespace
{

class Recorder final : public GameInterface
{
 public:
   std::vector<InputEvent> inputs;
   std::vector<MouseMoveEvent> moves;
   GameInterface *saved;

   explicit Recorder(GameInterface *previous) : saved(previous) {}
   ~Recorder() { Game = saved; }
   void postEvent(Event &event) override
   {
      if (event.type == InputEventType)
         inputs.push_back(static_cast<InputEvent &>(event));
      else if (event.type == MouseMoveEventType)
         moves.push_back(static_cast<MouseMoveEvent &>(event));
   }
   void clear()
   {
      inputs.clear();
      moves.clear();
   }
};

void pump() { Platform::processEvents(20); }

// Input events of one device type, in order.
std::vector<InputEvent> ofDevice(const std::vector<InputEvent> &all, U16 deviceType)
{
   std::vector<InputEvent> out;
   for (const InputEvent &e : all)
      if (e.deviceType == deviceType)
         out.push_back(e);
   return out;
}

//-----------------------------------------------------------------------------
// A window on the virtual display, focused, with the input layer active.
//-----------------------------------------------------------------------------
class WindowInputTest : public ::testing::Test
{
 protected:
   FakeConsole console;
   Recorder game{Game};
   std::string title;

   void SetUp() override
   {
      REQUIRE_XVFB();
      Game = &game;
      console.vars["$enabledirectinput"] = "1";
      DInputManager::smKeyboardEnabled = true;
      DInputManager::smMouseEnabled = true;
      title = "efinput" + std::to_string(getpid());
      ASSERT_TRUE(Video::openWindow(title.c_str(), 320, 240, false)) << Video::getFailure();
      ASSERT_TRUE(XvfbTest::xdotool({"search", "--sync", "--name", title, "windowfocus", "--sync", "%1"}));
      ASSERT_TRUE(XvfbTest::waitFor([] { return Input::isActive(); }, pump)) << "the window never got the keyboard";
      game.clear();
   }

   void TearDown() override
   {
      Video::destroy();
      Input::destroy();
      SDLInput::stop();
   }

   // Waits until `count` keyboard events have arrived.
   std::vector<InputEvent> keys(size_t count)
   {
      XvfbTest::waitFor([&] { return ofDevice(game.inputs, KeyboardDeviceType).size() >= count; }, pump);
      return ofDevice(game.inputs, KeyboardDeviceType);
   }
};

TEST_F(WindowInputTest, KeysArriveWithCodesModifiersAndCharacters)
{
   struct Expect { U16 key; U8 action; U8 modifier; U16 ascii; };
   struct Case { std::vector<std::string> keys; std::vector<Expect> events; };
   const Case cases[] = {
      {{"key", "a"}, {{33, SI_MAKE, 0, 'a'}, {33, SI_BREAK, 0, 'a'}}},
      {{"keydown", "shift", "key", "b", "keyup", "shift"},
       {{KEY_LSHIFT, SI_MAKE, 0, 0}, {34, SI_MAKE, SI_LSHIFT, 'B'}, {34, SI_BREAK, SI_LSHIFT, 'B'},
        {KEY_LSHIFT, SI_BREAK, 0, 0}}},
      // Released after shift: the release carries no modifier and the lower case.
      {{"keydown", "shift", "keydown", "semicolon", "keyup", "shift", "keyup", "semicolon"},
       {{KEY_LSHIFT, SI_MAKE, 0, 0}, {65, SI_MAKE, SI_LSHIFT, ':'}, {KEY_LSHIFT, SI_BREAK, 0, 0},
        {65, SI_BREAK, 0, ';'}}},
      // Ctrl selects the ctrl-alt column, empty on this layout.
      {{"keydown", "ctrl", "key", "c", "keyup", "ctrl"},
       {{KEY_LCONTROL, SI_MAKE, 0, 0}, {35, SI_MAKE, SI_LCTRL, 0}, {35, SI_BREAK, SI_LCTRL, 0},
        {KEY_LCONTROL, SI_BREAK, 0, 0}}},
      {{"key", "Return"}, {{3, SI_MAKE, 0, 0}, {3, SI_BREAK, 0, 0}}},
      {{"key", "F5"}, {{91, SI_MAKE, 0, 0}, {91, SI_BREAK, 0, 0}}},
      {{"key", "9"}, {{32, SI_MAKE, 0, '9'}, {32, SI_BREAK, 0, '9'}}},
   };
   for (const Case &c : cases)
   {
      game.clear();
      std::string what;
      for (const std::string &k : c.keys)
         what += k + " ";
      ASSERT_TRUE(XvfbTest::xdotool(c.keys)) << what;
      std::vector<InputEvent> got = keys(c.events.size());
      ASSERT_EQ(got.size(), c.events.size()) << what;
      for (size_t i = 0; i < got.size(); i++)
      {
         SCOPED_TRACE(what + "event " + std::to_string(i));
         EXPECT_EQ(got[i].objType, SI_KEY);
         EXPECT_EQ(got[i].objInst, c.events[i].key);
         EXPECT_EQ(got[i].action, c.events[i].action);
         EXPECT_EQ(got[i].modifier, c.events[i].modifier);
         EXPECT_EQ(got[i].ascii, c.events[i].ascii);
         EXPECT_EQ(got[i].deviceInst, 0u);
         EXPECT_EQ(got[i].size, sizeof(InputEvent));
      }
   }
   EXPECT_EQ(Input::getModifierKeys(), 0);
}

// On another layout keys keep their positions (key codes) and carry that
// layout's characters, and the character-to-key query follows the layout.
TEST_F(WindowInputTest, CharactersFollowTheCurrentLayout)
{
   if (!XvfbTest::programExists("setxkbmap"))
      GTEST_SKIP() << "setxkbmap is not installed";
   ASSERT_EQ(XvfbTest::runProgram({"setxkbmap", "fr"}), 0);
   struct Restore { ~Restore() { XvfbTest::runProgram({"setxkbmap", "us"}); } } restore;
   ASSERT_TRUE(XvfbTest::waitFor([] { return Input::getKeyCode('a') == 49; }, pump))
      << "the layout change never arrived; 'a' is on key " << Input::getKeyCode('a');

   struct Case { const char *keysym; U16 key; U16 ascii; };
   const Case cases[] = {
      {"a", 49, 'a'},          // where the US layout has q
      {"q", 33, 'q'},          // where it has a
      {"eacute", 25, 0xE9},    // the 2 key
      {"comma", 45, ','},      // the m key
   };
   for (const Case &c : cases)
   {
      game.clear();
      ASSERT_TRUE(XvfbTest::xdotool({"key", c.keysym}));
      std::vector<InputEvent> got = keys(2);
      ASSERT_EQ(got.size(), 2u) << c.keysym;
      EXPECT_EQ(got[0].objInst, c.key) << c.keysym;
      EXPECT_EQ(got[0].ascii, c.ascii) << c.keysym;
      EXPECT_EQ(Input::getKeyCode(c.ascii), c.key) << c.keysym;
   }

   // Digits need shift here: the shifted character is the layout's text for
   // the press, not a capital of the unshifted one.
   game.clear();
   ASSERT_TRUE(XvfbTest::xdotool({"key", "2"}));
   std::vector<InputEvent> got = keys(4);
   ASSERT_EQ(got.size(), 4u);
   EXPECT_EQ(got[0].objInst, KEY_LSHIFT);
   EXPECT_EQ(got[1].objInst, 25);
   EXPECT_EQ(got[1].modifier, SI_LSHIFT);
   EXPECT_EQ(got[1].ascii, '2');
}

TEST_F(WindowInputTest, MouseMovesAndButtonsInTheWindow)
{
   ASSERT_TRUE(XvfbTest::xdotool({"search", "--name", title, "mousemove", "--window", "%1", "100", "50"}));
   ASSERT_TRUE(XvfbTest::waitFor(
      [&] { return !game.moves.empty() && game.moves.back().xPos == 100 && game.moves.back().yPos == 50; }, pump))
      << (game.moves.empty() ? std::string("no move") : std::to_string(game.moves.back().xPos) + "," +
                                                             std::to_string(game.moves.back().yPos));
   EXPECT_EQ(game.moves.back().modifier, 0);

   game.clear();
   ASSERT_TRUE(XvfbTest::xdotool({"click", "3"}));
   XvfbTest::waitFor([&] { return ofDevice(game.inputs, MouseDeviceType).size() >= 2; }, pump);
   std::vector<InputEvent> clicks = ofDevice(game.inputs, MouseDeviceType);
   ASSERT_EQ(clicks.size(), 2u);
   EXPECT_EQ(clicks[0].objType, SI_BUTTON);
   EXPECT_EQ(clicks[0].objInst, 257);   // the right button is button1
   EXPECT_EQ(clicks[0].action, SI_MAKE);
   EXPECT_EQ(clicks[0].fValue, 1.0f);
   EXPECT_EQ(clicks[1].action, SI_BREAK);
   EXPECT_FALSE(mouseButtonState[1]);
}

// In full-screen mode the mouse device is taken and reports relative axes.
TEST_F(WindowInputTest, FullScreenMouseReportsRelativeAxes)
{
   ASSERT_TRUE(Video::setFullScreen(true)) << Video::getFailure();
   ASSERT_TRUE(XvfbTest::waitFor([] { return Input::getManager()->isMouseActive(); }, pump));
   ASSERT_TRUE(XvfbTest::xdotool({"search", "--name", title, "mousemove", "--window", "%1", "100", "100"}));
   pump();
   game.clear();
   ASSERT_TRUE(XvfbTest::xdotool({"mousemove_relative", "--", "-30", "20"}));
   // One movement reports x, then y, from the same change.
   auto moved = [&] {
      std::vector<InputEvent> m = ofDevice(game.inputs, MouseDeviceType);
      for (size_t i = 0; i + 1 < m.size(); i++)
         if (m[i].objType == SI_XAXIS && m[i].fValue == -30.0f && m[i + 1].objType == SI_YAXIS &&
             m[i + 1].fValue == 20.0f && m[i].action == SI_MOVE)
            return true;
      return false;
   };
   EXPECT_TRUE(XvfbTest::waitFor(moved, pump));
   EXPECT_TRUE(game.moves.empty());

   ASSERT_TRUE(Video::setFullScreen(false));
   EXPECT_FALSE(Input::getManager()->isMouseActive());
}

// Losing the keyboard to another window deactivates input, and held mouse
// buttons are let go; coming back activates it again.
TEST_F(WindowInputTest, ActivationFollowsTheKeyboardFocus)
{
   const SDLHost::Functions &sdl = SDLHost::fn();
   std::string otherTitle = title + "other";
   SDL_Window *other = sdl.SDL_CreateWindow(otherTitle.c_str(), 0, 0, 100, 100, SDL_WINDOW_SHOWN);
   ASSERT_TRUE(other) << sdl.SDL_GetError();
   ASSERT_TRUE(XvfbTest::xdotool({"search", "--name", title, "mousemove", "--window", "%1", "10", "10"}));
   ASSERT_TRUE(XvfbTest::xdotool({"mousedown", "1"}));
   ASSERT_TRUE(XvfbTest::waitFor([] { return mouseButtonState[0]; }, pump));

   ASSERT_TRUE(XvfbTest::xdotool({"search", "--sync", "--name", otherTitle, "windowfocus", "--sync", "%1"}));
   EXPECT_TRUE(XvfbTest::waitFor([] { return !Input::isActive(); }, pump));
   EXPECT_FALSE(windowActive);
   EXPECT_TRUE(hostCursor.visible);
   XvfbTest::xdotool({"mouseup", "1"});

   ASSERT_TRUE(XvfbTest::xdotool({"search", "--sync", "--name", title, "windowfocus", "--sync", "%1"}));
   EXPECT_TRUE(XvfbTest::waitFor([] { return Input::isActive(); }, pump));
   EXPECT_TRUE(windowActive);
   EXPECT_FALSE(hostCursor.visible);
   sdl.SDL_DestroyWindow(other);
}

// Locking holds the pointer inside the active window, at its centre, and
// unlocking lets it go back where it was.
TEST_F(WindowInputTest, LockingGrabsThePointer)
{
   const SDLHost::Functions &sdl = SDLHost::fn();
   SDL_Window *win = static_cast<SDL_Window *>(winState.appWindow);
   ASSERT_TRUE(XvfbTest::xdotool({"search", "--name", title, "mousemove", "--window", "%1", "30", "40"}));
   ASSERT_TRUE(XvfbTest::waitFor(
      [&] { return !game.moves.empty() && game.moves.back().xPos == 30 && game.moves.back().yPos == 40; }, pump));
   pump();
   Platform::setWindowLocked(true);
   EXPECT_TRUE(sdl.SDL_GetWindowFlags(win) & SDL_WINDOW_INPUT_GRABBED);
   S32 x = 0, y = 0;
   sdl.SDL_GetWindowPosition(win, &x, &y);
   EXPECT_EQ(hostCursor.pos.x, x + 160);
   EXPECT_EQ(hostCursor.pos.y, y + 120);
   EXPECT_EQ(lastCursorPos.x, 30);
   EXPECT_EQ(lastCursorPos.y, 40);
   Platform::setWindowLocked(false);
   EXPECT_FALSE(sdl.SDL_GetWindowFlags(win) & SDL_WINDOW_INPUT_GRABBED);
   EXPECT_EQ(hostCursor.pos.x, x + 30);
   EXPECT_EQ(hostCursor.pos.y, y + 40);
}

// The layout's text for a key press becomes its character: one that does
// not fit the 16-bit field gives none, and text filling the whole buffer
// without a terminator is read no further.
TEST_F(WindowInputTest, LayoutTextIsBoundedToTheCharacterField)
{
   const SDLHost::Functions &sdl = SDLHost::fn();
   struct Case { const char *text; U16 ascii; };
   const Case cases[] = {
      {"\xC3\xA9", 0xE9},            // e acute
      {"\xF0\x9F\x98\x80", 0},       // beyond 16 bits
      {nullptr, 'x'},                // 32 bytes of x, no terminator
   };
   for (const Case &c : cases)
   {
      game.clear();
      SDL_Event down = {}, text = {}, up = {};
      down.type = SDL_KEYDOWN;
      down.key.state = SDL_PRESSED;
      down.key.keysym.scancode = SDL_SCANCODE_Q;
      text.type = SDL_TEXTINPUT;
      if (c.text)
         dStrcpy(text.text.text, c.text);
      else
         dMemset(text.text.text, 'x', sizeof(text.text.text));
      up.type = SDL_KEYUP;
      up.key.keysym.scancode = SDL_SCANCODE_Q;
      sdl.SDL_PushEvent(&down);
      sdl.SDL_PushEvent(&text);
      sdl.SDL_PushEvent(&up);
      std::vector<InputEvent> got = keys(2);
      ASSERT_EQ(got.size(), 2u);
      EXPECT_EQ(got[0].objInst, 49);
      EXPECT_EQ(got[0].ascii, c.ascii) << (c.text ? c.text : "(full buffer)");
      EXPECT_EQ(Input::getAscii(49, STATE_LOWER), c.ascii);
   }
}

TEST(LayoutText, CharacterOfText)
{
   struct Case { const char *text; U32 size; U16 expect; };
   const Case cases[] = {
      {"a", 32, 'a'},
      {"\xC3\xA9", 32, 0xE9},
      {"\xE2\x82\xAC", 32, 0x20AC},          // euro sign
      {"\xF0\x9F\x98\x80", 32, 0},           // does not fit 16 bits
      {"\xC2\xB4" "a", 32, 'a'},             // an accent that did not combine: the second
      {"\xC3", 32, 0},                       // cut short
      {"\xC3\xA9", 1, 0},                    // the character lies beyond the bound
      {"\x80", 32, 0},                       // a stray continuation byte
      {"\xED\xA0\x80", 32, 0},               // a surrogate half
      {"", 32, 0},
   };
   for (const Case &c : cases)
      EXPECT_EQ(SDLInput::characterOfText(c.text, c.size), c.expect) << c.text;
}

//-----------------------------------------------------------------------------
// Virtual joysticks: no display needed.
//-----------------------------------------------------------------------------
class JoystickTest : public ::testing::Test
{
 protected:
   FakeConsole console;
   Recorder game{Game};
   SDL_Joystick *handle = nullptr;   // the test's own handle to the virtual joystick
   S32 deviceIndex = -1;

   void SetUp() override
   {
      Game = &game;
      console.vars["$enabledirectinput"] = "1";
      DInputManager::smJoystickEnabled = true;
      windowActive = true;
      if (!SDLInput::start(false))
         GTEST_SKIP() << "no joystick support: " << SDLHost::loadFailure();
      deviceIndex = SDLHost::fn().SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 4, 1);
      ASSERT_GE(deviceIndex, 0) << SDLHost::fn().SDL_GetError();
      handle = SDLHost::fn().SDL_JoystickOpen(deviceIndex);
      ASSERT_TRUE(handle);
      Input::init();
      Input::activate();
      ASSERT_TRUE(XvfbTest::waitFor([] { return Input::isManagerEnabled() && Input::getManager()->isJoystickActive(); },
                                    pump))
         << log();
      pump();
      game.clear();
   }

   void TearDown() override
   {
      if (handle)
      {
         SDLHost::fn().SDL_JoystickClose(handle);
         SDLHost::fn().SDL_JoystickDetachVirtual(deviceIndex);
      }
      Input::destroy();
      SDLInput::stop();
   }

   std::string log()
   {
      std::string s;
      for (auto &l : console.log)
         s += l.text + "\n";
      return s;
   }

   std::vector<InputEvent> sticks(size_t count)
   {
      XvfbTest::waitFor([&] { return ofDevice(game.inputs, JoystickDeviceType).size() >= count; }, pump);
      return ofDevice(game.inputs, JoystickDeviceType);
   }
};

TEST_F(JoystickTest, AxesButtonsAndHatsArriveScaledAndMapped)
{
   const SDLHost::Functions &sdl = SDLHost::fn();
   EXPECT_STREQ(Input::getManager()->getJoystickAxesString(0), "3\tX\tY\tZ");

   struct AxisCase { S32 axis; S16 value; U16 type; F32 expect; };
   const AxisCase axes[] = {
      {0, 32767, SI_XAXIS, 1.0f},
      {1, -32768, SI_YAXIS, -1.0f},
      {2, 16384, SI_ZAXIS, F32((2.0 * 16384 - 32767 + 32768) / 65535)},
      {0, 0, SI_XAXIS, F32(1.0 / 65535)},
   };
   for (const AxisCase &c : axes)
   {
      game.clear();
      ASSERT_EQ(sdl.SDL_JoystickSetVirtualAxis(handle, c.axis, c.value), 0);
      std::vector<InputEvent> got = sticks(1);
      ASSERT_EQ(got.size(), 1u) << c.axis << " " << c.value;
      EXPECT_EQ(got[0].objType, c.type);
      EXPECT_EQ(got[0].action, SI_MOVE);
      EXPECT_FLOAT_EQ(got[0].fValue, c.expect);
      EXPECT_EQ(got[0].deviceInst, 0u);
   }

   game.clear();
   sdl.SDL_JoystickSetVirtualButton(handle, 2, SDL_PRESSED);
   std::vector<InputEvent> got = sticks(1);
   ASSERT_EQ(got.size(), 1u);
   EXPECT_EQ(got[0].objType, SI_BUTTON);
   EXPECT_EQ(got[0].objInst, 258);
   EXPECT_EQ(got[0].action, SI_MAKE);
   game.clear();
   sdl.SDL_JoystickSetVirtualButton(handle, 2, SDL_RELEASED);
   got = sticks(1);
   ASSERT_EQ(got.size(), 1u);
   EXPECT_EQ(got[0].action, SI_BREAK);

   // Hats: the eight positions fold onto four directions; each change
   // releases the old direction before pressing the new one.
   struct HatCase { U8 hat; std::vector<std::pair<U8, U16>> expect; };
   const HatCase hats[] = {
      {SDL_HAT_UP, {{SI_MAKE, SI_UPOV}}},
      {SDL_HAT_RIGHTUP, {{SI_BREAK, SI_UPOV}, {SI_MAKE, SI_RPOV}}},
      {SDL_HAT_RIGHT, {}},                                   // still right
      {SDL_HAT_LEFTDOWN, {{SI_BREAK, SI_RPOV}, {SI_MAKE, SI_LPOV}}},
      {SDL_HAT_LEFTUP, {{SI_BREAK, SI_LPOV}, {SI_MAKE, SI_UPOV}}},
      {SDL_HAT_DOWN, {{SI_BREAK, SI_UPOV}, {SI_MAKE, SI_DPOV}}},
      {SDL_HAT_CENTERED, {{SI_BREAK, SI_DPOV}}},
   };
   // A marker button toggles with every case, so even a case that posts
   // nothing has an event to wait for.
   bool marker = false;
   for (const HatCase &c : hats)
   {
      game.clear();
      sdl.SDL_JoystickSetVirtualHat(handle, 0, c.hat);
      marker = !marker;
      sdl.SDL_JoystickSetVirtualButton(handle, 3, marker ? SDL_PRESSED : SDL_RELEASED);
      got = sticks(c.expect.size() + 1);
      ASSERT_EQ(got.size(), c.expect.size() + 1) << int(c.hat);
      std::vector<InputEvent> hatEvents;
      for (const InputEvent &e : got)
      {
         if (e.objType == SI_POV)
            hatEvents.push_back(e);
         else
            EXPECT_EQ(e.objInst, 259);
      }
      ASSERT_EQ(hatEvents.size(), c.expect.size()) << int(c.hat);
      for (size_t i = 0; i < c.expect.size(); i++)
      {
         EXPECT_EQ(hatEvents[i].action, c.expect[i].first) << int(c.hat);
         EXPECT_EQ(hatEvents[i].objInst, c.expect[i].second) << int(c.hat);
      }
   }
}

TEST_F(JoystickTest, AJoystickPulledOutEndsCleanly)
{
   const SDLHost::Functions &sdl = SDLHost::fn();
   sdl.SDL_JoystickSetVirtualButton(handle, 0, SDL_PRESSED);
   ASSERT_EQ(sticks(1).size(), 1u);
   game.clear();

   ASSERT_EQ(sdl.SDL_JoystickDetachVirtual(deviceIndex), 0);
   ASSERT_TRUE(XvfbTest::waitFor([] { return !Input::getManager()->isJoystickDetected(); }, pump));
   // The held button was let go before the device went; nothing else came.
   std::vector<InputEvent> got = ofDevice(game.inputs, JoystickDeviceType);
   bool released = false;
   for (const InputEvent &e : got)
   {
      EXPECT_NE(e.action, SI_MAKE);
      released |= e.objInst == 256 && e.action == SI_BREAK;
   }
   EXPECT_TRUE(released);
   EXPECT_STREQ(Input::getManager()->getJoystickAxesString(0), "");

   // The old handle no longer reaches anything.
   game.clear();
   sdl.SDL_JoystickSetVirtualAxis(handle, 0, 32767);
   for (int i = 0; i < 5; i++)
      pump();
   EXPECT_TRUE(ofDevice(game.inputs, JoystickDeviceType).empty());
   sdl.SDL_JoystickClose(handle);
   handle = nullptr;

   // Plugged in again, it comes back as joystick0.
   deviceIndex = sdl.SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 1, 0);
   ASSERT_GE(deviceIndex, 0);
   ASSERT_TRUE(XvfbTest::waitFor([] { return Input::getManager()->isJoystickActive(); }, pump));
   EXPECT_STREQ(Input::getManager()->getJoystickAxesString(0), "2\tX\tY");
   handle = sdl.SDL_JoystickOpen(deviceIndex);
   game.clear();
   sdl.SDL_JoystickSetVirtualAxis(handle, 1, -32768);
   // A newly opened joystick may first report where its axes rest.
   EXPECT_TRUE(XvfbTest::waitFor(
      [&] {
         std::vector<InputEvent> s = ofDevice(game.inputs, JoystickDeviceType);
         return !s.empty() && s.back().objType == SI_YAXIS && s.back().fValue == -1.0f;
      },
      pump));
}

// The enabled setting is read on every pass, so setting it later takes the
// devices or lets them go.
TEST_F(JoystickTest, TheEnabledSettingTakesEffectWhenChanged)
{
   DInputManager::smJoystickEnabled = false;
   pump();
   EXPECT_FALSE(Input::getManager()->isJoystickActive());
   SDLHost::fn().SDL_JoystickSetVirtualAxis(handle, 0, 32767);
   for (int i = 0; i < 5; i++)
      pump();
   EXPECT_TRUE(ofDevice(game.inputs, JoystickDeviceType).empty());

   DInputManager::smJoystickEnabled = true;
   pump();
   EXPECT_TRUE(Input::getManager()->isJoystickActive());
   SDLHost::fn().SDL_JoystickSetVirtualAxis(handle, 0, -32768);
   ASSERT_EQ(sticks(1).size(), 1u);
}

} // namespace
