//-----------------------------------------------------------------------------
// Texture manager: sharing and lifetimes, level skipping by kind, the console
// settings, and (on a real context) what reaches OpenGL: padding, the level
// range, the small texture, formats, filters and wrapping.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

#include "glTestContext.h"
#include "dgl/gTexManager.h"
#include "dgl/gBitmap.h"
#include "dgl/gPalette.h"
#include "console/console.h"
#include "core/fileStream.h"
#include "core/frameAllocator.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"

namespace
{

// A bitmap whose bytes count up from `seed`, so any shifted or padded row shows.
GBitmap *makeBitmap(U32 w, U32 h, GBitmap::BitmapFormat format = GBitmap::RGB, U8 seed = 1)
{
   GBitmap *b = new GBitmap(w, h, false, format);
   for (U32 i = 0; i < b->byteSize; i++)
      b->pBits[i] = U8(seed + i * 7);
   return b;
}

std::string call(std::vector<std::string> args)
{
   std::vector<const char *> argv;
   for (auto &a : args)
      argv.push_back(a.c_str());
   const char *r = Con::execute(S32(argv.size()), argv.data());
   return r ? r : "";
}

U32 textureCount()
{
   U32 n = 0;
   for (TextureObject *t = TextureDictionary::smTOList; t; t = t->next)
      n++;
   return n;
}

GLint levelParam(GLint level, GLenum pname)
{
   GLint v = -1;
   glGetTexLevelParameteriv(GL_TEXTURE_2D, level, pname, &v);
   return v;
}

GLint texParam(GLenum pname)
{
   GLint v = -1;
   glGetTexParameteriv(GL_TEXTURE_2D, pname, &v);
   return v;
}

// Levels that hold an image, counted from 0 until one is missing.
U32 definedLevels()
{
   U32 n = 0;
   while (n < 16 && levelParam(GLint(n), GL_TEXTURE_WIDTH) > 0)
      n++;
   return n;
}

class TexManagerTest : public ::testing::Test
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
      sgTextureDetailLevel = sgSkyTextureDetailLevel = sgInteriorTextureDetailLevel = 0;
      sgAllowTexCompression = sgForce16BitTexture = sgForcePalettedTexture = false;
      sgTextureAnisotropy = 0.0f;
      gDGLRender = true;
   }
   void TearDown() override
   {
      TextureManager::destroy();
      gDGLRender = true;
      if (DGLCaps::isReady())
      {
         EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
      }
   }
};

// Texture files under a scratch "textures/" directory, catalogued by hand.
class TexLoadTest : public TexManagerTest
{
 protected:
   std::string dir;

   void SetUp() override
   {
      TexManagerTest::SetUp();
      char tmpl[] = "/tmp/texManagerTestXXXXXX";
      ASSERT_NE(mkdtemp(tmpl), nullptr);
      dir = tmpl;
      FrameAllocator::init(0x200000);   // the PNG reader decodes into it
      ResManager::create();
      ResourceManager->registerExtension(".png", constructBitmapPNG);
   }
   void TearDown() override
   {
      TexManagerTest::TearDown();
      ResManager::destroy();
      FrameAllocator::destroy();
      for (const char *f : {"brick.png", "brick.jpg", "flag.gif"})
         std::remove((dir + "/" + f).c_str());
      rmdir(dir.c_str());
   }
   void addPng(const char *name, U32 w, U32 h)
   {
      GBitmap *b = makeBitmap(w, h);
      FileStream fs;
      ASSERT_TRUE(fs.open((dir + "/" + name).c_str(), FileStream::Write));
      ASSERT_TRUE(b->writePNG(fs));
      fs.close();
      delete b;
      ResourceObject *obj = ResourceManager->createResource(StringTable->insert("textures"), StringTable->insert(name),
                                                            StringTable->insert(dir.c_str()), StringTable->insert(name));
      obj->flags |= ResourceObject::ResFlagFile;
   }
};

} // namespace

