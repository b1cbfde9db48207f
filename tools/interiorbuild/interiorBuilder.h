//-----------------------------------------------------------------------------
// The interior builder: makes an interior from a short text description of
// axis-aligned rooms joined by doorways.
//
// Description, one statement a line, '#' starting a comment:
//
//   wall <thickness>                 solid around the rooms (default 1)
//   exterior <texture>               texture of the outside walls ("exterior")
//   ambient <r> <g> <b>              light-map base colour (64 64 64)
//   texels <units>                   world units per light-map texel (1)
//   details <count>                  detail levels to write, 1 to 32, each
//                                    the same building (1)
//   room <name> <x0 y0 z0> <x1 y1 z1> [texture]
//                                    an empty box, its own zone (rooms are
//                                    zones 1, 2, ... in order; zone 0 is the
//                                    outside)
//   door <room> <room|outside> <x0 y0 z0> <x1 y1 z1> [texture]
//                                    an empty box through the wall, touching
//                                    both rooms (or reaching the outside); it
//                                    belongs to the first room's zone and a
//                                    portal closes it on the second's side
//   light <name> <kind> <duration ms> [alarm]
//                                    kind: ramp, loop, flicker (switched by
//                                    script) or ambient-loop, ambient-flicker
//   state <time ms> <r> <g> <b> [room ...]
//                                    a state of the last light, lighting the
//                                    walls of the rooms named
//   mirror <room> <-x|+x|-y|+y|-z|+z> [alpha]
//                                    the room's wall on that side is a
//                                    mirror (opacity alpha, default 1)
//
// Everything inside the box around the rooms and doors, grown by the wall
// thickness, that is not a room or a door is solid. The builder makes the
// BSP (axis-aligned splits along room and door faces), one surface per
// piece of wall facing a room, door or the outside, one box hull per solid
// leaf that has surfaces, the coordinate bins, zones and portals, light
// states with their intensity maps and slots, and light maps.
//-----------------------------------------------------------------------------
#ifndef _TOOLS_INTERIORBUILDER_H_
#define _TOOLS_INTERIORBUILDER_H_

#include <string>
#include <vector>

#include "math/mBox.h"

class InteriorResource;

namespace interiorbuild
{
/// An empty box of the description: a room or a door.
struct Cell
{
   std::string name;
   Box3F       box;
   U32         zone;       ///< 1.. for a room's zone; a door takes its first room's
   std::string texture;
   bool        door;
   S32         to;         ///< door: the second room's cell, or -1 for the outside
};

struct Description
{
   F32 wall = 1;
   std::string exterior = "exterior";
   U8  ambient[3] = { 64, 64, 64 };
   F32 texelSize = 1;
   U32 details = 1;             ///< detail levels written, each the same building
   std::vector<Cell> cells;     ///< rooms and doors in the order given
   Box3F shell;                 ///< the solid box around everything
   U32 rooms = 0;

   struct LightState
   {
      U32 time;
      U8  rgb[3];
      std::vector<U32> rooms;   ///< cell indices
   };
   struct Light
   {
      std::string name;
      U32 kind;                 ///< the flags' animation value
      U32 duration;
      bool alarm;
      std::vector<LightState> states;
   };
   std::vector<Light> lights;

   struct Mirror
   {
      U32  room;                ///< cell index
      U32  axis;
      bool high;                ///< the wall at the room's max on that axis
      F32  alpha;
   };
   std::vector<Mirror> mirrors;
};

/// Parses a description; false with "<source>:<line>: <reason>" in error.
bool parse(const std::string &text, const std::string &source, Description *out, std::string *error);

/// Builds the interior of a parsed description; false with a reason when
/// it cannot be made (too many zones, planes, nodes ...).
bool build(const Description &desc, InteriorResource **out, std::string *error);

/// Parse, build and write the file (written to a temporary name and renamed,
/// so a failure leaves no partial file).
bool buildFile(const std::string &inPath, const std::string &outPath, std::string *error);

/// The zone a description gives a point: a room's or door's zone, 0 outside
/// the shell, -1 in solid wall. Points on faces are not decided here.
S32 zoneOf(const Description &desc, const Point3F &p);
}

#endif
