//-----------------------------------------------------------------------------
// ActionMap: key texts, the binding table, lookups and the saved form.
//-----------------------------------------------------------------------------
#include <cstdarg>
#include "sim/actionMap.h"
#include "console/console.h"
#include "console/cmdScan.h"
#include "console/simManager.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "platform/platformInput.h"

// Keeps a table that ties input events to script. Each device type and instance has one DeviceMap,
// whose nodes are keyed by modifiers and action code. Script text becomes that key through
// getDeviceTypeAndInstance and createEventDescriptor; getDeviceName, getModifierString and
// getKeyString lead back to text for getBinding and dumpActionMap. A node holds either a function
// name from the string table or, when flagged BindCmd, a pair of heap strings it owns. Code that
// overwrites or erases a node therefore calls freeCommands first. The console callbacks at the end
// pass script arguments on to the methods.
IMPLEMENT_CONOBJECT(ActionMap);

namespace
{

// One row of the name table. A descriptor takes over both type and code, but a node stores the
// code alone and getKeyString searches by code alone, so a code must not be used for two different
// types.
struct VirtualKey
{
   const char *name;
   U32         type;
   // 0xFFFFFFFF marks the closing row; both searches stop there, so the name "nomatch" itself is
   // never found. Where two rows share a code, the first gives the name written back: "enter" is
   // accepted but is saved as "return".
   U32         code;
};

// Names of keys, buttons, axes and hats; lookups take the first matching row.
// Digits and letters are named by their single character instead.
const VirtualKey sgVirtualMap[] = {
   {"backspace", 10, 1}, {"tab", 10, 2}, {"return", 10, 3}, {"enter", 10, 3}, {"ctrl", 10, 4},
   {"alt", 10, 5}, {"shift", 10, 6}, {"pause", 10, 7}, {"capslock", 10, 8}, {"escape", 10, 9},
   {"space", 10, 10}, {"pagedown", 10, 11}, {"pageup", 10, 12}, {"end", 10, 13}, {"home", 10, 14},
   {"left", 10, 15}, {"up", 10, 16}, {"right", 10, 17}, {"down", 10, 18}, {"print", 10, 19},
   {"insert", 10, 20}, {"delete", 10, 21}, {"help", 10, 22},

   {"tilde", 10, 59}, {"minus", 10, 60}, {"equals", 10, 61}, {"lbracket", 10, 62}, {"rbracket", 10, 63},
   {"backslash", 10, 64}, {"semicolon", 10, 65}, {"apostrophe", 10, 66}, {"comma", 10, 67},
   {"period", 10, 68}, {"slash", 10, 69},

   {"numpad0", 10, 70}, {"numpad1", 10, 71}, {"numpad2", 10, 72}, {"numpad3", 10, 73}, {"numpad4", 10, 74},
   {"numpad5", 10, 75}, {"numpad6", 10, 76}, {"numpad7", 10, 77}, {"numpad8", 10, 78}, {"numpad9", 10, 79},
   {"numpadmult", 10, 80}, {"numpadadd", 10, 81}, {"numpadsep", 10, 82}, {"numpadminus", 10, 83},
   {"numpaddecimal", 10, 84}, {"numpaddivide", 10, 85}, {"numpadenter", 10, 86},

   {"f1", 10, 87}, {"f2", 10, 88}, {"f3", 10, 89}, {"f4", 10, 90}, {"f5", 10, 91}, {"f6", 10, 92},
   {"f7", 10, 93}, {"f8", 10, 94}, {"f9", 10, 95}, {"f10", 10, 96}, {"f11", 10, 97}, {"f12", 10, 98},
   {"f13", 10, 99}, {"f14", 10, 100}, {"f15", 10, 101}, {"f16", 10, 102}, {"f17", 10, 103},
   {"f18", 10, 104}, {"f19", 10, 105}, {"f20", 10, 106}, {"f21", 10, 107}, {"f22", 10, 108},
   {"f23", 10, 109}, {"f24", 10, 110},

   {"numlock", 10, 111}, {"scrolllock", 10, 112},
   {"lcontrol", 10, 113}, {"rcontrol", 10, 114}, {"lalt", 10, 115}, {"ralt", 10, 116},
   {"lshift", 10, 117}, {"rshift", 10, 118},
   {"win_lwindow", 10, 119}, {"win_rwindow", 10, 120}, {"win_apps", 10, 121},
   {"lessthan", 10, 128}, {"anykey", 10, 0xFFFE},

   {"button0", 2, 256}, {"button1", 2, 257}, {"button2", 2, 258}, {"button3", 2, 259},
   {"button4", 2, 260}, {"button5", 2, 261}, {"button6", 2, 262}, {"button7", 2, 263},
   {"button8", 2, 264}, {"button9", 2, 265}, {"button10", 2, 266}, {"button11", 2, 267},
   {"button12", 2, 268}, {"button13", 2, 269}, {"button14", 2, 270}, {"button15", 2, 271},
   {"button16", 2, 272}, {"button17", 2, 273}, {"button18", 2, 274}, {"button19", 2, 275},
   {"button20", 2, 276}, {"button21", 2, 277}, {"button22", 2, 278}, {"button23", 2, 279},
   {"button24", 2, 280}, {"button25", 2, 281}, {"button26", 2, 282}, {"button27", 2, 283},
   {"button28", 2, 284}, {"button29", 2, 285}, {"button30", 2, 286}, {"button31", 2, 287},

   {"xaxis", 3, 523}, {"yaxis", 3, 524}, {"zaxis", 3, 525}, {"rxaxis", 3, 526}, {"ryaxis", 3, 527},
   {"rzaxis", 3, 528}, {"slider", 3, 529},
   {"xpov", 3, 516}, {"ypov", 3, 517}, {"upov", 3, 518}, {"dpov", 3, 519}, {"lpov", 3, 520}, {"rpov", 3, 521},
   {"xpov2", 3, 530}, {"ypov2", 3, 531}, {"upov2", 3, 532}, {"dpov2", 3, 533}, {"lpov2", 3, 534},
   {"rpov2", 3, 535},

   {"nomatch", 1, 0xFFFFFFFF},
};
// The count includes the closing "nomatch" row, so adding or removing a key name means changing
// this number too.
static_assert(sizeof(sgVirtualMap) / sizeof(sgVirtualMap[0]) == 140, "virtual-key table rows");

// Pairs a spelled-out name with a character code, not a key code; Input::getKeyCode and
// Input::getAscii translate between the two. The row with 0xFFFF ends the table.
struct AsciiName
{
   const char *name;
   U16         code;
};

// Characters that are awkward to write in script text.
const AsciiName sgAsciiMap[] = {
   {"space", 0x20}, {"doublequote", 0x22}, {"apostrophe", 0x27}, {"comma", 0x2C}, {"minus", 0x2D},
   {"period", 0x2E}, {"backslash", 0x5C}, {"grave", 0x60}, {"super2", 0xB2}, {"super3", 0xB3},
   {"acute", 0xB4}, {"nomatch", 0xFFFF},
};

// Must equal the code of the "anykey" row in sgVirtualMap, since that is how such a binding gets
// its action; findNode tests for it as a wildcard.
const U32 csm_anyKey = 0xFFFE;

// Space (0x20) is left out, so the space key never takes the character path in getKeyString and is
// named from sgVirtualMap instead. All codes from 0xA0 up count as printable.
bool isPrintable(U32 c) { return (c >= 0x21 && c <= 0x7E) || c == 0x91 || c == 0x92 || c >= 0xA0; }

// A growing text for one saved line: no line is ever cut short, so a long
// command cannot leave a line without its terminator.
struct LineText
{
   // Owned by this object and freed in its destructor. A copied LineText would free the same block
   // twice, so it is passed by reference.
   char *text = nullptr;
   U32   len = 0;
   U32   room = 0;

