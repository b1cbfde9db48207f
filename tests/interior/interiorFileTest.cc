//-----------------------------------------------------------------------------
// The interior file: a round trip of the hand-built cube, the loader
// refusing files with one invariant broken each, with its reason, and
// loading through the resource manager.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstring>
#include <cstdio>
#include <functional>
#include <unistd.h>

#include "interiorFixtures.h"
#include "interior/interior.h"
#include "interior/interiorResource.h"
#include "dgl/gBitmap.h"
#include "dgl/materialList.h"
#include "console/console.h"
#include "core/resManager.h"
#include "core/stringTable.h"

namespace
{
// These tests turn the hand-built cube into file bytes, hand the bytes to the interior loader, and
// check either the object it makes or the reason it gives for refusing. Damage goes in at two
// places: into the Interior object before it is written, for values that contradict each other,
// and into the finished bytes, for headers, counts and lengths. In both tables a row works on its
// own fresh copy, so rows can be added or moved freely. The last test sends files on disk through
// the global resource manager, which has to be created before the loader is registered and
// destroyed once the handles are gone.
class InteriorFileTest : public ::testing::Test
{
 protected:
   // Googletest runs this once before the first test of the suite, so engine state carries over
   // from test to test. A test that changes a global has to put it back, as the resource manager
   // test does.
   static void SetUpTestSuite() { fixtures::startEngine(); }
};

TEST_F(InteriorFileTest, CubeRoundTripsThroughTheLoader)
{
   // From here on the cube is reached through res, and the test deletes just res.
   InteriorResource *res = fixtures::wrap(fixtures::makeUnitCube());
   char error[256] = "";
   // Checking the cube before writing it separates a mistake in the fixture from a fault in the
   // writer or the loader.
   ASSERT_TRUE(res->validate(error, sizeof(error))) << error;
   Vector<U8> bytes;
   ASSERT_TRUE(res->write(bytes, error, sizeof(error))) << error;
   // The copy is a std::vector because loadBytes takes one, and because the second write is
   // compared with it at the end.
   std::vector<U8> file(bytes.begin(), bytes.end());
   EXPECT_EQ(0, std::memcmp(file.data(), "EFIN", 4));

   InteriorResource *back = nullptr;
   // An empty string from loadBytes means that the file was accepted; otherwise the string holds
   // the refusal.
   EXPECT_EQ("", fixtures::loadBytes(file, &back));
   ASSERT_NE(nullptr, back);
   ASSERT_EQ(1u, back->getNumDetailLevels());
   const Interior *a = res->getDetailLevel(0), *b = back->getDetailLevel(0);
   EXPECT_EQ(a->mPoints.size(), b->mPoints.size());
   EXPECT_EQ(a->mSurfaces.size(), b->mSurfaces.size());
   EXPECT_EQ(0, std::memcmp(&a->mSurfaces[3], &b->mSurfaces[3], sizeof(Interior::Surface)));
   // Plane 6 is the last of the cube's seven, so a match here shows that the array was read
   // through to its end.
   EXPECT_EQ(a->mPlanes[6], b->mPlanes[6]);
   EXPECT_EQ(a->mBSPNodes.size(), b->mBSPNodes.size());
   EXPECT_EQ(0, std::memcmp(a->mCoordBins, b->mCoordBins, sizeof(a->mCoordBins)));
   EXPECT_STREQ("lamp", b->getLightName(0));
   EXPECT_STREQ("cube", b->mMaterialList->getMaterialName(0));
   ASSERT_EQ(1u, b->mLightmaps.size());
   EXPECT_EQ(8u, b->mLightmaps[0]->width);
   EXPECT_EQ(64, b->mLightmaps[0]->pBits[100]);
   EXPECT_EQ(a->mSubObjectData.size(), b->mSubObjectData.size());
   // 32 bytes is the size of one mirror record, and the cube's sub-object data holds exactly one.
   EXPECT_EQ(0, std::memcmp(a->mSubObjectData.address(), b->mSubObjectData.address(), 32));
   // The tag is working state of the hull search, which passes over a hull whose tag equals the
   // current search tag. A loaded hull has to start at 0, or an early search could miss it.
   EXPECT_EQ(0u, b->mConvexHulls[0].searchTag);

   // Writing the loaded copy gives the same bytes.
   Vector<U8> again;
   // The checks above look at chosen fields. Comparing whole files also catches a field that the
   // loader dropped or changed, since it would be written back differently.
   ASSERT_TRUE(back->write(again, error, sizeof(error)));
   EXPECT_EQ(std::vector<U8>(again.begin(), again.end()), file);
   delete back;
   delete res;
}

// Each row breaks one invariant of the cube and names the reason expected
// in the loader's one console line.
struct Damage
{
   const char *what;
   // Edits the cube in place while it is still a plain Interior, before it is wrapped and written.
   // An edit may touch several fields when one change alone would break a different rule.
   std::function<void(Interior *)> breakIt;
   // A part of the expected message, found by substring search. It should hold the index and the
   // numbers, so that a refusal for some other reason does not pass.
   const char *reason;
};

// memcpy lets p sit at any byte offset, which a cast to U32 pointer would not allow. The value is
// in the machine's own byte order, and four bytes must be readable at p.
U32 get32(const U8 *p) { U32 v; std::memcpy(&v, p, 4); return v; }
void set32(U8 *p, U32 v) { std::memcpy(p, &v, 4); }

TEST_F(InteriorFileTest, LoaderRefusesEachBrokenInvariant)
{
   // Many rows sit just past a limit: a light-map region at x 5 made 4 wide ends at 9 in a map 8
   // wide, and hull vertices 1+8 end at 9 of 8. Other rows need help to reach their rule. The
   // surplus planes get a proper normal so that just their count is wrong. The slot row raises the
   // total to 2, so slot 1 exists but does not belong to surface 0. The state order row ends with
   // start times 0, 10, 0, which makes state 2 the early one. BSP children must have higher
   // indices than their parent, which rules out loops.
   const Damage rows[] = {
      { "flat bounding box", [](Interior *i) { i->mBoundingBox.max.x = 0; }, "x and y extents above 0" },
      { "too many planes", [](Interior *i) { i->mPlanes.setSize(Interior::MaxPlanes + 1); for (U32 k = 7; k < i->mPlanes.size(); k++) i->mPlanes[k].set(0, 0, 1, 0); },
        "32768 planes, more than 32767" },
      { "point not a number", [](Interior *i) { i->mPoints[3].point.y = NAN; }, "point 3 is not a finite number" },
      { "plane without normal", [](Interior *i) { i->mPlanes[2].set(0, 0, 0, 1); }, "plane 2 has no finite normal" },
      { "winding past points", [](Interior *i) { i->mWindings[5] = 99; }, "winding 5: point 99 of 12" },
      { "surface winding range", [](Interior *i) { i->mSurfaces[5].windingStart = 30; }, "surface 5: windings 30+4 past the 31" },
      { "surface of two points", [](Interior *i) { i->mSurfaces[1].windingCount = 2; }, "surface 1: 2 winding points, not 3 to 32" },
      { "surface of 33 points", [](Interior *i) { i->mSurfaces[1].windingCount = 33; }, "surface 1: 33 winding points" },
      { "surface plane", [](Interior *i) { i->mSurfaces[2].planeIndex = 7; }, "surface 2: plane index 0x0007 with 7 planes" },
      { "surface no plane", [](Interior *i) { i->mSurfaces[2].planeIndex = 0xFFFF; }, "surface 2: plane index 0xffff" },
      { "fan mask past points", [](Interior *i) { i->mSurfaces[0].fanMask = 0x1F; }, "fan mask 0x1f names points past its 4" },
      { "fan mask of two", [](Interior *i) { i->mSurfaces[0].fanMask = 0x3; }, "keeps fewer than 3 points" },
      { "texture index", [](Interior *i) { i->mSurfaces[4].textureIndex = 1; }, "surface 4: texture 1 of 1 materials" },
      { "texgen index", [](Interior *i) { i->mSurfaces[4].texGenIndex = 1; }, "surface 4: texture planes 1 of 1" },
      { "light slots", [](Interior *i) { i->mSurfaces[3].lightStateInfoStart = 1; i->mSurfaces[3].lightCount = 1; }, "surface 3: light state slots 1+1 past the 1" },
      { "light-map index", [](Interior *i) { i->mAlarmLMapIndices[2] = 1; }, "surface 2: light map 1 of 1" },
      { "light-map region", [](Interior *i) { i->mSurfaces[5].mapSizeX = 4; }, "surface 5: light-map region 5,0 size 4x2 outside light map 0 (8x8)" },
      { "light-map index count", [](Interior *i) { i->mNormalLMapIndices.pop_back(); }, "one per surface (6)" },
      { "null surface of two", [](Interior *i) { i->mNullSurfaces[0].windingCount = 2; }, "null surface 0: 2 winding points" },
      { "null surface plane", [](Interior *i) { i->mNullSurfaces[0].planeIndex = 9; }, "null surface 0: plane index 0x0009" },
      { "hull surface entry", [](Interior *i) { i->mHullSurfaceIndices[6] = Interior::NullSurfaceBit | 1; }, "hull surface entry 6: 0x80000001 names no surface" },
      { "hull vertex entry", [](Interior *i) { i->mHullIndices[7] = 12; }, "hull vertex entry 7: point 12 of 12" },
      { "hull bounds", [](Interior *i) { i->mConvexHulls[0].minZ = 2; }, "hull 0: bounds are not a box" },
      { "hull of no vertices", [](Interior *i) { i->mConvexHulls[0].hullCount = 0; }, "hull 0: 0 vertices, not 1 to 256" },
      { "hull vertex range", [](Interior *i) { i->mConvexHulls[0].hullStart = 1; }, "hull 0: vertices 1+8 past the 8" },
      { "hull surface range", [](Interior *i) { i->mConvexHulls[0].surfaceCount = 8; }, "hull 0: surfaces 0+8 past the 7" },
      { "emit vertex number", [](Interior *i) { i->mConvexHullEmitStrings[3] = 8; }, "hull 0: the emit string of vertex 0 (at 0) is damaged" },
      { "emit edge position", [](Interior *i) { i->mConvexHullEmitStrings[10] = 8; }, "emit string of vertex 0" },
      { "emit face of two", [](Interior *i) { i->mConvexHullEmitStrings[35] = 2; }, "emit string of vertex 0" },
      { "emit past its buffer", [](Interior *i) { i->mConvexHullEmitStrings.pop_back(); }, "emit string of vertex 0" },
      { "emit offset", [](Interior *i) { i->mHullEmitStringIndices[2] = 70; }, "emit string of vertex 2 (at 70)" },
      { "vehicle emit", [](Interior *i) { i->mVehicleConvexHullEmitStrings[1] = 9; }, "vehicle hull 0: the emit string of vertex 0" },
      { "vehicle hull vertex", [](Interior *i) { i->mVehicleHullIndices[0] = 8; }, "vehicle hull vertex entry 0: point 8 of 8" },
      { "bin range", [](Interior *i) { i->mCoordBins[17].binStart = 256; }, "coordinate bin 17: hull entries 256+1 past the 256" },
      { "bin entry", [](Interior *i) { i->mCoordBinIndices[40] = 1; }, "coordinate bin entry 40: hull 1 of 1" },
      { "no BSP nodes", [](Interior *i) { i->mBSPNodes.clear(); }, "0 BSP nodes, not 1 to 32768" },
      { "flipped node plane", [](Interior *i) { i->mBSPNodes[2].planeIndex |= Interior::PlaneFlipBit; }, "BSP node 2: plane index 0x8001 is flipped" },
      { "node plane", [](Interior *i) { i->mBSPNodes[2].planeIndex = 7; }, "BSP node 2: plane 7 of 7" },
      { "child node past the end", [](Interior *i) { i->mBSPNodes[6].backIndex = 7; }, "BSP node 6: back child 7 is not a later node of 7" },
      { "child node loops back", [](Interior *i) { i->mBSPNodes[3].frontIndex = 1; }, "BSP node 3: front child 1 is not a later node" },
      { "solid leaf index", [](Interior *i) { i->mBSPNodes[6].backIndex = Interior::LeafBit | Interior::SolidLeafBit | 1; }, "BSP node 6: back child solid leaf 1 of 1" },
      { "leaf zone", [](Interior *i) { i->mBSPNodes[0].frontIndex = Interior::LeafBit | 2; }, "BSP node 0: front child zone 2 of 2" },
      { "solid leaf range", [](Interior *i) { i->mBSPSolidLeaves[0].surfaceCount = 8; }, "solid leaf 0: surfaces 0+8 past the 7" },
      { "solid leaf entry", [](Interior *i) { i->mSolidLeafSurfaces[1] = 6; }, "solid leaf surface entry 1: 0x00000006 names no surface" },
      { "no zones", [](Interior *i) { i->mZones.clear(); }, "0 zones, not 1 to 256" },
      { "too many zones", [](Interior *i) { i->mZones.setSize(257); }, "257 zones, not 1 to 256" },
      { "zone portals", [](Interior *i) { i->mZones[1].portalCount = 2; }, "zone 1: portals 1+2 past the 2" },
      { "zone portal entry", [](Interior *i) { i->mZonePortalList[1] = 1; }, "zone portal entry 1: portal 1 of 1" },
      { "portal plane", [](Interior *i) { i->mPortals[0].planeIndex = 0x8007; }, "portal 0: plane index 0x8007" },
      { "portal zone", [](Interior *i) { i->mPortals[0].zoneBack = 2; }, "portal 0: zones 1 and 2 of 2" },
      { "portal fans", [](Interior *i) { i->mPortals[0].triFanCount = 2; }, "portal 0: fans 0+2 past the 1" },
      { "fan of two", [](Interior *i) { i->mWindingIndices[0].windingCount = 2; }, "portal fan 0: 2 points, not 3 to 128" },
      { "fan of 129", [](Interior *i) { i->mWindingIndices[0].windingCount = 129; }, "portal fan 0: 129 points" },
      { "fan windings", [](Interior *i) { i->mWindingIndices[0].windingStart = 28; }, "portal fan 0: windings 28+4 past the 31" },
      { "triggerable count", [](Interior *i) { i->mNumTriggerableLights = 2; }, "2 triggerable lights of 1" },
      { "name unterminated", [](Interior *i) { i->mNameBuffer.last() = 'x'; }, "light names do not end in a terminator" },
      { "name index", [](Interior *i) { i->mAnimatedLights[0].nameIndex = 5; }, "light 0: name at 5 of 5" },
      { "light of no states", [](Interior *i) { i->mAnimatedLights[0].stateCount = 0; }, "light 0 has no states" },
      { "light states range", [](Interior *i) { i->mAnimatedLights[0].stateIndex = 1; }, "light 0: states 1+2 past the 2" },
      { "loop of no duration", [](Interior *i) { i->mAnimatedLights[0].flags = Interior::LightAmbientLooping; i->mAnimatedLights[0].duration = 0; }, "light 0 loops with a duration of 0" },
      { "flicker of one state", [](Interior *i) { i->mAnimatedLights[0].flags = Interior::LightTriggerableFlicker; i->mAnimatedLights[0].stateCount = 1; }, "light 0 flickers with fewer than 2 states" },
      { "first state late", [](Interior *i) { i->mLightStates[0].activeTime = 5; }, "light 0: its first state starts at 5 ms, not 0" },
      { "states out of order", [](Interior *i) { i->mLightStates[0].activeTime = 0; i->mLightStates[1].activeTime = 0; i->mLightStates.push_back(i->mLightStates[1]); i->mAnimatedLights[0].stateCount = 3; i->mLightStates[1].activeTime = 10; }, "light 0: state 2 starts before the one before it" },
      { "state data range", [](Interior *i) { i->mLightStates[1].dataCount = 2; }, "light state 1: state data 1+2 past the 2" },
      { "state data surface", [](Interior *i) { i->mStateData[1].surfaceIndex = 6; }, "light state data 1: surface 6 of 6" },
      { "state data slot", [](Interior *i) { i->mNumLightStateSlots = 2; i->mStateData[1].lightStateIndex = 1; }, "light state data 1: slot 1 is not one of surface 0's slots 0+1" },
      { "intensity map", [](Interior *i) { i->mStateData[1].mapIndex = 5; }, "light state data 1: intensity map bytes 5+4 past the 8" },
      { "too many slots", [](Interior *i) { i->mNumLightStateSlots = 0x10001; }, "65537 light state slots" },
      { "unknown sub-object", [](Interior *i) { i->mSubObjects[0].key = 2; }, "sub-object 0: unknown kind 2" },
      { "short mirror", [](Interior *i) { i->mSubObjects[0].dataSize = 28; }, "a mirror of 28 bytes, not 32" },
      { "mirror data range", [](Interior *i) { i->mSubObjects[0].dataStart = 4; }, "sub-object 0: data bytes 4+32 past the 32" },
      { "mirror zone", [](Interior *i) { set32(&i->mSubObjectData[4], 2); }, "mirror in zone 2 of 2" },
      { "mirror surfaces", [](Interior *i) { set32(&i->mSubObjectData[16], 6); }, "mirror 0 surfaces 6+1 past the 6 of level 0" },
      { "mirror detail level", [](Interior *i) { set32(&i->mSubObjectData[0], 1); }, "mirror 0 names detail level 1 of 1" },
   };
   for (const Damage &row : rows)
   {
      SCOPED_TRACE(row.what);
      // A new cube for each row keeps one row's damage out of the next.
      Interior *cube = fixtures::makeUnitCube();
      row.breakIt(cube);
      InteriorResource *res = fixtures::wrap(cube);
      InteriorResource *loaded = nullptr;
      // rawFile has no error result, unlike write, so a broken cube still becomes bytes and the
      // refusal comes from the loader.
      const std::string error = fixtures::loadBytes(fixtures::rawFile(*res), &loaded);
      // A refusal must leave the output pointer null. This is an EXPECT, so a file accepted by
      // mistake still reaches the deletes below; deleting null does nothing.
      EXPECT_EQ(nullptr, loaded);
      EXPECT_NE(std::string::npos, error.find(row.reason)) << error;
      // rfind with position 0 can match just at the start of the string, so a result of 0 means
      // that the message begins with this prefix.
      EXPECT_EQ(0, error.rfind("Interior file refused: ", 0)) << error;
      EXPECT_EQ(std::string::npos, error.find('\n')) << "one line: " << error;
      delete loaded;
      delete res;
   }
}

// Damage to the bytes themselves: the header, counts and lengths.
TEST_F(InteriorFileTest, LoaderRefusesDamagedBytes)
{
   InteriorResource *res = fixtures::wrap(fixtures::makeUnitCube());
   // The vector owns its bytes, so the resource can be deleted before the rows use them.
   const std::vector<U8> good = fixtures::rawFile(*res);
   delete res;

   struct Row
   {
      const char *what;
      // Takes the file by reference because some rows change its length as well as its content.
      std::function<void(std::vector<U8> &)> damage;
      const char *reason;
   };
   // Byte 0 holds the magic, 4 the version, 8 the number of detail levels, and 12 starts the first
   // level, whose point count lies 24 bytes in. The huge count, 0x40000000, times any entry size
   // divisible by 4 wraps to 0 in 32 bits, so the loader's length check must not be fooled by such
   // a product. The bin row looks for 256 followed by 0 and 1, as 256 alone might match elsewhere.
   // If nothing matched, the file would stay good, load, and fail the row.
   const Row rows[] = {
      { "empty file", [](std::vector<U8> &f) { f.clear(); }, "not an interior file" },
      { "wrong magic", [](std::vector<U8> &f) { f[0] = 'X'; }, "not an interior file (no \"EFIN\" header)" },
      { "later version", [](std::vector<U8> &f) { set32(&f[4], 2); }, "file version 2, this program reads version 1" },
      { "no detail levels", [](std::vector<U8> &f) { set32(&f[8], 0); }, "0 detail levels, not 1 to 32" },
      { "too many detail levels", [](std::vector<U8> &f) { set32(&f[8], 33); }, "33 detail levels" },
      { "a second level missing", [](std::vector<U8> &f) { set32(&f[8], 2); }, "detail level 1: the file ends inside a record" },
      { "cut short", [](std::vector<U8> &f) { f.resize(f.size() - 3); }, "sub-object data: 32 entries run past the end of the file" },
      { "trailing bytes", [](std::vector<U8> &f) { f.push_back(0); }, "1 bytes after the last detail level" },
      { "huge point count", [](std::vector<U8> &f) { set32(&f[12 + 24], 0x40000000); }, "points: 1073741824 entries run past the end of the file" },
      { "wrong bin count", [](std::vector<U8> &f) {
           // The bin count follows the hull surface indices; find it by its value.
           for (size_t k = 12; k + 4 <= f.size(); k++)
              if (get32(&f[k]) == 256 && get32(&f[k + 4]) == 0 && get32(&f[k + 8]) == 1) { set32(&f[k], 255); break; }
        }, "coordinate bins: 255 bins, not 256" },
   };
   for (const Row &row : rows)
   {
      SCOPED_TRACE(row.what);
      // Damage is done to a copy, so good stays intact for the following rows.
      std::vector<U8> file = good;
      row.damage(file);
      InteriorResource *loaded = nullptr;
      const std::string error = fixtures::loadBytes(file, &loaded);
      EXPECT_EQ(nullptr, loaded);
      EXPECT_NE(std::string::npos, error.find(row.reason)) << error;
      delete loaded;
   }
}
} // namespace

