//-----------------------------------------------------------------------------
// The window's OpenGL context: its version and profile, and the texture
// code started on it (capabilities read, the texture manager up before the
// first texture) and stopped with it. Runs on a virtual display the test
// starts; skips without one.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <cstring>
#include <string>
#include <vector>

#include "glTestContext.h"
#include "platform/xvfbServer.h"
#include "console/console.h"
#include "core/stringTable.h"
#include "dgl/dglCaps.h"
#include "dgl/gBitmap.h"
#include "dgl/gTexManager.h"
#include "platform/platformInput.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "platformPOSIX/posixSDLInput.h"

namespace
{

class WindowContextTest : public ::testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      if (!StringTable)
         _StringTable::create();
      if (!Con::isActive())
         Con::init();
   }

   void SetUp() override { REQUIRE_XVFB(); }

   void TearDown() override
   {
      Video::destroy();
      Input::destroy();
      SDLInput::stop();
      // Other tests of this program draw on the headless context.
      GLTest::Context &headless = GLTest::context();
      if (headless.ready())
      {
         eglMakeCurrent(headless.display, EGL_NO_SURFACE, EGL_NO_SURFACE, headless.context);
         DGLCaps::init();
      }
   }
};

TEST_F(WindowContextTest, WindowContextIsCompatibility45AndUploadsTextures)
{
   DGLCaps::shutdown();
   TextureManager::destroy();
   ASSERT_TRUE(Video::openWindow("efcontext", 200, 150, false)) << Video::getFailure();

   S32 major = 0, minor = 0;
   bool compatibility = false;
   Video::getContextVersion(&major, &minor, &compatibility);
   EXPECT_EQ(major, 4);
   EXPECT_EQ(minor, 5);
   EXPECT_TRUE(compatibility);
   const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
   ASSERT_TRUE(version);
   EXPECT_NE(std::strstr(version, "Compatibility"), nullptr) << version;

   // Started by the window, before any texture.
   EXPECT_TRUE(DGLCaps::isReady());
   EXPECT_TRUE(DGLCaps::get().edgeClamp);
   EXPECT_NE(TextureDictionary::smTable, nullptr);

   // A 100 by 60 image uploads as 128 by 64 with the image in its corner.
   GBitmap *bitmap = new GBitmap(100, 60, false, GBitmap::RGB);
   for (U32 i = 0; i < bitmap->byteSize; i++)
      bitmap->pBits[i] = U8(i * 7 + 3);
   std::vector<U8> firstRow(bitmap->pBits, bitmap->pBits + 300);
   TextureObject *tex = TextureManager::registerTexture("windowed", bitmap, BitmapTexture, false);
   ASSERT_TRUE(tex);
   ASSERT_NE(tex->texGLName, 0u);
   glBindTexture(GL_TEXTURE_2D, tex->texGLName);
   GLint w = 0, h = 0;
   glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
   glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
   EXPECT_EQ(w, 128);
   EXPECT_EQ(h, 64);
   std::vector<U8> pixels(128 * 64 * 3);
   glPixelStorei(GL_PACK_ALIGNMENT, 1);
   glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
   EXPECT_TRUE(std::equal(firstRow.begin(), firstRow.end(), pixels.begin()));
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
   Video::swapBuffers();

   // Closing the window frees the textures while the context lives, then stops the texture code.
   Video::destroy();
   EXPECT_FALSE(DGLCaps::isReady());
   EXPECT_EQ(TextureDictionary::smTOList, nullptr);
   EXPECT_FALSE(Video::isWindowOpen());
}

TEST_F(WindowContextTest, TitleSizeAndFullScreen)
{
   ASSERT_TRUE(Video::openWindow("first title", 200, 150, false)) << Video::getFailure();
   EXPECT_STREQ(Video::getWindowTitle(), "first title");
   Video::setWindowTitle("second");
   EXPECT_STREQ(Video::getWindowTitle(), "second");

   EXPECT_TRUE(Video::setWindowSize(300, 200));
   EXPECT_EQ(Platform::getWindowSize()->x, 300);
   EXPECT_EQ(Platform::getWindowSize()->y, 200);
   EXPECT_FALSE(Video::setWindowSize(0, 10));

   EXPECT_FALSE(Video::isFullScreen());
   ASSERT_TRUE(Video::setFullScreen(true)) << Video::getFailure();
   EXPECT_TRUE(Video::isFullScreen());
   EXPECT_FALSE(Video::setWindowSize(320, 240));   // the full-screen window keeps the desktop's size
   ASSERT_TRUE(Video::setFullScreen(false));
   EXPECT_FALSE(Video::isFullScreen());

   // The virtual display's mode, as the console reports it.
   EXPECT_STREQ(Con::evaluate("getDesktopResolution();"), "1024 768 24");

   // A second open keeps the window there is.
   EXPECT_TRUE(Video::openWindow("other", 100, 100, false));
   EXPECT_STREQ(Video::getWindowTitle(), "second");
}

TEST(WindowContextRefusal, BadSizesAreRefusedWithAReason)
{
   EXPECT_FALSE(Video::openWindow("bad", 0, 100, false));
   EXPECT_NE(std::strstr(Video::getFailure(), "width and height"), nullptr) << Video::getFailure();
   EXPECT_FALSE(Video::openWindow("bad", 100, 20000, false));
   EXPECT_FALSE(Video::isWindowOpen());
}

} // namespace