   ~LineText() { dFree(text); }

   // Copies n + 1 bytes to bring the terminator along, which keeps text a valid string after each
   // call. The source must not point into text itself, because reserve may move the block.
   void append(const char *s)
   {
      U32 n = dStrlen(s);
      reserve(n);
      dMemcpy(text + len, s, n + 1);
      len += n;
   }
   // Formats through a fixed 128-byte buffer, so it is meant for short, bounded pieces only. The
   // longest use here, a dead zone of two floats, needs at most 99 characters; commands of
   // arbitrary length go through append or appendQuoted.
   void appendf(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
   {
      char buf[128];
      va_list args;
      va_start(args, fmt);
      dVsprintf(buf, sizeof(buf), fmt, args);
      va_end(args);
      append(buf);
   }
   // A script string literal holding s exactly.
   void appendQuoted(const char *s)
   {
      // Leaves room for four output characters per input character plus the terminator, so a
      // command made up entirely of escaped characters still fits.
      char *escaped = static_cast<char *>(dMalloc(dStrlen(s) * 4 + 1));
      expandEscape(escaped, s);
      append("\"");
      append(escaped);
      append("\"");
      dFree(escaped);
   }
   // Makes room for n more characters and a terminator. With room at 0, even an empty append
   // allocates, so text is non-null after the first one. Appending 6 characters to a new line
   // needs 7 bytes and reserves 14, which spares a reallocation for each small piece.
   void reserve(U32 n)
   {
      if (len + n + 1 <= room)
         return;
      room = (len + n + 1) * 2;
      text = static_cast<char *>(dRealloc(text, room));
   }
};

// A plain name, which reads back as the same text when written bare in script.
bool isBareIdentifier(const char *s)
{
   // An empty string is refused, so it gets written as "" and still takes up its argument place. A
   // leading digit is refused as well, because script would read it as a number.
   if (!*s || dIsdigit(*s))
      return false;
   for (const char *p = s; *p; p++)
      if (!(dIsalpha(*p) || dIsdigit(*p) || *p == '_'))
         return false;
   return true;
}

// Used for the map name and for bound function names: moveforward goes out bare, while a name with
// a space or punctuation is quoted and escaped.
void appendScriptToken(LineText &line, const char *s)
{
   if (isBareIdentifier(s))
      line.append(s);
   else
      line.appendQuoted(s);
}

// Sets both pointers to null after freeing, so a node can be refilled or freed again.
// consoleFunction is left alone because it belongs to the string table. Nodes are copied as plain
// values inside the vector, so freeing is tied to overwriting or erasing a node and not to a node
// destructor.
void freeCommands(ActionMap::Node &node)
{
   dFree(node.makeConsoleCommand);
   dFree(node.breakConsoleCommand);
   node.makeConsoleCommand = node.breakConsoleCommand = nullptr;
}

} // namespace

//-----------------------------------------------------------------------------
// Lifetime
//-----------------------------------------------------------------------------
ActionMap::DeviceMap::~DeviceMap()
{
   // The map owns the command strings of its nodes, and Node does not free them by itself.
   for (U32 i = 0; i < nodeMap.size(); i++)
      freeCommands(nodeMap[i]);
}

ActionMap::ActionMap() {}

ActionMap::~ActionMap()
{
   // mDeviceMaps holds owning pointers created in getNode; deleting each one also frees its nodes'
   // commands.
   for (U32 i = 0; i < mDeviceMaps.size(); i++)
      delete mDeviceMaps[i];
}

bool ActionMap::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The group may not exist, in which case the map is still added successfully but belongs to no
   // group.
   if (Sim::gActionMapGroup)
      Sim::gActionMapGroup->addObject(this);
   return true;
}

