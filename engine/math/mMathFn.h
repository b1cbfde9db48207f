//-----------------------------------------------------------------------------
// Scalar helpers and the math routine table.
//
// The speed-sensitive routines are reached through global function pointers
// so that variants written for particular processor features can replace the
// portable ones at start-up (Math::init). Every pointer is constant-initialised
// to its portable routine, so the library works before Math::init runs and
// from static constructors.
//-----------------------------------------------------------------------------
#ifndef _EF_MMATHFN_H_
#define _EF_MMATHFN_H_

#include <cmath>
#include "platform/types.h"

//------------------------------------------------------------------------------
// Constants

static const F32 M_PI_F      = 3.14159265358979323846f;
static const F32 M_HALFPI_F  = 1.57079632679489661923f;
static const F32 M_2PI_F     = 6.28318530717958647692f;
static const F64 M_PI_D      = 3.14159265358979323846;
static const F64 M_HALFPI_D  = 1.57079632679489661923;
static const F64 M_2PI_D     = 6.28318530717958647692;
static const F32 POINT_EPSILON = 1e-4f;   // tolerance for "same point" comparisons

//------------------------------------------------------------------------------
// Scalar functions: single precision unless the name ends in D

inline F32 mSqrt(F32 v)            { return std::sqrt(v); }
inline F64 mSqrtD(F64 v)           { return std::sqrt(v); }
inline F32 mFabs(F32 v)            { return std::fabs(v); }
inline F64 mFabsD(F64 v)           { return std::fabs(v); }
inline F32 mSin(F32 a)             { return std::sin(a); }
inline F32 mCos(F32 a)             { return std::cos(a); }
inline F32 mTan(F32 a)             { return std::tan(a); }
inline F32 mAsin(F32 v)            { return std::asin(v); }
inline F32 mAcos(F32 v)            { return std::acos(v); }
inline F32 mAtan(F32 y, F32 x)     { return std::atan2(y, x); }   // angle of (x, y)
inline F64 mSinD(F64 a)            { return std::sin(a); }
inline F64 mCosD(F64 a)            { return std::cos(a); }
inline F64 mAcosD(F64 v)           { return std::acos(v); }
inline F64 mAtanD(F64 y, F64 x)    { return std::atan2(y, x); }
inline F32 mFloor(F32 v)           { return std::floor(v); }
inline F32 mCeil(F32 v)            { return std::ceil(v); }
inline F64 mFloorD(F64 v)          { return std::floor(v); }
inline F64 mCeilD(F64 v)           { return std::ceil(v); }
inline F32 mFmod(F32 a, F32 b)     { return std::fmod(a, b); }
inline F32 mPow(F32 b, F32 e)      { return std::pow(b, e); }
inline F32 mLog(F32 v)             { return std::log(v); }

