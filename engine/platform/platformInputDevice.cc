//-----------------------------------------------------------------------------
// Input devices: turning control changes into input events, and the manager
// that finds the devices and acquires them by type.
//-----------------------------------------------------------------------------
#include <climits>
#include "platform/platformInputDevice.h"
#include "platform/platformKeyboardLayout.h"
#include "platform/platformWindow.h"
#include "platform/platformVideo.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platform/platformInputHost.h"

namespace InputState
{
   extern bool smKeyStates[256];
   extern U8   smModifierKeys;
}
using namespace InputState;

namespace
{

DInputDevice *sgHostDevices[16];
U32           sgHostDeviceCount = 0;

bool isAxis(U16 type) { return type >= SI_XAXIS && type <= SI_SLIDER; }

// Hat value (hundredths of a degree clockwise from up) to 0 up, 1 right,
// 2 down, 3 left, or -1 centred; each direction owns the 90 degrees around it.
S32 povDirection(S32 value)
{
   if ((value & 0xFFFF) == 0xFFFF)
      return -1;
   return ((value + 31500) / 9000 - 3) & 3;
}

// Action codes of the four directions, hat 0 and the other hats.
const U16 sgPovCodes[2][4] = {
   {SI_UPOV, SI_RPOV, SI_DPOV, SI_LPOV},
   {SI_UPOV2, SI_RPOV2, SI_DPOV2, SI_LPOV2},
};

} // namespace

//-----------------------------------------------------------------------------
// DInputDevice
//-----------------------------------------------------------------------------
DInputDevice::DInputDevice(U32 deviceType, U32 deviceInst, const DInputObject *objects, U32 count)
   : mDeviceType(deviceType), mDeviceInst(deviceInst), mObjects(nullptr), mValues(nullptr),
     mObjectCount(count), mQueue(nullptr), mQueueCount(0), mQueueRoom(0), mNumAxes(0), mAcquired(false)
{
   if (count)
   {
      mObjects = static_cast<DInputObject *>(dMalloc(count * sizeof(DInputObject)));
      mValues = static_cast<S32 *>(dMalloc(count * sizeof(S32)));
      dMemcpy(mObjects, objects, count * sizeof(DInputObject));
   }
   for (U32 i = 0; i < count; i++)
   {
      // Hats rest centred; keys, buttons and axes at 0.
      mValues[i] = mObjects[i].type == SI_POV ? 0xFFFF : 0;
      if (isAxis(mObjects[i].type))
         mNumAxes++;
   }
}

DInputDevice::~DInputDevice()
{
   InputHost::release(this);
   dFree(mObjects);
   dFree(mValues);
   dFree(mQueue);
}

S32 DInputDevice::findObject(U16 type, U16 inst) const
{
   for (U32 i = 0; i < mObjectCount; i++)
      if (mObjects[i].type == type && mObjects[i].inst == inst)
         return S32(i);
   return -1;
}

bool DInputDevice::acquire()
{
   mAcquired = InputHost::acquire(this);
   return mAcquired;
}

void DInputDevice::unacquire()
{
   InputHost::unacquire(this);
   mAcquired = false;
   mQueueCount = 0;
}

//-----------------------------------------------------------------------------
// Buffered data: changes queue up while the device is acquired and are turned
// into events in order when the platform polls. Values for unknown controls
// and changes while released are dropped, as the device would not report them.
//-----------------------------------------------------------------------------
void DInputDevice::queueData(U32 objIndex, S32 newData)
{
   if (!mAcquired || objIndex >= mObjectCount)
      return;
   if (mQueueCount == mQueueRoom)
   {
      mQueueRoom = mQueueRoom ? mQueueRoom * 2 : 16;
      mQueue = static_cast<Change *>(dRealloc(mQueue, mQueueRoom * sizeof(Change)));
   }
   mQueue[mQueueCount++] = {objIndex, newData};
}

void DInputDevice::process()
{
   if (mAcquired)
      InputHost::poll(this);
   // Events may release the device; read the queue by index so nothing is skipped or revisited.
   for (U32 i = 0; i < mQueueCount && mAcquired; i++)
   {
      Change c = mQueue[i];
      S32 old = mValues[c.objIndex];
      mValues[c.objIndex] = c.value;
      buildEvent(c.objIndex, c.value, old);
   }
   mQueueCount = 0;
}

