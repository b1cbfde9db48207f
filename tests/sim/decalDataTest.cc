//-----------------------------------------------------------------------------
// Chat items and decal data: declared from script, their reference types,
// decal preloading on a server and a client (a texture found, a texture
// missing), the network form through a bit stream, and the decal manager's
// queue bookkeeping.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simBase.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/fileStream.h"
#include "core/frameAllocator.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "dgl/gBitmap.h"
#include "dgl/glTestContext.h"
#include "sim/cannedChatDataBlock.h"
#include "sim/decalData.h"
#include "sim/decalManager.h"

namespace
{
// Data blocks are declared by running script text, or built directly, and then checked through
// their C++ fields, their return values and the lines they add to the console log. The string
// table and console are made once for the suite, while the object manager starts and stops around
// each test, so named blocks from one test do not reach the next. Script goes in through eval, and
// logOf wraps a call to collect what it logged. The client preload and decal queue tests also set
// up global managers of their own, which they must undo before returning.
class DataBlockTest : public ::testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      // Both are created only when absent, so another suite in the same program may already have
      // made them. Nothing here destroys them afterwards.
      if (!StringTable)
         _StringTable::create();
      if (!Con::isActive())
         Con::init();
   }
   void SetUp() override { Sim::startManager(); }
   void TearDown() override { Sim::stopManager(); }

   static std::string eval(const std::string &s) { return Con::evaluate(s.c_str()); }
   template <class F> static std::vector<std::string> logOf(F fn)
   {
      // The log is append-only as far as this helper is concerned: it notes the size, runs fn and
      // copies the entries from that index on. If fn cleared the log, the start index would no
      // longer mark where its own lines begin.
      U32 start = Con::getLogBufferSize();
      fn();
      std::vector<std::string> lines;
      for (U32 i = start; i < Con::getLogBufferSize(); i++)
         lines.push_back(Con::getLogEntry(i).mString);
      return lines;
   }
};
}

TEST_F(DataBlockTest, ChatItemsDeclaredFromScript)
{
   eval("datablock CannedChatItem(Hello) { name = \"hi\"; text = \"Hello there\"; audioFile = \"hello.wav\";"
        " animation = \"wave\"; teamOnly = true; };");
   CannedChatItem *item = dynamic_cast<CannedChatItem *>(Sim::findObject("Hello"));
   ASSERT_TRUE(item);
   EXPECT_STREQ(item->mName, "hi");
   EXPECT_STREQ(item->mText, "Hello there");
   EXPECT_STREQ(item->mAudioFile, "hello.wav");
   EXPECT_STREQ(item->mAnimation, "wave");
   EXPECT_TRUE(item->mTeamOnly);
   EXPECT_FALSE(item->mPlay3D);
   EXPECT_EQ(eval("return Hello.text;"), "Hello there");
   EXPECT_EQ(CannedChatItem::getStaticClassRep()->getClassId(), 128);
   EXPECT_EQ(DecalData::getStaticClassRep()->getClassId(), 129);

   // It sends nothing.
   U8 buf[64] = {};
   // The position counts bits, so zero means that not even a flag was written.
   BitStream out(buf, sizeof(buf));
   item->packData(&out);
   EXPECT_EQ(out.getCurPos(), 0u);
}

TEST_F(DataBlockTest, ReferenceTypes)
{
   eval("datablock CannedChatItem(Hello) { text = \"hi\"; };");
   eval("datablock DecalData(Scorch) { textureName = \"scorch\"; };");
   eval("new SimObject(Plain);");
   CannedChatItem *hello = dynamic_cast<CannedChatItem *>(Sim::findObject("Hello"));
   DecalData *scorch = dynamic_cast<DecalData *>(Sim::findObject("Scorch"));
   ASSERT_TRUE(hello && scorch);

   // Each row starts the slot either empty or holding the right block, so a rejected argument can
   // be told apart: it either clears the slot or leaves it as it was.
   struct Case
   {
      S32 type;
      std::vector<const char *> args;
      bool startSet;               // the slot holds the block before the call
      bool endSet;                 // ... and after it
      std::vector<std::string> log;
   };
   // The two types treat an empty name differently. The chat item type logs an error and clears
   // the slot, while the decal type keeps the old block and logs nothing. A second argument leaves
   // the slot untouched for both.
   const Case cases[] = {
      { TypeCannedChatItemPtr, { "Hello" }, false, true, {} },
      { TypeCannedChatItemPtr, { "Plain" }, true, false, { "Object \"Plain\" is not a CannedChatItem data block" } },
      { TypeCannedChatItemPtr, { "" }, true, false, { "Object \"\" is not a CannedChatItem data block" } },
      { TypeCannedChatItemPtr, { "Hello", "x" }, true, true,
        { "(TypeCannedChatItemPtr) Can't set multiple args to a single pointer." } },
      { TypeDecalDataPtr, { "Scorch" }, false, true, {} },
      { TypeDecalDataPtr, { "Hello" }, true, false,
        { "Object \"Hello\" is not a member of the expected data block class" } },
      { TypeDecalDataPtr, { "" }, true, true, {} },
      { TypeDecalDataPtr, { "Scorch", "x" }, true, true, { "Cannot set multiple args to a single pointer." } },
   };
   for (const Case &c : cases)
   {
      // The cast gives both branches of the conditional a common pointer type; DecalData and
      // CannedChatItem pointers do not convert to each other.
      SimObject *block = c.type == TypeDecalDataPtr ? static_cast<SimObject *>(scorch) : hello;
      SimObject *slot = c.startSet ? block : nullptr;
      std::vector<std::string> log = logOf([&] {
         Con::setData(c.type, &slot, 0, S32(c.args.size()), const_cast<const char **>(c.args.data()));
      });
      EXPECT_EQ(slot, c.endSet ? block : nullptr) << c.type << " " << c.args[0];
      EXPECT_EQ(log, c.log) << c.type << " " << c.args[0];
      // Reading the slot back gives the block's name, or an empty string for a null slot, so the
      // getter is checked against the state the setter left.
      EXPECT_STREQ(Con::getData(c.type, &slot, 0), c.endSet ? block->getName() : "");
   }
}

