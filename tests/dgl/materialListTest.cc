//-----------------------------------------------------------------------------
// Material lists: copies lock their textures, free lets every handle go,
// load fills only the slots it should, and the stream form round-trips and
// refuses damage without touching the list.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

#include "pngFixtures.h"
#include "dgl/materialList.h"
#include "dgl/gBitmap.h"
#include "console/console.h"
#include "core/stringTable.h"

namespace
{
using fixtures::MemStream;

class MaterialListTest : public ::testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      if (!StringTable)
         _StringTable::create();
      if (!Con::isActive())
         Con::init();
   }
   void SetUp() override
   {
      TextureManager::create();
      gDGLRender = false;   // bookkeeping only; uploads are the texture manager's tests
   }
   void TearDown() override
   {
      TextureManager::destroy();
      gDGLRender = true;
   }

   // A texture the manager already knows, so loadTexture finds it by name.
   static TextureObject *known(const char *name, TextureHandleType type = BitmapTexture)
   {
      return TextureManager::registerTexture(name, new GBitmap(4, 4), type, false);
   }
};

} // namespace

TEST_F(MaterialListTest, CopyLocksAndFreeReleases)
{
   TextureObject *grass = known("grass");
   MaterialList list;
   list.addMaterial("grass");
   list.addMaterial(nullptr);
   list.mTextureType = BitmapTexture;
   list.mClampToEdge = false;
   EXPECT_TRUE(list.load());
   EXPECT_EQ(list.getMaterial(0).getObject(), grass);
   EXPECT_EQ(grass->refCount, 1);

   {
      MaterialList copy(&list);
      EXPECT_EQ(grass->refCount, 2);
      ASSERT_EQ(copy.size(), 2u);
      EXPECT_STREQ(copy.getMaterialName(0), "grass");
      EXPECT_NE(copy.getMaterialName(0), list.getMaterialName(0));   // a copy of its own
      EXPECT_EQ(copy.getMaterialName(1), nullptr);
      EXPECT_TRUE(copy.getMaterial(1).isNull());
   }
   EXPECT_EQ(grass->refCount, 1);

   list.free();
   EXPECT_EQ(list.size(), 0u);
   EXPECT_EQ(list.mMaterials.size(), 0u);
   // The last handle let go of an unheld texture: it is gone.
   EXPECT_EQ(TextureDictionary::find(StringTable->insert("grass"), BitmapTexture, false), nullptr);
}

TEST_F(MaterialListTest, LoadLeavesSlotsItShouldNot)
{
   TextureObject *kept = known("kept", BitmapKeepTexture);
   known("other", BitmapKeepTexture);
   MaterialList list;
   list.mTextureType = BitmapKeepTexture;
   list.addMaterial("");
   list.addMaterial(nullptr);
   list.addMaterial("other");
   list.getMaterial(2) = kept;   // already holds a texture that keeps its bitmap

   list.load(0);
   list.load(1);
   list.load(2);
   list.load(99);
   EXPECT_TRUE(list.getMaterial(0).isNull());
   EXPECT_TRUE(list.getMaterial(1).isNull());
   EXPECT_EQ(list.getMaterial(2).getObject(), kept);

   // A slot whose texture dropped its bitmap takes the one the name finds.
   TextureObject *oldTex = known("old");
   TextureObject *newTex = known("new");
   MaterialList swap;
   swap.addMaterial("new");
   swap.getMaterial(0) = oldTex;
   TextureHandle keepOld(oldTex);
   swap.load(0);
   EXPECT_EQ(swap.getMaterial(0).getObject(), newTex);
   EXPECT_EQ(newTex->refCount, 1);
   EXPECT_EQ(oldTex->refCount, 1);   // only the test's own handle is left

   // A name nothing answers to leaves the slot alone.
   MaterialList missing;
   missing.addMaterial("nowhere");
   missing.load(0);
   EXPECT_TRUE(missing.getMaterial(0).isNull());
}

TEST_F(MaterialListTest, StreamFormRoundTrips)
{
   MaterialList list;
   list.addMaterial("stone");
   list.addMaterial(nullptr);
   list.addMaterial("wood/oak");
   MemStream out;
   ASSERT_TRUE(list.write(out));
   EXPECT_EQ(out.bytes.size(), 1u + 4u + (1 + 5) + 1 + (1 + 8));

   MemStream in(out.bytes);
   MaterialList back;
   ASSERT_TRUE(back.read(in));
   ASSERT_EQ(back.size(), 3u);
   EXPECT_STREQ(back.getMaterialName(0), "stone");
   EXPECT_EQ(back.getMaterialName(1), nullptr);
   EXPECT_STREQ(back.getMaterialName(2), "wood/oak");
   EXPECT_EQ(back.mMaterials.size(), 3u);
}

TEST_F(MaterialListTest, DamagedStreamsAreRefused)
{
   MaterialList good;
   good.addMaterial("stone");
   good.addMaterial("sand");
   MemStream out;
   ASSERT_TRUE(good.write(out));
   const std::vector<uint8_t> bytes = out.bytes;

   std::vector<std::pair<const char *, std::vector<uint8_t>>> cases;
   cases.push_back({"empty", {}});
   cases.push_back({"version only", {1}});
   cases.push_back({"wrong version", [&] { auto b = bytes; b[0] = 2; return b; }()});
   cases.push_back({"count cut short", {1, 2, 0}});
   cases.push_back({"count too large", {1, 0xFF, 0xFF, 0xFF, 0xFF}});
   cases.push_back({"last name cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)});
   cases.push_back({"a name missing", std::vector<uint8_t>(bytes.begin(), bytes.end() - 5)});
   for (auto &c : cases)
   {
      SCOPED_TRACE(c.first);
      MaterialList list;
      list.addMaterial("untouched");
      MemStream in(c.second);
      EXPECT_FALSE(list.read(in));
      ASSERT_EQ(list.size(), 1u);
      EXPECT_STREQ(list.getMaterialName(0), "untouched");
      MemStream again(c.second);
      EXPECT_EQ(constructMaterialList(again), nullptr);
   }
}
