//-----------------------------------------------------------------------------
// The device source over the window library's event queue (the keyboard
// layout behind it is posixSDLKeyboard.cc).
//
// Every event is turned into a device change (queueData) and processed at
// once, so the modifier state a key sees is the one its own press left, and
// a key's text (the layout's character, which the library queues right after
// the press) can be learnt into the layout before the key's event is built.
//-----------------------------------------------------------------------------
#include <climits>
#include "platformPOSIX/posixSDLInput.h"
#include "platformPOSIX/posixSDL.h"
#include "platformPOSIX/platformPOSIX.h"
#include "platform/gameInterface.h"
#include "platform/platformConsole.h"
#include "platform/platformInputDevice.h"
#include "platform/platformKeyboardLayout.h"
#include "platform/platformVideo.h"

namespace
{

const SDLHost::Functions &sdl() { return SDLHost::fn(); }

bool sgStarted = false;
bool sgWindowDevices = false;


//-----------------------------------------------------------------------------
// Joysticks: the library's handle, the engine device's instance number, and
// where each kind of control starts in the device's object records (axes,
// then buttons, then hats).
//-----------------------------------------------------------------------------
enum { MaxJoysticks = 8, MaxJoystickAxes = 7, MaxJoystickButtons = 32 };

struct Joystick
{
   SDL_Joystick  *handle;     // null for a free slot
   SDL_JoystickID id;         // the library's instance id
   SDL_Haptic    *haptic;     // its force-feedback device, or null
   S32            axes, buttons, hats;
   char           name[64];
};

Joystick sgJoysticks[MaxJoysticks];

Joystick *findJoystick(SDL_JoystickID id)
{
   for (U32 i = 0; i < MaxJoysticks; i++)
      if (sgJoysticks[i].handle && sgJoysticks[i].id == id)
         return &sgJoysticks[i];
   return nullptr;
}

U32 instanceOf(const Joystick *j) { return U32(j - sgJoysticks); }

DInputDevice *deviceOf(const Joystick *j)
{
   DInputManager *mgr = Input::getManager();
   return mgr ? mgr->findDevice(JoystickDeviceType, instanceOf(j)) : nullptr;
}

// The device's controls: up to seven axes (x, y, z, rx, ry, rz, slider; the
// library's range -32768 ... 32767), then the buttons (button0 on), then the
// hats. Axes beyond seven and buttons beyond 32 are listed but give no events.
DInputDevice *makeJoystickDevice(const Joystick &j)
{
   DInputObject objects[256];
   U32 n = 0;
   for (S32 a = 0; a < j.axes && n < 256; a++)
      objects[n++] = {U16(a < MaxJoystickAxes ? SI_XAXIS + a : SI_NONE), U16(a), -32768, 32767};
   for (S32 b = 0; b < j.buttons && n < 256; b++)
      objects[n++] = {U16(b < MaxJoystickButtons ? SI_BUTTON : SI_NONE), U16(256 + b), INT_MIN, INT_MAX};
   for (S32 h = 0; h < j.hats && n < 256; h++)
      objects[n++] = {SI_POV, U16(h), INT_MIN, INT_MAX};
   return new DInputDevice(JoystickDeviceType, instanceOf(&j), objects, n);
}

void listJoystick(const Joystick &j)
{
   PlatformConsole::printf("   joystick%u: %s (%d axes, %d buttons, %d hats%s)", instanceOf(&j), j.name, j.axes,
                           j.buttons, j.hats, j.haptic ? ", force feedback" : "");
}

Joystick *openJoystick(S32 deviceIndex)
{
   SDL_JoystickID id = sdl().SDL_JoystickGetDeviceInstanceID(deviceIndex);
   if (id >= 0)
      if (Joystick *known = findJoystick(id))
         return known;
   Joystick *slot = nullptr;
   for (U32 i = 0; i < MaxJoysticks && !slot; i++)
      if (!sgJoysticks[i].handle)
         slot = &sgJoysticks[i];
   if (!slot)
      return nullptr;
   SDL_Joystick *handle = sdl().SDL_JoystickOpen(deviceIndex);
   if (!handle)
      return nullptr;
   slot->handle = handle;
   slot->id = sdl().SDL_JoystickInstanceID(handle);
   slot->axes = sdl().SDL_JoystickNumAxes(handle);
   slot->buttons = sdl().SDL_JoystickNumButtons(handle);
   slot->hats = sdl().SDL_JoystickNumHats(handle);
   if (slot->axes < 0) slot->axes = 0;
   if (slot->buttons < 0) slot->buttons = 0;
   if (slot->hats < 0) slot->hats = 0;
   const char *name = sdl().SDL_JoystickName(handle);
   dSprintf(slot->name, sizeof(slot->name), "%s", name ? name : "joystick");
   slot->haptic = nullptr;
   if ((sdl().SDL_WasInit(SDL_INIT_HAPTIC) & SDL_INIT_HAPTIC) && sdl().SDL_JoystickIsHaptic(handle) == 1)
   {
      slot->haptic = sdl().SDL_HapticOpenFromJoystick(handle);
      if (slot->haptic && (sdl().SDL_HapticRumbleSupported(slot->haptic) != 1 ||
                           sdl().SDL_HapticRumbleInit(slot->haptic) != 0))
      {
         sdl().SDL_HapticClose(slot->haptic);
         slot->haptic = nullptr;
      }
   }
   return slot;
}

void closeJoystick(Joystick &j)
{
   if (j.haptic)
      sdl().SDL_HapticClose(j.haptic);
   if (j.handle)
      sdl().SDL_JoystickClose(j.handle);
   j.handle = nullptr;
   j.haptic = nullptr;
}

//-----------------------------------------------------------------------------
// A joystick plugged in while running joins the layer (the layer starts
// again when it had no devices at all); one pulled out is released and
// deleted before anything else is read, then its handle is closed.
//-----------------------------------------------------------------------------
void joystickAdded(S32 deviceIndex)
{
   SDL_JoystickID id = sdl().SDL_JoystickGetDeviceInstanceID(deviceIndex);
   if (id >= 0 && findJoystick(id))
      return;
   Joystick *j = openJoystick(deviceIndex);
   if (!j)
      return;
   DInputManager *mgr = Input::getManager();
   if (!mgr)
   {
      Input::init();
      if (windowActive)
         Input::activate();
      return;
   }
   listJoystick(*j);
   mgr->addDevice(makeJoystickDevice(*j));
}

void joystickRemoved(SDL_JoystickID id)
{
   Joystick *j = findJoystick(id);
   if (!j)
      return;
   if (DInputManager *mgr = Input::getManager())
      if (DInputDevice *dev = deviceOf(j))
         mgr->removeDevice(dev);
   PlatformConsole::printf("Input: joystick%u removed", instanceOf(j));
   closeJoystick(*j);
}

// Hat positions as hundredths of a degree clockwise from up; centred 0xFFFF.
S32 hatAngle(U8 hat)
{
   switch (hat)
   {
      case SDL_HAT_UP:        return 0;
      case SDL_HAT_RIGHTUP:   return 4500;
      case SDL_HAT_RIGHT:     return 9000;
      case SDL_HAT_RIGHTDOWN: return 13500;
      case SDL_HAT_DOWN:      return 18000;
      case SDL_HAT_LEFTDOWN:  return 22500;
      case SDL_HAT_LEFT:      return 27000;
      case SDL_HAT_LEFTUP:    return 31500;
      default:                return 0xFFFF;
   }
}

void joystickChange(SDL_JoystickID id, S32 object, S32 value)
{
   Joystick *j = findJoystick(id);
   if (!j || object < 0)
      return;
   DInputDevice *dev = deviceOf(j);
   if (!dev || !dev->isAcquired())
      return;
   dev->queueData(U32(object), value);
   dev->process();
}

//-----------------------------------------------------------------------------
// Keyboard, mouse and window
//-----------------------------------------------------------------------------
DInputDevice *windowDevice(U32 type)
{
   DInputManager *mgr = Input::getManager();
   DInputDevice *dev = mgr ? mgr->findDevice(type, 0) : nullptr;
   return dev && dev->isAcquired() ? dev : nullptr;
}

KEY_STATE currentKeyState()
{
   U8 m = Input::getModifierKeys();
   return (m & SI_SHIFT) ? STATE_UPPER : (m & (SI_CTRL | SI_ALT)) ? STATE_GOOFY : STATE_LOWER;
}

// The text the layout gave for this key press, queued right behind it; taken
// off the queue so it is not seen again. False when there is none.
bool takeKeyText(char *text, U32 size)
{
   SDL_Event next;
   if (sdl().SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 ||
       next.type != SDL_TEXTINPUT)
      return false;
   sdl().SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
   U32 n = size - 1 < sizeof(next.text.text) ? size - 1 : U32(sizeof(next.text.text));
   dMemcpy(text, next.text.text, n);
   text[n] = 0;
   return true;
}

void keyEvent(const SDL_KeyboardEvent &key)
{
   bool down = key.type == SDL_KEYDOWN;
   char text[SDL_TEXTINPUTEVENT_TEXT_SIZE + 1];
   bool hasText = down && takeKeyText(text, sizeof(text));
   if (key.repeat)
      return;   // devices report changes, not the system's key repeat
   U16 keyCode = SDLInput::keyCodeOfScancode(key.keysym.scancode);
   DInputDevice *kb = windowDevice(KeyboardDeviceType);
   if (!keyCode || !kb)
      return;
   S32 obj = kb->findObject(SI_KEY, keyCode);
   if (obj < 0)
      return;
   if (hasText)
      SDLInput::learnCharacter(keyCode, currentKeyState(), SDLInput::characterOfText(text, sizeof(text)));
   kb->queueData(U32(obj), down ? 0x80 : 0);
   kb->process();
}

// Library buttons (left 1, middle 2, right 3) as the device's button0 (left),
// button1 (right) and button2 (middle); -1 for the rest.
S32 mouseButtonIndex(U8 button)
{
   switch (button)
   {
      case SDL_BUTTON_LEFT:   return 0;
      case SDL_BUTTON_RIGHT:  return 1;
      case SDL_BUTTON_MIDDLE: return 2;
      default:                return -1;
   }
}

void postMouseInput(U16 objType, U16 objInst, U8 action, F32 value)
{
   if (!Game)
      return;
   InputEvent event;
   event.deviceType = MouseDeviceType;
   event.deviceInst = 0;
   event.objType = objType;
   event.objInst = objInst;
   event.action = action;
   event.fValue = value;
   event.modifier = Input::getModifierKeys();
   Game->postEvent(event);
}

// With the mouse device taken (full screen) the mouse reports relative axes
// and its buttons; otherwise the window reports the pointer's position and
// the buttons, as a window's own mouse messages do.
void mouseMotion(const SDL_MouseMotionEvent &m)
{
   if (m.which == SDL_TOUCH_MOUSEID)
      return;
   if (DInputDevice *mouse = windowDevice(MouseDeviceType))
   {
      if (m.xrel)
         mouse->queueData(0, m.xrel);
      if (m.yrel)
         mouse->queueData(1, m.yrel);
      mouse->process();
      return;
   }
   if (!Game)
      return;
   MouseMoveEvent event;
   event.xPos = m.x;
   event.yPos = m.y;
   event.modifier = Input::getModifierKeys();
   Game->postEvent(event);
}

void mouseButton(const SDL_MouseButtonEvent &b)
{
   S32 index = mouseButtonIndex(b.button);
   if (b.which == SDL_TOUCH_MOUSEID || index < 0)
      return;
   bool down = b.type == SDL_MOUSEBUTTONDOWN;
   if (DInputDevice *mouse = windowDevice(MouseDeviceType))
   {
      mouse->queueData(U32(3 + index), down ? 0x80 : 0);
      mouse->process();
      return;
   }
   mouseButtonState[index] = down;
   postMouseInput(SI_BUTTON, U16(256 + index), down ? SI_MAKE : SI_BREAK, down ? 1.0f : 0.0f);
}

// One wheel notch is 120 units, as wheel mice report them.
void mouseWheel(const SDL_MouseWheelEvent &w)
{
   if (w.which == SDL_TOUCH_MOUSEID || !w.y)
      return;
   S32 delta = (w.direction == SDL_MOUSEWHEEL_FLIPPED ? -w.y : w.y) * 120;
   if (DInputDevice *mouse = windowDevice(MouseDeviceType))
   {
      mouse->queueData(2, delta);
      mouse->process();
      return;
   }
   postMouseInput(SI_ZAXIS, 2, SI_MOVE, F32(delta));
}

// Messages of a window already closed (still queued when it went) are dropped.
void windowEvent(const SDL_WindowEvent &w)
{
   SDL_Window *win = static_cast<SDL_Window *>(winState.appWindow);
   if (!win || w.windowID != sdl().SDL_GetWindowID(win))
      return;
   switch (w.event)
   {
      case SDL_WINDOWEVENT_MOVED:
         WindowProc(win, WinMsgMove, 0, 0);
         break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
         if (windowActive && Input::isActive())
            break;
         WindowProc(win, WinMsgActivateApp, 1, 0);
         WindowProc(win, WinMsgActivate, 1, 0);
         break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
         WindowProc(win, WinMsgActivate, 0, 0);
         WindowProc(win, WinMsgActivateApp, 0, 0);
         break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
         windowSize.x = w.data1;
         windowSize.y = w.data2;
         if (Game)
            Game->refreshWindow();
         break;
      case SDL_WINDOWEVENT_CLOSE:
         WindowProc(win, WinMsgClose, 0, 0);
         break;
      default:
         break;
   }
}

void handle(SDL_Event &e)
{
   switch (e.type)
   {
      case SDL_QUIT:                   WindowProc(winState.appWindow, WinMsgClose, 0, 0); break;
      case SDL_WINDOWEVENT:            windowEvent(e.window); break;
      // The system suspending and resuming the application.
      case SDL_APP_WILLENTERBACKGROUND: Video::deactivate(); break;
      case SDL_APP_DIDENTERFOREGROUND:  Video::reactivate(); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:                  keyEvent(e.key); break;
      case SDL_KEYMAPCHANGED:          SDLInput::layoutChanged(); break;
      case SDL_MOUSEMOTION:            mouseMotion(e.motion); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:          mouseButton(e.button); break;
      case SDL_MOUSEWHEEL:             mouseWheel(e.wheel); break;
      case SDL_JOYDEVICEADDED:         joystickAdded(e.jdevice.which); break;
      case SDL_JOYDEVICEREMOVED:       joystickRemoved(e.jdevice.which); break;
      case SDL_JOYAXISMOTION:          joystickChange(e.jaxis.which, e.jaxis.axis, e.jaxis.value); break;
      case SDL_JOYBUTTONDOWN:
      case SDL_JOYBUTTONUP:
      {
         Joystick *j = findJoystick(e.jbutton.which);
         if (j)
            joystickChange(e.jbutton.which, j->axes + e.jbutton.button, e.jbutton.state ? 0x80 : 0);
         break;
      }
      case SDL_JOYHATMOTION:
      {
         Joystick *j = findJoystick(e.jhat.which);
         if (j)
            joystickChange(e.jhat.which, j->axes + j->buttons + e.jhat.hat, hatAngle(e.jhat.value));
         break;
      }
      default:
         break;   // text not behind a key press, and everything else
   }
}

} // namespace

