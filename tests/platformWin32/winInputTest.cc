//-----------------------------------------------------------------------------
// The input layer on Windows: starting it over the system's DirectInput
// (whatever devices this machine reports), devices listed by hand taking the
// system's place, and the key events of a listed keyboard.
//-----------------------------------------------------------------------------
#include <algorithm>
#include <vector>
#include "winTestUtil.h"
#include "platform/fakeConsole.h"
#include "platform/gameInterface.h"
#include "platform/platformInput.h"
#include "platform/platformInputDevice.h"

namespace
{
class EventRecorder : public GameInterface
{
 public:
   std::vector<InputEvent> events;
   void processInputEvent(InputEvent *e) override { events.push_back(*e); }
};

bool logged(const FakeConsole &c, const std::string &text)
{
   return std::any_of(c.log.begin(), c.log.end(), [&](const FakeConsole::Line &l) { return l.text == text; });
}
} // namespace

// With nothing listed the manager asks DirectInput; either way the start-up
// report says which, and the layer answers for the devices it found.
TEST(WinInput, StartsOverTheSystemsDevices)
{
   FakeConsole console;
   Input::init();
   EXPECT_TRUE(logged(console, "Input Init:"));
   DInputManager *m = Input::getManager();
   if (m)
   {
      EXPECT_TRUE(logged(console, "   DirectInput enabled."));
      EXPECT_GT(m->getDeviceCount(), 0u);
      for (U32 i = 0; i < m->getDeviceCount(); i++)
      {
         DInputDevice *d = m->getDevice(i);
         EXPECT_GE(d->getType(), 1u);
         EXPECT_LE(d->getType(), 3u);
         EXPECT_GT(d->getObjectCount(), 0u);
      }
      // Without an application window nothing is read from the system.
      if (m->findDevice(KeyboardDeviceType, 0))
      {
         EXPECT_FALSE(m->activateKeyboard());
      }
   }
   else
   {
      EXPECT_TRUE(logged(console, "   DirectInput not enabled."));
   }
   Input::destroy();
   EXPECT_EQ(Input::getManager(), nullptr);
}

TEST(WinInput, ListedKeyboardPostsKeysWithCharacters)
{
   FakeConsole console;
   console.vars["$enabledirectinput"] = "1";
   GameInterface *saved = Game;
   EventRecorder recorder;
   Input::addHostDevice(DInputDevice::createKeyboard(0));
   Input::init();
   ASSERT_NE(Input::getManager(), nullptr);
   ASSERT_EQ(Input::getManager()->getDeviceCount(), 1u);
   Input::activate();
   EXPECT_TRUE(Input::isActive());
   DInputDevice *kb = Input::getManager()->findDevice(KeyboardDeviceType, 0);
   ASSERT_NE(kb, nullptr);
   ASSERT_TRUE(kb->isAcquired());
   const U16 keyA = Input::getKeyCode('a');
   ASSERT_NE(keyA, 0);
   kb->queueData(U32(kb->findObject(SI_KEY, KEY_LSHIFT)), 0x80);
   kb->queueData(U32(kb->findObject(SI_KEY, keyA)), 0x80);
   kb->queueData(U32(kb->findObject(SI_KEY, KEY_LSHIFT)), 0);
   Input::process();
   ASSERT_EQ(recorder.events.size(), 3u);
   EXPECT_EQ(recorder.events[0].modifier, 0);
   EXPECT_EQ(recorder.events[1].ascii, 'A');
   EXPECT_EQ(recorder.events[1].modifier, SI_LSHIFT);
   EXPECT_EQ(recorder.events[2].action, SI_BREAK);
   EXPECT_EQ(recorder.events[2].modifier, 0);
   Input::destroy();
   Game = saved;
}
