//-----------------------------------------------------------------------------
// The texture code's start on a new OpenGL context: when the video layer
// makes a context current, the capabilities are read and the texture
// manager starts, so both are ready before any texture is registered; when
// the context is about to go, every texture is freed while it still lives.
//-----------------------------------------------------------------------------
#include "dgl/dglCaps.h"
#include "dgl/gTexManager.h"
#include "platform/platformVideo.h"

namespace
{

void contextCreated()
{
   DGLCaps::init();
   TextureManager::create();
}

void contextDestroyed()
{
   TextureManager::destroy();
   DGLCaps::shutdown();
}

Video::ContextListener gDGLContextListener(contextCreated, contextDestroyed);

} // namespace