//-----------------------------------------------------------------------------
// Start and stop
//-----------------------------------------------------------------------------
bool SDLInput::start(bool withWindow)
{
   char why[512];
   if (!sgStarted)
   {
      if (!SDLHost::load())
      {
         PlatformConsole::warnf(PlatformConsole::General, "Input: no device library: %s", SDLHost::loadFailure());
         return false;
      }
      sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
      // Joysticks are read while the window is in the background too.
      sdl().SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
      if (SDLHost::startSubsystem(SDL_INIT_JOYSTICK, why, sizeof(why)))
      {
         // Force feedback is optional: most machines have no such device.
         SDLHost::startSubsystem(SDL_INIT_HAPTIC, why, sizeof(why));
         sdl().SDL_JoystickEventState(SDL_ENABLE);
         sgStarted = true;
         S32 count = sdl().SDL_NumJoysticks();
         for (S32 i = 0; i < count; i++)
            openJoystick(i);
      }
      else
      {
         PlatformConsole::warnf(PlatformConsole::General, "Input: no joysticks: %s", why);
         // A window's keyboard and mouse need only the event queue, which the display started.
         if (!withWindow)
            return false;
         sgStarted = true;
      }
   }
   if (withWindow && !sgWindowDevices)
   {
      sgWindowDevices = true;
      SDLInput::installLayout();
   }
   return true;
}

