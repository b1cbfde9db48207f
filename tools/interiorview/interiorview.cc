//-----------------------------------------------------------------------------
// interiorview <interior.eif> <output.png> <eye x y z> <target x y z>
//              [--size WxH] [--fov degrees] [--light name]... [--time ms] [--alarm]
//
// Draws one camera view of an interior file into a PNG, offscreen, the way a
// client draws it: the file is loaded by the resource manager into a client
// instance (which prepares it for drawing and shares its light maps through
// the light-map manager), the named lights are switched on and run for the
// given time, the zone traversal finds the zones the camera sees through
// their portals, and each visible zone's surfaces are drawn with its own
// frustum and viewport, their light maps rebuilt from the lights first and
// their material textures on top where those textures are found (in the
// folder given with --textures, as <material>.png and the other kinds the
// texture manager reads).
//
// The camera is in world units (the interior sits at the origin), looking
// from eye to target with z up.
//-----------------------------------------------------------------------------
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include "console/console.h"
#include "console/simManager.h"
#include "core/fileStream.h"
#include "core/frameAllocator.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "dgl/dglCaps.h"
#include "dgl/dglMatrix.h"
#include "dgl/gBitmap.h"
#include "dgl/gTexManager.h"
#include "dgl/materialList.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"
#include "interior/interiorLMManager.h"
#include "interior/interiorResource.h"
#include "interior/interiorZoneTraversal.h"
#include "math/mMathInit.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"
#include "sceneGraph/sceneGraph.h"

namespace
{

// Members start at the values used when an option is not given. parseArgs writes into them as it
// reads, so after a failed parse they may be half filled and must not be used.
struct Options
{
   std::string input, output;
   Point3F eye, target;
   U32 width = 320, height = 240;
   F32 fov = 90.0f;
   std::vector<std::string> lights;
   U32 time = 1000;
   bool alarm = false;
   std::string textures;   ///< folder of material textures, or empty
};

const char *const csm_usage =
   "usage: interiorview <interior.eif> <output.png> <eye x y z> <target x y z> "
   "[--size WxH] [--fov degrees] [--light name]... [--time ms] [--alarm] [--textures dir]\n";

// The whole string has to be one number: an empty string leaves end at s, "90x" leaves *end
// non-zero, overflow sets errno, and "nan" or "inf", which strtod accepts, fall to isfinite. On
// failure *out is untouched.
bool readFloat(const char *s, F32 *out)
{
   char *end = nullptr;
   errno = 0;
   const double v = std::strtod(s, &end);
   if (end == s || *end || errno || !std::isfinite(v) || std::fabs(v) > 1e7)
      return false;
   *out = F32(v);
   return true;
}

// Parsing as signed long lets "-1" arrive as a negative number and fail the range test instead of
// wrapping to a large unsigned one. Base 10 stops "0x10" at the x, so it is refused.
bool readU32(const char *s, U32 lo, U32 hi, U32 *out)
{
   char *end = nullptr;
   errno = 0;
   const long v = std::strtol(s, &end, 10);
   if (end == s || *end || errno || v < long(lo) || v > long(hi))
      return false;
   *out = U32(v);
   return true;
}

// Parses the command line; false with the one-line reason in why.
bool parseArgs(int argc, const char **argv, Options *o, std::string *why)
{
   // The program name, two paths and six coordinates make nine entries, so the coordinates are
   // argv[3] to argv[8] and options start at argv[9].
   if (argc < 9)
   {
      *why = "needs an interior file, an output file, an eye point and a target point";
      return false;
   }
   o->input = argv[1];
   o->output = argv[2];
   F32 v[6];
   for (U32 i = 0; i < 6; i++)
      if (!readFloat(argv[3 + i], &v[i]))
      {
         *why = std::string("not a coordinate: ") + argv[3 + i];
         return false;
      }
   o->eye.set(v[0], v[1], v[2]);
   o->target.set(v[3], v[4], v[5]);
   // view normalizes target minus eye to get the viewing direction, which a length near zero could
   // not give.
   if ((o->target - o->eye).len() < 1e-4f)
   {
      *why = "the eye and the target are the same point";
      return false;
   }
   for (int i = 9; i < argc; i++)
   {
      const std::string a = argv[i];
      // An option that needs a value but stands last fails its own test and falls through to the
      // final else, which is why that message covers both cases.
      const bool hasValue = i + 1 < argc;
      if (a == "--alarm")
         o->alarm = true;
      else if (a == "--size" && hasValue)
      {
         const char *s = argv[++i];
         const char *x = std::strchr(s, 'x');
         // For "320x240" the text before the x gives the width and the text after it the height. A
         // missing x is tested first, before the pointer is used; "320x240x2" fails because
         // "240x2" is not a whole number.
         if (!x || !readU32(std::string(s, x).c_str(), 1, 4096, &o->width) || !readU32(x + 1, 1, 4096, &o->height))
         {
            *why = std::string("--size needs WxH, each 1 to 4096: ") + s;
            return false;
         }
      }
      else if (a == "--fov" && hasValue)
      {
         // The increment steps onto the value, so argv[i] in the message is the value and not the
         // option. The upper limit keeps half the angle at 85 degrees or less, where the tangent
         // view takes of it stays finite.
         if (!readFloat(argv[++i], &o->fov) || o->fov < 1.0f || o->fov > 170.0f)
         {
            *why = std::string("--fov needs degrees from 1 to 170: ") + argv[i];
            return false;
         }
      }
      else if (a == "--time" && hasValue)
      {
         if (!readU32(argv[++i], 0, 3600000, &o->time))
         {
            *why = std::string("--time needs milliseconds from 0 to 3600000: ") + argv[i];
            return false;
         }
      }
      else if (a == "--light" && hasValue)
         o->lights.push_back(argv[++i]);
      else if (a == "--textures" && hasValue)
         o->textures = argv[++i];
      else
      {
         *why = "unknown option or missing value: " + a;
         return false;
      }
   }
   return true;
}

//--- offscreen context ------------------------------------------------------

struct Offscreen
{
   // Everything starts empty and make fills it in stages, so release can tell how far make got and
   // may be called after a failure at any point.
   EGLDisplay display = EGL_NO_DISPLAY;
   EGLContext context = EGL_NO_CONTEXT;
   GLuint fbo = 0, colour = 0, depth = 0;
   PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
   PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
   PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
   PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
   PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
   PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
   PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
   PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
   PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;

