//-----------------------------------------------------------------------------
// The free-standing rounding, remainder and sine/cosine routines.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include "math/mMathFn.h"

// Table-driven checks of ceiling, floor, remainder and sine/cosine functions in single and double
// precision. The rounding and remainder tests compare against results worked out by hand, while
// the sine/cosine test takes its expected values from the standard library in double precision.
// The tests share no state, and the table loops print the input on failure so that a bad row can
// be found.
TEST(Rounding, CeilAndFloorTable)
{
   struct { F32 x, ceil, floor; } cases[] = {
      { 3.0f, 3, 3 },   // exact integers stay put: the constant is not absorbed
      { 2.1f, 3, 2 },
      { 2.5f, 3, 2 },
      { -2.1f, -2, -3 },
      { -3.0f, -3, -3 },
      { 0.0f, 0, 0 },
      { 1e-7f, 1, 0 },
      { -0.5f, 0, -1 },
      { 16777215.0f, 16777215.0f, 16777215.0f },
      { 8388607.5f, 8388608.0f, 8388607.0f },
   };
   for (const auto &c : cases)
   {
      EXPECT_EQ(m_ceil_ASM(c.x), c.ceil) << c.x;
      EXPECT_EQ(m_floor_ASM(c.x), c.floor) << c.x;
   }

   const F64 big = 8388609.0;   // 2^23 + 1: in double the constant would be absorbed
   // As floats, 2.0000001 would become 2 and 7.9999999 would become 8, so a detour through F32
   // would show here.
   struct { F64 x, ceil, floor; } dcases[] = {
      { 3.0, 3, 3 }, { 2.0000001, 3, 2 }, { -2.0000001, -2, -3 }, { 1e-12, 1, 0 },
      { big, big, big }, { -big, -big, -big }, { 7.9999999, 8, 7 },
   };
   for (const auto &c : dcases)
   {
      EXPECT_EQ(m_ceilD_ASM(c.x), c.ceil) << c.x;
      EXPECT_EQ(m_floorD_ASM(c.x), c.floor) << c.x;
   }
}

TEST(Rounding, RemainderKeepsTheSignOfTheDividend)
{
   struct { F32 a, b, want; } cases[] = {
      { 5.5f, 2, 1.5f }, { -5.5f, 2, -1.5f }, { 7, -2, 1 }, { 6, 3, 0 }, { 9, 3, 0 },
      { 0.75f, 0.5f, 0.25f }, { 1, 4, 1 },
   };
   for (const auto &c : cases)
   {
      EXPECT_FLOAT_EQ(m_fmod_ASM(c.a, c.b), c.want) << c.a << " % " << c.b;
      EXPECT_DOUBLE_EQ(m_fmodD_ASM(c.a, c.b), c.want) << c.a << " % " << c.b;
   }
   // The whole quotient, 10^15, is far beyond a 32-bit integer, yet the half is still exact in a
   // double.
   EXPECT_EQ(m_fmodD_ASM(1e15 + 0.5, 1.0), 0.5);
}

TEST(Rounding, SinCos)
{
   for (F64 a : { 0.0, 0.5, -1.25, 3.0, 100.0 })
   {
      F32 s, c;
      m_sincos_ASM(F32(a), &s, &c);
      EXPECT_FLOAT_EQ(s, F32(std::sin(F64(F32(a)))));
      EXPECT_FLOAT_EQ(c, F32(std::cos(F64(F32(a)))));
      F64 sd, cd;
      m_sincosD_ASM(a, &sd, &cd);
      EXPECT_DOUBLE_EQ(sd, std::sin(a));
      EXPECT_DOUBLE_EQ(cd, std::cos(a));
   }
}
