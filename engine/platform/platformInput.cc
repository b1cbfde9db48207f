//-----------------------------------------------------------------------------
// The input layer: start-up and activation, the key and modifier state, the
// keyboard-layout table and the input console functions.
//-----------------------------------------------------------------------------
#include "platform/platformInput.h"
#include "platform/platformInputDevice.h"
#include "platform/platformKeyboardLayout.h"
#include "platform/platformConsole.h"
#include "platform/platformVideo.h"
#include "platform/platform.h"

namespace
{

struct AsciiData
{
   U16  ascii;        // character, 0 when the key produces none
   bool isDeadChar;   // the key is a dead key in this state
};

AsciiData      sgAsciiTable[KEY_MAX_LAYOUT + 1][3];
bool           sgActive = false;
DInputManager *sgManager = nullptr;

// The first key code whose table entry in `state` is the character.
U16 findKeyCode(U16 ascii, KEY_STATE state)
{
   for (U16 k = 9; k <= KEY_MAX_LAYOUT; k++)
      if (sgAsciiTable[k][state].ascii == ascii)
         return k;
   return 0;
}

// A preference becomes a console variable bound to the setting (type 3, a
// one-byte boolean), so a script that sets it later changes the setting
// itself. A value set before the binding is kept.
void bindPreference(const char *name, bool *setting)
{
   char var[64];
   dSprintf(var, sizeof(var), "$%s", name);
   *setting = PlatformConsole::getBoolVariable(var, *setting);
   PlatformConsole::addVariable(name, 3, setting);
}

} // namespace

namespace InputState
{
   // Shared with the device code in this folder.
   bool smKeyStates[256];
   U8   smModifierKeys = 0;
}
using namespace InputState;

//-----------------------------------------------------------------------------
// Start and stop
//-----------------------------------------------------------------------------
void Input::init()
{
   PlatformConsole::printf("Input Init:");
   destroy();
   sgActive = false;

   // This host has no restricted NT-style system, so the manager is always tried.
   sgManager = new DInputManager;
   if (!sgManager->init())
   {
      PlatformConsole::printf("   DirectInput not enabled.");
      delete sgManager;
      sgManager = nullptr;
   }
   else
   {
      bindPreference("pref::Input::KeyboardEnabled", &DInputManager::smKeyboardEnabled);
      bindPreference("pref::Input::MouseEnabled", &DInputManager::smMouseEnabled);
      bindPreference("pref::Input::JoystickEnabled", &DInputManager::smJoystickEnabled);
      PlatformConsole::printf("   DirectInput enabled.");
   }
   fillAsciiTable();
   PlatformConsole::printf(" ");
}

void Input::destroy()
{
   if (sgManager)
   {
      deactivate();
      delete sgManager;
      sgManager = nullptr;
   }
   sgActive = false;
   resetModifierKeys();
}

//-----------------------------------------------------------------------------
// Activation follows the application window. The mouse is taken only in
// full-screen mode, where the window cannot lose it to the desktop.
//-----------------------------------------------------------------------------
void Input::activate()
{
   smModifierKeys = 0;
   if (!PlatformConsole::getBoolVariable("$enableDirectInput") || !sgManager || !sgManager->isEnabled() || sgActive)
      return;

   PlatformConsole::printf("Activating DirectInput...");
   sgActive = true;
   if (DInputManager::smKeyboardEnabled)
      sgManager->activateKeyboard();
   if (DInputManager::smMouseEnabled && Video::isFullScreen())
      sgManager->activateMouse();
   else
      sgManager->deactivateMouse();
   if (DInputManager::smJoystickEnabled)
      sgManager->activateJoystick();
}

void Input::deactivate()
{
   if (!sgManager || !sgActive)
      return;
   sgManager->deactivateKeyboard();
   sgManager->deactivateMouse();
   sgManager->deactivateJoystick();
   sgActive = false;
   PlatformConsole::printf("DirectInput deactivated.");
}

bool Input::isActive() { return sgActive; }
bool Input::isManagerEnabled() { return sgManager && sgManager->isEnabled(); }
DInputManager *Input::getManager() { return sgManager; }

void Input::process()
{
   if (sgActive && sgManager)
      sgManager->process();
}

//-----------------------------------------------------------------------------
// Key and modifier state
//-----------------------------------------------------------------------------
bool Input::getKeyState(U8 scanCode) { return smKeyStates[scanCode]; }
U8 Input::getModifierKeys() { return smModifierKeys; }

void Input::resetModifierKeys()
{
   smModifierKeys = 0;
   dMemset(smKeyStates, 0, sizeof(smKeyStates));
}

//-----------------------------------------------------------------------------
// The layout table: for each key and shift state, the character the layout
// gives. A key giving two characters (a dead key that did not combine) keeps
// the second unless it is 0. A dead key is asked again so its pending accent
// does not combine with the next question.
//-----------------------------------------------------------------------------
void Input::fillAsciiTable()
{
   dMemset(sgAsciiTable, 0, sizeof(sgAsciiTable));
   KeyboardLayout *layout = getKeyboardLayout();
   for (U16 keyCode = 9; keyCode <= KEY_MAX_LAYOUT; keyCode++)
   {
      U8 scan = layout->getScanCode(keyCode);
      if (!scan)
         continue;
      for (S32 state = STATE_LOWER; state <= STATE_GOOFY; state++)
      {
         U16 chars[2] = {0, 0};
         S32 result = layout->translate(scan, KEY_STATE(state), chars);
         AsciiData &entry = sgAsciiTable[keyCode][state];
         if (result == KeyboardLayout::DeadKey)
         {
            entry.ascii = chars[0];
            entry.isDeadChar = true;
            U16 clear[2];
            layout->translate(scan, KEY_STATE(state), clear);
         }
         else if (result == 1)
            entry.ascii = chars[0];
         else if (result == 2)
            entry.ascii = chars[1] ? chars[1] : chars[0];
      }
   }
}

