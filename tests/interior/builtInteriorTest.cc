//-----------------------------------------------------------------------------
// Interiors made by the builder: the README's three-room example with its
// answers worked out by hand, the builder's refusals, and property tests of
// random buildings against brute force over the same geometry.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "interiorFixtures.h"
#include "recordingPolyList.h"
#include "interiorBuilder.h"
#include "interior/interior.h"
#include "interior/interiorResource.h"
#include "interior/interiorConvex.h"
#include "interior/convexFeature.h"
#include "collision/earlyOutPolyList.h"
#include "dgl/materialList.h"
#include "math/mMatrix.h"
#include "sim/sceneContainer.h"

namespace
{
// Descriptions travel from text through the parser and builder into a Built, whose level 0
// interior the tests then query for zones, ray casts, polygons and hulls. The three-room tests
// compare those answers with fixed numbers. The random test writes its own descriptions and
// compares them with slow searches over the same boxes, surfaces and hulls. A test must check that
// the build succeeded before it touches the interior, because a failed build leaves that pointer
// null.
std::string readFile(const std::string &path)
{
   // Binary mode keeps every byte as stored, which the comparison of README text and the loading
   // of a built file both need. A file that can't be opened reads as an empty string, so the
   // failure shows up later, in the parse or in a comparison.
   std::ifstream in(path, std::ios::binary);
   std::stringstream s;
   s << in.rdbuf();
   return s.str();
}

// The description is kept beside the interior because the brute-force checks find a point's zone
// from its boxes. The resource is owned here; the interior pointer is borrowed from it and must
// not be deleted or used after the resource is gone.
struct Built
{
   interiorbuild::Description desc;
   std::unique_ptr<InteriorResource> res;
   Interior *it = nullptr;
};

// Parsing and building report through the same error string and the same false, so a caller can't
// tell which one refused except by the message. The name "test" is what appears before the line
// number in those messages.
bool buildText(const std::string &text, Built *out, std::string *error)
{
   if (!interiorbuild::parse(text, "test", &out->desc, error))
      return false;
   InteriorResource *res = nullptr;
   if (!interiorbuild::build(out->desc, &res, error))
      return false;
   // The builder hands over a plain pointer, so ownership is taken here at once. The detail level
   // is fetched only after that, from a resource known to have been built.
   out->res.reset(res);
   out->it = res->getDetailLevel(0);
   return true;
}

class BuiltInteriorTest : public ::testing::Test
{
 protected:
   // This runs once for each suite that uses the fixture, and the derived three-room suite is a
   // separate one, so starting the engine has to work when it is already running in this program.
   static void SetUpTestSuite() { fixtures::startEngine(); }
};

//--- the three-room example ----------------------------------------------------
//
// Rooms west x 0-4, middle x 5-9, east x 10-14 (y 0-4, z 0-3) in a shell
// x -1..15, y -1..5, z -1..4; doors x 4-5 and 9-10, y 1-3, z 0-2.

class ThreeRoomsTest : public BuiltInteriorTest
{
 protected:
   // Googletest makes a new fixture object for each test, so each one builds the example again and
   // no test sees another's changes.
   Built b;
   void SetUp() override
   {
      std::string error;
      // A fatal failure during set-up keeps the test body from running, which is why the tests
      // below use the interior without checking it for null.
      ASSERT_TRUE(buildText(readFile(EF_SOURCE_DIR "/examples/threeRooms.txt"), &b, &error)) << error;
   }
   // The face must be a real surface index. A ray that starts in solid reports 0xFFFFFFFF instead,
   // so callers rule that value out first.
   const char *textureOf(U32 face) const
   {
      return b.it->mMaterialList->getMaterialName(b.it->mSurfaces[face].textureIndex);
   }
};

// The README shows the example's statements as they are in the file.
TEST_F(ThreeRoomsTest, ReadmeShowsTheExample)
{
   const std::string readme = readFile(EF_SOURCE_DIR "/README.md");
   // The match is exact, down to the blank line and the opening fence, so rewording this sentence
   // in the README fails the test at the next assertion, before the position is used in
   // arithmetic.
   const std::string intro = "`examples/threeRooms.txt` (built and queried by the interior tests):\n\n```\n";
   const size_t at = readme.find(intro);
   ASSERT_NE(std::string::npos, at);
   const size_t start = at + intro.size();
   // The text shown runs up to the closing fence and so ends with a line break, which is why the
   // loop below puts one after every statement, the last included.
   const std::string shown = readme.substr(start, readme.find("```", start) - start);
   std::istringstream file(readFile(EF_SOURCE_DIR "/examples/threeRooms.txt"));
   std::string statements;
   // Blank lines and lines starting with # are dropped, so the example file can carry comments
   // that the README leaves out. Order and spacing within statements still have to agree.
   for (std::string line; std::getline(file, line);)
      if (!line.empty() && line[0] != '#')
         statements += line + "\n";
   EXPECT_EQ(statements, shown);
}

TEST_F(ThreeRoomsTest, ZonesAndPortals)
{
   const Interior *it = b.it;
   EXPECT_EQ(4u, it->mZones.size());   // the outside and three rooms
   ASSERT_EQ(2u, it->mPortals.size());
   // Portal 0 on x = 5: middle in front, west behind; portal 1 on x = 10.
   EXPECT_EQ(PlaneF(1, 0, 0, -5), it->getPlane(it->mPortals[0].planeIndex));
   // The plane (1, 0, 0, -5) measures x - 5, so its front is the side of greater x. A point at x =
   // 7 gives 2 and lies in front, in zone 2; x = 2 gives -3 and lies behind, in zone 1.
   EXPECT_EQ(2, it->mPortals[0].zoneFront);
   EXPECT_EQ(1, it->mPortals[0].zoneBack);
   EXPECT_EQ(PlaneF(1, 0, 0, -10), it->getPlane(it->mPortals[1].planeIndex));
   EXPECT_EQ(3, it->mPortals[1].zoneFront);
   EXPECT_EQ(2, it->mPortals[1].zoneBack);
   EXPECT_EQ(2, it->mZones[2].portalCount);   // the middle room has both
   EXPECT_EQ(0, it->mZones[0].portalCount);   // no door to the outside
   // Portal 0's fan: the doorway's opening, y 1-3, z 0-2 at x = 5.
   const Interior::TriFan &fan = it->mWindingIndices[it->mPortals[0].triFanStart];
   ASSERT_EQ(4u, fan.windingCount);
   // The box starts inside out, with its minimum above its maximum, so the first corner added sets
   // both. Four corners that all lie at x = 5 then leave a box with no thickness in x.
   Box3F opening(1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f);
   for (U32 k = 0; k < 4; k++)
      opening.extend(it->mPoints[it->mWindings[fan.windingStart + k]].point);
   EXPECT_EQ(Box3F(5, 1, 0, 5, 3, 2), opening);
}

TEST_F(ThreeRoomsTest, PointZones)
{
   // Zone -1 means solid and 0 means the outside. A doorway belongs to the room behind its portal,
   // because the portal sits on the doorway's far side: the first doorway spans x 4 to 5 with its
   // portal at 5, so x = 4.5 is still the west room.
   struct Row { Point3F p; S32 zone; } rows[] = {
      { Point3F(2, 2, 1), 1 },  { Point3F(7, 2, 1), 2 },   { Point3F(12, 2, 1), 3 },
      { Point3F(4.5f, 2, 1), 1 },    // in the first doorway: the west room's zone
      { Point3F(9.5f, 2, 1), 2 },    // in the second: the middle room's
      { Point3F(4.5f, 0.5f, 1), -1 },// the wall beside the doorway
      { Point3F(2, 2, 3.5f), -1 },   // the ceiling
      { Point3F(2, 2, -0.5f), -1 },  // the floor
      { Point3F(-2, 2, 1), 0 },      // outside the building
      { Point3F(7, 2, 10), 0 },
      { Point3F(5, 2, 1), 2 },       // on the portal plane: the front side
   };
   for (const Row &r : rows)
      EXPECT_EQ(r.zone, b.it->getZoneForPoint(r.p)) << r.p.x << " " << r.p.y << " " << r.p.z;
}

TEST_F(ThreeRoomsTest, RayCasts)
{
   struct Row
   {
      const char *what;
      Point3F start, end;
      bool hit;
      Point3F point, normal;
      // The distance is a fraction of the whole segment. From z = 1 down to z = -3 is 4 units and
      // the floor is 1 unit away, so t is 0.25; from x = -3 to 2 is 5 units and the outer wall at
      // -1 is 2 away, so t is 0.4.
      F32 t;
      const char *texture;
   } rows[] = {
      { "down to the west floor", Point3F(2, 2, 1), Point3F(2, 2, -3), true, Point3F(2, 2, 0), Point3F(0, 0, 1), 0.25f, "plaster" },
      { "through both doorways", Point3F(1, 2, 1), Point3F(13, 2, 1), false, Point3F(), Point3F(), 0, nullptr },
      { "above the doorway", Point3F(1, 2, 2.5f), Point3F(13, 2, 2.5f), true, Point3F(4, 2, 2.5f), Point3F(-1, 0, 0), 0.25f, "plaster" },
      { "beside the doorway", Point3F(1, 0.5f, 1), Point3F(13, 0.5f, 1), true, Point3F(4, 0.5f, 1), Point3F(-1, 0, 0), 0.25f, "plaster" },
      { "the doorway's lintel from below", Point3F(4.5f, 2, 1), Point3F(4.5f, 2, 3), true, Point3F(4.5f, 2, 2), Point3F(0, 0, -1), 0.5f, "wood" },
      { "into the east room's far wall", Point3F(12, 2, 1), Point3F(16, 2, 1), true, Point3F(14, 2, 1), Point3F(-1, 0, 0), 0.5f, "plaster" },
      { "from outside onto the west wall", Point3F(-3, 2, 1), Point3F(2, 2, 1), true, Point3F(-1, 2, 1), Point3F(-1, 0, 0), 0.4f, "stone" },
      { "starting in the wall", Point3F(4.5f, 0.5f, 1), Point3F(4.5f, 0.5f, 5), true, Point3F(4.5f, 0.5f, 1), Point3F(0, 0, -1), 0, nullptr },
   };
   for (const Row &r : rows)
   {
      SCOPED_TRACE(r.what);
      RayInfo info;
      // This has to stop the test on a disagreement, since the hit's fields are only worth reading
      // when there was a hit.
      ASSERT_EQ(r.hit, b.it->castRay(r.start, r.end, &info));
      if (!r.hit)
         continue;
      EXPECT_TRUE(info.point.equal(r.point)) << info.point.x << " " << info.point.y << " " << info.point.z;
      EXPECT_TRUE(info.normal.equal(r.normal)) << info.normal.x << " " << info.normal.y << " " << info.normal.z;
      EXPECT_NEAR(r.t, info.t, 1e-5f);
      // A row without a texture is the ray that starts in solid. It is stopped at its own start
      // with t = 0 and a normal pointing back along the ray, and there is no surface to name.
      if (!r.texture)
      {
         EXPECT_EQ(0xFFFFFFFFu, info.face);
         continue;
      }
      // The index is checked before it is used for the texture name and the surface lookups below.
      ASSERT_LT(info.face, b.it->mSurfaces.size());
      EXPECT_STREQ(r.texture, textureOf(info.face));
      // The surface's plane, turned to face the side it is seen from, must agree with the normal
      // the cast reported. Exact equality works because the planes lie along the axes.
      EXPECT_EQ(r.normal, Point3F(b.it->getFlippedPlane(b.it->mSurfaces[info.face].planeIndex)));
      const bool outside = b.it->mSurfaces[info.face].surfaceFlags & Interior::SurfaceOutside;
      // In this example stone is the texture of the shell's outer face, so the outside flag must
      // be set for the stone row and clear for plaster and wood.
      EXPECT_EQ(std::string(r.texture) == "stone", outside);
   }
}

// A box volume for the early-out list: planes facing out of min..max.
void setVolume(EarlyOutPolyList &list, const Box3F &v)
{
   // Each plane gives a negative distance inside the box and a positive one outside. With a
   // minimum x of 1.5 the first plane measures 1.5 - x, so x = 2 gives -0.5 and x = 1 gives 0.5.
   // The old planes go first, or the volume would be cut by both sets.
   list.mPlaneList.clear();
   list.mPlaneList.push_back(PlaneF(-1, 0, 0, v.min.x));
   list.mPlaneList.push_back(PlaneF(0, 1, 0, -v.max.y));
   list.mPlaneList.push_back(PlaneF(1, 0, 0, -v.max.x));
   list.mPlaneList.push_back(PlaneF(0, -1, 0, v.min.y));
   list.mPlaneList.push_back(PlaneF(0, 0, -1, v.min.z));
   list.mPlaneList.push_back(PlaneF(0, 0, 1, -v.max.z));
}

TEST_F(ThreeRoomsTest, PolygonQueries)
{
   const MatrixF identity;
   const Point3F one(1, 1, 1);
   // Boxes that lie wholly in open space must reach nothing, even inside a doorway. The fourth box
   // spans y 0.8 to 1.2 and so crosses the doorway's side at y = 1.
   struct Row { const char *what; Box3F box; bool reached; } rows[] = {
      { "the middle of the west room", Box3F(1.5f, 1.5f, 1, 2.5f, 2.5f, 2), false },
      { "across the west floor", Box3F(1.5f, 1.5f, -0.25f, 2.5f, 2.5f, 0.25f), true },
      { "inside the first doorway", Box3F(4.2f, 1.2f, 0.5f, 4.8f, 2.8f, 1.5f), false },
      { "across the doorway's side", Box3F(4.2f, 0.8f, 0.5f, 4.8f, 1.2f, 1.5f), true },
      { "far outside", Box3F(40, 40, 40, 41, 41, 41), false },
   };
   for (const Row &r : rows)
   {
      SCOPED_TRACE(r.what);
      // A new list for each row keeps the polygons met by one box from answering for the next.
      EarlyOutPolyList list;
      setVolume(list, r.box);
      EXPECT_EQ(r.reached, b.it->buildPolyList(&list, r.box, identity, one));
   }

   // Around a point of the west floor: the floor piece under it is among
   // the polygons handed over, keyed by the plane z = 0, clockwise from above.
   RecordingPolyList rec;
   EXPECT_TRUE(b.it->buildPolyList(&rec, Box3F(1.9f, 1.9f, -0.1f, 2.1f, 2.1f, 0.1f), identity, one));
   bool found = false;
   for (const RecordingPolyList::Poly &p : rec.polys)
   {
      ASSERT_GE(p.corners.size(), 3u);
      // The cross product of the first two edges gives the winding. The sign of its z tells a
      // floor seen from above from a face seen from below, and a wall gives zero, so walls that
      // start at z = 0 are passed over as well.
      const Point3F n = mCross(p.corners[1] - p.corners[0], p.corners[2] - p.corners[0]);
      if (p.corners[0].z != 0 || n.z >= 0)   // clockwise from above: the right-hand normal points down
         continue;
      // Starting from the first corner alone makes the box grow to exactly the polygon's bounds.
      // For a floor piece it is flat at z = 0, so the point tested below must lie at that height
      // too.
      Box3F extent(p.corners[0], p.corners[0]);
      for (const Point3F &c : p.corners)
         extent.extend(c);
      if (extent.isContained(Point3F(2, 2, 0)))
      {
         found = true;
         // The low 16 bits of the surface key are used as a plane index here, which ties the
         // polygon back to the plane it lies on.
         EXPECT_EQ(PlaneF(0, 0, 1, 0), b.it->getPlane(U16(p.surfaceKey)));
      }
   }
   EXPECT_TRUE(found);
}

TEST_F(ThreeRoomsTest, LampLightsTheMiddleRoom)
{
   const Interior *it = b.it;
   ASSERT_EQ(1u, it->mAnimatedLights.size());
   EXPECT_EQ(1u, it->mNumTriggerableLights);
   EXPECT_STREQ("lamp", it->getLightName(0));
   EXPECT_EQ(1000u, it->mAnimatedLights[0].duration);
   // State 1 is the one where the lamp is lit. It begins at 1000 ms, which is also the light's
   // whole duration.
   const Interior::LightState &on = it->mLightStates[1];
   EXPECT_EQ(1000u, on.activeTime);
   EXPECT_EQ(220, on.green);
   // Without this the loop below could run zero times and the test would pass with no surface lit.
   ASSERT_GT(on.dataCount, 0);
   for (U32 d = on.dataIndex; d < on.dataIndex + on.dataCount; d++)
   {
      const Interior::LightStateData &sd = it->mStateData[d];
      // Every lit surface looks into the middle room (x 5 to 9).
      const Interior::Surface &s = it->mSurfaces[sd.surfaceIndex];
      // One corner is enough to place a surface: a face of the west or east room would have its
      // corners at x 4 or less, or 10 or more.
      const Point3F &p = it->mPoints[it->mWindings[s.windingStart]].point;
      EXPECT_GE(p.x, 5);
      EXPECT_LE(p.x, 9);
      EXPECT_EQ(1, s.lightCount);
      // With a single light on a surface, its run of light entries has one slot, so the state data
      // must point at the first.
      EXPECT_EQ(s.lightStateInfoStart, sd.lightStateIndex);
   }
}

TEST_F(ThreeRoomsTest, MirrorOnTheEastWall)
{
   const Interior *it = b.it;
   ASSERT_EQ(1u, it->mSubObjects.size());
   const Interior::SubObjectRecord &rec = it->mSubObjects[0];
   EXPECT_EQ(Interior::MirrorSubObjectKey, rec.key);
   // The record is 32 bytes: five 4-byte values and then three floats for the centroid, 20 + 12.
   // The third of the five, at byte 8, is a float, so it is copied again as one rather than read
   // from the integer array.
   ASSERT_EQ(32u, rec.dataSize);
   U32 words[5];
   F32 alpha, centroid[3];
   std::memcpy(words, &it->mSubObjectData[rec.dataStart], 20);
   std::memcpy(&alpha, &it->mSubObjectData[rec.dataStart + 8], 4);
   std::memcpy(centroid, &it->mSubObjectData[rec.dataStart + 20], 12);
   EXPECT_EQ(0u, words[0]);   // detail level
   EXPECT_EQ(3u, words[1]);   // the east room's zone
   EXPECT_EQ(0.5f, alpha);
   EXPECT_EQ(0u, words[4]);   // its surfaces come first
   ASSERT_GE(words[3], 1u);
   EXPECT_EQ(14.0f, centroid[0]);   // the middle of the wall x = 14, y 0-4, z 0-3
   EXPECT_EQ(2.0f, centroid[1]);
   EXPECT_EQ(1.5f, centroid[2]);
   for (U32 s = words[4]; s < words[4] + words[3]; s++)
   {
      // The plane (-1, 0, 0, 14) measures 14 - x, so the mirror faces back into the room. Each
      // mirror surface also uses the texture-coordinate entry with its own index, which must stay
      // true when surfaces are moved to the front.
      EXPECT_EQ(PlaneF(-1, 0, 0, 14), it->getFlippedPlane(it->mSurfaces[s].planeIndex));
      EXPECT_EQ(s, it->mSurfaces[s].texGenIndex);
   }
   // A cast at the mirror still finds its surface after the reordering.
   RayInfo info;
   // The ray crosses the mirror at x = 14. Mirror surfaces start at index 0, so any index below
   // their count is one of them; a hit still naming a place from before the move would land
   // elsewhere.
   ASSERT_TRUE(b.it->castRay(Point3F(12, 1, 1), Point3F(16, 1, 1), &info));
   EXPECT_LT(info.face, words[3]);
}

// Every hull is its solid piece's box: the support point in a direction is
// the box's corner that way, and its features' triangles face out of it.
TEST_F(ThreeRoomsTest, HullsAreTheirSolidBoxes)
{
   Interior *it = b.it;
   ASSERT_GT(it->mConvexHulls.size(), 0u);
   for (U32 h = 0; h < it->mConvexHulls.size(); h++)
   {
      const Interior::ConvexHull &hull = it->mConvexHulls[h];
      InteriorConvex cv;
      cv.pInterior = it;
      cv.hullId = S32(h);
      // The support point takes the maximum along each positive component of the direction and the
      // minimum along each negative one, so (1, -1, 1) picks maximum x, minimum y and maximum z.
      EXPECT_EQ(Point3F(hull.maxX, hull.minY, hull.maxZ), cv.support(Point3F(1, -1, 1)));
      ConvexFeature cf;
      cv.getFeatures(MatrixF(), Point3F(-1, 1, 1), &cf);
      // A box has six sides of two triangles each.
      ASSERT_EQ(12u, cf.mFaceList.size());
      const Point3F centre((hull.minX + hull.maxX) / 2, (hull.minY + hull.maxY) / 2, (hull.minZ + hull.maxZ) / 2);
      for (const ConvexFeature::Face &f : cf.mFaceList)
         EXPECT_GT(mDot(f.normal, cf.mVertexList[f.vertex[0]] - centre), 0.0f) << "hull " << h;
      EXPECT_GT(hull.surfaceCount, 0);
   }
}

TEST_F(ThreeRoomsTest, FileLoadsBack)
{
   const std::string out = std::string(EF_BINARY_DIR) + "/threeRooms.eif";
   std::string error;
   ASSERT_TRUE(interiorbuild::buildFile(EF_SOURCE_DIR "/examples/threeRooms.txt", out, &error)) << error;
   // The file is read back as bytes and loaded from memory, so the check covers what was written
   // to disk and not the interior still held by the builder.
   const std::string bytes = readFile(out);
   InteriorResource *loaded = nullptr;
   EXPECT_EQ("", fixtures::loadBytes(std::vector<U8>(bytes.begin(), bytes.end()), &loaded));
   ASSERT_NE(nullptr, loaded);
   EXPECT_EQ(b.it->mSurfaces.size(), loaded->getDetailLevel(0)->mSurfaces.size());
   // The loaded resource belongs to the test, unlike the fixture's, so it is freed here, and the
   // written file is removed after it.
   delete loaded;
   std::remove(out.c_str());
}

//--- refusals --------------------------------------------------------------------

TEST_F(BuiltInteriorTest, DescriptionErrorsNameTheLine)
{
   const char *room = "room a 0 0 0 4 4 3\n";
   // Text is held as std::string because one row has a zero byte inside it. Its length of 26 is
   // given outright, since building the string from a plain literal would stop at that byte.
   struct Row { std::string text; const char *error; } rows[] = {
      { "", "test:0: no rooms" },
      { "hall 0 0 0 1 1 1\n", "test:1: unknown statement \"hall\"" },
      { "room a 0 0 0 4 4\n", "test:1: usage: room" },
      { "room a 0 0 0 4 x 3\n", "test:1: a corner coordinate is not a number" },
      { "room a 4 0 0 0 4 3\n", "test:1: the first corner must be below the second" },
      { std::string(room) + room, "test:2: a second room named \"a\"" },
      { std::string(room) + "room b 3 3 0 6 6 3\n", "test:2: \"b\" overlaps \"a\"" },
      { std::string(room) + "door a b 4 1 0 5 3 2\n", "test:2: no room named \"b\" before this door" },
      { std::string(room) + "room b 6 0 0 9 4 3\ndoor a b 4 1 0 5 3 2\n", "test:3: the door does not touch room \"b\"" },
      { std::string(room) + "door a outside 4 1 0 4.5 3 2\n", "test:0: door \"a-outside\" to the outside does not reach" },
      { std::string(room) + "door a outside 4 1 0 6 3 2\n", "test:0: door \"a-outside\" reaches beyond the outer wall" },
      { std::string(room) + "wall 0\n", "test:2: \"wall\" takes one thickness above 0" },
      { std::string(room) + "state 0 1 1 1 a\n", "test:2: \"state\" before any \"light\"" },
      { std::string(room) + "light l loop 0\n", "test:2: a looping light needs a duration above 0" },
      { std::string(room) + "light l spin 10\n", "test:2: unknown light kind \"spin\"" },
      { std::string(room) + "light l ramp 10\nstate 5 1 1 1 a\n", "test:3: a light's first state starts at 0 ms" },
      { std::string(room) + "light l ramp 10\nstate 0 1 1 1 a\nstate 0 1 1 300 a\n", "test:4: usage: state" },
      { std::string(room) + "light l ramp 10\nstate 0 1 1 1 b\n", "test:3: no room named \"b\"" },
      { std::string(room) + "light l flicker 10\nstate 0 1 1 1 a\n", "test:0: flickering light \"l\" needs at least two states" },
      { std::string(room) + "light l ramp 10\n", "test:0: light \"l\" has no states" },
      { "room outside 0 0 0 1 1 1\n", "test:1: \"outside\" names the outside" },
      { std::string(room) + "details 33\n", "test:2: \"details\" takes a count of detail levels from 1 to 32" },
      { std::string("room a 0 0 0 4 4 3 pl\0ster\n", 26), "test:1: a control character in the line" },
      { "room a 0 0 0 4 4 3 " + std::string(256, 'x') + "\n", "test:1: a word longer than 255 characters" },
      { std::string(room) + "mirror a up\n", "test:2: a mirror's side is one of" },
      { std::string(room) + "mirror a +x 2\n", "test:2: usage: mirror" },
      { std::string(room) + "mirror a +x\nmirror a +x\n", "test:3: that wall is a mirror already" },
   };
   for (const Row &r : rows)
   {
      Built b;
      std::string error;
      EXPECT_FALSE(buildText(r.text, &b, &error)) << r.text;
      // Finding the expected text at position 0 makes it a prefix, so the rest of a message can
      // change without touching the table, but the line number can't.
      EXPECT_EQ(0u, error.find(r.error)) << r.text << " -> " << error;
   }
   // Written elsewhere: a byte-order mark and CR LF line ends are fine.
   {
      Built b;
      std::string error;
      EXPECT_TRUE(buildText("\xEF\xBB\xBFroom a 0 0 0 4 4 3 stone\r\nroom b 5 0 0 8 4 3\r\ndoor a b 4 1 0 5 2 2\r\n", &b,
                            &error)) << error;
      ASSERT_NE(nullptr, b.it);
      // Parsing without an error isn't enough: a carriage return left at the end of the first line
      // would become part of the last word. The material names are searched for both spellings to
      // show that it was dropped.
      std::vector<std::string> names;
      for (U32 i = 0; i < b.it->mMaterialList->size(); i++)
         names.push_back(b.it->mMaterialList->getMaterialName(i));
      EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "stone"));
      EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), "stone\r"));
   }
   // 256 rooms would be 257 zones.
   std::string many;
   for (U32 i = 0; i < 256; i++)
      many += "room r" + std::to_string(i) + " " + std::to_string(i * 2) + " 0 0 " + std::to_string(i * 2 + 1) + " 1 1\n";
   Built b;
   std::string error;
   EXPECT_FALSE(buildText(many, &b, &error));
   EXPECT_EQ("test:256: more than 255 rooms (each room is a zone)", error);
}

