//-----------------------------------------------------------------------------
// OpenGL projection and viewport in the engine's terms.
//
// The engine's camera space has x right, y forward and z up; OpenGL looks
// down -z with y up. dglSetFrustum multiplies the current matrix by the
// OpenGL frustum (or box) and then by the axis conversion (engine x to x,
// y to -z, z to y). Screen rectangles have their corner at the top left, so
// dglSetViewport turns them over using the window height.
//
// dglFrustumMatrix computes the same product without a context, in the
// engine's row-major form, so portal geometry works the same on a server.
//-----------------------------------------------------------------------------
#ifndef _EF_DGLMATRIX_H_
#define _EF_DGLMATRIX_H_

#include "math/mMatrix.h"
#include "math/mRect.h"

void dglFrustumMatrix(F64 left, F64 right, F64 bottom, F64 top, F64 nearPlane, F64 farPlane, bool ortho,
                      MatrixF *out);                   // the frustum times the axis conversion, row-major
void dglSetFrustum(F64 left, F64 right, F64 bottom, F64 top, F64 nearPlane, F64 farPlane, bool ortho = false);
void dglGetProjection(MatrixF *out);                   // the OpenGL projection matrix, row-major
void dglSetViewport(const RectI &viewport);            // corner at the top left of the window
void dglGetViewport(RectI *viewport);                  // the same, read back

#endif // _EF_DGLMATRIX_H_