   // A surfaceless context drawing into a W x H colour and depth buffer.
   bool make(U32 w, U32 h, std::string *why)
   {
      // Asking without a display returns the client extensions, or null where EGL does not support
      // that query, hence the test of ext before it is searched.
      const char *ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
      auto getPlatformDisplay =
         reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
      if (ext && std::strstr(ext, "EGL_MESA_platform_surfaceless") && getPlatformDisplay)
         display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (display == EGL_NO_DISPLAY)
         display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
      if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
         return fail("no EGL display", why);
      // EGL starts with OpenGL ES as its current API, so desktop OpenGL has to be bound before the
      // context is created; the drawing relies on glBegin and the matrix stacks.
      if (!eglBindAPI(EGL_OPENGL_API))
         return fail("EGL cannot bind desktop OpenGL", why);
      // The context is made current with no surface at all, so there is no window buffer to draw
      // to, and the framebuffer object made below takes its place.
      context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
      if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
         return fail("EGL cannot make a context without a surface", why);
      DGLCaps::init();
      if (!DGLCaps::isReady())
         return fail("the context reports no version", why);

      genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(eglGetProcAddress("glGenFramebuffers"));
      bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(eglGetProcAddress("glBindFramebuffer"));
      genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(eglGetProcAddress("glGenRenderbuffers"));
      bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(eglGetProcAddress("glBindRenderbuffer"));
      renderbufferStorage =
         reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(eglGetProcAddress("glRenderbufferStorage"));
      framebufferRenderbuffer =
         reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(eglGetProcAddress("glFramebufferRenderbuffer"));
      checkFramebufferStatus =
         reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(eglGetProcAddress("glCheckFramebufferStatus"));
      deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(eglGetProcAddress("glDeleteFramebuffers"));
      deleteRenderbuffers =
         reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(eglGetProcAddress("glDeleteRenderbuffers"));
      if (!genFramebuffers || !bindFramebuffer || !genRenderbuffers || !bindRenderbuffer || !renderbufferStorage ||
          !framebufferRenderbuffer || !checkFramebufferStatus || !deleteFramebuffers || !deleteRenderbuffers)
         return fail("the context has no framebuffer objects", why);

      // This framebuffer stays bound from here on. The clear, the drawing and the final
      // glReadPixels in view all work on it without binding it again.
      genFramebuffers(1, &fbo);
      bindFramebuffer(GL_FRAMEBUFFER, fbo);
      genRenderbuffers(1, &colour);
      bindRenderbuffer(GL_RENDERBUFFER, colour);
      renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(w), GLsizei(h));
      framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
      genRenderbuffers(1, &depth);
      bindRenderbuffer(GL_RENDERBUFFER, depth);
      renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, GLsizei(w), GLsizei(h));
      framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
      if (checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
         return fail("the offscreen framebuffer is incomplete", why);
      return true;
   }

