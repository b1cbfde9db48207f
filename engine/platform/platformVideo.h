//-----------------------------------------------------------------------------
// The video layer's calls that the platform makes when the window and the
// application change state.
//
// STAND-IN: there is no video layer on this host's tool path;
// engine/platformPOSIX/posixVideoStandIn.cc gives these no-op bodies.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMVIDEO_H_
#define _EF_PLATFORMVIDEO_H_

namespace Video
{
   void destroy();            // release the display
   void reactivate();         // the application became active again
   void deactivate();         // the application lost activation
   bool isFullScreen();       // the display is in full-screen mode
}

#endif // _EF_PLATFORMVIDEO_H_