//-----------------------------------------------------------------------------
// Text forms of devices, modifiers and keys
//-----------------------------------------------------------------------------
bool ActionMap::getDeviceTypeAndInstance(const char *name, U32 &type, U32 &inst)
{
   const char *rest;
   // Only the prefix is compared, without regard to case. Anything after "keyboard" is ignored,
   // and the instance is 0.
   if (!dStrnicmp(name, "keyboard", 8))
   {
      type = KeyboardDeviceType;
      inst = 0;
      return true;
   }
   if (!dStrnicmp(name, "mouse", 5))
   {
      type = MouseDeviceType;
      rest = name + 5;
   }
   else if (!dStrnicmp(name, "joystick", 8))
   {
      type = JoystickDeviceType;
      rest = name + 8;
   }
   else
      return false;
   // A missing, non-numeric or negative number gives instance 0: "mouse" and "mouse0" name the
   // same device, "joystick2" gives instance 2.
   S32 n = *rest ? dAtoi(rest) : 0;
   inst = n < 0 ? 0 : U32(n);
   return true;
}

// The buffer must hold 16 characters, the limit given to dSprintf. An unknown type leaves an empty
// string and returns false.
bool ActionMap::getDeviceName(U32 type, U32 inst, char *buffer)
{
   switch (type)
   {
      case KeyboardDeviceType: dStrcpy(buffer, "keyboard"); return true;
      case MouseDeviceType:    dSprintf(buffer, 16, "mouse%d", inst); return true;
      case JoystickDeviceType: dSprintf(buffer, 16, "joystick%d", inst); return true;
      default: buffer[0] = 0; return false;
   }
}

// Turns either side of a modifier into the whole mask, so that a left or right key matches a
// binding stored with the full one. With the values used in getModifierString, 0x01 becomes 0x03
// and 0x05 becomes 0x0F. Other bits pass through unchanged.
U32 ActionMap::widenModifiers(U32 m)
{
   if (m & SI_SHIFT)
      m |= SI_SHIFT;
   if (m & SI_CTRL)
      m |= SI_CTRL;
   if (m & SI_ALT)
      m |= SI_ALT;
   return m;
}

const char *ActionMap::getModifierString(U32 modifiers)
{
   // The cases need the exact widened value, so no modifiers, or a bit outside the three masks,
   // gives the empty string. Each text ends in a space because the key name is placed directly
   // after it.
   switch (widenModifiers(modifiers))
   {
      case 0x03: return "shift ";
      case 0x0C: return "ctrl ";
      case 0x0F: return "shift-ctrl ";
      case 0x30: return "alt ";
      case 0x33: return "shift-alt ";
      case 0x3C: return "ctrl-alt ";
      case 0x3F: return "shift-ctrl-alt ";
      default:   return "";
   }
}

// buffer holds at least 16 characters.
bool ActionMap::getKeyString(U32 action, char *buffer)
{
   // Codes beyond 16 bits are not looked up, since the cast would cut them down to some other key.
   // The lower-case state is asked for because shift is written separately as a modifier.
   U16 c = action <= 0xFFFF ? Input::getAscii(U16(action), STATE_LOWER) : 0;
   if (c && isPrintable(c))
   {
      // The spelled-out name comes before the bare character, so that a double quote, for
      // instance, is written as "doublequote" and does not end the string literal it is saved in.
      for (const AsciiName *a = sgAsciiMap; a->code != 0xFFFF; a++)
         if (a->code == c)
         {
            dStrcpy(buffer, a->name);
            return true;
         }
      buffer[0] = char(c);
      buffer[1] = 0;
      return true;
   }
   // Fallback for letters when no printable character came back: 33 gives 'a' and 58 gives 'z',
   // the reverse of the arithmetic in createEventDescriptor.
   if (action >= 33 && action <= 58)
   {
      buffer[0] = char('a' + action - 33);
      buffer[1] = 0;
      return true;
   }
   // The same fallback for digits: 23 gives '0' and 32 gives '9'.
   if (action >= 23 && action <= 32)
   {
      buffer[0] = char('0' + action - 23);
      buffer[1] = 0;
      return true;
   }
   // The longest name in the table, "numpaddecimal", takes 14 bytes with its terminator and so
   // fits the 16 the caller must provide.
   for (const VirtualKey *v = sgVirtualMap; v->code != 0xFFFFFFFF; v++)
      if (v->code == action)
      {
         dStrcpy(buffer, v->name);
         return true;
      }
   Con::errorf("ActionMap::getKeyString: no string for action %d", action);
   buffer[0] = 0;
   return false;
}