TEST_F(TexLoadTest, SharedByNameKindAndClamp)
{
   gDGLRender = false;
   addPng("brick.png", 8, 4);
   TextureObject *a = TextureManager::loadTexture("brick", BitmapTexture, false);
   ASSERT_NE(a, nullptr);
   EXPECT_EQ(a->refCount, 0);   // loading locks nothing
   EXPECT_EQ(a->bitmapWidth, 8u);
   EXPECT_EQ(a->texFileName, StringTable->insert("brick"));
   EXPECT_EQ(TextureManager::loadTexture("BRICK", BitmapTexture, false), a);   // names are interned without case
   TextureObject *mesh = TextureManager::loadTexture("brick", MeshTexture, false);
   TextureObject *clamped = TextureManager::loadTexture("brick", BitmapTexture, true);
   EXPECT_NE(mesh, a);
   EXPECT_NE(clamped, a);
   EXPECT_NE(clamped, mesh);
   EXPECT_EQ(TextureManager::loadTexture("brick", MeshTexture, false), mesh);
   EXPECT_EQ(textureCount(), 3u);

   EXPECT_EQ(TextureManager::loadTexture("stone", BitmapTexture, false), nullptr);
   EXPECT_EQ(TextureManager::loadTexture(nullptr, BitmapTexture, false), nullptr);
   EXPECT_EQ(TextureManager::loadTexture(std::string(600, 'x').c_str(), BitmapTexture, false), nullptr);
   EXPECT_EQ(textureCount(), 3u);
}

// Stand-in loaders that ignore the bytes: one marks which suffix was found,
// the other hands back a paletted image.
static ResourceInstance *constructMarkedBitmap(Stream &)
{
   return new GBitmap(3, 3);
}

static ResourceInstance *constructPalettedBitmap(Stream &)
{
   GBitmap *b = new GBitmap(2, 1, false, GBitmap::Palettized);
   b->pBits[0] = 0;
   b->pBits[1] = 1;
   GPalette *pal = new GPalette;
   pal->getColor(1).set(9, 8, 7);
   b->setPalette(pal);
   return b;
}

TEST_F(TexLoadTest, SuffixOrderAndPalettedConversion)
{
   gDGLRender = false;
   addPng("brick.png", 8, 4);
   addPng("brick.jpg", 8, 4);
   ResourceManager->registerExtension(".jpg", constructMarkedBitmap);
   TextureObject *t = TextureManager::loadTexture("brick", BitmapKeepTexture, false);
   ASSERT_NE(t, nullptr);
   EXPECT_EQ(t->bitmapWidth, 3u);   // ".jpg" is tried before ".png"

   ResourceManager->registerExtension(".gif", constructPalettedBitmap);
   addPng("flag.gif", 2, 1);
   TextureObject *p = TextureManager::loadTexture("flag", BitmapKeepTexture, false);
   ASSERT_NE(p, nullptr);
   ASSERT_NE(p->bitmap, nullptr);
   if (!DGLCaps::palettedTextureAvailable())
   {
      EXPECT_EQ(p->bitmap->internalFormat, GBitmap::RGB);
      EXPECT_EQ(p->bitmap->pBits[3], 9);
   }
}

TEST_F(TexManagerTest, AnonymousTexturesAreNeverShared)
{
   gDGLRender = false;
   TextureObject *a = TextureManager::registerTexture(nullptr, makeBitmap(4, 4), RegisteredTexture, false);
   TextureObject *b = TextureManager::registerTexture(nullptr, makeBitmap(4, 4), RegisteredTexture, false);
   ASSERT_NE(a, nullptr);
   EXPECT_NE(a, b);
   EXPECT_EQ(a->texFileName, nullptr);
   EXPECT_EQ(TextureManager::registerTexture("x", nullptr, RegisteredTexture, false), nullptr);

   // A named re-registration reuses the record and takes the new bitmap.
   GBitmap *second = makeBitmap(16, 2);
   TextureObject *n1 = TextureManager::registerTexture("named", makeBitmap(4, 4), BitmapKeepTexture, false);
   TextureObject *n2 = TextureManager::registerTexture("named", second, BitmapKeepTexture, false);
   EXPECT_EQ(n1, n2);
   EXPECT_EQ(n2->bitmap, second);
   EXPECT_EQ(n2->bitmapWidth, 16u);
   EXPECT_EQ(textureCount(), 3u);
}