// Each detail level is the same building; a mirror names its own level.
TEST_F(BuiltInteriorTest, DetailLevels)
{
   Built b;
   std::string error;
   ASSERT_TRUE(buildText("details 3\nroom a 0 0 0 4 4 3\nmirror a -x\n", &b, &error)) << error;
   ASSERT_EQ(3u, b.res->getNumDetailLevels());
   for (U32 level = 0; level < 3; level++)
   {
      const Interior *it = b.res->getDetailLevel(level);
      EXPECT_EQ(b.it->mSurfaces.size(), it->mSurfaces.size());
      U32 detail;
      // The first four bytes of a mirror's record hold its detail level. The building has one
      // mirror, so sub-object 0 is that record on each level.
      std::memcpy(&detail, &it->mSubObjectData[it->mSubObjects[0].dataStart], 4);
      EXPECT_EQ(level, detail);
   }
}

TEST_F(BuiltInteriorTest, BuildFileReportsMissingInput)
{
   std::string error;
   EXPECT_FALSE(interiorbuild::buildFile("/nonexistent/x.txt", "/tmp/never.eif", &error));
   EXPECT_EQ("cannot open /nonexistent/x.txt for reading", error);
}

//--- property tests -----------------------------------------------------------
//
// Random grids of rooms with random doorways; random segments and points
// kept 0.01 away from every plane, where the walks' 0.005 tolerance would
// decide. For the same reason a segment whose hit lies within 0.05 of an
// edge (of a second plane), where it may pass through no more than the
// tolerance's depth of solid, is left out; they are counted, and few. Brute
// force: a point's zone from the description's boxes; a segment's first hit
// from every surface polygon facing its start; a box's hulls from every
// hull's bounds.