bool SDLInput::isStarted() { return sgStarted; }

void SDLInput::stop()
{
   if (!sgStarted)
      return;
   windowClosed();
   for (U32 i = 0; i < MaxJoysticks; i++)
      if (sgJoysticks[i].handle)
         closeJoystick(sgJoysticks[i]);
   SDLHost::stopSubsystem(SDL_INIT_HAPTIC);
   SDLHost::stopSubsystem(SDL_INIT_JOYSTICK);
   sgStarted = false;
}

void SDLInput::windowClosed()
{
   if (!sgWindowDevices)
      return;
   sgWindowDevices = false;
   if (DInputManager *mgr = Input::getManager())
   {
      if (DInputDevice *kb = mgr->findDevice(KeyboardDeviceType, 0))
         mgr->removeDevice(kb);
      if (DInputDevice *mouse = mgr->findDevice(MouseDeviceType, 0))
         mgr->removeDevice(mouse);
   }
   SDLInput::removeLayout();
}

void SDLInput::listDevices(DInputManager *mgr)
{
   if (!sgStarted)
      return;
   if (sgWindowDevices)
   {
      mgr->addDevice(DInputDevice::createKeyboard(0));
      mgr->addDevice(DInputDevice::createMouse(0));
      PlatformConsole::printf("   keyboard0, mouse0");
   }
   for (U32 i = 0; i < MaxJoysticks; i++)
      if (sgJoysticks[i].handle)
      {
         listJoystick(sgJoysticks[i]);
         mgr->addDevice(makeJoystickDevice(sgJoysticks[i]));
      }
}