TEST_F(TexManagerTest, HandlesFreeUnheldTexturesAtZero)
{
   gDGLRender = false;
   {
      TextureHandle h("plain", makeBitmap(4, 4), BitmapKeepTexture);
      ASSERT_FALSE(h.isNull());
      EXPECT_EQ(h.getObject()->refCount, 1);
      TextureHandle copy(h);
      TextureHandle assigned;
      assigned = h;
      EXPECT_EQ(h.getObject()->refCount, 3);
      copy.unlock();
      EXPECT_TRUE(copy.isNull());
      EXPECT_EQ(h.getObject()->refCount, 2);
      assigned = h;   // the same texture: no change
      EXPECT_EQ(h.getObject()->refCount, 2);
   }
   EXPECT_EQ(textureCount(), 0u);
   EXPECT_EQ(TextureDictionary::find(StringTable->insert("plain"), BitmapKeepTexture, false), nullptr);
}

TEST_F(TexManagerTest, HeldMeshTexturesWaitForClearHolds)
{
   gDGLRender = false;
   TextureObject *held = nullptr;
   {
      TextureHandle h("mesh", makeBitmap(8, 8), MeshTexture);
      held = h.getObject();
      EXPECT_TRUE(held->holding);
   }
   EXPECT_EQ(textureCount(), 1u);   // held with no handles

   TextureHandle live("busy", makeBitmap(8, 8), MeshTexture);
   TextureHandle plain("plain", makeBitmap(8, 8), RegisteredTexture);
   EXPECT_EQ(TextureDictionary::clearHolds(), 1u);
   EXPECT_EQ(textureCount(), 2u);
   EXPECT_FALSE(live.getObject()->holding);   // only loses its hold
   EXPECT_EQ(TextureDictionary::clearHolds(), 0u);

   // The console command does the same; the busy texture now dies with its handle.
   TextureHandle again("mesh", makeBitmap(8, 8), MeshTexture);
   again.unlock();
   EXPECT_EQ(textureCount(), 3u);
   call({"clearTextureHolds"});
   EXPECT_EQ(textureCount(), 2u);
   live.unlock();
   EXPECT_EQ(textureCount(), 1u);
}

TEST_F(TexManagerTest, UnbalancedHoldIsFatal)
{
   gDGLRender = false;
   TextureObject *obj = TextureManager::registerTexture("mesh", makeBitmap(4, 4), MeshTexture, false);
   // The software renderer may have started threads; the child starts afresh.
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(
      {
         PlatformAssert::create();
         TextureHandle h(obj);
         h.unlock();
         obj->refCount = 0;
         TextureHandle extra;
         extra = obj;
         obj->refCount = 0;   // as though one lock was lost
         extra.unlock();
      },
#ifdef _WIN32
      // The framework's Windows form reads only simple patterns, without classes.
      ::testing::ExitedWithCode(1), "Texture holding out of balance: -1 \\(0x\\w+\\)");
#else
      ::testing::ExitedWithCode(1), "Texture holding out of balance: -1 \\(0x[0-9a-f]+\\)");
#endif
}