std::string randomBuilding(std::mt19937 &rng, U32 *planesOut)
{
   // Both ends of the range can be drawn. Each draw moves the shared generator on, so adding or
   // removing one changes every building after it and every point and ray that follows.
   auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
   const int nx = pick(1, 5), ny = pick(1, 4);
   std::vector<int> xs{ 0 }, ys{ 0 };
   // Each entry is the far edge of a room, and every room but the first starts 1 past the entry
   // before it, leaving a wall. Widths of 3 and 4 give 0, 3, 8: rooms at 0 to 3 and 4 to 8, with
   // the wall between 3 and 4.
   for (int i = 0; i < nx; i++)
      xs.push_back(xs.back() + pick(2, 5) + (i ? 1 : 0));
   for (int j = 0; j < ny; j++)
      ys.push_back(ys.back() + pick(2, 5) + (j ? 1 : 0));
   std::ostringstream s;
   s << "wall 1\n";
   std::vector<int> heights;
   for (int i = 0; i < nx; i++)
      for (int j = 0; j < ny; j++)
      {
         const int x0 = xs[i] + (i ? 1 : 0), y0 = ys[j] + (j ? 1 : 0), h = pick(2, 4);
         heights.push_back(h);
         s << "room r" << i << "_" << j << " " << x0 << " " << y0 << " 0 " << xs[i + 1] << " " << ys[j + 1] << " " << h
           << " t" << pick(0, 2) << "\n";
      }
   // Doors are written in a second pass because a door may only name rooms that stand before it in
   // the text.
   for (int i = 0; i < nx; i++)
      for (int j = 0; j < ny; j++)
      {
         const int x0 = xs[i] + (i ? 1 : 0), y0 = ys[j] + (j ? 1 : 0), x1 = xs[i + 1], y1 = ys[j + 1];
         if (i + 1 < nx && pick(0, 2))   // a door east, through the wall x1 .. x1 + 1
         {
            // Rooms are at least 2 deep, so there is room for a door at least 1 wide. For a
            // first-row room with y 0 to 2 the low edge can only be 1 and the high edge only 2.
            // Heights of 1 or 2 fit under the lowest ceiling, which is 2.
            const int ny0 = std::max(y0, ys[j] + 1), lo = pick(ny0, y1 - 1);
            s << "door r" << i << "_" << j << " r" << i + 1 << "_" << j << " " << x1 << " " << lo << " 0 " << x1 + 1
              << " " << pick(lo + 1, y1) << " " << pick(1, 2) << "\n";
         }
         if (j + 1 < ny && pick(0, 2))   // a door north
         {
            const int lo = pick(x0, x1 - 1);
            s << "door r" << i << "_" << j << " r" << i << "_" << j + 1 << " " << lo << " " << y1 << " 0 "
              << pick(lo + 1, x1) << " " << y1 + 1 << " " << pick(1, 2) << "\n";
         }
         // The outer wall is 1 thick, so x from -1 to 0 passes right through it. Only the
         // westernmost rooms touch that wall, and about one in four of them gets this door.
         if (i == 0 && pick(0, 3) == 0)   // a door to the outside, west
            s << "door r0_" << j << " outside -1 " << y0 << " 0 0 " << y1 << " 1\n";
      }
   // Mirrors move their surfaces to the front of the list.
   static const char *const sides[6] = { "-x", "+x", "-y", "+y", "-z", "+z" };
   if (pick(0, 1))
      s << "mirror r" << pick(0, nx - 1) << "_" << pick(0, ny - 1) << " " << sides[pick(0, 5)] << "\n";
   *planesOut = 0;
   return s.str();
}