void DInputDevice::post(InputEvent &event)
{
   if (Game)
      Game->postEvent(event);
}

//-----------------------------------------------------------------------------
// One control change to events. An axis range is used in double precision so
// wide ranges cannot overflow, and an axis without a usable range (none
// reported, or max not above min) passes its raw value, as a mouse does.
//-----------------------------------------------------------------------------
bool DInputDevice::buildEvent(U32 objIndex, S32 newData, S32 oldData)
{
   if (objIndex >= mObjectCount)
      return false;
   const DInputObject &obj = mObjects[objIndex];
   if (obj.type == SI_NONE)
      return false;

   InputEvent event;
   event.deviceType = U16(mDeviceType);
   event.deviceInst = mDeviceInst;
   event.objType = obj.type;
   event.objInst = obj.inst;
   event.modifier = smModifierKeys;
   event.ascii = 0;
   event.fValue = 0.0f;

   if (obj.type == SI_BUTTON)
   {
      if (newData & 0x80)
      {
         event.action = SI_MAKE;
         event.fValue = 1.0f;
      }
      else
         event.action = SI_BREAK;
      post(event);
      return true;
   }

   if (obj.type == SI_POV)
   {
      S32 newDir = povDirection(newData);
      S32 oldDir = povDirection(oldData);
      if (newDir == oldDir)
         return true;
      const U16 *codes = sgPovCodes[obj.inst == 0 ? 0 : 1];
      if (oldDir >= 0)
      {
         event.objInst = codes[oldDir];
         event.action = SI_BREAK;
         event.fValue = 0.0f;
         post(event);
      }
      if (newDir >= 0)
      {
         event.objInst = codes[newDir];
         event.action = SI_MAKE;
         event.fValue = 1.0f;
         post(event);
      }
      return true;
   }

   if (obj.type == SI_KEY)
   {
      if (newData & 0x80)
      {
         event.action = SI_MAKE;
         event.fValue = 1.0f;
      }
      else
         event.action = SI_BREAK;
      processKeyEvent(event);
      post(event);
      return true;
   }

   if (isAxis(obj.type))
   {
      event.action = SI_MOVE;
      bool noRange = obj.min == INT_MIN || obj.max == INT_MAX || obj.max <= obj.min;
      if (mDeviceType == MouseDeviceType || noRange)
         event.fValue = F32(newData);
      else
         event.fValue = F32((2.0 * newData - obj.max - double(obj.min)) / (double(obj.max) - obj.min));
      post(event);
      return true;
   }
   return true;
}

//-----------------------------------------------------------------------------
// Key events: key state, modifier bits and the character. A modifier key's
// own event carries no modifiers, so releasing shift is not "shift held".
//-----------------------------------------------------------------------------
bool DInputDevice::processKeyEvent(InputEvent &event)
{
   if (mDeviceType != KeyboardDeviceType || event.objType != SI_KEY)
      return false;

   bool make = event.action == SI_MAKE;
   U8 scan = Input::getKeyboardLayout()->getScanCode(event.objInst);
   smKeyStates[scan] = make;

   U8 bit = 0;
   switch (event.objInst)
   {
      case KEY_LCONTROL: bit = SI_LCTRL;  break;
      case KEY_RCONTROL: bit = SI_RCTRL;  break;
      case KEY_LALT:     bit = SI_LALT;   break;
      case KEY_RALT:     bit = SI_RALT;   break;
      case KEY_LSHIFT:   bit = SI_LSHIFT; break;
      case KEY_RSHIFT:   bit = SI_RSHIFT; break;
      default: break;
   }

   bool result;
   if (bit)
   {
      if (make)
         smModifierKeys |= bit;
      else
         smModifierKeys &= U8(~bit);
      Platform::setModifierKeys(smModifierKeys);
      event.modifier = 0;
      result = true;
   }
   else
   {
      event.modifier = smModifierKeys;
      result = false;
   }

   KEY_STATE state = (event.modifier & SI_SHIFT) ? STATE_UPPER
                   : (event.modifier & (SI_CTRL | SI_ALT)) ? STATE_GOOFY : STATE_LOWER;
   event.ascii = Input::getAscii(event.objInst, state);
   return result;
}

