//-----------------------------------------------------------------------------
// Interior instances: loading and its refusals, the zones they register and
// the objects filed in them, the network form bit by bit and through a real
// ghosting link, skins, detail levels and the global console functions.
//-----------------------------------------------------------------------------
#include "instanceFixture.h"

#include <random>

#include "core/bitStream.h"
#include "interior/lightUpdateGrouper.h"
#include "sim/sceneObject.h"
#include "../sim/netTestEnv.h"

using fixtures::ConsoleCapture;

// Places InteriorInstance objects built from small text descriptions and checks their state,
// zones, network bits and console answers. InteriorInstanceTest writes the three-room file before
// each test; NetFormTest adds a buffer for packing and unpacking by hand, and GhostedInstanceTest
// adds two linked connections that pass packets to each other. Crate is a plain box whose zone
// list shows how the scene files objects. Tests that need client behaviour set the GhostCopy flag
// themselves, and when they set it relative to registering or entering the scene matters.
IMPLEMENT_CO_NETEVENT_V1(TestNetEvent);
// Static members declared in a class need one definition in the program, and these two lines
// supply it.
std::vector<TestNetEvent::Record> TestNetEvent::processed;
std::vector<std::pair<U32, bool>> TestNetEvent::notified;

namespace
{

// Only the position column is written. The rest is what a default MatrixF holds, which has to be
// the identity for this to be a pure move.
MatrixF translation(F32 x, F32 y, F32 z)
{
   MatrixF m;
   m.setColumn(3, Point3F(x, y, z));
   return m;
}

/// A plain box object to file in zones.
class Crate : public SceneObject
{
   typedef SceneObject Parent;

