//-----------------------------------------------------------------------------
// Points and vectors of two, three and four components.
//
// Plain structures whose components lie in order in memory, so that a point
// can be handed to the table routines as a component array (&p.x) and
// copied or streamed as bytes. Every component starts at zero.
//-----------------------------------------------------------------------------
#ifndef _EF_MPOINT_H_
#define _EF_MPOINT_H_

#include "math/mMathFn.h"

//------------------------------------------------------------------------------
class Point2I
{
 public:
   S32 x = 0, y = 0;

   Point2I() = default;
   Point2I(S32 in_x, S32 in_y) : x(in_x), y(in_y) {}
   void set(S32 in_x, S32 in_y)                     { x = in_x; y = in_y; }

   bool    operator==(const Point2I &p) const       { return x == p.x && y == p.y; }
   bool    operator!=(const Point2I &p) const       { return !(*this == p); }
   Point2I operator+(const Point2I &p) const        { return Point2I(x + p.x, y + p.y); }
   Point2I operator-(const Point2I &p) const        { return Point2I(x - p.x, y - p.y); }
   // The product stays in S32, and signed overflow is undefined in C++, so large coordinates need
   // a range check by the caller.
   Point2I operator*(S32 s) const                   { return Point2I(x * s, y * s); }
   Point2I operator-() const                        { return Point2I(-x, -y); }
   Point2I &operator+=(const Point2I &p)            { x += p.x; y += p.y; return *this; }
   Point2I &operator-=(const Point2I &p)            { x -= p.x; y -= p.y; return *this; }
};

//------------------------------------------------------------------------------
class Point2F
{
 public:
   // The normalize calls pass &x and rely on y being the next float, so no member may be placed
   // between the two.
   F32 x = 0, y = 0;

   Point2F() = default;
   Point2F(F32 in_x, F32 in_y) : x(in_x), y(in_y) {}
   void set(F32 in_x, F32 in_y)                     { x = in_x; y = in_y; }

   F32  len() const                                 { return mSqrt(x * x + y * y); }
   // Saves the square root when lengths are only compared: (3, 4) gives 25, to be tested against a
   // squared radius.
   F32  lenSquared() const                          { return x * x + y * y; }
   void normalize()                                 { m_point2F_normalize(&x); }         // to unit length
   void normalize(F32 val)                          { m_point2F_normalize_f(&x, val); }  // to length val
   bool isZero() const                              { return x == 0.0f && y == 0.0f; }

   // Exact comparison, with no tolerance. Values that differ by a rounding error are unequal, and
   // a NaN component makes a point unequal even to itself.
   bool    operator==(const Point2F &p) const       { return x == p.x && y == p.y; }
   bool    operator!=(const Point2F &p) const       { return !(*this == p); }
   Point2F operator+(const Point2F &p) const        { return Point2F(x + p.x, y + p.y); }
   Point2F operator-(const Point2F &p) const        { return Point2F(x - p.x, y - p.y); }
   Point2F operator*(F32 s) const                   { return Point2F(x * s, y * s); }
   // The divisor is not checked; a zero s gives infinities or NaNs rather than an error.
   Point2F operator/(F32 s) const                   { return Point2F(x / s, y / s); }
   Point2F operator-() const                        { return Point2F(-x, -y); }
   Point2F &operator+=(const Point2F &p)            { x += p.x; y += p.y; return *this; }
   Point2F &operator-=(const Point2F &p)            { x -= p.x; y -= p.y; return *this; }
   // s is passed by value, so p *= p.x scales both components by the old x.
   Point2F &operator*=(F32 s)                       { x *= s; y *= s; return *this; }
};

//------------------------------------------------------------------------------
class Point2D
{
 public:
   // Double-precision counterpart of Point2F. No conversion between the two is declared, so a
   // caller converts component by component.
   F64 x = 0, y = 0;

   Point2D() = default;
   Point2D(F64 in_x, F64 in_y) : x(in_x), y(in_y) {}
   void set(F64 in_x, F64 in_y)                     { x = in_x; y = in_y; }

   // Uses the double square root, so the length keeps the precision of the components.
   F64  len() const                                 { return mSqrtD(x * x + y * y); }
   void normalize()                                 { m_point2D_normalize(&x); }
   void normalize(F64 val)                          { m_point2D_normalize_f(&x, val); }

   bool    operator==(const Point2D &p) const       { return x == p.x && y == p.y; }
   bool    operator!=(const Point2D &p) const       { return !(*this == p); }
   Point2D operator+(const Point2D &p) const        { return Point2D(x + p.x, y + p.y); }
   Point2D operator-(const Point2D &p) const        { return Point2D(x - p.x, y - p.y); }
   Point2D operator*(F64 s) const                   { return Point2D(x * s, y * s); }
};

//------------------------------------------------------------------------------
class Point3I
{
 public:
   // Integer triple with exact equality, sums and differences; it has no scaling or length, so
   // those are left to the caller.
   S32 x = 0, y = 0, z = 0;