TEST_F(DataBlockTest, PreloadOnAServer)
{
   struct Case { F32 sizeX, sizeY; const char *texture; bool ok; F32 wantX, wantY; std::vector<std::string> log; };
   // Negative sizes are raised to 0 and preloading still succeeds, but only sizeX logs it: -2 in
   // sizeX gives one line, -2 in sizeY none. An empty texture name is what makes preload fail.
   const Case cases[] = {
      { 1, 1, "scorch", true, 1, 1, {} },
      { -2, 1, "scorch", true, 0, 1, { "DecalData::preload: sizeX < 0" } },
      { 1, -2, "scorch", true, 1, 0, {} },
      { 3, 1, "", false, 3, 1, { "No texture name for decal!" } },
   };
   for (const Case &c : cases)
   {
      DecalData d;
      d.sizeX       = c.sizeX;
      d.sizeY       = c.sizeY;
      d.textureName = StringTable->insert(c.texture);
      char err[256] = {};
      // Starting from true means that a false result must have come from preload itself.
      bool ok = true;
      std::vector<std::string> log = logOf([&] { ok = d.preload(true, err); });
      EXPECT_EQ(ok, c.ok) << c.sizeX << " " << c.sizeY << " " << c.texture;
      EXPECT_EQ(d.sizeX, c.wantX);
      EXPECT_EQ(d.sizeY, c.wantY);
      EXPECT_EQ(log, c.log);
      EXPECT_TRUE(d.textureHandle.isNull()) << "a server loads no texture";
   }

   // Declared from script, the block is preloaded as a server's: one
   // without a texture name is refused and never registered.
   eval("datablock DecalData(Scorch) { textureName = \"burnt\"; sizeX = 0.5; };");
   DecalData *scorch = dynamic_cast<DecalData *>(Sim::findObject("Scorch"));
   ASSERT_TRUE(scorch);
   EXPECT_EQ(scorch->sizeX, 0.5f);
   EXPECT_EQ(eval("return Scorch.textureName;"), "burnt");
   eval("datablock DecalData(Blank) { sizeX = 2; };");
   EXPECT_EQ(Sim::findObject("Blank"), nullptr);
}

TEST_F(DataBlockTest, PreloadOnAClient)
{
   REQUIRE_GL_CONTEXT();
   char tmpl[] = "/tmp/decalTestXXXXXX";
   // mkdtemp writes the chosen name over the X characters in tmpl, so dir can only be copied from
   // it afterwards.
   ASSERT_NE(mkdtemp(tmpl), nullptr);
   std::string dir = tmpl;
   // The frame allocator and resource manager are up before the texture manager, and the PNG
   // loader is registered before any texture is asked for.
   FrameAllocator::init(0x200000);
   ResManager::create();
   ResourceManager->registerExtension(".png", constructBitmapPNG);
   TextureManager::create();
   {
      GBitmap b(8, 8);
      memset(b.pBits, 0x80, b.byteSize);
      FileStream fs;
      ASSERT_TRUE(fs.open((dir + "/scorch.png").c_str(), FileStream::Write));
      ASSERT_TRUE(b.writePNG(fs));
      fs.close();
      // The file is entered in the resource manager by hand, under the virtual path "textures" and
      // with the temporary directory as its real path, so no directory scan is needed to find it.
      ResourceObject *obj = ResourceManager->createResource(StringTable->insert("textures"),
                                                            StringTable->insert("scorch.png"),
                                                            StringTable->insert(dir.c_str()),
                                                            StringTable->insert("scorch.png"));
      obj->flags |= ResourceObject::ResFlagFile;
   }

   {
      // The inner scope destroys both blocks, and the texture handle that found holds, before
      // TextureManager::destroy runs below.
      DecalData found, missing;
      found.textureName   = StringTable->insert("scorch");
      missing.textureName = StringTable->insert("nowhere");
      char err[256] = {};
      EXPECT_TRUE(found.preload(false, err));
      EXPECT_NE(found.textureHandle.getGLName(), 0u);
      bool ok = true;
      std::vector<std::string> log = logOf([&] { ok = missing.preload(false, err); });
      EXPECT_FALSE(ok);
      EXPECT_EQ(log, std::vector<std::string>{ "Unable to load texture: nowhere for decal!" });
      EXPECT_TRUE(missing.textureHandle.isNull());
   }

   // Teardown runs in the reverse order of the setup.
   TextureManager::destroy();
   ResManager::destroy();
   FrameAllocator::destroy();
   // rmdir removes only an empty directory, so the PNG has to go first.
   std::remove((dir + "/scorch.png").c_str());
   rmdir(dir.c_str());
}

