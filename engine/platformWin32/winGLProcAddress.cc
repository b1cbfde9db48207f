//-----------------------------------------------------------------------------
// OpenGL entry points through the system's binding: extension functions from
// the current context, the core 1.1 ones from the library itself.
//-----------------------------------------------------------------------------
#include "platformWin32/platformWin32.h"
#include "platform/platformGL.h"

void *Platform::getGLProcAddress(const char *name)
{
   PROC p = wglGetProcAddress(name);
   // Failures come back as small values as well as null, by the binding's own rules.
   intptr_t v = reinterpret_cast<intptr_t>(p);
   if (v == 0 || v == 1 || v == 2 || v == 3 || v == -1)
   {
      HMODULE gl = GetModuleHandleA("opengl32.dll");
      p = gl ? GetProcAddress(gl, name) : nullptr;
   }
   return reinterpret_cast<void *>(p);
}