//-----------------------------------------------------------------------------
// "[mod-mod ]key": modifiers before the first space, then a key name.
//-----------------------------------------------------------------------------
bool ActionMap::createEventDescriptor(const char *text, EventDescriptor *descriptor)
{
   // The text is split by writing terminators into it, hence the copy. Anything beyond 255
   // characters is dropped.
   char copy[256];
   dStrncpy(copy, text, sizeof(copy) - 1);
   copy[sizeof(copy) - 1] = 0;

   U32 modifiers = 0;
   char *keyName = copy;
   if (char *space = dStrchr(copy, ' '))
   {
      *space = 0;
      keyName = space + 1;
      char *piece = copy;
      while (piece)
      {
         // Cuts off one modifier at a time. A name that is none of the three is skipped without
         // failing the whole text, so "foo-alt x" is read as "alt x".
         char *dash = dStrchr(piece, '-');
         if (dash)
            *dash = 0;
         if (!dStricmp(piece, "shift"))
            modifiers |= SI_SHIFT;
         else if (!dStricmp(piece, "ctrl"))
            modifiers |= SI_CTRL;
         else if (!dStricmp(piece, "alt"))
            modifiers |= SI_ALT;
         piece = dash ? dash + 1 : nullptr;
      }
   }
   descriptor->flags = U8(modifiers);

   // One character is a key in its own right and never reaches the name tables. An empty key name
   // skips this block, matches no row and ends in false.
   if (keyName[0] && !keyName[1])
   {
      // Taken as unsigned so that characters above 0x7F compare as 0x80 and up and not as negative
      // values.
      U8 c = U8(keyName[0]);
      if (isPrintable(c))
      {
         U16 code = Input::getKeyCode(c);
         // Codes below 23, where the digits begin, are not accepted as the key of a character; the
         // letter and digit arithmetic below is tried next.
         if (code >= 23)
         {
            descriptor->eventType = 10;
            descriptor->eventCode = code;
            return true;
         }
      }
      if (c < 0x80 && dIsalpha(char(c)))
      {
         descriptor->eventType = 10;
         // Lower case 'a' is 97, and 97 - 64 = 33; 'z' is 122 and gives 58. Upper case is folded
         // first, so "A" and "a" name the same key and shift must be given as a modifier.
         descriptor->eventCode = U16(dTolower(char(c)) - 64);
         return true;
      }
      if (c < 0x80 && dIsdigit(char(c)))
      {
         descriptor->eventType = 10;
         // '0' is 48, and 48 - 25 = 23; '9' is 57 and gives 32.
         descriptor->eventCode = U16(c - 25);
         return true;
      }
      return false;
   }

   // Searched before sgVirtualMap because names such as "minus" and "comma" stand in both tables;
   // here the code comes from the character by way of Input::getKeyCode.
   for (const AsciiName *a = sgAsciiMap; a->code != 0xFFFF; a++)
      if (!dStricmp(keyName, a->name))
      {
         U16 code = Input::getKeyCode(a->code);
         if (code >= 23)
         {
            descriptor->eventType = 10;
            descriptor->eventCode = code;
            return true;
         }
         // A name found here without a usable key code still gets its chance in sgVirtualMap:
         // "space" has a row of its own there with code 10.
         break;
      }
   for (const VirtualKey *v = sgVirtualMap; v->code != 0xFFFFFFFF; v++)
      if (!dStricmp(keyName, v->name))
      {
         descriptor->eventType = U8(v->type);
         descriptor->eventCode = U16(v->code);
         return true;
      }
   return false;
}

//-----------------------------------------------------------------------------
// The binding table
//-----------------------------------------------------------------------------
ActionMap::Node *ActionMap::getNode(U32 deviceType, U32 deviceInst, U32 modifiers, U32 action)
{
   DeviceMap *map = nullptr;
   for (U32 i = 0; i < mDeviceMaps.size() && !map; i++)
      if (mDeviceMaps[i]->deviceType == deviceType && mDeviceMaps[i]->deviceInst == deviceInst)
         map = mDeviceMaps[i];
   if (!map)
   {
      map = new DeviceMap;
      map->deviceType = deviceType;
      map->deviceInst = deviceInst;
      mDeviceMaps.push_back(map);
   }
   // A binding that already exists is handed back with its old contents, so callers must free its
   // commands and set every field.
   for (U32 i = 0; i < map->nodeMap.size(); i++)
      if (map->nodeMap[i].modifiers == modifiers && map->nodeMap[i].action == action)
         return &map->nodeMap[i];

   // The null command pointers matter: both bind methods run freeCommands on whatever node they
   // get, new or old.
   Node node;
   node.modifiers = modifiers;
   node.action = action;
   node.flags = 0;
   node.deadZoneBegin = node.deadZoneEnd = 0.0f;
   node.scaleFactor = 1.0f;
   node.oldValue = 0.0f;
   node.consoleFunction = nullptr;
   node.makeConsoleCommand = node.breakConsoleCommand = nullptr;
   map->nodeMap.push_back(node);
   return &map->nodeMap.last();
}

