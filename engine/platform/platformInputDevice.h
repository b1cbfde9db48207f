//-----------------------------------------------------------------------------
// Input devices and their manager.
//
// A device is described by one object record per control it reports. The
// host hands each control's new value to the device (queueData); while the
// device is acquired, DInputManager::process turns every change into
// InputEvent records through buildEvent and posts them to Game.
//
// Devices come from the host: its device source lists the machine's devices
// when the manager starts and adds or removes them as they come and go, and
// the host device list (addHostDevice) holds devices a program or a test
// makes itself before Input::init. With no device at all the manager cannot
// start and the layer runs disabled, as on a machine without input hardware.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMINPUTDEVICE_H_
#define _EF_PLATFORMINPUTDEVICE_H_

#include "platform/platformInput.h"
#include "platform/event.h"

/// One reported control of a device.
struct DInputObject
{
   U16 type;   ///< an InputObjectType
   U16 inst;   ///< key or button code, hat number, or axis number
   S32 min;    ///< axis range; INT_MIN when the device reports none
   S32 max;    ///< axis range; INT_MAX when the device reports none
};

class DInputDevice
{
 public:
   DInputDevice(U32 deviceType, U32 deviceInst, const DInputObject *objects, U32 count);
   ~DInputDevice();

   U32  getType() const     { return mDeviceType; }   // 1 mouse, 2 keyboard, 3 joystick
   U32  getInst() const     { return mDeviceInst; }   // instance among devices of its type
   U32  getObjectCount() const { return mObjectCount; } // reported controls
   const DInputObject &getObject(U32 i) const { return mObjects[i]; } // a control's record
   S32  findObject(U16 type, U16 inst) const;         // index of a control, -1 when absent
   U32  getNumAxes() const  { return mNumAxes; }      // axis controls of a joystick

   bool acquire();                                    // start reading; true when acquired
   void unacquire();                                  // stop reading, drop queued data
   bool isAcquired() const  { return mAcquired; }     // being read

   void queueData(U32 objIndex, S32 newData);         // buffered change of one control
   void process();                                    // post events for the queued changes

   bool buildEvent(U32 objIndex, S32 newData, S32 oldData); // post the events of one change
   bool processKeyEvent(InputEvent &event);           // key state, modifiers and character of a key event
   const char *getJoystickAxesString() const;         // "<axes>\tX\tY..." for a joystick, else ""

   static DInputDevice *createKeyboard(U32 inst);     // every key of the keyboard layout
   static DInputDevice *createMouse(U32 inst);        // three relative axes and three buttons

 private:
   struct Change { U32 objIndex; S32 value; };

   void post(InputEvent &event);                      // hand an event to Game

   U32           mDeviceType;
   U32           mDeviceInst;
   DInputObject *mObjects;      // engine heap, mObjectCount records
   S32          *mValues;       // last value seen of each control
   U32           mObjectCount;
   Change       *mQueue;        // changes not yet processed
   U32           mQueueCount;
   U32           mQueueRoom;
   U32           mNumAxes;
   bool          mAcquired;
};

class DInputManager
{
 public:
   enum { MaxDevices = 16 };   ///< devices one manager holds

   DInputManager();
   ~DInputManager();

   bool init();                                       // enumerate the host's devices; false when none
   bool isEnabled() const    { return mEnabled; }     // started with at least one device
   U32  getDeviceCount() const { return mDeviceCount; }  // devices found
   DInputDevice *getDevice(U32 i) const { return mDevices[i]; } // a device by index
   DInputDevice *findDevice(U32 type, U32 inst) const; // a device by type and instance, or null
   bool addDevice(DInputDevice *device);              // a device that arrived (owned); acquired when its type is active
   void removeDevice(DInputDevice *device);           // a device that left: released and deleted, nothing more read
   void applyPreferences();                           // take or release each type as its enabled setting now says

   bool enableKeyboard();                             // set the keyboard enabled; acquire it when active
   void disableKeyboard();                            // set it disabled and release it
   bool enableMouse();                                // likewise for the mouse
   void disableMouse();
   bool enableJoystick();                             // likewise for the joysticks
   void disableJoystick();

   bool activateKeyboard();                           // acquire the keyboard; whether it is acquired
   void deactivateKeyboard();                         // release it
   bool activateMouse();                              // acquire the mice
   void deactivateMouse();                            // release them
   bool activateJoystick();                           // acquire the joysticks
   void deactivateJoystick();                         // release them

   bool isKeyboardActive() const;                     // the keyboard is acquired
   bool isMouseActive() const;                        // a mouse is acquired
   bool isJoystickActive() const;                     // a joystick is acquired
   bool isJoystickDetected() const;                   // a joystick was found

   void process();                                    // post the events of every acquired device
   const char *getJoystickAxesString(U32 instance) const; // axes text of that joystick, "" when absent

   static bool smKeyboardEnabled;   ///< $pref::Input::KeyboardEnabled
   static bool smMouseEnabled;      ///< $pref::Input::MouseEnabled
   static bool smJoystickEnabled;   ///< $pref::Input::JoystickEnabled

 private:
   bool activateType(U32 type);
   void deactivateType(U32 type);
   bool isTypeActive(U32 type) const;

   DInputDevice *mDevices[MaxDevices];
   U32           mDeviceCount;
   bool          mEnabled;
};

namespace Input
{
   /// Lists a device of the machine for the manager to find at Input::init;
   /// the manager takes ownership. At most 16 devices are listed; a device
   /// beyond that is deleted.
   void addHostDevice(DInputDevice *device);
   void clearHostDevices();                            // forget listed devices not yet taken
}

#endif // _EF_PLATFORMINPUTDEVICE_H_
