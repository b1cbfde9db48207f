//-----------------------------------------------------------------------------
// Real roots of polynomials of degree one to four.
//
// Each solver writes the real roots in ascending order and returns how many
// it wrote (x has room for 2, 3 and 4 floats). A leading coefficient that
// counts as zero (|a| < 1e-8) hands the problem to the next lower degree.
// The higher-degree solvers call the lower ones through these pointers.
//-----------------------------------------------------------------------------
#ifndef _EF_MSOLVER_H_
#define _EF_MSOLVER_H_

#include "platform/types.h"

extern U32 (*mSolveQuadratic)(F32 a, F32 b, F32 c, F32 *x);                 // a x^2 + b x + c = 0
extern U32 (*mSolveCubic)(F32 a, F32 b, F32 c, F32 d, F32 *x);              // a x^3 + ... + d = 0
extern U32 (*mSolveQuartic)(F32 a, F32 b, F32 c, F32 d, F32 e, F32 *x);     // a x^4 + ... + e = 0

U32 mSolveQuadratic_c(F32 a, F32 b, F32 c, F32 *x);
U32 mSolveCubic_c(F32 a, F32 b, F32 c, F32 d, F32 *x);
U32 mSolveQuartic_c(F32 a, F32 b, F32 c, F32 d, F32 e, F32 *x);

#endif // _EF_MSOLVER_H_