   Point3I() = default;
   Point3I(S32 in_x, S32 in_y, S32 in_z) : x(in_x), y(in_y), z(in_z) {}
   void set(S32 in_x, S32 in_y, S32 in_z)           { x = in_x; y = in_y; z = in_z; }

   bool    operator==(const Point3I &p) const       { return x == p.x && y == p.y && z == p.z; }
   bool    operator!=(const Point3I &p) const       { return !(*this == p); }
   Point3I operator+(const Point3I &p) const        { return Point3I(x + p.x, y + p.y, z + p.z); }
   Point3I operator-(const Point3I &p) const        { return Point3I(x - p.x, y - p.y, z - p.z); }
};

//------------------------------------------------------------------------------
class Point3F
{
 public:
   // Indexing and the table routines both reach y and z through &x, so these three must stay
   // adjacent and in this order. PlaneF inherits them as its normal.
   F32 x = 0, y = 0, z = 0;

   Point3F() = default;
   Point3F(F32 in_x, F32 in_y, F32 in_z) : x(in_x), y(in_y), z(in_z) {}
   void set(F32 in_x, F32 in_y, F32 in_z)           { x = in_x; y = in_y; z = in_z; }
   void zero()                                      { x = y = z = 0.0f; }

   F32  len() const                                 { return mSqrt(x * x + y * y + z * z); }
   // Squares overflow or underflow well before the components do: a component of 1e20 already
   // gives infinity in single precision.
   F32  lenSquared() const                          { return x * x + y * y + z * z; }
   void normalize()                                 { m_point3F_normalize(&x); }         // zero becomes (0, 0, 1)
   void normalize(F32 val)                          { m_point3F_normalize_f(&x, val); }  // to length val
   // PlaneF::neg calls this for the normal and then flips its own d, which keeps the plane in
   // place.
   void neg()                                       { x = -x; y = -y; z = -z; }
   // PlaneTransformer uses this to apply an object's scale before its matrix: (3, 4, 5) with scale
   // (2, 1, 1) becomes (6, 4, 5).
   void convolve(const Point3F &p)                  { x *= p.x; y *= p.y; z *= p.z; }    // component-wise product
   // Undoes convolve up to rounding, provided no component of p is zero; a zero there gives an
   // infinity or NaN on that axis.
   void convolveInverse(const Point3F &p)           { x /= p.x; y /= p.y; z /= p.z; }    // component-wise quotient
   void interpolate(const Point3F &from, const Point3F &to, F32 factor)                  // from*(1-f) + to*f
   {
      // The result replaces this point. From (0, 0, 0) to (8, 4, 0) with factor 0.25 it is (2, 1,
      // 0).
      m_point3F_interpolate(&from.x, &to.x, factor, &x);
   }
   // An exact test: (1e-30, 0, 0) is not zero, although its lenSquared underflows to 0. Negative
   // zero does count as zero.
   bool isZero() const                              { return x == 0.0f && y == 0.0f && z == 0.0f; }
   bool equal(const Point3F &p, F32 eps = POINT_EPSILON) const                           // within eps per axis
   {
      // Each axis is tested alone, so the accepted region is a cube: with eps 0.1, an offset of
      // 0.09 on all three axes passes though the distance is about 0.156. The comparison is
      // strict, so a difference of exactly eps fails and eps 0 rejects even identical points.
      return mFabs(x - p.x) < eps && mFabs(y - p.y) < eps && mFabs(z - p.z) < eps;
   }

   // Index 0 is x, 1 is y and 2 is z. i must be below 3; nothing checks it.
   F32       &operator[](U32 i)                     { return (&x)[i]; }
   const F32 &operator[](U32 i) const               { return (&x)[i]; }
   // PlaneF::operator== calls this for the normal and compares d itself.
   bool    operator==(const Point3F &p) const       { return x == p.x && y == p.y && z == p.z; }
   bool    operator!=(const Point3F &p) const       { return !(*this == p); }
   Point3F operator+(const Point3F &p) const        { return Point3F(x + p.x, y + p.y, z + p.z); }
   Point3F operator-(const Point3F &p) const        { return Point3F(x - p.x, y - p.y, z - p.z); }
   Point3F operator*(F32 s) const                   { return Point3F(x * s, y * s, z * s); }
   Point3F operator/(F32 s) const                   { return Point3F(x / s, y / s, z / s); }
   Point3F operator-() const                        { return Point3F(-x, -y, -z); }
   Point3F &operator+=(const Point3F &p)            { x += p.x; y += p.y; z += p.z; return *this; }
   Point3F &operator-=(const Point3F &p)            { x -= p.x; y -= p.y; z -= p.z; return *this; }
   // s is a copy, so v *= v.x multiplies all three components by the original x, not by the value
   // just written.
   Point3F &operator*=(F32 s)                       { x *= s; y *= s; z *= s; return *this; }
   Point3F &operator/=(F32 s)                       { x /= s; y /= s; z /= s; return *this; }
};