// How many of the interior's planes pass within dist of a point.
U32 planesNear(const Interior *it, const Point3F &p, F32 dist)
{
   U32 n = 0;
   for (U32 i = 0; i < it->mPlanes.size(); i++)
      if (mFabs(it->mPlanes[i].distToPlane(p)) < dist)
         n++;
   return n;
}
bool nearAPlane(const Interior *it, const Point3F &p) { return planesNear(it, p, 0.01f) != 0; }

// A segment ends at t = 1, so the starting value of 2 lets the first crossing found replace it.
struct BruteHit
{
   bool hit = false;
   F32 t = 2;
   U32 face = 0;
   Point3F point, normal;
};

// The slow answer to a ray cast: test every surface and keep the nearest hit. It uses neither the
// tree nor the bins, so a fault in those can't hide in both answers.
BruteHit bruteCast(const Built &b, const Point3F &s, const Point3F &e)
{
   BruteHit best;
   // A start inside solid is settled from the description's boxes and must give what the
   // interior's own cast gives: the start point, t = 0, no face, and a normal pointing back along
   // the ray.
   if (interiorbuild::zoneOf(b.desc, s) < 0)
   {
      best.hit = true;
      best.t = 0;
      best.point = s;
      best.face = 0xFFFFFFFFu;
      Point3F n = s - e;
      n.normalize();
      best.normal = n;
      return best;
   }
   const Interior *it = b.it;
   for (U32 f = 0; f < it->mSurfaces.size(); f++)
   {
      const Interior::Surface &surf = it->mSurfaces[f];
      const PlaneF m = it->getFlippedPlane(surf.planeIndex);
      const F32 ds = m.distToPlane(s), de = m.distToPlane(e);
      // Only a crossing from front to back counts, so surfaces seen from behind are ignored. It
      // also makes the divisor below positive: distances of 3 and -1 give t = 3 / 4.
      if (!(ds > 0 && de < 0))
         continue;
      const F32 t = ds / (ds - de);
      if (t >= best.t)
         continue;
      Point3F p;
      p.interpolate(s, e, t);
      // The surface is tested by its bounding box. That is exact only because the surfaces are
      // rectangles along the axes; sloping or irregular ones would need a real polygon test.
      Box3F extent(1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f);
      for (U32 k = 0; k < surf.windingCount; k++)
         extent.extend(it->mPoints[it->mWindings[surf.windingStart + k]].point);
      // The box is flat in one direction, and the computed point can miss that plane by a rounding
      // error, so without some slack true hits would be dropped.
      const F32 slack = 1e-4f;
      extent.min -= Point3F(slack, slack, slack);
      extent.max += Point3F(slack, slack, slack);
      if (!extent.isContained(p))
         continue;
      best.hit = true;
      best.t = t;
      best.face = f;
      best.point = p;
      best.normal = m;
   }
   return best;
}