//-----------------------------------------------------------------------------
// "<count>" then a tab and a letter per axis, in the device's object order.
//-----------------------------------------------------------------------------
const char *DInputDevice::getJoystickAxesString() const
{
   static char sgBuffer[64];
   if (mDeviceType != JoystickDeviceType)
      return "";
   static const char letters[] = "XYZRUVS";
   S32 len = dSprintf(sgBuffer, sizeof(sgBuffer), "%d", mNumAxes);
   for (U32 i = 0; i < mObjectCount && len + 2 < S32(sizeof(sgBuffer)); i++)
      if (isAxis(mObjects[i].type))
      {
         sgBuffer[len++] = '\t';
         sgBuffer[len++] = letters[mObjects[i].type - SI_XAXIS];
         sgBuffer[len] = 0;
      }
   return sgBuffer;
}

DInputDevice *DInputDevice::createKeyboard(U32 inst)
{
   DInputObject keys[KEY_MAX_LAYOUT];
   U32 count = 0;
   KeyboardLayout *layout = Input::getKeyboardLayout();
   for (U16 k = 1; k <= KEY_MAX_LAYOUT; k++)
      if (layout->getScanCode(k))
         keys[count++] = {SI_KEY, k, INT_MIN, INT_MAX};
   return new DInputDevice(KeyboardDeviceType, inst, keys, count);
}

DInputDevice *DInputDevice::createMouse(U32 inst)
{
   static const DInputObject objects[] = {
      {SI_XAXIS, 0, INT_MIN, INT_MAX}, {SI_YAXIS, 1, INT_MIN, INT_MAX}, {SI_ZAXIS, 2, INT_MIN, INT_MAX},
      {SI_BUTTON, 256, INT_MIN, INT_MAX}, {SI_BUTTON, 257, INT_MIN, INT_MAX}, {SI_BUTTON, 258, INT_MIN, INT_MAX},
   };
   return new DInputDevice(MouseDeviceType, inst, objects, sizeof(objects) / sizeof(objects[0]));
}

//-----------------------------------------------------------------------------
// The host device list
//-----------------------------------------------------------------------------
void Input::addHostDevice(DInputDevice *device)
{
   if (sgHostDeviceCount < 16)
      sgHostDevices[sgHostDeviceCount++] = device;
   else
      delete device;
}

void Input::clearHostDevices()
{
   for (U32 i = 0; i < sgHostDeviceCount; i++)
      delete sgHostDevices[i];
   sgHostDeviceCount = 0;
}

//-----------------------------------------------------------------------------
// DInputManager
//-----------------------------------------------------------------------------
bool DInputManager::smKeyboardEnabled = true;
bool DInputManager::smMouseEnabled = true;
bool DInputManager::smJoystickEnabled = false;

DInputManager::DInputManager() : mDeviceCount(0), mEnabled(false) {}

DInputManager::~DInputManager()
{
   for (U32 i = 0; i < mDeviceCount; i++)
      delete mDevices[i];
}

bool DInputManager::init()
{
   // Devices listed by hand (tests) come first; the host adds its own.
   for (U32 i = 0; i < sgHostDeviceCount; i++)
      mDevices[mDeviceCount++] = sgHostDevices[i];
   sgHostDeviceCount = 0;
   InputHost::addDevices(this);
   mEnabled = mDeviceCount > 0;
   return mEnabled;
}

// A device beyond the sixteenth is refused and deleted.
bool DInputManager::addDevice(DInputDevice *device)
{
   if (!device)
      return false;
   if (mDeviceCount == MaxDevices)
   {
      delete device;
      return false;
   }
   mDevices[mDeviceCount++] = device;
   if (!Input::isActive())
      return true;
   bool wanted = device->getType() == KeyboardDeviceType ? smKeyboardEnabled
               : device->getType() == JoystickDeviceType ? smJoystickEnabled
               : smMouseEnabled && Video::isFullScreen();
   if (wanted)
      device->acquire();
   return true;
}

void DInputManager::removeDevice(DInputDevice *device)
{
   for (U32 i = 0; i < mDeviceCount; i++)
      if (mDevices[i] == device)
      {
         device->unacquire();
         delete device;
         dMemmove(mDevices + i, mDevices + i + 1, (mDeviceCount - i - 1) * sizeof(DInputDevice *));
         mDeviceCount--;
         return;
      }
}

