//-----------------------------------------------------------------------------
// What the current OpenGL context can do, as the texture code needs to know.
//
// The context's owner calls init() once the context is current and shutdown()
// before it goes away; until then nothing in the engine calls OpenGL. Each
// capability comes from the context's extension string (or its version),
// never from whether an entry point can be looked up: the loader hands out
// stubs for functions the driver does not really provide.
//-----------------------------------------------------------------------------
#ifndef _EF_DGLCAPS_H_
#define _EF_DGLCAPS_H_

#include "platform/types.h"

namespace DGLCaps
{
   /// glColorTableEXT: (target, internal format, entries, format, type, table).
   typedef void (*ColorTableFn)(U32, U32, S32, U32, U32, const void *);

   struct Caps
   {
      bool textureCompression;     ///< generic compressed internal formats
      bool palettedTexture;        ///< colour-index textures with a colour table
      bool anisotropicFiltering;   ///< maximum-anisotropy texture parameter
      F32  maxAnisotropy;          ///< the driver's limit, 1 without the extension
      bool edgeClamp;              ///< GL_CLAMP_TO_EDGE
      ColorTableFn colorTable;     ///< entry point when palettedTexture, else null
   };

   void init();                    // query the current context
   void shutdown();                // the context is going away: no more OpenGL calls
   bool isReady();                 // between init and shutdown
   const Caps &get();              // what init found (all false before it)

   // User switches that turn a capability off even when the driver has it.
   extern bool gDisableCompression;   ///< never use compressed formats
   extern bool gDisablePaletted;      ///< never upload colour-index textures

   bool textureCompressionAvailable();   // driver has it and the user allows it
   bool palettedTextureAvailable();      // driver has it and the user allows it
}

#endif // _EF_DGLCAPS_H_
