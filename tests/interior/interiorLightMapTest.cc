//-----------------------------------------------------------------------------
// Light maps of drawn interiors: the light-map manager's tables and their
// handle rewriting, client instances coming and going in any order while
// the interior is loaded, freed and loaded again, and light maps rebuilt
// after a light changes, read back from the OpenGL texture.
//-----------------------------------------------------------------------------
#include "instanceFixture.h"
#include "dgl/glTestContext.h"

#include <GL/gl.h>
#include <algorithm>
#include <functional>

#include "dgl/gBitmap.h"
#include "dgl/gTexManager.h"
#include "core/fileStream.h"
#include "dgl/materialList.h"
#include "dgl/materialPropertyMap.h"
#include "interior/interiorLMManager.h"

namespace
{

// A bare interior holding n light maps of one colour each.
Interior *interiorWithMaps(U32 n, U8 value)
{
   Interior *it = new Interior;
   for (U32 i = 0; i < n; i++)
   {
      GBitmap *bmp = new GBitmap(8, 8, false, GBitmap::RGB);
      dMemset(bmp->pBits, value + i, bmp->levelSize(0));
      it->mLightmaps.push_back(bmp);
   }
   return it;
}

class LMManagerTest : public fixtures::InstanceTest
{
};

TEST_F(LMManagerTest, TheBaseEntryOwnsTheLightMapsAndInstancesFallBackToIt)
{
   const U32 before = gInteriorLMManager.getNumInteriors();
   Interior *it = interiorWithMaps(2, 10);
   gInteriorLMManager.addInterior(it->mLMHandle, 2, it);
   const U32 h = it->mLMHandle;
   ASSERT_NE(h, InteriorLMManager::NoHandle);
   EXPECT_EQ(it->mLightmaps.size(), 0u);   // the textures own the bitmaps now
   ASSERT_EQ(gInteriorLMManager.getNumInstances(h), 1u);

   char name[256];
   dSprintf(name, sizeof(name), "%p_0_lm_1.png", static_cast<void *>(it));
   TextureHandle *base1 = gInteriorLMManager.getHandle(h, 0, 1);
   ASSERT_NE(base1, nullptr);
   EXPECT_STREQ(base1->getName(), name);
   ASSERT_NE(base1->getBitmap(), nullptr);
   EXPECT_EQ(base1->getBitmap()->pBits[0], 11);

   U32 inst = InteriorLMManager::NoHandle;
   gInteriorLMManager.addInstance(h, inst, nullptr);
   EXPECT_EQ(inst, 1u);
   EXPECT_EQ(gInteriorLMManager.getHandles(h, inst)[1], nullptr);
   EXPECT_EQ(gInteriorLMManager.getHandle(h, inst, 1), base1);   // a null handle: the base's texture

   // Destroying the interior takes its entry, its instances' and its textures.
   delete it;
   EXPECT_EQ(inst, InteriorLMManager::NoHandle);
   EXPECT_EQ(gInteriorLMManager.getNumInteriors(), before);
   EXPECT_EQ(TextureDictionary::find(StringTable->insert(name), BitmapKeepTexture, false), nullptr);
}

TEST_F(LMManagerTest, AnEntryMovedIntoAFreedSlotHasItsOwnersHandleRewritten)
{
   const U32 n = gInteriorLMManager.getNumInteriors();
   Interior *a = interiorWithMaps(1, 0), *b = interiorWithMaps(1, 0), *c = interiorWithMaps(1, 0);
   gInteriorLMManager.addInterior(a->mLMHandle, 1, a);
   gInteriorLMManager.addInterior(b->mLMHandle, 1, b);
   gInteriorLMManager.addInterior(c->mLMHandle, 1, c);
   EXPECT_EQ(c->mLMHandle, n + 2);

   // Instances: the base entry is 0; two more make three entries.
   U32 first = 99, second = 99;
   gInteriorLMManager.addInstance(b->mLMHandle, first, nullptr);
   gInteriorLMManager.addInstance(b->mLMHandle, second, nullptr);
   ASSERT_EQ(second, 2u);
   gInteriorLMManager.removeInstance(b->mLMHandle, 0);
   EXPECT_EQ(second, 0u);    // the third moved into slot 0
   EXPECT_EQ(first, 1u);
   EXPECT_EQ(gInteriorLMManager.getNumInstances(b->mLMHandle), 2u);
   gInteriorLMManager.removeInstance(b->mLMHandle, 1);
   EXPECT_EQ(first, InteriorLMManager::NoHandle);

   gInteriorLMManager.removeInterior(a->mLMHandle);
   EXPECT_EQ(a->mLMHandle, InteriorLMManager::NoHandle);
   EXPECT_EQ(c->mLMHandle, n);   // the last interior took the freed slot
   EXPECT_EQ(b->mLMHandle, n + 1);
   EXPECT_EQ(gInteriorLMManager.mInteriors[n]->mInterior, c);
   delete a;
   delete b;
   delete c;
   EXPECT_EQ(gInteriorLMManager.getNumInteriors(), n);
}

const char *litText()
{
   static std::string text = std::string(fixtures::threeRoomsText()) +
                             "light lamp ramp 1000\n"
                             "state 0 0 0 0 middle\n"
                             "state 1000 100 50 0 middle\n"
                             "light siren ramp 1000 alarm\n"
                             "state 0 0 0 0 west\n"
                             "state 1000 100 0 0 west\n";
   return text.c_str();
}

class LightMapInstanceTest : public fixtures::InstanceTest
{
 protected:
   U32 mCRC = 0;
   void SetUp() override
   {
      InstanceTest::SetUp();
      writeInterior("lit.eif", litText());
      InteriorInstance *server = place("lit.eif");
      ASSERT_NE(server, nullptr);
      mCRC = server->mCRC;
      server->deleteObject();
   }
   InteriorInstance *placeGhost(const char *name = "lit.eif")
   {
      InteriorInstance *ghost = new InteriorInstance;
      ghost->getNetFlags().set(NetObject::GhostCopy);
      ghost->mInteriorFileName = StringTable->insert(name);
      ghost->mCRC = mCRC;
      if (!ghost->registerObject())
      {
         delete ghost;
         return nullptr;
      }
      return ghost;
   }
   // Each live ghost's entry names it, and the table holds exactly them.
   void expectEntries(Interior *it, const std::vector<InteriorInstance *> &live)
   {
      ASSERT_NE(it->mLMHandle, InteriorLMManager::NoHandle);
      const InteriorLMManager::InteriorLMInfo *info = gInteriorLMManager.mInteriors[it->mLMHandle];
      EXPECT_EQ(info->mInterior, it);
      ASSERT_EQ(info->mInstances.size(), live.size() + 1);
      EXPECT_EQ(info->mInstances[0]->mInstance, nullptr);
      for (InteriorInstance *g : live)
      {
         ASSERT_LT(g->mLMHandle, info->mInstances.size());
         EXPECT_EQ(info->mInstances[g->mLMHandle]->mInstance, g);
      }
   }
};

TEST_F(LightMapInstanceTest, GhostsComeAndGoInAnyOrderAndTheInteriorCanBeFreedAndLoadedAgain)
{
   // Removal orders of three ghosts: first to last, last to first, middle first.
   const std::vector<std::vector<int>> orders = { { 0, 1, 2 }, { 2, 1, 0 }, { 1, 0, 2 }, { 1, 2, 0 } };
   const U32 before = gInteriorLMManager.getNumInteriors();
   for (const std::vector<int> &order : orders)
   {
      std::vector<InteriorInstance *> live;
      for (int i = 0; i < 3; i++)
      {
         InteriorInstance *g = placeGhost();
         ASSERT_NE(g, nullptr);
         live.push_back(g);
      }
      Interior *it = live[0]->getInterior(0);
      EXPECT_TRUE(it->mPreppedForRender);
      EXPECT_EQ(it->mLMCoords.size(), it->mWindings.size());
      EXPECT_EQ(live[0]->mMaterialMaps.size(), 1u);
      expectEntries(it, live);
      std::vector<InteriorInstance *> all = live;
      for (int k : order)
      {
         live.erase(std::find(live.begin(), live.end(), all[k]));
         all[k]->deleteObject();
         expectEntries(it, live);
      }
      // No instance holds the interior: the resource manager frees it, and
      // with it the manager's entry; the next ghost loads it afresh.
      ResourceManager->purge();
      EXPECT_EQ(gInteriorLMManager.getNumInteriors(), before);
   }
   InteriorInstance *again = placeGhost();
   ASSERT_NE(again, nullptr);
   expectEntries(again->getInterior(0), { again });
   again->deleteObject();
   ResourceManager->purge();
   EXPECT_EQ(gInteriorLMManager.getNumInteriors(), before);
}

TEST_F(LightMapInstanceTest, ServerInstancesHoldNoLightMapEntries)
{
   const U32 before = gInteriorLMManager.getNumInteriors();
   InteriorInstance *server = place("lit.eif");
   ASSERT_NE(server, nullptr);
   EXPECT_EQ(server->mLMHandle, InteriorLMManager::NoHandle);
   EXPECT_FALSE(server->getInterior(0)->mPreppedForRender);
   EXPECT_EQ(gInteriorLMManager.getNumInteriors(), before);
}

TEST_F(LightMapInstanceTest, PreparingForDrawingLoadsTexturesEnvironmentMapsAndCoordinates)
{
   // A 16-wide texture for "tile" (the middle room), and an environment map
   // for it in the material property map.
   mkdir("textures", 0777);
   GBitmap tile(16, 8, false, GBitmap::RGB);
   dMemset(tile.pBits, 200, tile.levelSize(0));
   FileStream png;
   ASSERT_TRUE(png.open("textures/tile.png", FileStream::Write));
   ASSERT_TRUE(tile.writePNG(png));
   png.close();
   ResourceManager->registerExtension(".png", constructBitmapPNG);
   ResourceManager->setModPaths(".");
   MaterialPropertyMap *props = new MaterialPropertyMap;
   ASSERT_TRUE(props->registerObject("MaterialPropertyMap"));
   const char *mapping[] = { "tile", "environment: special/chrome 0.4" };
   ASSERT_TRUE(props->addMapping(2, mapping));

   InteriorInstance *g = placeGhost();
   ASSERT_NE(g, nullptr);
   Interior *it = g->getInterior(0);
   EXPECT_TRUE(it->mPreppedForRender);
   EXPECT_TRUE(it->prepForRendering());   // once only: nothing registered twice
   EXPECT_EQ(gInteriorLMManager.getNumInstances(it->mLMHandle), 2u);

   U32 tileIndex = ~0u, tileSurfaces = 0;
   for (U32 m = 0; m < it->mMaterialList->size(); m++)
      if (!dStricmp(it->mMaterialList->getMaterialName(m), "tile"))
         tileIndex = m;
   ASSERT_NE(tileIndex, ~0u);
   EXPECT_EQ(it->mMaterialList->mTextureType, InteriorTexture);
   EXPECT_EQ(it->mMaterialList->getMaterial(tileIndex).getWidth(), 16u);
   ASSERT_EQ(it->mEnvironMaps.size(), it->mMaterialList->size());
   EXPECT_EQ(it->mValidEnvironMaps, 1u);
   for (U32 m = 0; m < it->mEnvironMaps.size(); m++)
   {
      EXPECT_EQ(it->mEnvironMaps[m] != nullptr, m == tileIndex) << m;
      EXPECT_FLOAT_EQ(it->mEnvironFactors[m], m == tileIndex ? 0.4f : 1.0f) << m;
   }
   EXPECT_NE(it->mWhite, nullptr);
   EXPECT_NE(it->mLightFalloff, nullptr);

   // Texture planes repeat every 4 units: length 0.25 times 16 texels on the
   // tile surfaces, 0 on those without a texture.
   for (const Interior::Surface &surf : it->mSurfaces)
      tileSurfaces += surf.textureIndex == tileIndex;
   EXPECT_NEAR(it->mAveTexGenLength, 0.25f * 16 * tileSurfaces / it->mSurfaces.size(), 1e-4f);

   // Light-map coordinates of every winding point fall in its surface's region.
   for (U32 s = 0; s < it->mSurfaces.size(); s++)
   {
      const Interior::Surface &surf = it->mSurfaces[s];
      for (U32 j = 0; j < surf.windingCount; j++)
      {
         const Point2F &uv = it->mLMCoords[surf.windingStart + j];
         const Point3F &p = it->mPoints[it->mWindings[surf.windingStart + j]].point;
         const Interior::TexGenPlanes &tg = it->mTexGenEQs[surf.texGenIndex];
         const Point2F &st = it->mTextureCoords[surf.windingStart + j];
         EXPECT_FLOAT_EQ(st.x, tg.planeX.x * p.x + tg.planeX.y * p.y + tg.planeX.z * p.z + tg.planeX.d) << s;
         EXPECT_FLOAT_EQ(st.y, tg.planeY.x * p.x + tg.planeY.y * p.y + tg.planeY.z * p.z + tg.planeY.d) << s;
         // Coordinates run over the map's own size (a map may keep fewer rows).
         TextureHandle *map = gInteriorLMManager.getHandle(it->mLMHandle, g->mLMHandle, it->mNormalLMapIndices[s]);
         ASSERT_NE(map, nullptr);
         const F32 w = F32(map->getWidth()), h = F32(map->getHeight());
         EXPECT_GE(uv.x * w, surf.mapOffsetX - 1e-3f) << s;
         EXPECT_LE(uv.x * w, surf.mapOffsetX + surf.mapSizeX + 1e-3f) << s;
         EXPECT_GE(uv.y * h, surf.mapOffsetY - 1e-3f) << s;
         EXPECT_LE(uv.y * h, surf.mapOffsetY + surf.mapSizeY + 1e-3f) << s;
      }
   }
   // The instance draws with its own copy of the material list.
   ASSERT_EQ(g->mMaterialMaps.size(), 1u);
   EXPECT_EQ(g->mMaterialMaps[0]->getMaterial(tileIndex), it->mMaterialList->getMaterial(tileIndex));
   g->deleteObject();
   props->deleteObject();
}

// Rebuilding on the real context: the texture read back must hold the base
// colour everywhere but in the regions of the surfaces the light reaches.
class LightMapRebuildTest : public LightMapInstanceTest
{
 protected:
   InteriorInstance *ghost = nullptr;
   Interior *it = nullptr;
   void SetUp() override
   {
      LightMapInstanceTest::SetUp();
      std::string why;
      if (!GLTest::acquire(&why))
         GTEST_SKIP() << why;
      ghost = placeGhost();
      ASSERT_NE(ghost, nullptr);
      it = ghost->getInterior(0);
      for (U32 s = 0; s < ghost->mLightInfo[0].mSurfaceInvalid.size(); s++)
         ghost->mLightInfo[0].mSurfaceInvalid[s] = false;
   }
   void TearDown() override
   {
      if (ghost)
         ghost->deleteObject();
      Con::setBoolVariable("$pref::OpenGL::disableSubImage", false);
      LightMapInstanceTest::TearDown();
   }
   TextureObject *texture() { return gInteriorLMManager.getHandle(it->mLMHandle, ghost->mLMHandle, 0)->getObject(); }
   std::vector<U8> readBack()
   {
      TextureObject *tex = texture();
      EXPECT_NE(tex->texGLName, 0u);
      std::vector<U8> out(tex->texWidth * tex->texHeight * 3);
      glBindTexture(GL_TEXTURE_2D, tex->texGLName);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, out.data());
      return out;
   }
   void drawAll(const std::function<bool(U32)> &drawn)
   {
      sgActivePolyListSize = 0;
      for (U32 s = 0; s < it->mSurfaces.size(); s++)
         if (drawn(s))
            sgActivePolyList[sgActivePolyListSize++] = U16(s);
      ghost->downloadLightmaps(nullptr, it, ghost->mLightInfo[0]);
   }
   // The light each surface gets: +lit over the base 64 in its region.
   std::vector<U8> expected(const std::function<ColorI(U32)> &added)
   {
      TextureObject *tex = texture();
      std::vector<U8> out(tex->texWidth * tex->texHeight * 3, 64);
      for (U32 s = 0; s < it->mSurfaces.size(); s++)
      {
         const Interior::Surface &surf = it->mSurfaces[s];
         const ColorI c = added(s);
         for (U32 y = 0; y < surf.mapSizeY; y++)
            for (U32 x = 0; x < surf.mapSizeX; x++)
            {
               U8 *p = &out[((surf.mapOffsetY + y) * tex->texWidth + surf.mapOffsetX + x) * 3];
               p[0] = U8(64 + c.red);
               p[1] = U8(64 + c.green);
               p[2] = U8(64 + c.blue);
            }
      }
      return out;
   }
   bool lit(U32 s, U32 light)   // the surface has a slot of that light's last state
   {
      const Interior::AnimatedLight &l = it->mAnimatedLights[light];
      const Interior::LightState &st = it->mLightStates[l.stateIndex + 1];
      for (U32 k = st.dataIndex; k < st.dataIndex + st.dataCount; k++)
         if (it->mStateData[k].surfaceIndex == s)
            return true;
      return false;
   }
   U32 countLit(U32 light)
   {
      U32 n = 0;
      for (U32 s = 0; s < it->mSurfaces.size(); s++)
         n += lit(s, light);
      return n;
   }
};