/// Three rotation angles in radians, about x, y and z.
typedef Point3F EulerF;

// Lets the scalar stand on the left, as in 2.0f * p; the member operator covers only p * 2.0f.
inline Point3F operator*(F32 s, const Point3F &p)  { return p * s; }

//------------------------------------------------------------------------------
class Point3D
{
 public:
   F64 x = 0, y = 0, z = 0;

   Point3D() = default;
   Point3D(F64 in_x, F64 in_y, F64 in_z) : x(in_x), y(in_y), z(in_z) {}
   // Widening is exact. Being explicit, it keeps single-precision points from slipping into
   // double-precision calls such as mDot, so mixed arguments do not compile.
   explicit Point3D(const Point3F &p) : x(p.x), y(p.y), z(p.z) {}
   void set(F64 in_x, F64 in_y, F64 in_z)           { x = in_x; y = in_y; z = in_z; }

   F64  len() const                                 { return mSqrtD(x * x + y * y + z * z); }
   void normalize()                                 { m_point3D_normalize(&x); }
   void interpolate(const Point3D &from, const Point3D &to, F64 factor)
   {
      // Hands over the first component of each point as an F64 array, and the result overwrites
      // this point.
      m_point3D_interpolate(&from.x, &to.x, factor, &x);
   }
   // Each component is rounded to single precision, so 16777217 becomes 16777216. A point that
   // came from a Point3F converts back unchanged.
   Point3F toPoint3F() const                        { return Point3F(F32(x), F32(y), F32(z)); }

   bool    operator==(const Point3D &p) const       { return x == p.x && y == p.y && z == p.z; }
   bool    operator!=(const Point3D &p) const       { return !(*this == p); }
   Point3D operator+(const Point3D &p) const        { return Point3D(x + p.x, y + p.y, z + p.z); }
   Point3D operator-(const Point3D &p) const        { return Point3D(x - p.x, y - p.y, z - p.z); }
   Point3D operator*(F64 s) const                   { return Point3D(x * s, y * s, z * s); }
};

//------------------------------------------------------------------------------
class Point4F
{
 public:
   // w starts at 0, so MatrixF::mul on a default point adds no translation. Set w to 1 for a
   // position that should be moved by it.
   F32 x = 0, y = 0, z = 0, w = 0;

   Point4F() = default;
   Point4F(F32 in_x, F32 in_y, F32 in_z, F32 in_w) : x(in_x), y(in_y), z(in_z), w(in_w) {}
   void set(F32 in_x, F32 in_y, F32 in_z, F32 in_w) { x = in_x; y = in_y; z = in_z; w = in_w; }

   // Index 3 is w; i must be below 4, and nothing checks it.
   F32       &operator[](U32 i)                     { return (&x)[i]; }
   const F32 &operator[](U32 i) const               { return (&x)[i]; }
   // Compares w like the other components, without dividing by it: (1, 2, 3, 1) and (2, 4, 6, 2)
   // are unequal.
   bool operator==(const Point4F &p) const          { return x == p.x && y == p.y && z == p.z && w == p.w; }
   bool operator!=(const Point4F &p) const          { return !(*this == p); }
};

//------------------------------------------------------------------------------
// Products

inline F32 mDot(const Point3F &a, const Point3F &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Both arguments must be Point3D, and the products and sum stay in double precision.
inline F64 mDot(const Point3D &a, const Point3D &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline F32 mDot(const Point2F &a, const Point2F &b) { return a.x * b.x + a.y * b.y; }

/// a x b into *res (res may alias a or b).
inline void mCross(const Point3F &a, const Point3F &b, Point3F *res)
{
   // The sums go to locals because res may be an operand: writing res->x straight away would
   // change the a.x or b.x still needed for y and z.
   F32 x = a.y * b.z - a.z * b.y;
   F32 y = a.z * b.x - a.x * b.z;
   F32 z = a.x * b.y - a.y * b.x;
   res->set(x, y, z);
}

// By-value form for use inside expressions. Order sets the sign: (1, 0, 0) x (0, 1, 0) is (0, 0,
// 1), and swapping the operands negates it. PlaneF relies on this to face its normal by winding.
inline Point3F mCross(const Point3F &a, const Point3F &b)
{
   Point3F r;
   mCross(a, b, &r);
   return r;
}

inline void mCross(const Point3D &a, const Point3D &b, Point3D *res)
{
   // Locals again hold the result until all three components are known, so res may be a or b here
   // too.
   F64 x = a.y * b.z - a.z * b.y;
   F64 y = a.z * b.x - a.x * b.z;
   F64 z = a.x * b.y - a.y * b.x;
   res->set(x, y, z);
}

#endif // _EF_MPOINT_H_