TEST_F(BuiltInteriorTest, RandomBuildingsMatchBruteForce)
{
   // The fixed seed makes a failure repeatable with the same standard library. The distributions
   // may draw differently in another one, so the limits at the end are loose.
   std::mt19937 rng(20270102);
   U32 rays = 0, hits = 0, points = 0, mismatches = 0, grazing = 0;
   for (U32 building = 0; building < 30; building++)
   {
      U32 unused;
      const std::string text = randomBuilding(rng, &unused);
      Built b;
      std::string error;
      ASSERT_TRUE(buildText(text, &b, &error)) << error << "\n" << text;
      const Box3F &shell = b.desc.shell;
      // The range goes 2 units beyond the shell on each side, so points and rays outside the
      // building are tried as well.
      std::uniform_real_distribution<F32> ux(shell.min.x - 2, shell.max.x + 2), uy(shell.min.y - 2, shell.max.y + 2),
         uz(shell.min.z - 2, shell.max.z + 2);
      auto randomPoint = [&]() {
         for (;;)
         {
            Point3F p(ux(rng), uy(rng), uz(rng));
            if (!nearAPlane(b.it, p))
               return p;
         }
      };
      for (U32 k = 0; k < 300; k++, points++)
      {
         const Point3F p = randomPoint();
         const S32 want = interiorbuild::zoneOf(b.desc, p);
         const S32 got = b.it->getZoneForPoint(p);
         if (want != got)
         {
            mismatches++;
            ADD_FAILURE() << "zone of " << p.x << " " << p.y << " " << p.z << ": " << got << ", brute force " << want
                          << "\n" << text;
         }
      }
      // The bin search finds exactly the hulls whose bounds meet a box.
      for (U32 k = 0; k < 100; k++)
      {
         const Point3F c = randomPoint();
         std::uniform_real_distribution<F32> size(0.1f, 6);
         const Point3F half(size(rng), size(rng), size(rng));
         const Box3F box(c - half, c + half);
         // The search writes through a plain pointer, so the buffer has a place for every hull and
         // is cut to the number found afterwards.
         std::vector<U16> found(b.it->mConvexHulls.size());
         U32 n = 0;
         b.it->getIntersectingHulls(box, found.data(), &n);
         std::vector<U16> want;
         for (U32 h = 0; h < b.it->mConvexHulls.size(); h++)
         {
            const Interior::ConvexHull &hull = b.it->mConvexHulls[h];
            if (box.isOverlapped(Box3F(hull.minX, hull.minY, hull.minZ, hull.maxX, hull.maxY, hull.maxZ)))
               want.push_back(U16(h));
         }
         found.resize(n);
         // The search may return hulls in any order, while the wanted list is in rising order by
         // construction. Sorting makes them comparable, and a hull reported twice still counts as
         // a mismatch.
         std::sort(found.begin(), found.end());
         if (found != want)
         {
            mismatches++;
            ADD_FAILURE() << "hull search around " << c.x << " " << c.y << " " << c.z << ": " << n << " hulls, brute force "
                          << want.size() << "\n" << text;
         }
      }
      for (U32 k = 0; k < 300; k++, rays++)
      {
         const Point3F s = randomPoint(), e = randomPoint();
         const BruteHit want = bruteCast(b, s, e);
         RayInfo info;
         const bool got = b.it->castRay(s, e, &info);
         // The surface that was hit accounts for one plane, so a second within 0.05 means an edge.
         // Either answer can trigger this, since near an edge one may hit and the other miss. Rays
         // starting in solid have t = 0 and are still compared.
         if ((want.hit && want.t > 0 && planesNear(b.it, want.point, 0.05f) > 1) ||
             (got && info.t > 0 && planesNear(b.it, info.point, 0.05f) > 1))
         {
            grazing++;
            continue;
         }
         bool same = got == want.hit;
         if (same && got)
         {
            hits++;
            // The face must agree exactly, while point, normal and distance are allowed small
            // rounding differences.
            same = info.point.equal(want.point, 1e-3f) && info.normal.equal(want.normal, 1e-4f) &&
                   info.face == want.face && mFabs(info.t - want.t) < 1e-4f;
         }
         if (!same)
         {
            mismatches++;
            ADD_FAILURE() << "ray " << s.x << " " << s.y << " " << s.z << " -> " << e.x << " " << e.y << " " << e.z
                          << ": hit " << got << " face " << info.face << " t " << info.t << "; brute force hit "
                          << want.hit << " face " << want.face << " t " << want.t << " point " << info.point.x << " " << info.point.y
                          << " " << info.point.z << " / " << want.point.x << " " << want.point.y << " " << want.point.z
                          << " normal " << info.normal.x << " " << info.normal.y << " " << info.normal.z << " / "
                          << want.normal.x << " " << want.normal.y << " " << want.normal.z << "\n" << text;
         }
         // Stopping after the sixth mismatch keeps the output readable, as each one prints the
         // whole building. The failures already recorded still fail the test.
         if (mismatches > 5)
            return;
      }
   }
   EXPECT_EQ(0u, mismatches);
   // The count goes up in the loop header, so rays left out as grazing are included.
   EXPECT_EQ(9000u, rays);
   EXPECT_LT(grazing, rays / 8);   // so more than 7800 rays compared
   EXPECT_EQ(9000u, points);
   EXPECT_GT(hits, 3000u);   // the rays do reach walls, not only empty space
}
} // namespace
