//-----------------------------------------------------------------------------
// OpenGL entry points beyond the ones every context has: the host's binding
// looks them up by name in the current context.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMGL_H_
#define _EF_PLATFORMGL_H_

namespace Platform
{
   /// The entry point of that name in the current context, or null.
   void *getGLProcAddress(const char *name);
}

#endif // _EF_PLATFORMGL_H_
