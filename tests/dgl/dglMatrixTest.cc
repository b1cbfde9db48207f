//-----------------------------------------------------------------------------
// Projection helpers: the frustum in engine axes (x right, y forward, z up)
// lands where OpenGL expects it, the matrix a context holds is the one
// computed without one, and viewports turn over against the window height.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <GL/gl.h>

#include "dgl/dglMatrix.h"
#include "dgl/glTestContext.h"
#include "math/mPoint.h"
#include "platform/platformWindow.h"

namespace
{
// Applies a projection matrix to a point and divides by w, as OpenGL does after clipping, so the
// result can be compared with normalised coordinates.
Point3F project(const MatrixF &m, const Point3F &p)
{
   Point4F q(p.x, p.y, p.z, 1);
   m.mul(q);
   return Point3F(q.x / q.w, q.y / q.w, q.z / q.w);
}
}

TEST(DGLMatrix, EngineAxesToNormalisedCoordinates)
{
   MatrixF persp, ortho;
   dglFrustumMatrix(-1, 1, -0.5, 0.5, 1, 100, false, &persp);
   dglFrustumMatrix(-10, 10, -5, 5, 1, 100, true, &ortho);
   struct Case { const char *what; const MatrixF &m; Point3F in, out; };
   // At the far plane the perspective frustum is 100 times as wide as at the near one, so its left
   // bottom corner (-1, -0.5) moves out to (-100, -50). The box keeps its size at either depth.
   const Case cases[] = {
      { "near centre", persp, { 0, 1, 0 }, { 0, 0, -1 } },
      { "far centre", persp, { 0, 100, 0 }, { 0, 0, 1 } },
      { "near right top corner", persp, { 1, 1, 0.5f }, { 1, 1, -1 } },
      { "far left bottom corner", persp, { -100, 100, -50 }, { -1, -1, 1 } },
      { "box: right, up, near", ortho, { 10, 1, 5 }, { 1, 1, -1 } },
      { "box: left, down, far", ortho, { -10, 100, -5 }, { -1, -1, 1 } },
   };
   for (const Case &c : cases)
   {
      Point3F got = project(c.m, c.in);
      EXPECT_NEAR((got - c.out).len(), 0, 1e-5) << c.what;
   }
}

TEST(DGLMatrix, AContextHoldsTheSameMatrixAndTheViewportTurnsOver)
{
   REQUIRE_GL_CONTEXT();
   // The viewport is turned over against this height, so it must be set before dglSetViewport.
   Platform::getWindowSize()->y = 600;
   glMatrixMode(GL_PROJECTION);
   glLoadIdentity();
   // The bounds are lopsided so that the off-centre terms, zero in the symmetric cases above, are
   // compared too.
   dglSetFrustum(-1, 2, -0.5, 0.75, 0.5, 500, false);
   MatrixF got, want;
   dglGetProjection(&got);
   dglFrustumMatrix(-1, 2, -0.5, 0.75, 0.5, 500, false, &want);
   for (int i = 0; i < 16; i++)
      EXPECT_FLOAT_EQ(got.m[i], want.m[i]) << i;
   glLoadIdentity();
   glMatrixMode(GL_MODELVIEW);

   dglSetViewport(RectI(10, 20, 300, 200));
   GLint v[4];
   glGetIntegerv(GL_VIEWPORT, v);
   EXPECT_EQ(v[0], 10);
   // OpenGL measures y from the bottom: the rectangle ends 20 + 200 = 220 below the top, leaving
   // 380 beneath it.
   EXPECT_EQ(v[1], 600 - 220);
   EXPECT_EQ(v[2], 300);
   EXPECT_EQ(v[3], 200);
   RectI back;
   dglGetViewport(&back);
   EXPECT_EQ(back, RectI(10, 20, 300, 200));
}
