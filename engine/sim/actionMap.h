//-----------------------------------------------------------------------------
// ActionMap: a named set of bindings from input events (a key, button or axis
// of one device, with modifier keys) to console commands. Scripts build maps
// with bind and bindCmd, push them onto the active set, and save them as
// script text that re-creates the map when executed.
//-----------------------------------------------------------------------------
#ifndef _EF_ACTIONMAP_H_
#define _EF_ACTIONMAP_H_

#include "console/simBase.h"
#include "core/tVector.h"

class Stream;

/// A parsed key text: modifiers, event type and action code.
struct EventDescriptor
{
   U8  flags;       ///< modifier bits
   U8  eventType;   ///< 10 for keys, 2 for buttons, 3 for axes and hats
   U16 eventCode;   ///< the action code
};

class ActionMap : public SimObject
{
   typedef SimObject Parent;

 public:
   /// Node::flags bits.
   enum BindingFlags
   {
      HasScale    = 0x02,   ///< a scale value was given
      HasDeadZone = 0x04,   ///< a dead zone was given
      Inverted    = 0x08,   ///< the axis runs backwards
      BindCmd     = 0x10,   ///< make and break commands instead of one function
      NonLinear   = 0x20,   ///< relative axis
   };

   /// One binding.
   struct Node
   {
      U32              modifiers;            ///< widened modifier bits
      U32              action;               ///< key, button or axis code
      U32              flags;                ///< BindingFlags
      F32              deadZoneBegin;
      F32              deadZoneEnd;
      F32              scaleFactor;
      F32              oldValue;             ///< last value seen
      StringTableEntry consoleFunction;      ///< command of a bind binding, or null
      char            *makeConsoleCommand;   ///< bindCmd make command, owned, or null
      char            *breakConsoleCommand;  ///< bindCmd break command, owned, or null
   };

   /// The bindings of one device.
   struct DeviceMap
   {
      U32          deviceType;   ///< 1 mouse, 2 keyboard, 3 joystick
      U32          deviceInst;   ///< instance number
      Vector<Node> nodeMap;      ///< bindings in order of creation

      DeviceMap() : deviceType(0), deviceInst(0) {}
      ~DeviceMap();              // frees the bindCmd strings
   };

   ActionMap();
   ~ActionMap() override;                     // deletes the device maps
   DECLARE_CONOBJECT(ActionMap);

   bool onAdd() override;                     // register, then join the action-map group

   bool processBind(S32 argc, const char **argv);  // device, action, [flags, values...], command
   bool processBindCmd(const char *device, const char *action, const char *makeCmd, const char *breakCmd);
   bool processUnbind(const char *device, const char *action); // drop one binding
   void dumpActionMap(const char *fileName, bool append) const; // save as script, or print without a file

   const char *getBinding(const char *command);                      // "device\tmodifiers key" of a command, or ""
   const char *getCommand(const char *device, const char *action);   // the bound command(s), or ""
   bool        isInverted(const char *device, const char *action);   // the inverted flag
   bool        isRelativeAxis(const char *device, const char *action); // the relative flag of a joystick binding
   F32         getScale(const char *device, const char *action);     // the scale, 1.0 without one
   const char *getDeadZone(const char *device, const char *action);  // "begin end", "0 0" without one

   U32              getDeviceMapCount() const { return mDeviceMaps.size(); } // devices with bindings
   const DeviceMap *getDeviceMap(U32 i) const { return mDeviceMaps[i]; }   // one device's bindings

   static bool createEventDescriptor(const char *text, EventDescriptor *descriptor); // parse a key text
   static bool getDeviceTypeAndInstance(const char *name, U32 &type, U32 &inst);  // "keyboard", "mouseN", "joystickN"
   static bool getDeviceName(U32 type, U32 inst, char *buffer);      // the text form of a device (16 characters)
   static const char *getModifierString(U32 modifiers);              // "shift-ctrl " and so on, or ""
   static bool getKeyString(U32 action, char *buffer);               // the text form of an action code
   static U32  widenModifiers(U32 modifiers);                        // either bit of a pair sets both

 private:
   Node       *getNode(U32 deviceType, U32 deviceInst, U32 modifiers, U32 action); // found or made
   const Node *findNode(U32 deviceType, U32 deviceInst, U32 modifiers, U32 action) const;
   const Node *lookup(const char *device, const char *action, U32 *deviceType = nullptr) const;
   void        removeNode(U32 deviceType, U32 deviceInst, U32 modifiers, U32 action);
   bool        findBoundNode(const char *command, U32 &deviceIndex, U32 &nodeIndex) const;
   void        removeBindingsOf(const char *command);        // every bind node of a command
   void        warnMissing(const char *device, const char *action) const;

   Vector<DeviceMap *> mDeviceMaps;   ///< one per device with bindings, in order of first binding
};

#endif // _EF_ACTIONMAP_H_
