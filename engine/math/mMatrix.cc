//-----------------------------------------------------------------------------
// MatrixF operations that are more than a call through the routine table.
//-----------------------------------------------------------------------------
#include "math/mMatrix.h"
#include "math/mBox.h"

// Compares matrices exactly, multiplies them, and applies them to points, directions and boxes.
// Matrix, Point4F and Box3F products go to the routine table, while the Point3F forms are computed
// here from the top three rows. The in-place Point3F calls forward to the two-argument forms,
// which finish all three sums before they write.
bool MatrixF::isIdentity() const
{
   // The multiples of 5 below 16 (0, 5, 10 and 15) are the diagonal.
   for (U32 i = 0; i < 16; i++)
      if (m[i] != ((i % 5 == 0) ? 1.0f : 0.0f))
         return false;
   return true;
}

// The table's product must not write into either operand, so an operand that
// is this matrix is copied first.
MatrixF &MatrixF::mul(const MatrixF &b)
{
   MatrixF a = *this;
   m_matF_x_matF(a.m, b.m, m);
   return *this;
}

MatrixF &MatrixF::mulL(const MatrixF &a)
{
   MatrixF b = *this;
   m_matF_x_matF(a.m, b.m, m);
   return *this;
}

MatrixF &MatrixF::mul(const MatrixF &a, const MatrixF &b)
{
   if (&a == this || &b == this)
   {
      MatrixF ca = a, cb = b;
      m_matF_x_matF(ca.m, cb.m, m);
   }
   else
      m_matF_x_matF(a.m, b.m, m);
   return *this;
}

void MatrixF::mul(Point4F &p) const
{
   // The copy keeps the source intact while the routine writes p.
   Point4F src = p;
   m_matF_x_point4F(m, &src.x, &p.x);
}

void MatrixF::mulP(const Point3F &p, Point3F *d) const
{
   F32 x = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
   F32 y = m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7];
   F32 z = m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11];
   d->set(x, y, z);
}

void MatrixF::mulP(Point3F &p) const
{
   mulP(p, &p);
}

void MatrixF::mulV(const Point3F &v, Point3F *d) const
{
   // Elements 3, 7 and 11 are left out, so a translation does not change a direction.
   F32 x = m[0] * v.x + m[1] * v.y + m[2] * v.z;
   F32 y = m[4] * v.x + m[5] * v.y + m[6] * v.z;
   F32 z = m[8] * v.x + m[9] * v.y + m[10] * v.z;
   d->set(x, y, z);
}

void MatrixF::mulV(Point3F &v) const
{
   mulV(v, &v);
}

void MatrixF::mul(Box3F &b) const
{
   m_matF_x_box3F(m, &b.min.x, &b.max.x);
}

bool MatrixF::operator==(const MatrixF &b) const
{
   for (U32 i = 0; i < 16; i++)
      if (m[i] != b.m[i])
         return false;
   return true;
}
