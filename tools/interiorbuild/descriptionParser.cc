//-----------------------------------------------------------------------------
// Reading an interior description (the statements are listed in
// interiorBuilder.h).
//-----------------------------------------------------------------------------
#include "interiorBuilder.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "interior/interior.h"

namespace interiorbuild
{
namespace
{
// Turns the text of an interior description into rooms and doors as boxes, lights with timed
// states, and mirrors. parse works line by line into a local Description and checks each statement
// against the earlier ones, so a room must come before the doors, states and mirrors that name it.
// Checks that need the whole text, and the outer shell, follow the last line. The first error ends
// the parse with a message and leaves the output untouched. zoneOf then places points using the
// finished shell and cells.
struct LineError
{
   std::string text;
};

// The whole word must be a number: "1.5x" stops strtod early and is refused, as are infinities,
// NaN and magnitudes above a million. *v is written only on success.
bool toFloat(const std::string &s, F32 *v)
{
   char *end = nullptr;
   const double d = std::strtod(s.c_str(), &end);
   if (end == s.c_str() || *end || !std::isfinite(d) || std::fabs(d) > 1e6)
      return false;
   *v = F32(d);
   return true;
}

// strtoull accepts a minus sign and wraps the value, so a leading '-' is refused separately. A
// number too long for it comes back as the largest unsigned long long, which is above any U32 max
// and so fails the range test.
bool toUnsigned(const std::string &s, U32 max, U32 *v)
{
   char *end = nullptr;
   const unsigned long long n = std::strtoull(s.c_str(), &end, 10);
   if (end == s.c_str() || *end || s[0] == '-' || n > max)
      return false;
   *v = U32(n);
   return true;
}

// Positive-volume overlap of two boxes.
bool overlaps(const Box3F &a, const Box3F &b)
{
   // The comparisons are strict, so boxes that only share a face do not overlap: 0 to 4 and 4 to 5
   // on one axis pass. Doors rely on this to sit flush against their rooms.
   for (U32 i = 0; i < 3; i++)
      if (!(a.min[i] < b.max[i] && b.min[i] < a.max[i]))
         return false;
   return true;
}

// Do the boxes touch across a face of positive area?
bool touch(const Box3F &a, const Box3F &b)
{
   for (U32 axis = 0; axis < 3; axis++)
   {
      // Faces must meet at exactly equal coordinates; there is no tolerance. The other two axes
      // must then overlap by more than a point, so contact along an edge or at a corner does not
      // count.
      if (a.max[axis] != b.min[axis] && b.max[axis] != a.min[axis])
         continue;
      bool area = true;
      for (U32 k = 1; k < 3; k++)
      {
         const U32 i = (axis + k) % 3;
         area = area && a.min[i] < b.max[i] && b.min[i] < a.max[i];
      }
      if (area)
         return true;
   }
   return false;
}

// Returns an index into d.cells, not a zone number, or -1. Doors are skipped because their joined
// names, such as "a-b", could equal a room's name.
S32 findRoom(const Description &d, const std::string &name)
{
   for (U32 i = 0; i < d.cells.size(); i++)
      if (!d.cells[i].door && d.cells[i].name == name)
         return S32(i);
   return -1;
}

// The position in this array is the kind number stored in a light, and the checks in parse depend
// on it: 2 and 3 loop, 4 and 5 flicker. Slot 1 has no name, so no statement can select it.
const char *const kindNames[] = { "ramp", nullptr, "loop", "ambient-loop", "flicker", "ambient-flicker" };
} // namespace

bool parse(const std::string &text, const std::string &source, Description *out, std::string *error)
{
   Description d;
   std::istringstream lines(text);
   std::string line;
   U32 lineNo = 0;
   // lineNo is captured by reference, so the message carries the line being read at the time of
   // the call. The false result lets callers report and leave in one return.
   auto fail = [&](const std::string &why) {
      *error = source + ":" + std::to_string(lineNo) + ": " + why;
      return false;
   };
   // Reads six words starting at index at; the caller must already have checked that they exist.
   auto readBox = [&](const std::vector<std::string> &w, size_t at, Box3F *box) {
      F32 v[6];
      for (U32 i = 0; i < 6; i++)
         if (!toFloat(w[at + i], &v[i]))
            return false;
      *box = Box3F(v[0], v[1], v[2], v[3], v[4], v[5]);
      return true;
   };

   while (std::getline(lines, line))
   {
      lineNo++;
      // Descriptions written on other systems: a byte-order mark, CR LF endings.
      if (lineNo == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
         line.erase(0, 3);
      // The carriage return has to go before the control character check below, which would
      // otherwise refuse every line with such an ending.
      if (!line.empty() && line.back() == '\r')
         line.pop_back();
      const size_t hash = line.find('#');
      if (hash != std::string::npos)
         line.resize(hash);
      // Names end up as terminated strings in the file.
      for (char ch : line)
         if ((unsigned char)ch < 0x20 && ch != '\t')
            return fail("a control character in the line");
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string word; words >> word;)
         w.push_back(word);
      if (w.empty())
         continue;
      for (const std::string &word : w)
         if (word.size() > 255)
            return fail("a word longer than 255 characters");
      const std::string &key = w[0];

      if (key == "wall")
      {
         // d.wall is used only after the last line, so this statement may stand anywhere, and a
         // later one replaces an earlier one.
         if (w.size() != 2 || !toFloat(w[1], &d.wall) || !(d.wall > 0))
            return fail("\"wall\" takes one thickness above 0");
      }
      else if (key == "exterior")
      {
         if (w.size() != 2)
            return fail("\"exterior\" takes one texture name");
         d.exterior = w[1];
      }
      else if (key == "ambient")
      {
         U32 c[3];
         if (w.size() != 4 || !toUnsigned(w[1], 255, &c[0]) || !toUnsigned(w[2], 255, &c[1]) ||
             !toUnsigned(w[3], 255, &c[2]))
            return fail("\"ambient\" takes three colour values from 0 to 255");
         for (U32 i = 0; i < 3; i++)
            d.ambient[i] = U8(c[i]);
      }
      else if (key == "texels")
      {
         if (w.size() != 2 || !toFloat(w[1], &d.texelSize) || !(d.texelSize > 0.01f))
            return fail("\"texels\" takes the world units per light-map texel, above 0.01");
      }
      else if (key == "details")
      {
         if (w.size() != 2 || !toUnsigned(w[1], 32, &d.details) || d.details == 0)
            return fail("\"details\" takes a count of detail levels from 1 to 32");
      }
      else if (key == "room" || key == "door")
      {
         const bool door = key == "door";
         const size_t boxAt = door ? 3 : 2;
         Cell c;
         c.door = door;
         c.to = -1;
         if (w.size() != boxAt + 6 && w.size() != boxAt + 7)
            return fail(door ? "usage: door <room> <room|outside> <x0 y0 z0> <x1 y1 z1> [texture]"
                             : "usage: room <name> <x0 y0 z0> <x1 y1 z1> [texture]");
         if (!readBox(w, boxAt, &c.box))
            return fail("a corner coordinate is not a number (or beyond a million)");
         if (!(c.box.min.x < c.box.max.x && c.box.min.y < c.box.max.y && c.box.min.z < c.box.max.z))
            return fail("the first corner must be below the second on every axis");
         if (door)
         {
            const S32 from = findRoom(d, w[1]);
            if (from < 0)
               return fail("no room named \"" + w[1] + "\" before this door");
            // A door has no zone of its own: it joins the zone of the first room named, and takes
            // that room's texture unless the line gives one.
            c.zone = d.cells[from].zone;
            c.texture = w.size() == boxAt + 7 ? w.back() : d.cells[from].texture;
            c.name = w[1] + "-" + w[2];
            if (!touch(c.box, d.cells[from].box))
               return fail("the door does not touch room \"" + w[1] + "\" across a face");
            if (w[2] != "outside")
            {
               // c.to is a cell index, with -1 kept for a door to the outside. Such indices stay
               // valid because cells are only ever appended.
               c.to = findRoom(d, w[2]);
               if (c.to < 0)
                  return fail("no room named \"" + w[2] + "\" before this door");
               if (c.to == from)
                  return fail("a door joins two different rooms");
               if (!touch(c.box, d.cells[c.to].box))
                  return fail("the door does not touch room \"" + w[2] + "\" across a face");
            }
         }
         else
         {
            if (findRoom(d, w[1]) >= 0)
               return fail("a second room named \"" + w[1] + "\"");
            if (w[1] == "outside")
               return fail("\"outside\" names the outside; a room needs another name");
            // The new room's zone will be d.rooms + 1, which must stay below MaxZones, so the test
            // comes before the count is raised.
            if (d.rooms + 1 >= Interior::MaxZones)
               return fail("more than 255 rooms (each room is a zone)");
            c.name = w[1];
            // Zones start at 1 because zoneOf returns 0 for points outside the shell.
            c.zone = ++d.rooms;
            c.texture = w.size() == boxAt + 7 ? w.back() : "wall";
         }
         for (const Cell &other : d.cells)
            if (overlaps(c.box, other.box))
               return fail("\"" + c.name + "\" overlaps \"" + other.name + "\"");
         d.cells.push_back(c);
      }
      else if (key == "light")
      {
         Description::Light l;
         if (w.size() != 4 && !(w.size() == 5 && w[4] == "alarm"))
            return fail("usage: light <name> <ramp|loop|flicker|ambient-loop|ambient-flicker> <duration ms> [alarm]");
         l.name = w[1];
         // 99 marks "no match", being outside the range of kind numbers.
         l.kind = 99;
         for (U32 k = 0; k < 6; k++)
            if (kindNames[k] && w[2] == kindNames[k])
               l.kind = k;
         if (l.kind == 99)
            return fail("unknown light kind \"" + w[2] + "\"");
         if (!toUnsigned(w[3], 0xFFFFFFFFu, &l.duration))
            return fail("the duration is not a whole number of milliseconds");
         if ((l.kind == 2 || l.kind == 3) && l.duration == 0)
            return fail("a looping light needs a duration above 0");
         l.alarm = w.size() == 5;
         for (const Description::Light &other : d.lights)
            if (other.name == l.name)
               return fail("a second light named \"" + l.name + "\"");
         d.lights.push_back(l);
      }
      else if (key == "state")
      {
         if (d.lights.empty())
            return fail("\"state\" before any \"light\"");
         Description::LightState s;
         U32 c[3];
         if (w.size() < 5 || !toUnsigned(w[1], 0xFFFFFFFFu, &s.time) || !toUnsigned(w[2], 255, &c[0]) ||
             !toUnsigned(w[3], 255, &c[1]) || !toUnsigned(w[4], 255, &c[2]))
            return fail("usage: state <time ms> <r> <g> <b> [room ...]");
         for (U32 i = 0; i < 3; i++)
            s.rgb[i] = U8(c[i]);
         for (size_t i = 5; i < w.size(); i++)
         {
            const S32 room = findRoom(d, w[i]);
            if (room < 0)
               return fail("no room named \"" + w[i] + "\"");
            // Rooms are kept as cell indices, which differ from zone numbers. With no room named
            // on the line the list stays empty.
            s.rooms.push_back(U32(room));
         }
         // A state belongs to the light declared most recently. Times start at 0 and may repeat
         // but not fall: 0, 500, 500 is accepted, while 0, 500, 400 is refused.
         Description::Light &l = d.lights.back();
         if (l.states.empty() && s.time != 0)
            return fail("a light's first state starts at 0 ms");
         if (!l.states.empty() && s.time < l.states.back().time)
            return fail("states must be listed in time order");
         if (l.states.size() == 0xFFFF)
            return fail("too many states for one light");
         l.states.push_back(s);
      }
      else if (key == "mirror")
      {
         static const char *const sides[6] = { "-x", "+x", "-y", "+y", "-z", "+z" };
         Description::Mirror m;
         m.alpha = 1;
         if ((w.size() != 3 && w.size() != 4) || (w.size() == 4 && (!toFloat(w[3], &m.alpha) || m.alpha < 0 || m.alpha > 1)))
            return fail("usage: mirror <room> <-x|+x|-y|+y|-z|+z> [alpha from 0 to 1]");
         const S32 room = findRoom(d, w[1]);
         if (room < 0)
            return fail("no room named \"" + w[1] + "\"");
         U32 side = 6;
         for (U32 k = 0; k < 6; k++)
            if (w[2] == sides[k])
               side = k;
         if (side == 6)
            return fail("a mirror's side is one of -x +x -y +y -z +z");
         m.room = U32(room);
         // The sides are listed in low and high pairs per axis. "+y" is side 3, giving axis 1 and
         // high 1; "-z" is side 4, giving axis 2 and high 0.
         m.axis = side / 2;
         m.high = side & 1;
         for (const Description::Mirror &other : d.mirrors)
            if (other.room == m.room && other.axis == m.axis && other.high == m.high)
               return fail("that wall is a mirror already");
         d.mirrors.push_back(m);
      }
      else
         return fail("unknown statement \"" + key + "\"");
   }

   lineNo = 0;
   if (d.rooms == 0)
      return fail("no rooms");
   for (const Description::Light &l : d.lights)
   {
      if (l.states.empty())
         return fail("light \"" + l.name + "\" has no states");
      if ((l.kind == 4 || l.kind == 5) && l.states.size() < 2)
         return fail("flickering light \"" + l.name + "\" needs at least two states");
   }

   // The shell: the rooms' bounds grown by the wall. Doors lie inside it,
   // and a door to the outside must reach its face.
   d.shell = d.cells[0].box;
   // The first cell is certain to be a room, since a door is refused until its room exists, so it
   // can seed the bounds.
   for (const Cell &c : d.cells)
      if (!c.door)
         d.shell.extend(c.box);
   // Rooms spanning 0 to 10 on an axis with a wall of 0.5 give a shell from -0.5 to 10.5.
   const Point3F grow(d.wall, d.wall, d.wall);
   d.shell.min -= grow;
   d.shell.max += grow;
   for (const Cell &c : d.cells)
   {
      if (!c.door)
         continue;
      if (!d.shell.isContained(c.box))
         return fail("door \"" + c.name + "\" reaches beyond the outer wall");
      if (c.to >= 0)
         continue;
      // One face lying exactly on the shell is enough. With that shell, a door from 10 to 10.5
      // reaches the outside, but one ending at 10.25 does not.
      bool reaches = false;
      for (U32 axis = 0; axis < 3; axis++)
         reaches = reaches || c.box.min[axis] == d.shell.min[axis] || c.box.max[axis] == d.shell.max[axis];
      if (!reaches)
         return fail("door \"" + c.name + "\" to the outside does not reach the outer wall face");
   }
   *out = d;
   return true;
}

// Gives 0 outside the shell, the cell's zone inside a room or door, and -1 in the solid wall
// between them. A point exactly on the shell's face is not outside. Cells are tried in the order
// they were described, and the first that contains the point decides.
S32 zoneOf(const Description &desc, const Point3F &p)
{
   for (U32 i = 0; i < 3; i++)
      if (p[i] < desc.shell.min[i] || p[i] > desc.shell.max[i])
         return 0;
   for (const Cell &c : desc.cells)
      if (c.box.isContained(p))
         return S32(c.zone);
   return -1;
}
} // namespace interiorbuild