_SDL_Haptic *SDLInput::getHaptic()
{
   for (U32 i = 0; i < MaxJoysticks; i++)
      if (sgJoysticks[i].handle && sgJoysticks[i].haptic)
         return sgJoysticks[i].haptic;
   return nullptr;
}

//-----------------------------------------------------------------------------
// The event loop's pass: wait for the first event when asked, then take
// everything queued.
//-----------------------------------------------------------------------------
bool SDLInput::pump(U32 waitMs)
{
   if (!SDLHost::isLoaded() || !sdl().SDL_WasInit(SDL_INIT_EVENTS))
      return false;
   bool any = false;
   SDL_Event e;
   auto next = [&](S32 wait) {
      SDLHost::ForeignAllocations foreign;
      return wait ? sdl().SDL_WaitEventTimeout(&e, wait) : sdl().SDL_PollEvent(&e);
   };
   if (waitMs && next(S32(waitMs > INT_MAX ? INT_MAX : waitMs)))
   {
      any = true;
      handle(e);
   }
   while (next(0))
   {
      any = true;
      handle(e);
   }
   return any;
}

void SDLInput::syncFocus()
{
   SDL_Window *win = static_cast<SDL_Window *>(winState.appWindow);
   if (win && (sdl().SDL_GetWindowFlags(win) & SDL_WINDOW_INPUT_FOCUS) && !Input::isActive())
   {
      WindowProc(win, WinMsgActivateApp, 1, 0);
      WindowProc(win, WinMsgActivate, 1, 0);
   }
}

void SDLInput::applyMouseMode()
{
   DInputManager *mgr = Input::getManager();
   if (!mgr || !Input::isActive())
      return;
   if (DInputManager::smMouseEnabled && Video::isFullScreen())
      mgr->activateMouse();
   else
      mgr->deactivateMouse();
}

//-----------------------------------------------------------------------------
// The platform's event pass: window messages and device changes, then
// whatever the devices still hold.
//-----------------------------------------------------------------------------
bool Platform::processEvents(U32 waitMs)
{
   bool any = SDLInput::pump(waitMs);
   Input::process();
   return any;
}