// Either the exact action, or an anykey node for the codes 33 to 126.
const ActionMap::Node *ActionMap::findNode(U32 deviceType, U32 deviceInst, U32 modifiers, U32 action) const
{
   // Stored modifiers are whole masks, so the incoming ones are widened before they are compared.
   U32 mods = widenModifiers(modifiers);
   for (U32 i = 0; i < mDeviceMaps.size(); i++)
   {
      const DeviceMap *map = mDeviceMaps[i];
      if (map->deviceType != deviceType || map->deviceInst != deviceInst)
         continue;
      for (U32 j = 0; j < map->nodeMap.size(); j++)
      {
         const Node &n = map->nodeMap[j];
         // Modifiers must match for the wildcard too. The list is searched in order, so of an
         // exact node and an anykey node that both fit, the one created earlier is returned.
         if (n.modifiers == mods && (n.action == action || (n.action == csm_anyKey && action >= 33 && action <= 126)))
            return &n;
      }
      // There is only one map per type and instance, as getNode keeps it, so no later map needs
      // searching.
      return nullptr;
   }
   return nullptr;
}

// Takes the exact action only: unbinding a letter leaves an anykey node in place. The device map
// stays even when its last node is gone.
void ActionMap::removeNode(U32 deviceType, U32 deviceInst, U32 modifiers, U32 action)
{
   U32 mods = widenModifiers(modifiers);
   for (U32 i = 0; i < mDeviceMaps.size(); i++)
   {
      DeviceMap *map = mDeviceMaps[i];
      if (map->deviceType != deviceType || map->deviceInst != deviceInst)
         continue;
      for (U32 j = 0; j < map->nodeMap.size(); j++)
         if (map->nodeMap[j].modifiers == mods && map->nodeMap[j].action == action)
         {
            // The strings must be freed before erase, which drops the only pointers to them.
            freeCommands(map->nodeMap[j]);
            map->nodeMap.erase(j);
            return;
         }
      return;
   }
}

// Goes from a function name back to its first node, in the order devices and nodes were added.
// Make and break commands are not searched. The indices hold only until the table changes.
bool ActionMap::findBoundNode(const char *command, U32 &deviceIndex, U32 &nodeIndex) const
{
   for (U32 i = 0; i < mDeviceMaps.size(); i++)
      for (U32 j = 0; j < mDeviceMaps[i]->nodeMap.size(); j++)
      {
         const Node &n = mDeviceMaps[i]->nodeMap[j];
         if (!(n.flags & BindCmd) && n.consoleFunction && !dStricmp(n.consoleFunction, command))
         {
            deviceIndex = i;
            nodeIndex = j;
            return true;
         }
      }
   return false;
}

void ActionMap::removeBindingsOf(const char *command)
{
   U32 d, n;
   // Searches afresh after each removal, since erase shifts the later nodes down. Each pass
   // removes one match, so the loop ends.
   while (findBoundNode(command, d, n))
   {
      freeCommands(mDeviceMaps[d]->nodeMap[n]);
      mDeviceMaps[d]->nodeMap.erase(n);
   }
}

//-----------------------------------------------------------------------------
// bind: device, action, then the command alone or the flag letters, the
// values the flags ask for (dead zone, then scale) and the command last.
//-----------------------------------------------------------------------------
bool ActionMap::processBind(S32 argc, const char **argv)
{
   // Counts start at the device, so the shortest form is device, action, command. Every check in
   // this method comes before the first change to the table, so a refused bind leaves the old
   // bindings as they were.
   if (argc < 3)
      return false;
   U32 type, inst;
   if (!getDeviceTypeAndInstance(argv[0], type, inst))
   {
      Con::printf("processBind: unknown device: %s", argv[0]);
      return false;
   }
   EventDescriptor desc;
   if (!createEventDescriptor(argv[1], &desc))
   {
      Con::printf("Could not create a description for binding: %s", argv[1]);
      return false;
   }

   F32 scale = 1.0f, deadBegin = 0.0f, deadEnd = 0.0f;
   U32 flags = 0;
   S32 next = 2;
   // More than three arguments means that argv[2] holds flag letters. For the arguments mouse0,
   // xaxis, "SD", "-0.1 0.1", 2, turn, next goes from 3 to 4 after the dead zone and to 5 after
   // the scale, which is the command.
   if (argc > 3)
   {
      for (const char *f = argv[2]; *f; f++)
         switch (*f)
         {
            case 'S': case 's': case 'R': case 'r': flags |= HasScale; break;
            case 'D': case 'd': flags |= HasDeadZone; break;
            case 'I': case 'i': flags |= Inverted; break;
            case 'L': case 'l': flags |= NonLinear; break;
            // Unknown letters are ignored, and the order of the letters does not matter: the dead
            // zone is always read before the scale.
            default: break;
         }
      next = 3;
      if ((flags & HasDeadZone) && next < argc)
         dSscanf(argv[next++], "%f %f", &deadBegin, &deadEnd);
      if ((flags & HasScale) && next < argc)
         scale = F32(dAtof(argv[next++]));
   }
   // Exactly one argument must be left over. With the flag "S" and no scale value, the command
   // itself is taken as the scale, next ends up equal to argc, and the bind is refused.
   if (next != argc - 1)
   {
      Con::printf("Improperly specified bind for key: %s", argv[2]);
      return false;
   }
   const char *command = argv[next];

   // A function is kept on one key only, so its earlier bindings go first. This has to come before
   // getNode, since erasing nodes afterwards could shift the node just fetched. An empty command
   // removes nothing elsewhere.
   if (command[0])
      removeBindingsOf(command);

   Node *node = getNode(type, inst, desc.flags, desc.eventCode);
   // The key may have carried a bindCmd until now; its strings are freed before the node becomes a
   // plain binding.
   freeCommands(*node);
   node->flags = flags;
   node->deadZoneBegin = deadBegin;
   node->deadZoneEnd = deadEnd;
   node->scaleFactor = scale;
   // The string table keeps the name, so the node stores a pointer it does not own and the
   // caller's argument may go away.
   node->consoleFunction = StringTable->insert(command);
   return true;
}

