//-----------------------------------------------------------------------------
// The routines behind the math routine table, and the installers that put
// them in it.
//
// Engine code calls through the pointers of math/mMathFn.h; this header is
// for the installers (Math::init) and for tests that compare the variants
// with the portable reference.
//-----------------------------------------------------------------------------
#ifndef _EF_MMATHROUTINES_H_
#define _EF_MMATHROUTINES_H_

#include "math/mMathFn.h"

//------------------------------------------------------------------------------
// Portable routines (math/mMath_C.cc): the reference every variant matches.

S32  m_mulDivS32_C(S32 a, S32 b, S32 c);                  // low 32 bits of a*b, signed division
U32  m_mulDivU32_C(S32 a, S32 b, U32 c);                  // low 32 bits of a*b, unsigned division
F32  m_catmullrom_C(F32 t, F32 p0, F32 p1, F32 p2, F32 p3);
void m_point2F_normalize_C(F32 *p);
void m_point2F_normalize_f_C(F32 *p, F32 val);
void m_point2D_normalize_C(F64 *p);
void m_point2D_normalize_f_C(F64 *p, F64 val);
void m_point3F_normalize_C(F32 *p);
void m_point3F_normalize_f_C(F32 *p, F32 val);
void m_point3F_interpolate_C(const F32 *from, const F32 *to, F32 factor, F32 *result);
void m_point3D_normalize_C(F64 *p);
void m_point3D_interpolate_C(const F64 *from, const F64 *to, F64 factor, F64 *result);
void m_point3F_bulk_dot_C(const F32 *refVector, const F32 *dotPoints, U32 numPoints,
                          U32 pointStride, F32 *output);
void m_point3F_bulk_dot_indexed_C(const F32 *refVector, const F32 *dotPoints, U32 numIndices,
                                  U32 pointStride, const U32 *pointIndices, F32 *output);
void m_quatF_set_matF_C(F32 x, F32 y, F32 z, F32 w, F32 *m);
void m_matF_set_euler_C(const F32 *e, F32 *result);
void m_matF_set_euler_point_C(const F32 *e, const F32 *p, F32 *result);
void m_matF_identity_C(F32 *m);
void m_matF_inverse_C(F32 *m);
void m_matF_affineInverse_C(F32 *m);
void m_matF_transpose_C(F32 *m);
void m_matF_scale_C(F32 *m, const F32 *p);
void m_matF_normalize_C(F32 *m);
F32  m_matF_determinant_C(const F32 *m);
void default_matF_x_matF_C(const F32 *a, const F32 *b, F32 *mresult);
void m_matF_x_point4F_C(const F32 *m, const F32 *p, F32 *presult);
void m_matF_x_scale_x_planeF_C(const F32 *m, const F32 *s, const F32 *p, F32 *presult);
void m_matF_x_box3F_C(const F32 *m, F32 *min, F32 *max);

//------------------------------------------------------------------------------
// Processor variants (math/mMathAsm.cc, mMathAMD.cc, mMathSSE.cc).

S32  m_mulDivS32_ASM(S32 a, S32 b, S32 c);                // full 64-bit product, truncating division
U32  m_mulDivU32_ASM(S32 a, S32 b, U32 c);                // full unsigned 64-bit product
void Athlon_MatrixF_x_MatrixF(const F32 *a, const F32 *b, F32 *mresult); // two-lane product
void SSE_MatrixF_x_MatrixF(const F32 *a, const F32 *b, F32 *mresult);    // four-lane product

//------------------------------------------------------------------------------
// Installers (math/mMathInit.cc).

void mInstallLibrary_C();                                 // every pointer to its portable routine
void mInstallLibrary_ASM();                               // the full-product mul-div pair
void mInstall_AMD_Math();                                 // the two-lane matrix product
void mInstall_Library_SSE();                              // the four-lane matrix product

#endif // _EF_MMATHROUTINES_H_