//--- through the resource manager ------------------------------------------------


namespace
{
// A console consumer is a plain function and cannot capture a local, so the test passes its string
// through this pointer. Null means that nothing is collected.
std::string *sgErrors = nullptr;
void keepErrors(ConsoleLogEntry::Level level, const char *line)
{
   // Lines of other levels are dropped, which lets the test compare the collected text exactly.
   // The newline added here separates the lines.
   if (sgErrors && level == ConsoleLogEntry::Error)
      *sgErrors += std::string(line) + "\n";
}

TEST_F(InteriorFileTest, LoadsThroughTheResourceManager)
{
   // This must be a writable array, because mkdtemp replaces the X characters in place with the
   // name it chose.
   char dir[] = "/tmp/efinteriorXXXXXX";
   ASSERT_NE(nullptr, mkdtemp(dir));
   InteriorResource *res = fixtures::wrap(fixtures::makeUnitCube());
   std::vector<U8> good = fixtures::rawFile(*res);
   delete res;
   std::vector<U8> bad = good;
   // The version is stored low byte first from offset 4, so changing this one byte turns version 1
   // into 9 and leaves the magic whole.
   bad[4] = 9;   // version 9
   // Writes the bytes to disk and enters the file in the catalogue by hand, with its flag and
   // size, as no folder scan is run here. It uses the global ResourceManager, so it may be called
   // just after ResManager::create below.
   auto write = [&](const char *name, const std::vector<U8> &bytes) {
      FILE *f = std::fopen((std::string(dir) + "/" + name).c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
      ResourceObject *obj = ResourceManager->createResource(nullptr, StringTable->insert(name),
                                                            StringTable->insert(dir), StringTable->insert(name));
      obj->flags = ResourceObject::ResFlagFile;
      obj->fileSize = S32(bytes.size());
   };

   ResManager::create();
   registerInteriorLoader();
   registerInteriorLoader();   // a second call changes nothing
   // The upper-case extension shows that the lookup ignores case. No file of that name is needed.
   EXPECT_EQ(constructInteriorResource, ResourceManager->getCreateFunction("house.EIF"));
   write("cube.eif", good);
   write("broken.eif", bad);

   std::string errors;
   sgErrors = &errors;
   Con::addConsumer(keepErrors);
   {
      // The handles live in an inner block so that they are released before the manager is
      // destroyed further down.
      Resource<InteriorResource> cube = ResourceManager->load("cube.eif", true);
      ASSERT_FALSE(cube.isNull());
      EXPECT_EQ(1u, cube->getNumDetailLevels());
      EXPECT_EQ(7u, cube->getDetailLevel(0)->mBSPNodes.size());
      EXPECT_NE(0xFFFFFFFFu, cube.getCRC());
      // A refused file gives a null handle here, while the reason goes to the console, where
      // keepErrors picks it up.
      Resource<InteriorResource> broken = ResourceManager->load("broken.eif");
      EXPECT_TRUE(broken.isNull());
   }
   // The consumer goes first and the pointer is cleared next, so no later console line can reach
   // the local string after the test has returned.
   Con::removeConsumer(keepErrors);
   sgErrors = nullptr;
   // The exact match proves two things at once: the broken file caused a single error line, and
   // loading the good cube caused none.
   EXPECT_EQ("Interior file refused: file version 9, this program reads version 1\n", errors);
   ResManager::destroy();
   // The files have to go first, since rmdir removes just an empty folder.
   std::remove((std::string(dir) + "/cube.eif").c_str());
   std::remove((std::string(dir) + "/broken.eif").c_str());
   rmdir(dir);
}
} // namespace