// Binds one command text for the press and one for the release. Unlike processBind it does not
// look for the same commands on other keys, so several keys may share them.
bool ActionMap::processBindCmd(const char *device, const char *action, const char *makeCmd, const char *breakCmd)
{
   U32 type, inst;
   if (!getDeviceTypeAndInstance(device, type, inst))
   {
      Con::printf("processBindCmd: unknown device: %s", device);
      return false;
   }
   EventDescriptor desc;
   if (!createEventDescriptor(action, &desc))
   {
      Con::printf("Could not create a description for binding: %s", action);
      return false;
   }
   Node *node = getNode(type, inst, desc.flags, desc.eventCode);
   freeCommands(*node);
   // Replaces all earlier flags, so a scale, dead zone or inversion from a former plain binding
   // does not survive.
   node->flags = BindCmd;
   node->deadZoneBegin = node->deadZoneEnd = 0.0f;
   node->scaleFactor = 1.0f;
   node->consoleFunction = nullptr;
   // The node owns these copies; freeCommands releases them when it is rebound, unbound or
   // destroyed.
   node->makeConsoleCommand = dStrdup(makeCmd);
   node->breakConsoleCommand = dStrdup(breakCmd);
   return true;
}

bool ActionMap::processUnbind(const char *device, const char *action)
{
   U32 type, inst;
   EventDescriptor desc;
   if (!getDeviceTypeAndInstance(device, type, inst) || !createEventDescriptor(action, &desc))
      return false;
   removeNode(type, inst, desc.flags, desc.eventCode);
   // True means that the device and key were understood, not that a binding was there to remove.
   return true;
}

//-----------------------------------------------------------------------------
// Lookups
//-----------------------------------------------------------------------------
const ActionMap::Node *ActionMap::lookup(const char *device, const char *action, U32 *deviceType) const
{
   U32 type, inst;
   EventDescriptor desc;
   if (!getDeviceTypeAndInstance(device, type, inst))
      return nullptr;
   // Set before the action is parsed, so the caller learns the device type even when the lookup
   // then fails. For an unknown device it is left untouched.
   if (deviceType)
      *deviceType = type;
   if (!createEventDescriptor(action, &desc))
      return nullptr;
   return findNode(type, inst, desc.flags, desc.eventCode);
}

void ActionMap::warnMissing(const char *device, const char *action) const
{
   Con::warnf("The input event specified by %s %s is not in this action map!", device, action);
}

const char *ActionMap::getCommand(const char *device, const char *action)
{
   // An unbound event gives an empty string without the warning that the attribute queries print.
   const Node *n = lookup(device, action);
   if (!n)
      return "";
   if (n->flags & BindCmd)
   {
      const char *make = n->makeConsoleCommand ? n->makeConsoleCommand : "";
      const char *brk = n->breakConsoleCommand ? n->breakConsoleCommand : "";
      // The extra 2 bytes are the tab and the terminator: "a" and "bc" need 1 + 2 + 2 = 5. The tab
      // is there even when both commands are empty, which tells such a binding from an absent one.
      U32 size = dStrlen(make) + dStrlen(brk) + 2;
      char *ret = Con::getReturnBuffer(size);
      dSprintf(ret, size, "%s\t%s", make, brk);
      return ret;
   }
   return n->consoleFunction ? n->consoleFunction : "";
}

bool ActionMap::isInverted(const char *device, const char *action)
{
   const Node *n = lookup(device, action);
   if (!n)
   {
      warnMissing(device, action);
      return false;
   }
   return (n->flags & Inverted) != 0;
}

bool ActionMap::isRelativeAxis(const char *device, const char *action)
{
   U32 type = 0;
   const Node *n = lookup(device, action, &type);
   // type stays 0 when the device name is not recognized, and that case goes on to the warning. A
   // known device other than a joystick answers false at once, bound or not.
   if (type && type != JoystickDeviceType)
      return false;
   if (!n)
   {
      warnMissing(device, action);
      return false;
   }
   return (n->flags & NonLinear) != 0;
}

F32 ActionMap::getScale(const char *device, const char *action)
{
   const Node *n = lookup(device, action);
   if (!n)
   {
      warnMissing(device, action);
      return 1.0f;
   }
   return (n->flags & HasScale) ? n->scaleFactor : 1.0f;
}