inline F32 mDegToRad(F32 d)        { return d * (M_PI_F / 180.0f); }
inline F32 mRadToDeg(F32 r)        { return r * (180.0f / M_PI_F); }
inline S32 mClamp(S32 v, S32 lo, S32 hi)  { return v < lo ? lo : (v > hi ? hi : v); }
inline F32 mClampF(F32 v, F32 lo, F32 hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline bool mIsZero(F32 v, F32 eps = POINT_EPSILON)         { return std::fabs(v) < eps; }
inline bool mIsEqual(F32 a, F32 b, F32 eps = POINT_EPSILON) { return std::fabs(a - b) < eps; }

//------------------------------------------------------------------------------
// The routine table (28 pointers); the routines that fill it are declared in
// math/mMathRoutines.h. Point and matrix arguments are raw component arrays
// (matrices: 16 floats, row-major, translation in 3, 7, 11).

extern S32  (*m_mulDivS32)(S32 a, S32 b, S32 c);                         // a * b / c
extern U32  (*m_mulDivU32)(S32 a, S32 b, U32 c);                         // a * b / c, unsigned
extern F32  (*m_catmullrom)(F32 t, F32 p0, F32 p1, F32 p2, F32 p3);     // spline through p1 (t=0) and p2 (t=1)
extern void (*m_point2F_normalize)(F32 *p);                              // to unit length
extern void (*m_point2F_normalize_f)(F32 *p, F32 val);                   // to length val
extern void (*m_point2D_normalize)(F64 *p);
extern void (*m_point2D_normalize_f)(F64 *p, F64 val);
extern void (*m_point3F_normalize)(F32 *p);                              // zero vector becomes (0, 0, 1)
extern void (*m_point3F_normalize_f)(F32 *p, F32 val);
extern void (*m_point3F_interpolate)(const F32 *from, const F32 *to, F32 factor,
                                     F32 *result);          // from*(1-factor) + to*factor
extern void (*m_point3D_normalize)(F64 *p);
extern void (*m_point3D_interpolate)(const F64 *from, const F64 *to, F64 factor, F64 *result);
extern void (*m_point3F_bulk_dot)(const F32 *refVector, const F32 *dotPoints, U32 numPoints,
                                  U32 pointStride, F32 *output);          // stride in bytes
extern void (*m_point3F_bulk_dot_indexed)(const F32 *refVector, const F32 *dotPoints, U32 numIndices,
                                          U32 pointStride, const U32 *pointIndices,
                                          F32 *output);     // points chosen by index
extern void (*m_quatF_set_matF)(F32 x, F32 y, F32 z, F32 w, F32 *m);     // rotation matrix of a unit quaternion
extern void (*m_matF_set_euler)(const F32 *e, F32 *result);              // rotation from three angles
extern void (*m_matF_set_euler_point)(const F32 *e, const F32 *p, F32 *result); // ... plus translation p
extern void (*m_matF_identity)(F32 *m);
extern void (*m_matF_inverse)(F32 *m);                                   // affine inverse by cofactors, in place
extern void (*m_matF_affineInverse)(F32 *m);                             // rotation+translation inverse, in place
extern void (*m_matF_transpose)(F32 *m);                                 // full 4x4 transpose, in place
extern void (*m_matF_scale)(F32 *m, const F32 *p);                       // m * diag(p.x, p.y, p.z, 1)
extern void (*m_matF_normalize)(F32 *m);                                 // re-orthonormalise the 3x3
extern F32  (*m_matF_determinant)(const F32 *m);                         // of the upper-left 3x3
extern void (*m_matF_x_matF)(const F32 *a, const F32 *b, F32 *mresult);  // a * b; mresult is neither
extern void (*m_matF_x_point4F)(const F32 *m, const F32 *p, F32 *presult); // m * p, four components
extern void (*m_matF_x_scale_x_planeF)(const F32 *m, const F32 *s, const F32 *p,
                                       F32 *presult);     // plane p of a space scaled by s, then m
extern void (*m_matF_x_box3F)(const F32 *m, F32 *min, F32 *max);         // bounds of the image of a box

//------------------------------------------------------------------------------
// Free-standing rounding and trigonometry routines (math/mMathAsm.cc).
// They round with the processor's current rounding mode (nearest by default).

F32 m_ceil_ASM(F32 x);                                    // round(x + 0.49999994)
F64 m_ceilD_ASM(F64 x);                                   // round(x + 0.4999999999995)
F32 m_floor_ASM(F32 x);                                   // round(x - 0.49999994)
F64 m_floorD_ASM(F64 x);                                  // round(x - 0.4999999999995)
F32 m_fmod_ASM(F32 a, F32 b);                             // remainder of a / b, sign of a
F64 m_fmodD_ASM(F64 a, F64 b);
void m_sincos_ASM(F32 angle, F32 *s, F32 *c);             // sine and cosine at once
void m_sincosD_ASM(F64 angle, F64 *s, F64 *c);

#endif // _EF_MMATHFN_H_
