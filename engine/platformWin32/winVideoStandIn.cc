//-----------------------------------------------------------------------------
// STAND-IN for the video layer on Windows: the window with its OpenGL
// context is not opened by this build yet, so openWindow fails with that
// reason and everything else acts on no window.
//-----------------------------------------------------------------------------
#include "platform/platformVideo.h"

namespace
{
const char *sgFailure = "";
}

Video::ContextListener *Video::ContextListener::first = nullptr;

Video::ContextListener::ContextListener(void (*onCreated)(), void (*onDestroyed)())
   : created(onCreated), destroyed(onDestroyed), next(first)
{
   first = this;
}

namespace Video
{
bool openWindow(const char *, S32, S32, bool)
{
   sgFailure = "cannot open a window: the Windows build has no OpenGL window yet";
   return false;
}
bool        isWindowOpen() { return false; }
const char *getFailure() { return sgFailure; }
void        destroy() {}
void        setWindowTitle(const char *) {}
const char *getWindowTitle() { return ""; }
bool        setWindowSize(S32, S32) { return false; }
bool        setFullScreen(bool) { return false; }
bool        isFullScreen() { return false; }
void        swapBuffers() {}
void        reactivate() {}
void        deactivate() {}
void getContextVersion(S32 *major, S32 *minor, bool *compatibility)
{
   if (major)
      *major = 0;
   if (minor)
      *minor = 0;
   if (compatibility)
      *compatibility = false;
}
}