//-----------------------------------------------------------------------------
// The enabled settings are console variables a script may set at any time;
// each pass of the loop brings the devices in line with them while the
// layer is active.
//-----------------------------------------------------------------------------
void DInputManager::applyPreferences()
{
   if (!mEnabled || !Input::isActive())
      return;
   if (smKeyboardEnabled != isKeyboardActive())
      smKeyboardEnabled ? (void)activateKeyboard() : deactivateKeyboard();
   bool mouseWanted = smMouseEnabled && Video::isFullScreen();
   if (mouseWanted != isMouseActive())
      mouseWanted ? (void)activateMouse() : deactivateMouse();
   if (smJoystickEnabled != isJoystickActive())
      smJoystickEnabled ? (void)activateJoystick() : deactivateJoystick();
}

DInputDevice *DInputManager::findDevice(U32 type, U32 inst) const
{
   for (U32 i = 0; i < mDeviceCount; i++)
      if (mDevices[i]->getType() == type && mDevices[i]->getInst() == inst)
         return mDevices[i];
   return nullptr;
}

bool DInputManager::activateType(U32 type)
{
   bool any = false;
   for (U32 i = 0; i < mDeviceCount; i++)
      if (mDevices[i]->getType() == type)
         any |= mDevices[i]->acquire();
   return any;
}

void DInputManager::deactivateType(U32 type)
{
   for (U32 i = 0; i < mDeviceCount; i++)
      if (mDevices[i]->getType() == type)
         mDevices[i]->unacquire();
}

bool DInputManager::isTypeActive(U32 type) const
{
   for (U32 i = 0; i < mDeviceCount; i++)
      if (mDevices[i]->getType() == type && mDevices[i]->isAcquired())
         return true;
   return false;
}

bool DInputManager::activateKeyboard() { return mEnabled && activateType(KeyboardDeviceType); }
void DInputManager::deactivateKeyboard() { deactivateType(KeyboardDeviceType); }
bool DInputManager::activateMouse() { return mEnabled && activateType(MouseDeviceType); }
void DInputManager::deactivateMouse() { deactivateType(MouseDeviceType); }
bool DInputManager::activateJoystick() { return mEnabled && activateType(JoystickDeviceType); }
void DInputManager::deactivateJoystick() { deactivateType(JoystickDeviceType); }

bool DInputManager::isKeyboardActive() const { return isTypeActive(KeyboardDeviceType); }
bool DInputManager::isMouseActive() const { return isTypeActive(MouseDeviceType); }
bool DInputManager::isJoystickActive() const { return isTypeActive(JoystickDeviceType); }

bool DInputManager::isJoystickDetected() const
{
   for (U32 i = 0; i < mDeviceCount; i++)
      if (mDevices[i]->getType() == JoystickDeviceType)
         return true;
   return false;
}

// Enabling while the layer is active takes the device at once; otherwise it
// is taken at the next activation. The result says whether such a device exists.
bool DInputManager::enableKeyboard()
{
   smKeyboardEnabled = true;
   if (Input::isActive())
      activateKeyboard();
   return findDevice(KeyboardDeviceType, 0) != nullptr;
}

void DInputManager::disableKeyboard()
{
   smKeyboardEnabled = false;
   deactivateKeyboard();
}

bool DInputManager::enableMouse()
{
   smMouseEnabled = true;
   if (Input::isActive())
      activateMouse();
   for (U32 i = 0; i < mDeviceCount; i++)
      if (mDevices[i]->getType() == MouseDeviceType)
         return true;
   return false;
}

void DInputManager::disableMouse()
{
   smMouseEnabled = false;
   deactivateMouse();
}

bool DInputManager::enableJoystick()
{
   smJoystickEnabled = true;
   if (Input::isActive())
      activateJoystick();
   return isJoystickDetected();
}

void DInputManager::disableJoystick()
{
   smJoystickEnabled = false;
   deactivateJoystick();
}

void DInputManager::process()
{
   applyPreferences();
   for (U32 i = 0; i < mDeviceCount; i++)
      if (mDevices[i]->isAcquired())
         mDevices[i]->process();
}

const char *DInputManager::getJoystickAxesString(U32 instance) const
{
   DInputDevice *joystick = findDevice(JoystickDeviceType, instance);
   return joystick ? joystick->getJoystickAxesString() : "";
}
