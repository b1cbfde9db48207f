//-----------------------------------------------------------------------------
// OpenGL projection and viewport in the engine's terms.
//-----------------------------------------------------------------------------
#include "dgl/dglMatrix.h"
#include "dgl/dglCaps.h"
#include "platform/platformWindow.h"
#include <GL/gl.h>

//-----------------------------------------------------------------------------
// The OpenGL frustum (or box), computed in double as OpenGL would, times the
// conversion from engine axes (x right, y forward, z up) to OpenGL's (x
// right, y up, looking down -z): engine y becomes -z, engine z becomes y.
//-----------------------------------------------------------------------------
void dglFrustumMatrix(F64 l, F64 r, F64 b, F64 t, F64 n, F64 f, bool ortho, MatrixF *out)
{
   F64 p[16] = {};
   if (ortho)
   {
      p[0]  = 2.0 / (r - l);
      p[3]  = -(r + l) / (r - l);
      p[5]  = 2.0 / (t - b);
      p[7]  = -(t + b) / (t - b);
      p[10] = -2.0 / (f - n);
      p[11] = -(f + n) / (f - n);
      p[15] = 1.0;
   }
   else
   {
      p[0]  = 2.0 * n / (r - l);
      p[2]  = (r + l) / (r - l);
      p[5]  = 2.0 * n / (t - b);
      p[6]  = (t + b) / (t - b);
      p[10] = -(f + n) / (f - n);
      p[11] = -2.0 * f * n / (f - n);
      p[14] = -1.0;
   }
   // Columns of the product: engine x is OpenGL x, engine y is -(OpenGL z),
   // engine z is OpenGL y.
   for (U32 row = 0; row < 4; row++)
   {
      out->m[row * 4 + 0] = F32(p[row * 4 + 0]);
      out->m[row * 4 + 1] = F32(-p[row * 4 + 2]);
      out->m[row * 4 + 2] = F32(p[row * 4 + 1]);
      out->m[row * 4 + 3] = F32(p[row * 4 + 3]);
   }
}

static void transpose(const F32 *in, F32 *out)
{
   for (U32 r = 0; r < 4; r++)
      for (U32 c = 0; c < 4; c++)
         out[c * 4 + r] = in[r * 4 + c];
}

void dglSetFrustum(F64 left, F64 right, F64 bottom, F64 top, F64 nearPlane, F64 farPlane, bool ortho)
{
   if (!DGLCaps::isReady())
      return;
   MatrixF m;
   dglFrustumMatrix(left, right, bottom, top, nearPlane, farPlane, ortho, &m);
   F32 gl[16];
   transpose(m.m, gl);
   glMultMatrixf(gl);
}

void dglGetProjection(MatrixF *out)
{
   if (!DGLCaps::isReady())
   {
      out->identity();
      return;
   }
   F32 gl[16];
   glGetFloatv(GL_PROJECTION_MATRIX, gl);
   transpose(gl, out->m);
}

void dglSetViewport(const RectI &vp)
{
   if (!DGLCaps::isReady())
      return;
   S32 windowHeight = Platform::getWindowSize()->y;
   glViewport(vp.point.x, windowHeight - (vp.point.y + vp.extent.y), vp.extent.x, vp.extent.y);
}

void dglGetViewport(RectI *vp)
{
   if (!DGLCaps::isReady())
   {
      *vp = RectI(0, 0, 0, 0);
      return;
   }
   GLint v[4];
   glGetIntegerv(GL_VIEWPORT, v);
   S32 windowHeight = Platform::getWindowSize()->y;
   *vp = RectI(v[0], windowHeight - (v[1] + v[3]), v[2], v[3]);
}
