//-----------------------------------------------------------------------------
// MatrixF: a 4x4 transform of sixteen floats.
//
// Row-major: element (row r, column c) is m[4r + c]. Points are column vectors
// multiplied on the right, so the translation lies in elements 3, 7 and 11 and
// a transform's bottom row is normally 0, 0, 0, 1. The layout is exactly the
// sixteen floats, so a matrix may be copied or streamed as bytes. The heavy
// operations go through the math routine table.
//-----------------------------------------------------------------------------
#ifndef _EF_MMATRIX_H_
#define _EF_MMATRIX_H_

#include "math/mPoint.h"

class Box3F;

class MatrixF
{
 public:
   F32 m[16];

   MatrixF()                                          { identity(); }          // the identity
   explicit MatrixF(const EulerF &e)                  { set(e); }
   MatrixF(const EulerF &e, const Point3F &p)         { set(e, p); }

   static U32 idx(U32 row, U32 col)                   { return row * 4 + col; }
   F32       &operator()(U32 row, U32 col)            { return m[idx(row, col)]; }
   F32        operator()(U32 row, U32 col) const      { return m[idx(row, col)]; }
   F32       *data()                                  { return m; }
   const F32 *data() const                            { return m; }

   MatrixF &identity()                                { m_matF_identity(m); return *this; }
   bool     isIdentity() const;                                                 // exactly the identity
   MatrixF &set(const EulerF &e)                      { m_matF_set_euler(&e.x, m); return *this; }     // rotation
   MatrixF &set(const EulerF &e, const Point3F &p)    { m_matF_set_euler_point(&e.x, &p.x, m); return *this; }

   MatrixF &inverse()                                 { m_matF_inverse(m); return *this; }       // affine inverse
   MatrixF &affineInverse()                           { m_matF_affineInverse(m); return *this; } // rotation+translation only
   MatrixF &transpose()                               { m_matF_transpose(m); return *this; }
   MatrixF &scale(const Point3F &s)                   { m_matF_scale(m, &s.x); return *this; }   // this * diag(s, 1)
   MatrixF &normalize()                               { m_matF_normalize(m); return *this; }     // re-orthonormalise
   F32      determinant() const                       { return m_matF_determinant(m); }          // of the 3x3

   void getColumn(U32 col, Point3F *p) const          { p->set(m[col], m[col + 4], m[col + 8]); }
   void getColumn(U32 col, Point4F *p) const          { p->set(m[col], m[col + 4], m[col + 8], m[col + 12]); }
   void setColumn(U32 col, const Point3F &p)          { m[col] = p.x; m[col + 4] = p.y; m[col + 8] = p.z; }
   void setColumn(U32 col, const Point4F &p)          { setColumn(col, Point3F(p.x, p.y, p.z)); m[col + 12] = p.w; }
   void getRow(U32 row, Point3F *p) const             { p->set(m[4 * row], m[4 * row + 1], m[4 * row + 2]); }
   void setRow(U32 row, const Point3F &p)             { m[4 * row] = p.x; m[4 * row + 1] = p.y; m[4 * row + 2] = p.z; }
   Point3F getPosition() const                        { return Point3F(m[3], m[7], m[11]); }   // the translation
   void    setPosition(const Point3F &p)              { m[3] = p.x; m[7] = p.y; m[11] = p.z; }

   MatrixF &mul(const MatrixF &b);                                          // this = this * b
   MatrixF &mulL(const MatrixF &a);                                         // this = a * this
   MatrixF &mul(const MatrixF &a, const MatrixF &b);                        // this = a * b (either may be this)
   void mul(Point4F &p) const;                                              // p = this * p
   void mulP(Point3F &p) const;                                             // a point: rotated and translated
   void mulP(const Point3F &p, Point3F *d) const;
   void mulV(Point3F &v) const;                                             // a direction: rotated only
   void mulV(const Point3F &v, Point3F *d) const;
   void mul(Box3F &b) const;                                                // the box bounding b's image

   MatrixF operator*(const MatrixF &b) const          { MatrixF r; m_matF_x_matF(m, b.m, r.m); return r; }
   bool    operator==(const MatrixF &b) const;                              // element-wise, exact
   bool    operator!=(const MatrixF &b) const         { return !(*this == b); }
};

#endif // _EF_MMATRIX_H_
