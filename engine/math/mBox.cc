//-----------------------------------------------------------------------------
// Box3F containment, the segment test and the oriented-box test.
//-----------------------------------------------------------------------------
#include "math/mBox.h"
#include "math/mMatrix.h"

bool Box3F::isContained(const Point3F &p) const
{
   return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

bool Box3F::isContained(const Box3F &b) const
{
   return b.min.x >= min.x && b.min.y >= min.y && b.min.z >= min.z &&
          b.max.x <= max.x && b.max.y <= max.y && b.max.z <= max.z;
}

bool Box3F::isOverlapped(const Box3F &b) const
{
   return !(b.min.x > max.x || b.min.y > max.y || b.min.z > max.z ||
            b.max.x < min.x || b.max.y < min.y || b.max.z < min.z);
}

void Box3F::extend(const Point3F &p)
{
   for (U32 i = 0; i < 3; i++)
   {
      if (p[i] < min[i]) min[i] = p[i];
      if (p[i] > max[i]) max[i] = p[i];
   }
}

void Box3F::extend(const Box3F &b)
{
   extend(b.min);
   extend(b.max);
}

//------------------------------------------------------------------------------
// Slab test: each axis narrows the parameter range [tEnter, tExit] in which the
// segment lies between that axis's two faces; an axis the segment misses ends
// the test at once. A segment parallel to an axis takes the second branch,
// where neither division is reached.

bool Box3F::collideLine(const Point3F &start, const Point3F &end, F32 *t, Point3F *normal) const
{
   F32 tEnter = 0.0f, tExit = 1.0f;
   Point3F enterNormal(0.0f, 0.0f, 0.0f);

   for (U32 i = 0; i < 3; i++)
   {
      F32 st = start[i], et = end[i];
      F32 axisEnter = 0.0f, axisExit = 1.0f;
      F32 side;
      if (st < et)
      {
         if (st > max[i] || et < min[i])
            return false;
         if (st < min[i])
            axisEnter = (min[i] - st) / (et - st);
         if (et > max[i])
            axisExit = (max[i] - st) / (et - st);
         side = -1.0f;
      }
      else
      {
         if (et > max[i] || st < min[i])
            return false;
         if (st > max[i])
            axisEnter = (max[i] - st) / (et - st);
         if (et < min[i])
            axisExit = (min[i] - st) / (et - st);
         side = 1.0f;
      }

      if (axisEnter > tEnter)
      {
         tEnter = axisEnter;
         enterNormal.zero();
         enterNormal[i] = side;
      }
      if (axisExit < tExit)
         tExit = axisExit;
      if (tExit < tEnter)
         return false;
   }

   *t = tEnter;
   *normal = enterNormal;
   return true;
}

bool Box3F::collideLine(const Point3F &start, const Point3F &end) const
{
   F32 t;
   Point3F normal;
   return collideLine(start, end, &t, &normal);
}

//------------------------------------------------------------------------------
// Separating axes: the three face axes of each box and the nine cross
// products of one box's axes with the other's. The boxes are disjoint as soon
// as their projections on one axis do not meet.

bool Box3F::collideOrientedBox(const Point3F &bRadii, const MatrixF &toA) const
{
   Point3F a = (max - min) * 0.5f;
   Point3F T = toA.getPosition() - (max + min) * 0.5f;
   const Point3F &b = bRadii;

   F32 R[3][3], AR[3][3];
   for (U32 i = 0; i < 3; i++)
      for (U32 j = 0; j < 3; j++)
      {
         R[i][j] = toA.m[4 * i + j];
         AR[i][j] = mFabs(R[i][j]);
      }

   for (U32 i = 0; i < 3; i++)
      if (a[i] + b[0] * AR[i][0] + b[1] * AR[i][1] + b[2] * AR[i][2] - mFabs(T[i]) < 0.0f)
         return false;

   for (U32 j = 0; j < 3; j++)
      if (b[j] + a[0] * AR[0][j] + a[1] * AR[1][j] + a[2] * AR[2][j] -
             mFabs(T[0] * R[0][j] + T[1] * R[1][j] + T[2] * R[2][j]) < 0.0f)
         return false;

   for (U32 i = 0; i < 3; i++)
   {
      U32 i1 = (i + 1) % 3, i2 = (i + 2) % 3;
      for (U32 j = 0; j < 3; j++)
      {
         U32 j1 = (j + 1) % 3, j2 = (j + 2) % 3;
         F32 dist = mFabs(T[i2] * R[i1][j] - T[i1] * R[i2][j]);
         F32 reach = a[i1] * AR[i2][j] + a[i2] * AR[i1][j] + b[j1] * AR[i][j2] + b[j2] * AR[i][j1];
         if (dist > reach)
            return false;
      }
   }
   return true;
}
