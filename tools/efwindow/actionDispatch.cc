//-----------------------------------------------------------------------------
// Input events to action-map commands.
//-----------------------------------------------------------------------------
#include "actionDispatch.h"
#include "console/console.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "platform/platformInput.h"
#include "sim/actionMap.h"

namespace
{

// A press whose release must reach the same binding.
struct Held
{
   // These three identify the control; modifiers stay out of the key because they may change
   // before the release.
   U32 deviceType, deviceInst, action;
   // Held as an id, not a pointer, so a map deleted while the key is down is simply not found at
   // the release.
   SimObjectId map;      // the map whose binding ran
   U32 modifiers;        // the widened modifiers it matched with
};

// A press beyond 64 held ones still runs its binding but is not recorded, so its release takes the
// ordinary search.
enum { MaxHeld = 64 };
Held sgHeld[MaxHeld];
U32  sgHeldCount = 0;

// The action code an event carries: keys, buttons and hat directions in
// objInst, axes in objType.
U32 actionOf(const InputEvent &e)
{
   return (e.objType >= SI_XAXIS && e.objType <= SI_SLIDER) ? e.objType : e.objInst;
}

// Modifiers must match exactly, and the first fitting node wins: a KEY_ANYKEY node placed before a
// specific one takes codes 33 to 126 from it.
const ActionMap::Node *findNode(ActionMap *map, U32 deviceType, U32 deviceInst, U32 modifiers, U32 action)
{
   for (U32 d = 0; d < map->getDeviceMapCount(); d++)
   {
      const ActionMap::DeviceMap *dm = map->getDeviceMap(d);
      if (dm->deviceType != deviceType || dm->deviceInst != deviceInst)
         continue;
      for (U32 n = 0; n < dm->nodeMap.size(); n++)
      {
         const ActionMap::Node &node = dm->nodeMap[n];
         if (node.modifiers != modifiers)
            continue;
         if (node.action == action || (node.action == KEY_ANYKEY && action >= 33 && action <= 126))
            return &node;
      }
   }
   return nullptr;
}

// Runs one binding for one event.
void run(const ActionMap::Node &node, const InputEvent &e)
{
   if (node.flags & ActionMap::BindCmd)
   {
      const char *cmd = e.action == SI_BREAK ? node.breakConsoleCommand : node.makeConsoleCommand;
      // An empty command runs nothing, yet handleEvent still counts the event as handled and asks
      // no lower map.
      if (cmd && *cmd)
         Con::evaluate(cmd);
      return;
   }
   if (!node.consoleFunction || !*node.consoleFunction)
      return;
   char value[32];
   if (e.action == SI_MOVE)
   {
      F32 v = e.fValue;
      // The dead zone is tested on the raw value, before scaling. With a zone of -0.1 to 0.1,
      // scale 2 and inversion, 0.05 gives 0 and 0.3 gives -0.6.
      if ((node.flags & ActionMap::HasDeadZone) && v >= node.deadZoneBegin && v <= node.deadZoneEnd)
         v = 0.0f;
      if (node.flags & ActionMap::HasScale)
         v *= node.scaleFactor;
      if (node.flags & ActionMap::Inverted)
         v = -v;
      dSprintf(value, sizeof(value), "%g", double(v));
   }
   else
      dSprintf(value, sizeof(value), "%s", e.action == SI_MAKE ? "1" : "0");
   Con::executef(2, node.consoleFunction, value);
}

Held *findHeld(U32 deviceType, U32 deviceInst, U32 action)
{
   for (U32 i = 0; i < sgHeldCount; i++)
      if (sgHeld[i].deviceType == deviceType && sgHeld[i].deviceInst == deviceInst && sgHeld[i].action == action)
         return &sgHeld[i];
   return nullptr;
}

} // namespace

bool ActionDispatch::handleEvent(const InputEvent &e)
{
   SimSet *active = Sim::gActiveActionMapSet;
   if (!active)
      return false;
   const U32 action = actionOf(e);

   if (e.action == SI_BREAK)
   {
      if (Held *held = findHeld(e.deviceType, e.deviceInst, action))
      {
         // Copied out first, because the last entry then overwrites this slot. The entry is gone
         // before the command runs, so a command that calls back into here finds the table
         // consistent.
         Held h = *held;
         *held = sgHeld[--sgHeldCount];
         ActionMap *map = dynamic_cast<ActionMap *>(Sim::findObject(h.map));
         // The node is searched for again with the press's modifiers, since the map's bindings may
         // have changed meanwhile. If it is gone, the release goes to no other map.
         const ActionMap::Node *node = map ? findNode(map, h.deviceType, h.deviceInst, h.modifiers, action) : nullptr;
         if (node)
            run(*node, e);
         return node != nullptr;
      }
   }

   const U32 modifiers = ActionMap::widenModifiers(e.modifier);
   // Counts down from the set's end, so later maps go first; an empty set skips the loop.
   for (U32 i = active->size(); i-- > 0;)
   {
      ActionMap *map = dynamic_cast<ActionMap *>(active->at(i));
      if (!map)
         continue;
      const ActionMap::Node *node = findNode(map, e.deviceType, e.deviceInst, modifiers, action);
      if (!node)
         continue;
      // Recorded before run, as the command may itself change maps. A repeated make adds no second
      // entry, so the first press decides where the release goes.
      if (e.action == SI_MAKE && !findHeld(e.deviceType, e.deviceInst, action) && sgHeldCount < MaxHeld)
         sgHeld[sgHeldCount++] = {e.deviceType, e.deviceInst, action, map->getId(), modifiers};
      run(*node, e);
      return true;
   }
   return false;
}

// Runs no break commands; a later release is matched like any new event.
void ActionDispatch::reset() { sgHeldCount = 0; }
