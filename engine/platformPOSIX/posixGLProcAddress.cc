//-----------------------------------------------------------------------------
// OpenGL entry points through EGL, which binds this host's contexts.
//-----------------------------------------------------------------------------
#include "platform/platformGL.h"
#include <EGL/egl.h>

void *Platform::getGLProcAddress(const char *name)
{
   return reinterpret_cast<void *>(eglGetProcAddress(name));
}