   // Returns false so that each failing step in make can store its reason and leave in one
   // statement.
   bool fail(const char *text, std::string *why)
   {
      *why = text;
      return false;
   }

   // Needs the context still current, as the delete calls go to it. Without a context it returns
   // at once, and if make stopped before fetching the entry points they are null and nothing is
   // deleted. Clearing context at the end makes a second call do nothing.
   void release()
   {
      if (context == EGL_NO_CONTEXT)
         return;
      if (deleteFramebuffers && fbo)
         deleteFramebuffers(1, &fbo);
      if (deleteRenderbuffers)
      {
         if (colour)
            deleteRenderbuffers(1, &colour);
         if (depth)
            deleteRenderbuffers(1, &depth);
      }
      // The context and display are left to the process's exit: tearing
      // them down loses a few of the driver's own blocks.
      context = EGL_NO_CONTEXT;
   }
};

//--- the scratch catalogue ---------------------------------------------------

// Interiors load as "interiors/<name>" from the catalogued directories, so
// the file is copied into interiors/ of a scratch directory that becomes
// the working directory while the view is drawn.
struct Scratch
{
   // These record what has been made so far, and remove undoes just that. An empty oldDir means
   // the working directory was never changed; an empty dir means nothing was created.
   std::string dir, oldDir, name, textures;
   std::vector<std::string> links;

   // Links every file of a texture folder into textures/ of the scratch
   // directory (links to files are catalogued as the files).
   bool linkTextures(const std::string &from, std::string *why)
   {
      // The path must be absolute, because a relative symlink target is resolved from the
      // directory holding the link, not from the working directory. When realpath fails, the null
      // pointer skips opendir and is harmless to free.
      char *real = realpath(from.c_str(), nullptr);
      DIR *d = real ? opendir(real) : nullptr;
      if (!d)
      {
         std::free(real);
         *why = "cannot read the texture folder " + from;
         return false;
      }
      textures = dir + "/textures";
      mkdir(textures.c_str(), 0700);
      while (dirent *e = readdir(d))
      {
         const std::string n = e->d_name;
         if (n == "." || n == "..")
            continue;
         const std::string link = textures + "/" + n;
         // Entries that cannot be linked are passed over without an error, and only links really
         // made are recorded for remove to delete.
         if (symlink((std::string(real) + "/" + n).c_str(), link.c_str()) == 0)
            links.push_back(link);
      }
      closedir(d);
      std::free(real);
      return true;
   }