const char *ActionMap::getDeadZone(const char *device, const char *action)
{
   const Node *n = lookup(device, action);
   if (!n)
   {
      warnMissing(device, action);
      return "";
   }
   if (!(n->flags & HasDeadZone))
      return "0 0";
   char *ret = Con::getReturnBuffer(64);
   dSprintf(ret, 64, "%f %f", n->deadZoneBegin, n->deadZoneEnd);
   return ret;
}

// Gives device and key as two tab-separated fields, ready to be passed back to bind. Only the
// first key found is reported, and functions run through bindCmd are not found.
const char *ActionMap::getBinding(const char *command)
{
   U32 d, i;
   if (!findBoundNode(command, d, i))
      return "";
   const DeviceMap *map = mDeviceMaps[d];
   const Node &n = map->nodeMap[i];
   char device[16], key[32];
   getDeviceName(map->deviceType, map->deviceInst, device);
   if (!getKeyString(n.action, key))
      return "";
   // 128 is ample: at most 15 characters of device, a tab, 15 of modifiers, 31 of key and the
   // terminator make 63.
   char *ret = Con::getReturnBuffer(128);
   dSprintf(ret, 128, "%s\t%s%s", device, getModifierString(n.modifiers), key);
   return ret;
}

//-----------------------------------------------------------------------------
// Saving: script text that deletes any map of this name, creates a new one
// and repeats every binding. Commands are written as script string literals
// (a bind command bare when it is a plain function name), so the text of a
// command can never change what the saved file does when run.
//-----------------------------------------------------------------------------
void ActionMap::dumpActionMap(const char *fileName, bool append) const
{
   const char *mapName = getName() ? getName() : "";
   // The name is turned into script form once and then starts each line, so a name that is not a
   // plain identifier is quoted the same way everywhere.
   LineText nameText;
   appendScriptToken(nameText, mapName);

   FileStream stream;
   // Without a file name the bindings are printed to the console, and the lines that delete and
   // recreate the map are left out.
   bool toFile = fileName != nullptr;
   if (toFile)
   {
      U32 mode = append ? File::WriteAppend : File::Write;
      if (!ResourceManager || !ResourceManager->openFileForWrite(stream, fileName, mode))
      {
         Con::errorf("Unable to open file '%s' for writing.", fileName);
         return;
      }
      // An appended map goes after the existing contents, without a second header, so several maps
      // can share one file.
      if (append)
         stream.setPosition(stream.getStreamSize());
      else
      {
         const char *header = "// Skyreach 2 Input Map File\n";
         stream.write(dStrlen(header), header);
      }
      LineText start;
      start.append(nameText.text);
      start.append(".delete();\nnew ActionMap(");
      start.append(nameText.text);
      start.append(");\n");
      stream.write(start.len, start.text);
   }

   for (U32 i = 0; i < mDeviceMaps.size(); i++)
   {
      const DeviceMap *map = mDeviceMaps[i];
      char device[16];
      getDeviceName(map->deviceType, map->deviceInst, device);
      for (U32 j = 0; j < map->nodeMap.size(); j++)
      {
         const Node &n = map->nodeMap[j];
         char key[32];
         // A key without a text form cannot be written back, so its binding is left out of the
         // output; getKeyString reports it.
         if (!getKeyString(n.action, key))
            continue;

         LineText line;
         line.append(nameText.text);
         line.append((n.flags & BindCmd) ? ".bindCmd(" : ".bind(");
         line.appendf("%s, \"%s%s\"", device, getModifierString(n.modifiers), key);
         // A bindCmd node carries none of these flags, so it gets no letters or values, and its
         // two commands follow the key directly.
         if (n.flags & (HasScale | HasDeadZone | Inverted | NonLinear))
         {
            line.append(", ");
            if (n.flags & HasScale)
               line.append("S");
            if (n.flags & HasDeadZone)
               line.append("D");
            if (n.flags & Inverted)
               line.append("I");
            if (n.flags & NonLinear)
               line.append("L");
         }
         // The values follow in the order processBind reads them, dead zone before scale, whatever
         // the order of the letters. The dead zone is one quoted argument holding two numbers.
         if (n.flags & HasDeadZone)
            line.appendf(", \"%f %f\"", n.deadZoneBegin, n.deadZoneEnd);
         if (n.flags & HasScale)
            line.appendf(", %f", n.scaleFactor);
         if (n.flags & BindCmd)
         {
            line.append(", ");
            line.appendQuoted(n.makeConsoleCommand ? n.makeConsoleCommand : "");
            line.append(", ");
            line.appendQuoted(n.breakConsoleCommand ? n.breakConsoleCommand : "");
         }
         else
         {
            line.append(", ");
            appendScriptToken(line, n.consoleFunction ? n.consoleFunction : "");
         }
         line.append(toFile ? ");\n" : ");");

         if (toFile)
            stream.write(line.len, line.text);
         else
            Con::printf("%s", line.text);
      }
   }
   if (toFile)
   {
      // Every write goes through the buffer; a full disk shows by the flush.
      if (!stream.flush() || stream.getStatus() != Stream::Ok)
         Con::errorf("Unable to write to file '%s'.", fileName);
      stream.close();
   }
}