// Which top levels are skipped, by kind and setting; and the sizes that follow.
TEST_F(TexManagerTest, SkippedLevelsByKind)
{
   gDGLRender = false;
   sgTextureDetailLevel = 2;
   sgSkyTextureDetailLevel = 3;
   sgInteriorTextureDetailLevel = 1;
   struct Case
   {
      TextureHandleType type;
      U32 w, h;
      U32 skipped;
   } cases[] = {
      {MeshTexture, 256, 256, 2},     {RegisteredTexture, 256, 256, 2}, {ZeroBorderTexture, 256, 256, 2},
      {SkyTexture, 256, 256, 3},      {InteriorTexture, 256, 256, 1},   {DetailTexture, 256, 256, 0},
      {TerrainTexture, 256, 256, 0},  {BitmapTexture, 256, 256, 0},     {BitmapKeepTexture, 256, 256, 0},
      {BitmapNoDownloadTexture, 256, 256, 0},
      {MeshTexture, 2, 2, 1},         // a two-level chain cannot skip more than one
      {MeshTexture, 100, 60, 2},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::Message() << "kind " << c.type << " " << c.w << "x" << c.h);
      GBitmap *bmp = makeBitmap(c.w, c.h);
      TextureObject *obj = TextureManager::registerTexture(nullptr, bmp, c.type, false);
      ASSERT_NE(obj, nullptr);
      EXPECT_EQ(obj->downloadedWidth, std::max(c.w >> c.skipped, 1u));
      EXPECT_EQ(obj->downloadedHeight, std::max(c.h >> c.skipped, 1u));
      EXPECT_EQ(obj->texGLName, 0u);   // no renderer: never uploaded, still registered
      const bool keeps = c.type == BitmapKeepTexture || c.type == BitmapNoDownloadTexture;
      EXPECT_EQ(obj->bitmap != nullptr, keeps);
      TextureManager::freeTexture(obj);
      if (c.type == TerrainTexture)
         delete bmp;   // terrain bitmaps stay with their owner
   }

   // A kept bitmap shows whether the kind was given a chain, and with a frame.
   TextureObject *keep = TextureManager::registerTexture(nullptr, makeBitmap(8, 8), BitmapKeepTexture, false);
   EXPECT_EQ(keep->bitmap->numMipLevels, 1u);
}

// A terrain texture's bitmap stays with its owner.
TEST_F(TexManagerTest, TerrainBitmapIsNotDeleted)
{
   gDGLRender = false;
   GBitmap *owned = makeBitmap(8, 8);
   TextureObject *obj = TextureManager::registerTexture("terrain", owned, TerrainTexture, false);
   EXPECT_EQ(obj->bitmap, nullptr);
   EXPECT_EQ(owned->numMipLevels, 1u);   // no chain for terrain
   TextureManager::freeTexture(obj);
   EXPECT_EQ(owned->width, 8u);          // still alive
   delete owned;
}

TEST_F(TexManagerTest, ConsoleSettings)
{
   struct Case
   {
      const char *fn, *arg;
      std::function<double()> read;
      double expected;
   } cases[] = {
      {"setOpenGLMipReduction", "9", [] { return double(sgTextureDetailLevel); }, 5},
      {"setOpenGLMipReduction", "-3", [] { return double(sgTextureDetailLevel); }, 0},
      {"setOpenGLMipReduction", "2", [] { return double(sgTextureDetailLevel); }, 2},
      {"setOpenGLSkyMipReduction", "4", [] { return double(sgSkyTextureDetailLevel); }, 4},
      {"setOpenGLInteriorMipReduction", "7", [] { return double(sgInteriorTextureDetailLevel); }, 5},
      {"setOpenGLAnisotropy", "2.5", [] { return double(sgTextureAnisotropy); }, 1.0},
      {"setOpenGLAnisotropy", "-1", [] { return double(sgTextureAnisotropy); }, 0.0},
      {"setOpenGLAnisotropy", "0.25", [] { return double(sgTextureAnisotropy); }, 0.25},
      {"setOpenGLTextureCompressionHint", "gl_nicest", [] { return double(sgCompressionHint); }, 0x1102},
      {"setOpenGLTextureCompressionHint", "GL_FASTEST", [] { return double(sgCompressionHint); }, 0x1101},
      {"setOpenGLTextureCompressionHint", "junk", [] { return double(sgCompressionHint); }, 0x1100},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.fn << "(" << c.arg << ")");
      call({c.fn, c.arg});
      EXPECT_DOUBLE_EQ(c.read(), c.expected);
   }
   sgCompressionHint = 0x1100;
   sgTextureAnisotropy = 0.0f;
   sgTextureDetailLevel = sgSkyTextureDetailLevel = sgInteriorTextureDetailLevel = 0;
}