   // The input is read completely before anything is created, so an unreadable file leaves no
   // directory behind. A failure after mkdtemp can leave a partial directory, which remove clears
   // using the members set so far.
   bool make(const std::string &input, std::string *why)
   {
      FILE *in = std::fopen(input.c_str(), "rb");
      if (!in)
      {
         *why = "cannot read " + input;
         return false;
      }
      std::vector<char> bytes;
      char buf[65536];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof(buf), in)) > 0)
         bytes.insert(bytes.end(), buf, buf + n);
      const bool readError = std::ferror(in);
      std::fclose(in);
      if (readError)
      {
         *why = "cannot read " + input;
         return false;
      }
      const char *tmp = std::getenv("TMPDIR");
      std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/interiorview.XXXXXX";
      // mkdtemp replaces the six X characters in place, so it needs a writable, zero-terminated
      // copy of the template.
      std::vector<char> t(tmpl.begin(), tmpl.end());
      t.push_back(0);
      if (!mkdtemp(t.data()))
      {
         *why = "cannot make a scratch directory in " + std::string(tmp && *tmp ? tmp : "/tmp");
         return false;
      }
      dir = t.data();
      name = "view.eif";
      const std::string sub = dir + "/interiors";
      FILE *out = nullptr;
      if (mkdir(sub.c_str(), 0700) == 0)
         out = std::fopen((sub + "/" + name).c_str(), "wb");
      // An empty input counts as written, since zero bytes were asked for and zero returned; it is
      // then up to the loader to refuse it.
      bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
      // fclose is part of the test because buffered data may only reach the disk there, so a full
      // disk can show up as late as this. Using &= closes the file even when fwrite already
      // failed.
      if (out)
         written &= std::fclose(out) == 0;
      if (!written)
      {
         *why = "cannot write the scratch copy in " + dir;
         return false;
      }
      char cwd[4096];
      if (!getcwd(cwd, sizeof(cwd)) || chdir(dir.c_str()) != 0)
      {
         *why = "cannot enter the scratch directory " + dir;
         return false;
      }
      // Set only once chdir has succeeded, so remove changes back only if the directory was really
      // entered. view also uses it to resolve relative paths given by the user.
      oldDir = cwd;
      return true;
   }

   // Goes back to the starting directory first and gives up if it cannot. rmdir removes only empty
   // directories, so contents go before their folders and dir goes last. Unlinking a link leaves
   // the texture file it points to alone.
   void remove()
   {
      if (!oldDir.empty() && chdir(oldDir.c_str()) != 0)
         return;
      if (dir.empty())
         return;
      for (const std::string &l : links)
         unlink(l.c_str());
      if (!textures.empty())
         rmdir(textures.c_str());
      unlink((dir + "/interiors/" + name).c_str());
      rmdir((dir + "/interiors").c_str());
      rmdir(dir.c_str());
   }
};

std::string gLastError;

// Keeps only the latest error-level line, which view adds to its message when the interior fails
// to load. main registers it as a console consumer before view runs.
void rememberErrors(ConsoleLogEntry::Level level, const char *line)
{
   if (level == ConsoleLogEntry::Error)
      gLastError = line;
}

//--- drawing -----------------------------------------------------------------

// The zone each surface is drawn with: the zone of the empty space it faces.
std::vector<std::vector<U16>> surfacesByZone(const Interior *it)
{
   // At least one list is made even for an interior without zones, so the fallback to zone 0 below
   // has a place to go.
   std::vector<std::vector<U16>> out(it->mZones.size() ? it->mZones.size() : 1);
   // Indices are stored as U16, so the loop stops at 65536, where the cast would wrap round to
   // surface 0.
   for (U32 s = 0; s < it->mSurfaces.size() && s < 65536; s++)
   {
      const Interior::Surface &surf = it->mSurfaces[s];
      Point3F c(0, 0, 0);
      for (U32 j = 0; j < surf.windingCount; j++)
         c += it->mPoints[it->mWindings[surf.windingStart + j]].point;
      c *= 1.0f / F32(surf.windingCount);
      const Point3F n = it->getFlippedPlane(surf.planeIndex).getNormal();
      // The centre lies on the surface's own plane, so the zone is asked for slightly in front of
      // it. For a wall at x = 10 facing +x that is x = 10.05; if the answer is negative, x = 9.95
      // is tried, and failing that zone 0 is used.
      S32 zone = it->getZoneForPoint(c + n * 0.05f);
      if (zone < 0)
         zone = it->getZoneForPoint(c - n * 0.05f);
      if (zone < 0 || U32(zone) >= out.size())
         zone = 0;
      out[zone].push_back(U16(s));
   }
   return out;
}

// MatrixF stores rows one after another while OpenGL expects columns, so the matrix is transposed
// on the way. The x translation, for example, moves from m[3] to t[12].
void loadRowMajor(const MatrixF &m)
{
   GLfloat t[16];
   for (U32 r = 0; r < 4; r++)
      for (U32 c = 0; c < 4; c++)
         t[c * 4 + r] = m.m[r * 4 + c];
   glLoadMatrixf(t);
}

// The winding is already in strip order, so n points give n - 2 triangles. Texture coordinates are
// indexed by winding position and not by point, because surfaces sharing a point can need
// different coordinates there.
void drawSurface(const Interior *it, U32 s, bool lightMapCoords)
{
   const Interior::Surface &surf = it->mSurfaces[s];
   glBegin(GL_TRIANGLE_STRIP);
   for (U32 j = 0; j < surf.windingCount; j++)
   {
      const U32 w = surf.windingStart + j;
      const Point2F &uv = lightMapCoords ? it->mLMCoords[w] : it->mTextureCoords[w];
      glTexCoord2f(uv.x, uv.y);
      const Point3F &p = it->mPoints[it->mWindings[w]].point;
      glVertex3f(p.x, p.y, p.z);
   }
   glEnd();
}