 public:
   DECLARE_CONOBJECT(Crate);
   // The console system creates objects of a registered class without arguments, so a default
   // constructor is needed beside the one that takes a box.
   Crate() { mTypeMask = 1; }
   Crate(const Box3F &box)
   {
      mTypeMask = 1;
      mObjBox = box;
      // The world box is derived from the object box and so must be refreshed after it changes.
      resetWorldBox();
   }
};
IMPLEMENT_CONOBJECT(Crate);

// An object has one reference for each zone it is filed in, linked through nextInObj. The result
// is sorted so that tests can compare whole lists without depending on the order of filing. It is
// empty for an object with no references.
std::vector<U32> zonesOf(SceneObject *obj)
{
   std::vector<U32> z;
   for (SceneObjectRef *r = obj->mZoneRefHead; r; r = r->nextInObj)
      z.push_back(r->zone);
   std::sort(z.begin(), z.end());
   return z;
}

class InteriorInstanceTest : public fixtures::InstanceTest
{
 protected:
   void SetUp() override
   {
      // The base class goes first, since writeInterior belongs to the environment it prepares.
      InstanceTest::SetUp();
      writeInterior("three.eif", fixtures::threeRoomsText());
   }
};

TEST_F(InteriorInstanceTest, LoadingTakesTheFileAndItsCRC)
{
   InteriorInstance *inst = place("three.eif", translation(100, 0, 0));
   ASSERT_NE(inst, nullptr);
   EXPECT_EQ(inst->getNumDetailLevels(), 1u);
   // Checked before the comparison below, which would also hold if both values were zero.
   EXPECT_NE(inst->mCRC, 0u);
   EXPECT_EQ(inst->mCRC, inst->mInteriorRes.getCRC());
   EXPECT_EQ(inst->mObjBox, inst->getInterior(0)->mBoundingBox);
   EXPECT_EQ(inst->getType() & 0x8, 0x8u);
   // The world box follows the transform.
   EXPECT_FLOAT_EQ(inst->getWorldBox().min.x, inst->mObjBox.min.x + 100);
   // The std::string makes this a comparison of characters; two C strings would be compared by
   // address.
   EXPECT_EQ(Con::executef(inst, 2, "getNumDetailLevels"), std::string("1"));
}

TEST_F(InteriorInstanceTest, AMissingFileIsRefusedWithItsName)
{
   ConsoleCapture cap;
   EXPECT_EQ(place("nowhere.eif"), nullptr);
   // Other messages may surround the expected one, so all captured lines are searched for an exact
   // match.
   bool said = false;
   for (const std::string &l : cap.lines)
      said |= l == "Unable to load interior: nowhere.eif";
   EXPECT_TRUE(said);
}

TEST_F(InteriorInstanceTest, AGhostWhoseFileDiffersFromTheServersIsRefused)
{
   InteriorInstance *ghost = new InteriorInstance;
   // The flag must be set before registerObject, because the checksum comparison under test is
   // made for a ghost while it registers.
   ghost->getNetFlags().set(NetObject::GhostCopy);
   ghost->mInteriorFileName = StringTable->insert("three.eif");
   ghost->mCRC = 12345;   // what a server with another version would send
   LinkConnection *conn = new LinkConnection(false, true, false);
   ASSERT_TRUE(conn->registerObject());
   Sim::getRootGroup()->addObject(conn);
   EXPECT_FALSE(ghost->registerObject());
   EXPECT_STREQ(NetConnection::getLastError(), "Local interior file 'three.eif' does not match version on server.");
   // Registration failed, so the object was not taken over and the test still has to delete it.
   delete ghost;
}

TEST_F(InteriorInstanceTest, ItsRoomsBecomeZonesAndObjectsAreFiledInThoseTheyOverlap)
{
   InteriorInstance *inst = place("three.eif");
   ASSERT_NE(inst, nullptr);
   ASSERT_TRUE(inst->isZoneManager());   // it entered the scene when it was added
   // Three rooms registered; the interior's outside is the scene's own.
   const U32 start = inst->mZoneRangeStart;
   // The rooms take the consecutive zones start, start + 1 and start + 2, from west to east. Zone
   // 0 is the scene's outside.
   EXPECT_EQ(gServerSceneGraph->getCurrZoneEnd(), start + 3);

   Crate inWest(Box3F(1, 1, 0.5f, 2, 2, 1.5f));
   Crate inDoor(Box3F(4.2f, 1.5f, 0.5f, 5.5f, 2.5f, 1.5f));   // west room's door reaching into the middle
   Crate outside(Box3F(-10, -10, 0, -9, -9, 1));
   Crate spanning(Box3F(-3, 1.5f, 0.5f, 2, 2.5f, 1.5f));       // through the west wall from outside
   for (Crate *c : {&inWest, &inDoor, &outside, &spanning})
   {
      ASSERT_TRUE(c->registerObject());
      c->addToScene();
   }
   EXPECT_EQ(zonesOf(&inWest), (std::vector<U32>{start}));
   EXPECT_EQ(zonesOf(&inDoor), (std::vector<U32>{start, start + 1}));
   EXPECT_EQ(zonesOf(&outside), (std::vector<U32>{0}));
   EXPECT_EQ(zonesOf(&spanning), (std::vector<U32>{0, start}));

   // Moving refiles it, against the building where it stands now.
   inWest.setTransform(translation(10, 0, 0));
   // The crate's own box starts at x = 1, so a shift of 10 puts it at 11 to 12, in the east room.
   EXPECT_EQ(zonesOf(&inWest), (std::vector<U32>{start + 2}));
   inst->setTransform(translation(0, 100, 0));
   // The crate is set to the same place again so that it is filed anew, now that the building has
   // moved away from it.
   inWest.setTransform(translation(10, 0, 0));
   EXPECT_EQ(zonesOf(&inWest), (std::vector<U32>{0}));
   inWest.setTransform(translation(0, 100, 0));
   EXPECT_EQ(zonesOf(&inWest), (std::vector<U32>{start}));

   // Taking off the building's shift of 100 in y gives (7, 2, 1), a point in the middle room. The
   // next line asks for that point itself, which the building no longer covers.
   EXPECT_EQ(inst->getPointZone(Point3F(7, 102, 1)), start + 1);
   EXPECT_EQ(inst->getPointZone(Point3F(7, 2, 1)), 0u);
   // The crates live on the stack, so they must leave the scene and the simulation before they go
   // out of scope.
   for (Crate *c : {&inWest, &inDoor, &outside, &spanning})
   {
      c->removeFromScene();
      c->unregisterObject();
   }
   inst->removeFromScene();
   EXPECT_FALSE(inst->isZoneManager());
}

// The zones an object is filed in, checked against the building's own
// description over random boxes.
TEST_F(InteriorInstanceTest, OverlappingZonesAgreeWithTheRoomsOverRandomBoxes)
{
   InteriorInstance *inst = place("three.eif");
   ASSERT_NE(inst, nullptr);
   const U32 start = inst->mZoneRangeStart;
   interiorbuild::Description desc;
   std::string error;
   ASSERT_TRUE(interiorbuild::parse(fixtures::threeRoomsText(), "t", &desc, &error));

   // The fixed seed makes the generator give the same numbers on each run, so a failing trial can
   // be repeated.
   std::mt19937 rng(7);
   std::uniform_real_distribution<F32> pos(-3, 17), size(0.1f, 3);
   Crate c(Box3F(0, 0, 0, 1, 1, 1));
   ASSERT_TRUE(c.registerObject());
   c.addToScene();
   for (int trial = 0; trial < 500; trial++)
   {
      // The factors fit the corner to a long, low building: x runs from -3 to 17, y from -1.2 to
      // 6.8 and z from -0.9 to 5.1. Boxes thus fall inside, outside and across the walls.
      Point3F mn(pos(rng), pos(rng) * 0.4f, pos(rng) * 0.3f);
      Box3F box(mn, mn + Point3F(size(rng), size(rng), size(rng)));
      c.mObjBox = box;
      // Writing mObjBox alone refiles nothing. Setting the transform, even to the same value,
      // brings the world box and the zone list up to date.
      c.setTransform(MatrixF());
      // Brute force: a zone is overlapped when a cell of it meets the box.
      std::vector<U32> expect;
      // The building is placed without a transform, so the description's cells can be compared
      // with the box directly. Rooms are numbered from 1 there, hence the - 1: room 1 is zone
      // start.
      for (const auto &cell : desc.cells)
         if (cell.box.isOverlapped(box))
            expect.push_back(start + cell.zone - 1);
      // A room may consist of several cells and then appears more than once. std::unique removes
      // only neighbouring duplicates, so the list has to be sorted first.
      std::sort(expect.begin(), expect.end());
      expect.erase(std::unique(expect.begin(), expect.end()), expect.end());
      std::vector<U32> got = zonesOf(&c);
      // Zone 0 is dropped because the expected list covers the rooms only, while many boxes also
      // reach outside.
      got.erase(std::remove(got.begin(), got.end(), 0u), got.end());
      EXPECT_EQ(got, expect) << box.min.x << " " << box.min.y << " " << box.min.z << " / " << box.max.x << " "
                             << box.max.y << " " << box.max.z;
   }
   c.removeFromScene();
   c.unregisterObject();
}

//--- network form ------------------------------------------------------------

class NetFormTest : public InteriorInstanceTest
{
 protected:
   // Writer and reader each open their own BitStream on this buffer, and both start at its first
   // bit.
   U8 buffer[4096];
   // Writes the three rooms plus n lights, l0 onwards, to a file named after the count:
   // writeLights(9) makes lit9.eif.
   void writeLights(int n)
   {
      std::string text = fixtures::threeRoomsText();
      for (int i = 0; i < n; i++)
         text += "light l" + std::to_string(i) + " ramp 100\nstate 0 0 0 0 middle\nstate 100 9 9 9 middle\n";
      writeInterior("lit" + std::to_string(n) + ".eif", text);
   }
};

TEST_F(NetFormTest, TheInitialFormRoundTrips)
{
   InteriorInstance *inst = place("three.eif", translation(1, 2, 3));
   ASSERT_NE(inst, nullptr);
   // These values differ from the defaults, so a field lost on the way shows up in the comparisons
   // below.
   inst->setScale(Point3F(2, 2, 2));
   inst->setSkinBase("Winter");
   inst->mShowTerrainInside = true;
   BitStream out(buffer, sizeof(buffer));
   inst->packUpdate(nullptr, 0xFFFFFFFF, &out);

   // This ghost is never registered: unpackUpdate only fills in its fields, and no file is loaded.
   InteriorInstance ghost;
   ghost.getNetFlags().set(NetObject::GhostCopy);
   BitStream in(buffer, sizeof(buffer));
   ghost.unpackUpdate(nullptr, &in);
   // The reader must use exactly as many bits as were written. In a shared packet, a difference
   // would shift everything that follows.
   EXPECT_EQ(in.getCurPos(), out.getCurPos());
   EXPECT_EQ(ghost.mCRC, inst->mCRC);
   EXPECT_STREQ(ghost.mInteriorFileName, "three.eif");
   EXPECT_TRUE(ghost.mShowTerrainInside);
   EXPECT_EQ(ghost.mObjScale, Point3F(2, 2, 2));
   EXPECT_EQ(ghost.getPosition(), Point3F(1, 2, 3));
   EXPECT_STREQ(ghost.mSkinBase, "Winter");
   EXPECT_FALSE(ghost.mAlarmState);
   EXPECT_EQ(ghost.mAudioProfile, nullptr);
}

TEST_F(NetFormTest, AnAlarmOnlyUpdateCarriesTheAlarmAndEveryLightBitsFlag)
{
   writeLights(3);
   InteriorInstance *inst = place("lit3.eif");
   ASSERT_NE(inst, nullptr);
   BitStream out(buffer, sizeof(buffer));
   const S32 before = out.getCurPos();
   inst->packUpdate(nullptr, InteriorInstance::AlarmMask, &out);
   // init 0, transform 0, alarm, three light-bit flags 0, skin 0, audio 0.
   EXPECT_EQ(out.getCurPos() - before, 8);
   BitStream in(buffer, sizeof(buffer));
   const bool expect[8] = {false, false, false, false, false, false, false, false};
   for (bool e : expect)
      EXPECT_EQ(in.readFlag(), e);
}

TEST_F(NetFormTest, ANinthLightSharesTheFirstBitAndBothTravel)
{
   writeLights(9);
   InteriorInstance *inst = place("lit9.eif");
   ASSERT_NE(inst, nullptr);
   inst->activateLight(0, 8);
   // 0x7F8 covers bits 3 to 10, the eight light bits. Light 8 wraps round to the bit of light 0,
   // bit 3, which is 0x8.
   EXPECT_EQ(inst->getPendingMaskBits() & 0x7F8, 0x8u);

   BitStream out(buffer, sizeof(buffer));
   inst->packUpdate(nullptr, 0x8, &out);
   BitStream in(buffer, sizeof(buffer));
   EXPECT_FALSE(in.readFlag());   // not the initial form
   EXPECT_FALSE(in.readFlag());   // no transform
   EXPECT_FALSE(in.readFlag());   // no alarm
   // A set light bit is followed by the state of each light sharing it, in index order. The other
   // seven light bits have nothing to send and take one false flag each.
   EXPECT_TRUE(in.readFlag());    // bit 3 ...
   EXPECT_FALSE(in.readFlag());   // ... light 0 off
   EXPECT_TRUE(in.readFlag());    // ... light 8 on
   for (int bit = 4; bit <= 10; bit++)
      EXPECT_FALSE(in.readFlag()) << bit;
   EXPECT_FALSE(in.readFlag());   // skin
   EXPECT_FALSE(in.readFlag());   // audio

   // A client's instance of the same file takes exactly that light's change.
   InteriorInstance *client = place("lit9.eif");
   ASSERT_NE(client, nullptr);
   // The instance is placed and loaded as an ordinary object and becomes a ghost only for the
   // unpacking.
   client->getNetFlags().set(NetObject::GhostCopy);
   BitStream again(buffer, sizeof(buffer));
   client->unpackUpdate(nullptr, &again);
   for (U32 i = 0; i < 9; i++)
      EXPECT_EQ(client->mLightInfo[0].mLights[i].active, i == 8) << i;
}

TEST_F(NetFormTest, ASkinChangeOnlyInLetterCaseSendsNothing)
{
   InteriorInstance *inst = place("three.eif");
   ASSERT_NE(inst, nullptr);
   // A real change first, to show that the skin bit does get raised; without it the zero expected
   // below would prove little. The second instance is needed because this one's bit is already
   // pending.
   inst->setSkinBase("Desert");
   EXPECT_NE(inst->getPendingMaskBits() & InteriorInstance::SkinBaseMask, 0u);
   InteriorInstance *other = place("three.eif");
   ASSERT_NE(other, nullptr);
   other->setSkinBase("BASE");   // the default, in other letters
   EXPECT_EQ(other->getPendingMaskBits() & InteriorInstance::SkinBaseMask, 0u);
}

// Over a real connection pair: the instance is ghosted, loads its own copy
// of the file, and follows the server's light, alarm and transform changes.
class GhostedInstanceTest : public InteriorInstanceTest
{
 protected:
   LinkConnection *server = nullptr, *client = nullptr;
   void SetUp() override
   {
      InteriorInstanceTest::SetUp();
      std::string text = fixtures::threeRoomsText();
      text += "light lamp ramp 1000\nstate 0 0 0 0 middle\nstate 1000 255 255 255 middle\n"
              "light siren loop 1000 alarm\nstate 0 0 0 0 west\nstate 500 255 0 0 west\n";
      writeInterior("litGhost.eif", text);
      // The table must exist before the connections that use it, and TearDown destroys it last for
      // the same reason.
      NetStringTable::create();
      server = new LinkConnection(true, false, true);
      client = new LinkConnection(false, true, true);
      ASSERT_TRUE(server->registerObject());
      ASSERT_TRUE(client->registerObject());
      server->setConnectSeq(1);
      client->setConnectSeq(1);
      // Each end is given the other's object id, which exists only once both are registered.
      server->setRemoteConnectionObjectId(client->getId());
      client->setRemoteConnectionObjectId(server->getId());
      NetObject *scope = new NetObject;
      ASSERT_TRUE(scope->registerObject());
      // Ghosting starts from a scope object that decides what the client is told about. A plain
      // NetObject is enough here.
      server->setScopeObject(scope);
      server->activateGhosting();
      // Lets the start-up messages of ghosting pass both ways before a test adds its own objects.
      exchange(0);
   }
   void TearDown() override
   {
      InteriorInstanceTest::TearDown();
      NetStringTable::destroy();
   }
   // Runs three rounds, each from server to client and back, so that an answer to one packet can
   // itself be answered within the same call.
   void exchange(U32 time)
   {
      for (int i = 0; i < 3; i++)
      {
         server->sendDataPacket(time);
         while (!server->outbox.empty())
         {
            // The packet is copied and removed from the queue before delivery, since pop_front
            // destroys the original.
            std::vector<U8> p = server->outbox.front();
            server->outbox.pop_front();
            client->receive(p);
         }
         client->sendDataPacket(time);
         while (!client->outbox.empty())
         {
            std::vector<U8> p = client->outbox.front();
            client->outbox.pop_front();
            server->receive(p);
         }
      }
   }
};

TEST_F(GhostedInstanceTest, TheClientGetsAnInstanceThatFollowsTheServer)
{
   InteriorInstance *inst = place("litGhost.eif", translation(5, 0, 0));
   ASSERT_NE(inst, nullptr);
   Sim::getRootGroup()->addObject(inst);
   exchange(1);
   const S32 index = server->getGhostIndex(inst);
   // A negative index means the server has no ghost of the instance for this connection, so
   // nothing could be resolved from it.
   ASSERT_GE(index, 0);
   InteriorInstance *ghost = dynamic_cast<InteriorInstance *>(client->resolveGhost(index));
   ASSERT_NE(ghost, nullptr) << (client->errors.empty() ? "" : client->errors[0]);
   EXPECT_TRUE(ghost->isGhost());
   EXPECT_EQ(ghost->mCRC, inst->mCRC);
   EXPECT_EQ(ghost->getPosition(), Point3F(5, 0, 0));
   EXPECT_EQ(ghost->getSceneManager(), gClientSceneGraph);
   EXPECT_TRUE(ghost->isZoneManager());

   inst->activateLight("lamp");
   inst->setAlarmMode(true);
   inst->setTransform(translation(6, 0, 0));
   exchange(2);
   EXPECT_TRUE(ghost->mLightInfo[0].mLights[0].active);
   EXPECT_TRUE(ghost->mAlarmState);
   EXPECT_EQ(ghost->getPosition(), Point3F(6, 0, 0));
   // The client animates what it was told runs.
   ghost->updateAllLights(250);
   // The siren is light 1 and runs because alarm mode arrived with the last exchange. Its time
   // starts from 0, and 250 ms is well within its 1000 ms loop, so nothing wraps.
   EXPECT_EQ(ghost->mLightInfo[0].mLights[1].curTime, 250u);   // the alarm light
   EXPECT_TRUE(client->errors.empty());
}

//--- console functions -------------------------------------------------------

TEST_F(InteriorInstanceTest, RenderModeIsKeptInRange)
{
   // Values outside 0 to 16 turn into mode 0 rather than the nearest limit: 17 gives 0, while 16
   // is still accepted.
   const struct { const char *arg; U32 mode; } rows[] = {{"17", 0}, {"-1", 0}, {"16", 16}, {"0", 0}, {"3", 3}};
   for (const auto &r : rows)
   {
      Con::executef(2, "setInteriorRenderMode", r.arg);
      EXPECT_EQ(Interior::smRenderMode, r.mode) << r.arg;
   }
   Con::executef(2, "setInteriorFocusedDebug", "true");
   EXPECT_TRUE(Interior::smFocusedDebug);
   // The setting is a static shared by all tests, so it is switched off again as well as checked.
   Con::executef(2, "setInteriorFocusedDebug", "false");
   EXPECT_FALSE(Interior::smFocusedDebug);
}

TEST_F(InteriorInstanceTest, IsPointInsideCastsDownOnTheClientsInteriors)
{
   InteriorInstance *inst = place("three.eif");
   ASSERT_NE(inst, nullptr);
   // Filed as a ghost so the client container holds it.
   inst->removeFromScene();
   inst->getNetFlags().set(NetObject::GhostCopy);
   inst->addToScene();
   EXPECT_EQ(Con::executef(2, "isPointInside", "7 2 1"), std::string("1"));       // over the middle floor
   // The count passed to executef includes the function's name: 2 means one string with all three
   // coordinates, 4 means three separate ones.
   EXPECT_EQ(Con::executef(4, "isPointInside", "7", "2", "1"), std::string("1"));
   EXPECT_EQ(Con::executef(2, "isPointInside", "7 2 10"), std::string("0"));      // above the roof: its outside
   ConsoleCapture cap;
   // With two coordinates the function keeps its previous result, so this expects the 0 from the
   // call above the roof. A call put in between could change the answer.
   EXPECT_EQ(Con::executef(3, "isPointInside", "7", "2"), std::string("0"));      // the last answer
   ASSERT_FALSE(cap.lines.empty());
   EXPECT_EQ(cap.lines.back(), "cIsPointInside: invalid parameters");
   // Undone in the reverse order: it leaves the client's scene while still marked as a ghost, and
   // only then does it become an ordinary object again for the teardown.
   inst->removeFromScene();
   inst->getNetFlags().clear(NetObject::GhostCopy);
}

} // namespace
