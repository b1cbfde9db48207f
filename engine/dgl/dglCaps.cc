//-----------------------------------------------------------------------------
// OpenGL context capabilities.
//-----------------------------------------------------------------------------
#include "dgl/dglCaps.h"
#include "platform/platform.h"
#include "platform/platformGL.h"

#include <GL/gl.h>

namespace DGLCaps
{
// Both switches are applied when a capability is asked for, not in init(), so a change counts from
// the next query; get() ignores them.
bool gDisableCompression = false;
bool gDisablePaletted    = false;

static bool sgReady = false;
static Caps sgCaps  = { false, false, false, 1.0f, false, nullptr };

// Whole-word search: "GL_EXT_foo" must not match "GL_EXT_foo_bar".
static bool hasExtension(const char *list, const char *name)
{
   // With no extension string, each lookup fails and the capability stays off.
   if (!list)
      return false;
   const dsize_t len = dStrlen(name);
   // A rejected hit is stepped over and the search goes on: for "GL_EXT_foo" in "GL_EXT_foo_bar
   // GL_EXT_foo", the hit at 0 is followed by '_', and the one at 15 matches.
   for (const char *p = list; (p = dStrstr(p, name)) != nullptr; p += len)
   {
      // Testing p == list first keeps p[-1] from reading before the string.
      const bool startOk = (p == list) || p[-1] == ' ';
      const bool endOk   = p[len] == ' ' || p[len] == '\0';
      if (startOk && endOk)
         return true;
   }
   return false;
}

void init()
{
   const char *ext     = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
   const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));

   // Start from defaults so nothing found on an earlier context, such as its colorTable pointer,
   // carries over.
   sgCaps = Caps{ false, false, false, 1.0f, false, nullptr };
   sgCaps.textureCompression = hasExtension(ext, "GL_ARB_texture_compression");
   sgCaps.palettedTexture    = hasExtension(ext, "GL_EXT_paletted_texture");
   if (sgCaps.palettedTexture)
   {
      sgCaps.colorTable = reinterpret_cast<ColorTableFn>(Platform::getGLProcAddress("glColorTableEXT"));
      // Needs both the extension and its entry point, so palettedTexture being true guarantees a
      // non-null colorTable.
      sgCaps.palettedTexture = sgCaps.colorTable != nullptr;
   }
   sgCaps.anisotropicFiltering = hasExtension(ext, "GL_EXT_texture_filter_anisotropic") ||
                                 hasExtension(ext, "GL_ARB_texture_filter_anisotropic");
   if (sgCaps.anisotropicFiltering)
   {
      // Stays 1 if the query fails and writes nothing.
      GLfloat maxAniso = 1.0f;
      glGetFloatv(0x84FF /* GL_MAX_TEXTURE_MAX_ANISOTROPY */, &maxAniso);
      sgCaps.maxAnisotropy = maxAniso;
   }
   // Edge clamping is core from version 1.2 on.
   bool v12 = version && (version[0] > '1' || (version[0] == '1' && version[1] == '.' && version[2] >= '2'));
   sgCaps.edgeClamp = v12 || hasExtension(ext, "GL_EXT_texture_edge_clamp") ||
                      hasExtension(ext, "GL_SGIS_texture_edge_clamp");
   // A null version string means no current context answered; the dglMatrix functions then return
   // without calling OpenGL.
   sgReady = version != nullptr;
}

void shutdown()
{
   sgReady = false;
   sgCaps  = Caps{ false, false, false, 1.0f, false, nullptr };
}

bool isReady()         { return sgReady; }
// The reference is to the static itself, so a later init() or shutdown() changes what its holder
// sees.
const Caps &get()      { return sgCaps; }

bool textureCompressionAvailable() { return sgCaps.textureCompression && !gDisableCompression; }
bool palettedTextureAvailable()    { return sgCaps.palettedTexture && !gDisablePaletted; }
}