// Each failing step sets why and breaks out of the single-pass loop, so success and failure share
// the cleanup below it. status stays 1 until the PNG has been written.
int view(const Options &o)
{
   std::string why;
   Scratch scratch;
   Offscreen gl;
   int status = 1;
   InteriorInstance *inst = nullptr;
   do
   {
      // Comes first because it changes the working directory; the relative texture and output
      // paths are therefore joined to oldDir later on.
      if (!scratch.make(o.input, &why))
         break;
      if (!o.textures.empty())
      {
         // Relative to where the tool was started.
         const std::string from = o.textures[0] == '/' ? o.textures : scratch.oldDir + "/" + o.textures;
         if (!scratch.linkTextures(from, &why))
         {
            why = "cannot read the texture folder " + o.textures;
            break;
         }
      }
      // The context must exist before the interior is loaded, as registering the client instance
      // prepares it for drawing.
      if (!gl.make(o.width, o.height, &why))
      {
         why = "no OpenGL context: " + why;
         break;
      }
      ResourceManager->registerExtension(".png", constructBitmapPNG);
      // "." is now the scratch directory, so the copy of the interior and the texture links must
      // already be in place.
      ResourceManager->setModPaths(".");
      registerInteriorLoader();
      gClientSceneGraph = new SceneGraph(true);

      // A client's instance: it loads the file and prepares it for drawing.
      U32 crc = 0;
      {
         // Loaded here for its CRC, which the instance is given before it is registered, and so
         // that a bad file is reported with the console's last error. The inner braces drop this
         // handle before the instance is made.
         Resource<InteriorResource> res = ResourceManager->load("interiors/view.eif", true);
         if (res.isNull())
         {
            why = "unable to load interior " + o.input + (gLastError.empty() ? "" : ": " + gLastError);
            break;
         }
         crc = res.getCRC();
      }
      inst = new InteriorInstance;
      inst->getNetFlags().set(NetObject::GhostCopy);
      inst->mInteriorFileName = StringTable->insert(scratch.name.c_str());
      inst->mCRC = crc;
      if (!inst->registerObject())
      {
         // An instance that failed to register is deleted directly, and the pointer is cleared so
         // that the cleanup does not call deleteObject on it.
         delete inst;
         inst = nullptr;
         why = "unable to load interior " + o.input;
         break;
      }
      Interior *it = inst->getInterior(0);
      bool lightsFound = true;
      for (const std::string &name : o.lights)
      {
         bool found = false;
         // Only the first mNumTriggerableLights names are searched, so a light that cannot be
         // switched is reported as not found. Case is ignored.
         for (U32 i = 0; i < it->mNumTriggerableLights; i++)
            found |= !dStricmp(it->getLightName(i), name.c_str());
         if (!found)
         {
            why = "no switchable light named " + name + " in " + o.input;
            lightsFound = false;
            break;
         }
         inst->activateLight(name.c_str());
      }
      if (!lightsFound)
         break;
      inst->setAlarmMode(o.alarm);
      // Runs after the lights are switched on and the alarm is set, so the whole time is applied
      // to that state in one step.
      inst->updateAllLights(o.time);

      // The camera: x right, y forward, z up, in world space.
      Point3F fwd = o.target - o.eye;
      fwd.normalize();
      Point3F up(0, 0, 1);
      // Looking within about 2.6 degrees of straight up or down leaves fwd and z nearly parallel,
      // and their cross product too short to give a reliable right vector. The y axis then serves
      // as up.
      if (std::fabs(mDot(fwd, up)) > 0.999f)
         up.set(0, 1, 0);
      // Looking along +y with z up this gives (1, 0, 0), so x is to the right. The up vector is
      // then rebuilt from right and fwd, and being the product of two perpendicular unit vectors
      // it needs no normalizing.
      Point3F right = mCross(fwd, up);
      right.normalize();
      up = mCross(right, fwd);
      MatrixF camToWorld;
      camToWorld.setColumn(0, right);
      camToWorld.setColumn(1, fwd);
      camToWorld.setColumn(2, up);
      camToWorld.setColumn(3, o.eye);
      MatrixF worldToCam = camToWorld;
      worldToCam.inverse();

      const F64 nearPlane = 0.05, farPlane = 5000.0;
      // The angle is the horizontal one, and dividing by 360 instead of 180 halves it. At 90
      // degrees the tangent is 1 and hw is 0.05; for 320 by 240, hh is then 0.0375.
      const F64 hw = nearPlane * std::tan(F64(o.fov) * M_PI / 360.0), hh = hw * F64(o.height) / F64(o.width);
      const F64 frustum[6] = { -hw, hw, -hh, hh, nearPlane, farPlane };
      // zoneTraversal takes no camera arguments, so the frustum, viewport, camera point and
      // matrices are put into these sg globals before it is called.
      for (U32 i = 0; i < 6; i++)
         sgStoredFrustum[i] = frustum[i];
      sgStoredViewport = RectI(0, 0, S32(o.width), S32(o.height));
      MatrixF objToCam;
      objToCam.mul(worldToCam, inst->mRenderObjToWorld);
      sgWSToOSMatrix.mul(inst->mRenderWorldToObj, camToWorld);
      sgCamPoint = o.eye;
      // Moves the eye from world to interior space, the space of the interior's own points, before
      // the zone containing it is looked up.
      inst->mRenderWorldToObj.mulP(sgCamPoint);
      MatrixF proj;
      dglFrustumMatrix(frustum[0], frustum[1], frustum[2], frustum[3], nearPlane, farPlane, false, &proj);
      sgProjMatrix.mul(proj, objToCam);

      const S32 baseZone = it->getZoneForPoint(sgCamPoint);
      it->zoneTraversal(baseZone, false);
      const std::vector<std::vector<U16>> zoneSurfaces = surfacesByZone(it);

      glBindTexture(GL_TEXTURE_2D, 0);
      glViewport(0, 0, GLsizei(o.width), GLsizei(o.height));
      // glClear obeys the scissor rectangle, so the test is off while the whole image is cleared
      // and back on afterwards to confine each zone to its own rectangle.
      glDisable(GL_SCISSOR_TEST);
      glClearColor(0, 0, 0, 1);
      glClearDepth(1.0);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glEnable(GL_DEPTH_TEST);
      // The texture pass draws the same triangles again at the same depth; GL_LESS would reject
      // them against the light-map pass.
      glDepthFunc(GL_LEQUAL);
      glDisable(GL_CULL_FACE);
      glDisable(GL_LIGHTING);
      glEnable(GL_TEXTURE_2D);
      glEnable(GL_SCISSOR_TEST);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      glColor4f(1, 1, 1, 1);

      for (U32 z = 0; z < sgZoneRenderInfo.size() && z < zoneSurfaces.size(); z++)
      {
         const PortalRenderInfo &info = sgZoneRenderInfo[z];
         if (!info.render || zoneSurfaces[z].empty())
            continue;
         // The zone's viewport (corner at the top left) and frustum.
         const RectI &vp = info.viewport;
         // OpenGL counts from the bottom edge. With a height of 240, a viewport starting 20 from
         // the top and 100 high gets y = 240 - 120 = 120.
         const GLint y = GLint(o.height) - (vp.point.y + vp.extent.y);
         glViewport(vp.point.x, y, vp.extent.x, vp.extent.y);
         glScissor(vp.point.x, y, vp.extent.x, vp.extent.y);
         glMatrixMode(GL_PROJECTION);
         glLoadIdentity();
         // Viewport and frustum must be set as a pair: the zone's part of the view goes into its
         // part of the image, so zones line up. The near and far planes are the same for all,
         // which keeps depths comparable between zones.
         dglSetFrustum(info.frustum[0], info.frustum[1], info.frustum[2], info.frustum[3], nearPlane, farPlane);
         glMatrixMode(GL_MODELVIEW);
         loadRowMajor(objToCam);

         // Light maps first, rebuilt where the lights changed them.
         sgActivePolyListSize = 0;
         // The list is refilled from zero for each zone, so it holds none of the previous zone's
         // surfaces when the light maps are updated.
         for (U16 s : zoneSurfaces[z])
            sgActivePolyList[sgActivePolyListSize++] = s;
         inst->downloadLightmaps(nullptr, it, inst->mLightInfo[0]);
         glDisable(GL_BLEND);
         for (U16 s : zoneSurfaces[z])
         {
            const U32 map = inst->mAlarmState ? it->mAlarmLMapIndices[s] : it->mNormalLMapIndices[s];
            TextureHandle *lm = gInteriorLMManager.getHandle(it->mLMHandle, inst->mLMHandle, map);
            glBindTexture(GL_TEXTURE_2D, lm ? lm->getGLName() : 0);
            drawSurface(it, s, true);
         }
         // Material textures where found, multiplied in.
         glEnable(GL_BLEND);
         // Multiplies the texture by what is already in the buffer: light at 0.5 under a texel of
         // 0.8 gives 0.4. This is why the light maps have to be drawn first and without blending.
         glBlendFunc(GL_DST_COLOR, GL_ZERO);
         for (U16 s : zoneSurfaces[z])
         {
            const TextureHandle &tex = inst->mMaterialMaps[0]->getMaterial(it->mSurfaces[s].textureIndex);
            // A surface without a usable texture is skipped here and keeps its light map alone.
            if (tex.isNull() || !tex.getGLName())
               continue;
            glBindTexture(GL_TEXTURE_2D, tex.getGLName());
            drawSurface(it, s, false);
         }
         glDisable(GL_BLEND);
      }
      glFinish();

      GBitmap image(o.width, o.height, false, GBitmap::RGB);
      std::vector<U8> rows(size_t(o.width) * o.height * 3);
      // The default alignment of 4 would pad rows, for instance 963 bytes to 964 at a width of
      // 321, while the buffer is sized for rows without padding.
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, GLsizei(o.width), GLsizei(o.height), GL_RGB, GL_UNSIGNED_BYTE, rows.data());
      for (U32 r = 0; r < o.height; r++)   // OpenGL's rows run bottom up
         dMemcpy(image.pixelAddress(0, r, 0), &rows[size_t(o.height - 1 - r) * o.width * 3], o.width * 3);

      const std::string outPath = o.output[0] == '/' ? o.output : scratch.oldDir + "/" + o.output;
      FileStream out;
      // The flush is checked too, so status becomes 0 only after the data has been handed over
      // without an error.
      if (!out.open(outPath.c_str(), FileStream::Write) || !image.writePNG(out) || !out.flush())
      {
         why = "cannot write " + o.output;
         break;
      }
      out.close();
      status = 0;
   } while (false);

   // The order matters: the instance goes before the scene graph and resources, textures go while
   // the context is still current, and the scratch directory goes last. Each step also copes with
   // a break before its object was made.
   if (inst)
      inst->deleteObject();
   delete gClientSceneGraph;
   gClientSceneGraph = nullptr;
   ResourceManager->purge();
   TextureManager::destroy();
   gl.release();
   scratch.remove();
   if (status)
      std::fprintf(stderr, "interiorview: %s\n", why.c_str());
   return status;
}