U16 Input::getAscii(U16 keyCode, KEY_STATE state)
{
   if (keyCode > KEY_MAX_LAYOUT || state < STATE_LOWER || state > STATE_GOOFY)
      return 0;
   return sgAsciiTable[keyCode][state].ascii;
}

bool Input::isDeadChar(U16 keyCode, KEY_STATE state)
{
   if (keyCode > KEY_MAX_LAYOUT || state < STATE_LOWER || state > STATE_GOOFY)
      return false;
   return sgAsciiTable[keyCode][state].isDeadChar;
}

U16 Input::getKeyCode(U16 ascii)
{
   if (U16 k = findKeyCode(ascii, STATE_LOWER))
      return k;
   if (U16 k = findKeyCode(ascii, STATE_UPPER))
      return k;
   return findKeyCode(ascii, STATE_GOOFY);
}

//-----------------------------------------------------------------------------
// Console functions. Enabling a device also records the preference, so the
// choice survives the next Input::init.
//-----------------------------------------------------------------------------
namespace
{

bool cactivateKeyboard(SimObject *, S32, const char **)
{
   PlatformConsole::setVariable("$pref::Input::KeyboardEnabled", "1");
   return sgManager && sgManager->enableKeyboard();
}

void cdeactivateKeyboard(SimObject *, S32, const char **)
{
   PlatformConsole::setVariable("$pref::Input::KeyboardEnabled", "0");
   if (sgManager)
      sgManager->disableKeyboard();
   else
      DInputManager::smKeyboardEnabled = false;
}

bool cenableMouse(SimObject *, S32, const char **)
{
   PlatformConsole::setVariable("$pref::Input::MouseEnabled", "1");
   return sgManager && sgManager->enableMouse();
}

void cdisableMouse(SimObject *, S32, const char **)
{
   PlatformConsole::setVariable("$pref::Input::MouseEnabled", "0");
   if (sgManager)
      sgManager->disableMouse();
   else
      DInputManager::smMouseEnabled = false;
}

bool cenableJoystick(SimObject *, S32, const char **)
{
   PlatformConsole::setVariable("$pref::Input::JoystickEnabled", "1");
   return sgManager && sgManager->enableJoystick();
}

void cdisableJoystick(SimObject *, S32, const char **)
{
   PlatformConsole::setVariable("$pref::Input::JoystickEnabled", "0");
   if (sgManager)
      sgManager->disableJoystick();
   else
      DInputManager::smJoystickEnabled = false;
}

void cechoInputState(SimObject *, S32, const char **)
{
   if (!Input::isManagerEnabled())
   {
      PlatformConsole::printf("DirectInput is not enabled.");
      return;
   }
   PlatformConsole::printf("DirectInput is enabled %s.", sgActive ? "and active" : "but inactive");
   PlatformConsole::printf("- Keyboard is %sabled and %sactive.", DInputManager::smKeyboardEnabled ? "en" : "dis",
                           sgManager->isKeyboardActive() ? "" : "in");
   PlatformConsole::printf("- Mouse is %sabled and %sactive.", DInputManager::smMouseEnabled ? "en" : "dis",
                           sgManager->isMouseActive() ? "" : "in");
   PlatformConsole::printf("- Joystick is %sabled and %sactive.", DInputManager::smJoystickEnabled ? "en" : "dis",
                           sgManager->isJoystickActive() ? "" : "in");
}

bool cisJoystickDetected(SimObject *, S32, const char **)
{
   return sgManager && sgManager->isJoystickDetected();
}

const char *cgetJoystickAxes(SimObject *, S32, const char **argv)
{
   return sgManager ? sgManager->getJoystickAxesString(U32(dAtoi(argv[1]))) : "";
}

PlatformConsole::Command gactivateKeyboardobj("activateKeyboard", cactivateKeyboard, "activateKeyboard()", 1, 1);
PlatformConsole::Command gdeactivateKeyboardobj("deactivateKeyboard", cdeactivateKeyboard, "deactivateKeyboard()", 1, 1);
PlatformConsole::Command genableMouseobj("enableMouse", cenableMouse, "enableMouse()", 1, 1);
PlatformConsole::Command gdisableMouseobj("disableMouse", cdisableMouse, "disableMouse()", 1, 1);
PlatformConsole::Command genableJoystickobj("enableJoystick", cenableJoystick, "enableJoystick()", 1, 1);
PlatformConsole::Command gdisableJoystickobj("disableJoystick", cdisableJoystick, "disableJoystick()", 1, 1);
PlatformConsole::Command gechoInputStateobj("echoInputState", cechoInputState, "echoInputState()", 1, 1);
PlatformConsole::Command gisJoystickDetectedobj("isJoystickDetected", cisJoystickDetected, "isJoystickDetected()", 1, 1);
PlatformConsole::Command ggetJoystickAxesobj("getJoystickAxes", cgetJoystickAxes, "getJoystickAxes( instance )", 2, 2);

} // namespace
