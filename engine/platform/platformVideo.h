//-----------------------------------------------------------------------------
// The video layer: the application window with its OpenGL context, and the
// calls the platform makes when the window and the application change state.
//
// One window at most. Opening it makes an OpenGL 4.5 compatibility context
// current (or the best the driver offers, said in the log); the layers that
// draw learn of the context through ContextListener records, which run
// after the context is current and before it goes away. Without a display
// openWindow fails with a reason, and nothing else changes.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMVIDEO_H_
#define _EF_PLATFORMVIDEO_H_

#include "platform/types.h"

namespace Video
{
   /// A layer told about the graphics context; a static instance joins the
   /// list at static-initialisation time. Listeners start in list order and
   /// stop in the reverse order.
   struct ContextListener
   {
      void (*created)();              // the context is current
      void (*destroyed)();            // the context is about to go
      ContextListener *next;

      ContextListener(void (*onCreated)(), void (*onDestroyed)());
      static ContextListener *first;  // head of the list
   };

   bool        openWindow(const char *title, S32 width, S32 height, bool fullScreen); // window, context, devices
   bool        isWindowOpen();                 // a window exists
   const char *getFailure();                   // why the last open failed, "" after a success
   void        destroy();                      // release the display: listeners, context, window

   void        setWindowTitle(const char *title);   // the window's caption
   const char *getWindowTitle();                    // "" without a window
   bool        setWindowSize(S32 width, S32 height); // resize the window (windowed mode)
   bool        setFullScreen(bool fullScreen);       // switch modes; false when the switch failed
   bool        isFullScreen();                       // the display is in full-screen mode
   void        swapBuffers();                        // show what was drawn

   void        reactivate();                   // the application became active again
   void        deactivate();                   // the application lost activation

   /// The context's version and profile as the driver reports them.
   void        getContextVersion(S32 *major, S32 *minor, bool *compatibility);
}

#endif // _EF_PLATFORMVIDEO_H_
