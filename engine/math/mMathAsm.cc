//-----------------------------------------------------------------------------
// The processor-level routines: full-product integer scaling, and rounding,
// remainder and sine/cosine routines that round with the current rounding
// mode.
//
// The rounding routines add or subtract a constant just below one half and
// round to the nearest integer. They carry their intermediate values in a
// wider type than their arguments (double for float, extended for double):
// in the argument's own precision the constant would be absorbed, so that
// 3.0 + 0.49999994 would round to 3.5 and then to 4. The float forms are
// thereby exact for every float; the double forms for |x| below 2^24, past
// which extended precision absorbs the constant too.
//-----------------------------------------------------------------------------
#include <cmath>
#include "math/mMathRoutines.h"

typedef long double F80;

static const F64 sgHalfBelowF = F64(0.49999994f);     // the float just below 0.5
static const F80 sgHalfBelowD = F80(0.4999999999995);

//------------------------------------------------------------------------------
// Integer scaling: the whole 64-bit product is divided, so a product that
// does not fit in 32 bits still gives the right quotient.

S32 m_mulDivS32_ASM(S32 a, S32 b, S32 c)
{
   return S32(S64(a) * S64(b) / S64(c));
}

U32 m_mulDivU32_ASM(S32 a, S32 b, U32 c)
{
   return U32(U64(U32(a)) * U64(U32(b)) / U64(c));
}

//------------------------------------------------------------------------------
// Rounding

F32 m_ceil_ASM(F32 x)  { return F32(std::nearbyint(F64(x) + sgHalfBelowF)); }
F64 m_ceilD_ASM(F64 x) { return F64(std::nearbyint(F80(x) + sgHalfBelowD)); }
F32 m_floor_ASM(F32 x) { return F32(std::nearbyint(F64(x) - sgHalfBelowF)); }
F64 m_floorD_ASM(F64 x){ return F64(std::nearbyint(F80(x) - sgHalfBelowD)); }

F32 m_fmod_ASM(F32 a, F32 b)
{
   F64 absB = std::fabs(F64(b));
   F64 q = std::fabs(F64(a)) / absB;
   F64 r = (q - std::nearbyint(q - sgHalfBelowF)) * absB;
   return F32(a < 0.0f ? -r : r);
}

F64 m_fmodD_ASM(F64 a, F64 b)
{
   F80 absB = std::fabs(F80(b));
   F80 q = std::fabs(F80(a)) / absB;
   F80 r = (q - std::nearbyint(q - sgHalfBelowD)) * absB;
   return F64(a < 0.0 ? -r : r);
}

//------------------------------------------------------------------------------
// Sine and cosine together

void m_sincos_ASM(F32 angle, F32 *s, F32 *c)
{
   *s = F32(std::sin(F64(angle)));
   *c = F32(std::cos(F64(angle)));
}

void m_sincosD_ASM(F64 angle, F64 *s, F64 *c)
{
   *s = std::sin(angle);
   *c = std::cos(angle);
}