TEST_F(DataBlockTest, NetworkFormRoundTrips)
{
   DecalData sent;
   sent.sizeX       = 2.5f;
   sent.sizeY       = -0.125f;
   sent.textureName = StringTable->insert("Decals/Scorch");
   U8 buf[256] = {};
   BitStream out(buf, sizeof(buf));
   sent.packData(&out);
   // Both sizes lie raw at the front.
   F32 x, y;
   // Copying the bytes straight into floats pins the layout: sizeX in bytes 0 to 3, sizeY in bytes
   // 4 to 7, with no flag or compression before them.
   memcpy(&x, buf, 4);
   memcpy(&y, buf + 4, 4);
   EXPECT_EQ(x, 2.5f);
   EXPECT_EQ(y, -0.125f);

   BitStream in(buf, sizeof(buf));
   DecalData got;
   got.unpackData(&in);
   EXPECT_TRUE(in.isValid());
   EXPECT_EQ(got.sizeX, 2.5f);
   EXPECT_EQ(got.sizeY, -0.125f);
   // This compares pointers, not text. The two spellings share one string table entry, so the name
   // sent as "Decals/Scorch" comes back equal to "decals/scorch".
   EXPECT_EQ(got.textureName, StringTable->insert("decals/scorch"));   // interned without case
   // Reader and writer must end on the same bit, or whatever follows in a shared stream would be
   // read out of step.
   EXPECT_EQ(in.getCurPos(), out.getCurPos());

   // A stream cut short leaves what it did not reach.
   BitStream cut(buf, 6);
   // Six bytes hold all of sizeX but just two of the four bytes of sizeY, so sizeY keeps its
   // constructed value of 1.0.
   DecalData partial;
   partial.unpackData(&cut);
   EXPECT_EQ(partial.sizeX, 2.5f);
   EXPECT_EQ(partial.sizeY, 1.0f);
}

TEST_F(DataBlockTest, DecalManagerQueue)
{
   DecalManager dm;
   EXPECT_TRUE(dm.getType() & 0x200);
   EXPECT_EQ(dm.mWorldBox.max.x, 10000000.0f);
   EXPECT_EQ(eval("return $pref::Decal::maxNumDecals;"), "256");
   EXPECT_EQ(eval("return $pref::decalsOn;"), "1");

   DecalData *a = new DecalData, *b = new DecalData;
   // Deleting a block reaches its decals through this global, so it must point at dm before the
   // delete below.
   gDecalManager = &dm;
   std::vector<DecalInstance *> all;
   for (int i = 0; i < 300; i++)   // past one pool block
   {
      DecalInstance *d = dm.allocateDecalInstance();
      // Every third decal uses a: 100 of the 300, which leaves 200 for b. Their allocTime values
      // run 1, 2, 4, 5 and so on, so a reordered queue would break the rising sequence checked
      // below.
      d->decalData = i % 3 == 0 ? a : b;
      d->allocTime = U32(i);
      dm.mDecalQueue.push_back(d);
   }
   EXPECT_EQ(dm.mFreePoolBlocks.size(), 2u);
   delete a;   // its decals leave the queue; the others keep their order
   ASSERT_EQ(dm.mDecalQueue.size(), 200u);
   U32 prev = 0;
   for (U32 i = 0; i < dm.mDecalQueue.size(); i++)
   {
      EXPECT_EQ(dm.mDecalQueue[i]->decalData, b);
      EXPECT_TRUE(i == 0 || dm.mDecalQueue[i]->allocTime > prev);
      prev = dm.mDecalQueue[i]->allocTime;
   }
   // Freed instances are handed out again before any new block.
   for (int i = 0; i < 100; i++)
      dm.allocateDecalInstance();
   // Deleting a freed 100 instances and the loop took 100, so the two blocks from before are
   // enough.
   EXPECT_EQ(dm.mFreePoolBlocks.size(), 2u);
   // Called directly, this empties the queue while b is still alive, so the delete that follows
   // has no decals left to remove.
   dm.dataDeleted(b);
   EXPECT_TRUE(dm.mDecalQueue.empty());
   delete b;
   // dm is a local, so the global has to be cleared before it goes out of scope or it would be
   // left dangling.
   gDecalManager = nullptr;
}