//-----------------------------------------------------------------------------
// On a real context
//-----------------------------------------------------------------------------

TEST_F(TexManagerTest, NonPowerOfTwoImageIsPadded)
{
   REQUIRE_GL_CONTEXT();
   GBitmap *b = makeBitmap(100, 60);
   std::vector<U8> image(b->pBits, b->pBits + b->byteSize);
   TextureHandle h("pad", b, BitmapTexture);
   TextureObject *obj = h.getObject();
   ASSERT_NE(obj->texGLName, 0u);
   EXPECT_EQ(obj->bitmapWidth, 100u);
   EXPECT_EQ(obj->texWidth, 128u);
   EXPECT_EQ(obj->texHeight, 64u);

   glBindTexture(GL_TEXTURE_2D, obj->texGLName);
   EXPECT_EQ(levelParam(0, GL_TEXTURE_WIDTH), 128);
   EXPECT_EQ(levelParam(0, GL_TEXTURE_HEIGHT), 64);
   EXPECT_EQ(definedLevels(), 1u);
   EXPECT_EQ(texParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
   EXPECT_EQ(texParam(GL_TEXTURE_WRAP_S), GL_REPEAT);

   std::vector<U8> back(128 * 64 * 3);
   glPixelStorei(GL_PACK_ALIGNMENT, 1);
   glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
   bool imageSame = true, padFilled = true;
   for (U32 y = 0; y < 64; y++)
      for (U32 x = 0; x < 128; x++)
         for (U32 c = 0; c < 3; c++)
         {
            U8 v = back[(y * 128 + x) * 3 + c];
            if (x < 100 && y < 60)
               imageSame &= v == image[(y * 100 + x) * 3 + c];
            else
               padFilled &= v == 0xFF;
         }
   EXPECT_TRUE(imageSame);
   EXPECT_TRUE(padFilled);
}

TEST_F(TexManagerTest, MipReductionAndSmallTexture)
{
   REQUIRE_GL_CONTEXT();
   call({"setOpenGLMipReduction", "2"});
   call({"setOpenGLAnisotropy", "0.5"});
   TextureHandle h("mesh", makeBitmap(256, 256), MeshTexture, true);
   TextureObject *obj = h.getObject();
   ASSERT_NE(obj->texGLName, 0u);
   EXPECT_EQ(obj->downloadedWidth, 64u);

   glBindTexture(GL_TEXTURE_2D, obj->texGLName);
   EXPECT_EQ(definedLevels(), 7u);
   EXPECT_EQ(levelParam(0, GL_TEXTURE_WIDTH), 64);
   EXPECT_EQ(levelParam(6, GL_TEXTURE_WIDTH), 1);
   EXPECT_EQ(texParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
   EXPECT_EQ(texParam(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
   EXPECT_EQ(texParam(GL_TEXTURE_WRAP_S), DGLCaps::get().edgeClamp ? 0x812F : GL_CLAMP);
   EXPECT_EQ(texParam(GL_TEXTURE_WRAP_T), DGLCaps::get().edgeClamp ? 0x812F : GL_CLAMP);
   if (DGLCaps::get().anisotropicFiltering)
   {
      GLfloat aniso = 0;
      glGetTexParameterfv(GL_TEXTURE_2D, 0x84FE, &aniso);
      EXPECT_FLOAT_EQ(aniso, std::min(0.5f * DGLCaps::get().maxAnisotropy + 1.0f, DGLCaps::get().maxAnisotropy));
   }

   ASSERT_NE(obj->smallTexGLName, 0u);
   glBindTexture(GL_TEXTURE_2D, obj->smallTexGLName);
   EXPECT_EQ(definedLevels(), 3u);
   EXPECT_EQ(levelParam(0, GL_TEXTURE_WIDTH), 4);
   EXPECT_EQ(texParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);

   // Kinds without a small texture, and chains too short for one.
   TextureHandle plain("plain", makeBitmap(256, 256), RegisteredTexture);
   EXPECT_EQ(plain.getSmallGLName(), 0u);
   TextureHandle shortChain("short", makeBitmap(8, 8), InteriorTexture);
   EXPECT_EQ(shortChain.getSmallGLName(), 0u);   // 4 levels
   TextureHandle skipped("skipped", makeBitmap(16, 16), MeshTexture);
   EXPECT_EQ(skipped.getSmallGLName(), 0u);      // 5 levels, 2 skipped
}

// A chained image that is not a power of two keeps every uploaded level.
TEST_F(TexManagerTest, PaddedChainKeepsItsLevels)
{
   REQUIRE_GL_CONTEXT();
   sgTextureDetailLevel = 1;
   TextureHandle h("npot", makeBitmap(100, 60), MeshTexture);
   glBindTexture(GL_TEXTURE_2D, h.getGLName());
   EXPECT_EQ(levelParam(0, GL_TEXTURE_WIDTH), 64);
   EXPECT_EQ(levelParam(0, GL_TEXTURE_HEIGHT), 32);
   const U32 levels = definedLevels();
   EXPECT_GE(levels, 6u);
   EXPECT_EQ(texParam(0x813D /* GL_TEXTURE_MAX_LEVEL */), GLint(levels - 1));
}

// Zero-border textures get a zero frame on their lower levels; detail
// textures get a chain with no frame.
TEST_F(TexManagerTest, ChainBordersByKind)
{
   REQUIRE_GL_CONTEXT();
   struct Case
   {
      TextureHandleType type;
      bool framed;
   } cases[] = {{ZeroBorderTexture, true}, {DetailTexture, false}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::Message() << "kind " << c.type);
      GBitmap *b = new GBitmap(8, 8, false, GBitmap::RGBA);
      dMemset(b->pBits, 200, b->byteSize);
      TextureHandle h(nullptr, b, c.type);
      glBindTexture(GL_TEXTURE_2D, h.getGLName());
      EXPECT_EQ(definedLevels(), 4u);
      std::vector<U8> level1(4 * 4 * 4, 0);
      glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, level1.data());
      EXPECT_EQ(level1[0], c.framed ? 0 : 200);                     // corner
      EXPECT_EQ(level1[(1 * 4 + 1) * 4], 200);                      // inside
   }
}

// Every bitmap format uploads cleanly, and rows narrower than four bytes
// come through exactly.
TEST_F(TexManagerTest, EveryFormatUploads)
{
   REQUIRE_GL_CONTEXT();
   const GBitmap::BitmapFormat formats[] = {GBitmap::Palettized, GBitmap::Intensity, GBitmap::RGB,    GBitmap::RGBA,
                                            GBitmap::Alpha,      GBitmap::RGB565,    GBitmap::RGB5551, GBitmap::Luminance};
   for (GBitmap::BitmapFormat f : formats)
   {
      SCOPED_TRACE(testing::Message() << "format " << f);
      GBitmap *b = makeBitmap(6, 2, f);
      if (f == GBitmap::Palettized)
      {
         GPalette *pal = new GPalette;
         for (U32 i = 0; i < 256; i++)
            pal->getColor(i).set(U8(i), U8(255 - i), U8(i / 2), 255);
         b->setPalette(pal);
      }
      TextureHandle h(nullptr, b, RegisteredTexture);
      EXPECT_NE(h.getGLName(), 0u);
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
      glBindTexture(GL_TEXTURE_2D, h.getGLName());
      EXPECT_EQ(definedLevels(), f == GBitmap::Palettized ? 1u : 3u);   // 6x2, 3x1, 1x1; no chain for paletted
   }

   GBitmap *rgb = makeBitmap(2, 2);
   std::vector<U8> image(rgb->pBits, rgb->pBits + 12);
   TextureHandle h(nullptr, rgb, BitmapTexture);
   std::vector<U8> back(12, 0);
   glBindTexture(GL_TEXTURE_2D, h.getGLName());
   glPixelStorei(GL_PACK_ALIGNMENT, 1);
   glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
   EXPECT_EQ(back, image);

   // A paletted image without colour-index support goes up as its colours.
   if (!DGLCaps::palettedTextureAvailable())
   {
      GBitmap *p = new GBitmap(2, 1, false, GBitmap::Palettized);
      p->pBits[0] = 1;
      p->pBits[1] = 2;
      GPalette *pal = new GPalette;
      pal->getColor(1).set(10, 20, 30);
      pal->getColor(2).set(40, 50, 60);
      p->setPalette(pal);
      TextureHandle ph(nullptr, p, BitmapTexture);
      std::vector<U8> px(6, 0);
      glBindTexture(GL_TEXTURE_2D, ph.getGLName());
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, px.data());
      EXPECT_EQ(px, (std::vector<U8>{10, 20, 30, 40, 50, 60}));
   }
}

TEST_F(TexManagerTest, CompressedAndSixteenBitFormats)
{
   REQUIRE_GL_CONTEXT();
   if (DGLCaps::textureCompressionAvailable())
   {
      sgAllowTexCompression = true;
      TextureHandle chained(nullptr, makeBitmap(16, 16), RegisteredTexture);
      glBindTexture(GL_TEXTURE_2D, chained.getGLName());
      EXPECT_EQ(levelParam(0, GL_TEXTURE_COMPRESSED_ARB), 1);
      TextureHandle single(nullptr, makeBitmap(16, 16), BitmapTexture);   // one level: never compressed
      glBindTexture(GL_TEXTURE_2D, single.getGLName());
      EXPECT_EQ(levelParam(0, GL_TEXTURE_COMPRESSED_ARB), 0);
      sgAllowTexCompression = false;

      // The hint reaches the context as well as the setting.
      call({"setOpenGLTextureCompressionHint", "GL_NICEST"});
      GLint hint = 0;
      glGetIntegerv(0x84EF, &hint);
      EXPECT_EQ(hint, GL_NICEST);
      call({"setOpenGLTextureCompressionHint", "GL_DONT_CARE"});
   }

   sgForce16BitTexture = true;
   struct Case
   {
      GBitmap::BitmapFormat format;
      GLint internal;
   } cases[] = {{GBitmap::RGB, 0x8050}, {GBitmap::RGBA, 0x8056}, {GBitmap::Alpha, GL_ALPHA}};
   for (const Case &c : cases)
   {
      U32 src, dest, type;
      GBitmap b(4, 4, false, c.format);
      TextureManager::getSourceDestByteFormat(&b, &src, &dest, &type);
      EXPECT_EQ(GLint(dest), c.internal);
   }
   TextureHandle h(nullptr, makeBitmap(4, 4), BitmapTexture);
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
   sgForce16BitTexture = false;
}

TEST_F(TexManagerTest, NoRendererLeavesTextureWithoutName)
{
   REQUIRE_GL_CONTEXT();
   gDGLRender = false;
   TextureHandle h("off", makeBitmap(8, 8), RegisteredTexture);
   ASSERT_FALSE(h.isNull());
   EXPECT_EQ(h.getGLName(), 0u);
   GBitmap b(4, 4);
   TextureObject scratch{};
   EXPECT_FALSE(TextureManager::createGLName(&b, false, 0, RegisteredTexture, &scratch));
}