//-----------------------------------------------------------------------------
// Console methods
//-----------------------------------------------------------------------------
namespace
{

// Gives null for a null object or one of another class; the callbacks then do nothing or return a
// neutral value.
ActionMap *asMap(SimObject *obj) { return dynamic_cast<ActionMap *>(obj); }

void cActionMapbind(SimObject *obj, S32 argc, const char **argv)
{
   // argv[0] and argv[1] are the method name and the object, so the script's own arguments start
   // at 2. processBind counts from the device and gets both values shifted.
   if (ActionMap *map = asMap(obj))
      map->processBind(argc - 2, argv + 2);
}

void cActionMapbindCmd(SimObject *obj, S32, const char **argv)
{
   if (ActionMap *map = asMap(obj))
      map->processBindCmd(argv[2], argv[3], argv[4], argv[5]);
}

void cActionMapunbind(SimObject *obj, S32, const char **argv)
{
   if (ActionMap *map = asMap(obj))
      map->processUnbind(argv[2], argv[3]);
}

void cActionMapsave(SimObject *obj, S32 argc, const char **argv)
{
   // The argument count decides: no file name means the console, and a missing second argument
   // means overwrite.
   if (ActionMap *map = asMap(obj))
      map->dumpActionMap(argc > 2 ? argv[2] : nullptr, argc > 3 && dAtob(argv[3]));
}

void cActionMappush(SimObject *obj, S32, const char **)
{
   if (Sim::gActiveActionMapSet && obj)
      Sim::gActiveActionMapSet->pushObject(obj);
}

void cActionMappop(SimObject *obj, S32, const char **)
{
   // Takes out this particular map, wherever it stands in the set, and not simply the last one
   // pushed.
   if (Sim::gActiveActionMapSet && obj)
      Sim::gActiveActionMapSet->removeObject(obj);
}

const char *cActionMapgetBinding(SimObject *obj, S32, const char **argv)
{
   ActionMap *map = asMap(obj);
   return map ? map->getBinding(argv[2]) : "";
}

const char *cActionMapgetCommand(SimObject *obj, S32, const char **argv)
{
   ActionMap *map = asMap(obj);
   return map ? map->getCommand(argv[2], argv[3]) : "";
}

bool cActionMapisInverted(SimObject *obj, S32, const char **argv)
{
   ActionMap *map = asMap(obj);
   return map && map->isInverted(argv[2], argv[3]);
}

bool cActionMapisRelativeAxis(SimObject *obj, S32, const char **argv)
{
   ActionMap *map = asMap(obj);
   return map && map->isRelativeAxis(argv[2], argv[3]);
}

F32 cActionMapgetScale(SimObject *obj, S32, const char **argv)
{
   ActionMap *map = asMap(obj);
   // 1.0 is the same neutral scale getScale gives for an event that is not bound.
   return map ? map->getScale(argv[2], argv[3]) : 1.0f;
}

const char *cActionMapgetDeadZone(SimObject *obj, S32, const char **argv)
{
   ActionMap *map = asMap(obj);
   return map ? map->getDeadZone(argv[2], argv[3]) : "";
}

// The two numbers are the least and most arguments, counted with the method name and the object: 5
// means device, action and command. The minimum must cover the highest argv index its callback
// reads unchecked, such as argv[5] in cActionMapbindCmd with its minimum of 6.
ConsoleConstructor gActionMapbindobj("ActionMap", "bind", cActionMapbind,
   "actionMap.bind( device, action, [modifier spec, mod...], command )", 5, 10);
ConsoleConstructor gActionMapbindCmdobj("ActionMap", "bindCmd", cActionMapbindCmd,
   "actionMap.bindCmd( device, action, makeCmd, breakCmd )", 6, 6);
ConsoleConstructor gActionMapunbindobj("ActionMap", "unbind", cActionMapunbind,
   "actionMap.unbind( device, action )", 4, 4);
ConsoleConstructor gActionMapsaveobj("ActionMap", "save", cActionMapsave,
   "actionMap.save( [fileName], [append] )", 2, 4);
ConsoleConstructor gActionMappushobj("ActionMap", "push", cActionMappush, "actionMap.push()", 2, 2);
ConsoleConstructor gActionMappopobj("ActionMap", "pop", cActionMappop, "actionMap.pop()", 2, 2);
ConsoleConstructor gActionMapgetBindingobj("ActionMap", "getBinding", cActionMapgetBinding,
   "actionMap.getBinding( command )", 3, 3);
ConsoleConstructor gActionMapgetCommandobj("ActionMap", "getCommand", cActionMapgetCommand,
   "actionMap.getCommand( device, action )", 4, 4);
ConsoleConstructor gActionMapisInvertedobj("ActionMap", "isInverted", cActionMapisInverted,
   "actionMap.isInverted( device, action )", 4, 4);
ConsoleConstructor gActionMapisRelativeAxisobj("ActionMap", "isRelativeAxis", cActionMapisRelativeAxis,
   "actionMap.isRelativeAxis( device, action )", 4, 4);
ConsoleConstructor gActionMapgetScaleobj("ActionMap", "getScale", cActionMapgetScale,
   "actionMap.getScale( device, action )", 4, 4);
ConsoleConstructor gActionMapgetDeadZoneobj("ActionMap", "getDeadZone", cActionMapgetDeadZone,
   "actionMap.getDeadZone( device, action )", 4, 4);

} // namespace