TEST_F(LightMapRebuildTest, ALampSwitchedOnIsMergedIntoTheTextureOfTheSurfacesDrawn)
{
   ASSERT_EQ(it->mLightmaps.size(), 0u);
   ASSERT_GT(countLit(0), 0u);
   EXPECT_EQ(readBack(), expected([](U32) { return ColorI(0, 0, 0, 0); }));

   ghost->activateLight(0, 0);
   ghost->updateAllLights(1000);   // the ramp at its last state: (100, 50, 0) at full intensity
   // Drawn: every surface but one lit one, which keeps its mark.
   U32 skipped = 0;
   while (!lit(skipped, 0))
      skipped++;
   drawAll([&](U32 s) { return s != skipped; });
   EXPECT_TRUE(ghost->mLightInfo[0].mSurfaceInvalid[skipped]);
   EXPECT_EQ(readBack(), expected([&](U32 s) {
                return lit(s, 0) && s != skipped ? ColorI(100, 50, 0, 0) : ColorI(0, 0, 0, 0);
             }));

   // Drawn next frame: rebuilt then.
   drawAll([&](U32 s) { return s == skipped; });
   EXPECT_FALSE(ghost->mLightInfo[0].mSurfaceInvalid[skipped]);
   const std::vector<U8> lampOn = expected([&](U32 s) { return lit(s, 0) ? ColorI(100, 50, 0, 0) : ColorI(0, 0, 0, 0); });
   EXPECT_EQ(readBack(), lampOn);
   // The base bitmap is unchanged: the next rebuild starts from it.
   EXPECT_EQ(texture()->bitmap->pBits[(it->mSurfaces[skipped].mapOffsetY * 256 + it->mSurfaces[skipped].mapOffsetX) * 3],
             64);

   // Off again: rebuilt to the base colour.
   ghost->deactivateLight(0, 0);
   drawAll([](U32) { return true; });
   EXPECT_EQ(readBack(), expected([](U32) { return ColorI(0, 0, 0, 0); }));

   // The same through whole-level uploads.
   Con::setBoolVariable("$pref::OpenGL::disableSubImage", true);
   ghost->activateLight(0, 0);
   ghost->updateAllLights(1000);
   drawAll([](U32) { return true; });
   const std::vector<U8> got = readBack();
   U32 diffs = 0, firstDiff = 0;
   for (U32 i = 0; i < got.size(); i++)
      if (got[i] != lampOn[i] && !diffs++)
         firstDiff = i;
   EXPECT_EQ(diffs, 0u) << "first at byte " << firstDiff << ": " << int(got[firstDiff]) << " for "
                        << int(lampOn[firstDiff]);
}

TEST_F(LightMapRebuildTest, InAlarmModeOnlyAlarmStatesContribute)
{
   ASSERT_GT(countLit(1), 0u);
   ghost->activateLight(0, 0);
   ghost->mAlarmState = true;
   ghost->updateAllLights(1000);   // in alarm mode the siren runs, the lamp does not
   for (U32 s = 0; s < it->mSurfaces.size(); s++)
      ghost->mLightInfo[0].mSurfaceInvalid[s] = true;
   drawAll([](U32) { return true; });
   EXPECT_EQ(readBack(), expected([&](U32 s) { return lit(s, 1) ? ColorI(100, 0, 0, 0) : ColorI(0, 0, 0, 0); }));
   // Every mark is cleared by drawing, also on surfaces without lights.
   for (U32 s = 0; s < it->mSurfaces.size(); s++)
      EXPECT_FALSE(ghost->mLightInfo[0].mSurfaceInvalid[s]) << s;
}

}
