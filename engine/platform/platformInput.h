//-----------------------------------------------------------------------------
// The input layer's start, stop and activation, as the platform calls them.
//
// STAND-IN: the device layer is not built yet; engine/platformPOSIX/
// posixInputStandIn.cc gives these calls no-op bodies until it lands.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMINPUT_H_
#define _EF_PLATFORMINPUT_H_

namespace Input
{
   void init();               // start the input layer
   void destroy();            // stop it
   void activate();           // the window became active
   void deactivate();         // the window lost activation
   bool isActive();           // devices are being read
   bool isManagerEnabled();   // a device manager exists and is enabled
}

#endif // _EF_PLATFORMINPUT_H_