class InteriorViewGame : public GameInterface
{
 public:
   int main(int argc, const char **argv) override
   {
      Options o;
      std::string why;
      // With no arguments the usage goes to standard output and counts as success; wrong arguments
      // put the reason and usage on standard error and return 1.
      if (argc == 1)
      {
         std::printf("interiorview: draws one camera view of an interior file into a PNG\n%s", csm_usage);
         return 0;
      }
      if (!parseArgs(argc, argv, &o, &why))
      {
         std::fprintf(stderr, "interiorview: %s\n%s", why.c_str(), csm_usage);
         return 1;
      }
      // The services are started before view and shut down after it in roughly the reverse order.
      // view has released its instance, scene graph and resources by the time it returns, so
      // nothing of its own outlives the managers.
      PlatformAssert::create();
      FrameAllocator::init(0x200000);
      _StringTable::create();
      ResManager::create();
      Con::init();
      Math::init(0);
      Sim::startManager();
      Con::addConsumer(rememberErrors);
      const int status = view(o);
      // Removed while the console is still running, before Con::shutdown.
      Con::removeConsumer(rememberErrors);
      Sim::stopManager();
      Con::shutdown();
      ResManager::destroy();
      _StringTable::destroy();
      FrameAllocator::destroy();
      PlatformAssert::destroy();
      return status;
   }
};

// The unnamed namespace keeps this name local, so the object can only be reached through its
// GameInterface base and the virtual main.
InteriorViewGame GameObject;

} // namespace
