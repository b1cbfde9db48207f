//-----------------------------------------------------------------------------
// A headless OpenGL context for tests: an EGL display without surfaces (the
// surfaceless platform, else the default display), a compatibility-profile
// context made current with no draw surface, and the capability query run on
// it. One context serves the whole test program; tests that need it skip
// with a message when the machine cannot make one.
//-----------------------------------------------------------------------------
#ifndef _EF_TESTS_GLTESTCONTEXT_H_
#define _EF_TESTS_GLTESTCONTEXT_H_

#include <gtest/gtest.h>
#include <string>

#include "dgl/dglCaps.h"

#ifdef _WIN32
#include <GL/gl.h>
#include <GL/glext.h>
// The Windows suite runs under Wine without a display, where no OpenGL
// context can be made: the tests that need one skip.
namespace GLTest
{
inline bool acquire(std::string *why)
{
   *why = "no OpenGL context in the Windows suite (Wine runs it without a display)";
   return false;
}
}
#else
#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace GLTest
{
struct Context
{
   EGLDisplay  display = EGL_NO_DISPLAY;
   EGLContext  context = EGL_NO_CONTEXT;
   bool        tried   = false;
   std::string failure;

   bool make()
   {
      tried = true;
      const char *clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
      auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
         eglGetProcAddress("eglGetPlatformDisplayEXT"));
      if (clientExt && std::string(clientExt).find("EGL_MESA_platform_surfaceless") != std::string::npos &&
          getPlatformDisplay)
         display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (display == EGL_NO_DISPLAY)
         display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
      if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
         return fail("no EGL display");
      if (!eglBindAPI(EGL_OPENGL_API))
         return fail("EGL cannot bind desktop OpenGL");
      const EGLint attribs[] = { EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE };
      context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
      if (context == EGL_NO_CONTEXT)
         context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
      if (context == EGL_NO_CONTEXT)
         return fail("EGL cannot create a context without a config");
      if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
         return fail("EGL cannot make a context current without a surface");
      DGLCaps::init();
      return DGLCaps::isReady() || fail("the context reports no version");
   }

   bool fail(const char *why)
   {
      failure = why;
      if (context != EGL_NO_CONTEXT)
         eglDestroyContext(display, context);
      context = EGL_NO_CONTEXT;
      return false;
   }

   bool ready() const { return context != EGL_NO_CONTEXT && failure.empty(); }
};

inline Context &context()
{
   static Context ctx;
   return ctx;
}

/// True with a current context; false (and the reason) when none can be made.
inline bool acquire(std::string *why)
{
   Context &ctx = context();
   if (!ctx.tried)
      ctx.make();
   if (!ctx.ready())
   {
      *why = "no OpenGL context on this machine: " + ctx.failure;
      return false;
   }
   return true;
}
}

#endif // _WIN32

// Skips the current test when no context can be made.
#define REQUIRE_GL_CONTEXT()                                   \
   do {                                                        \
      std::string why_;                                        \
      if (!GLTest::acquire(&why_))                             \
         GTEST_SKIP() << why_;                                 \
   } while (0)

#endif // _EF_TESTS_GLTESTCONTEXT_H_
