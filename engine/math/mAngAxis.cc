//-----------------------------------------------------------------------------
// AngAxisF conversions, through QuatF.
//-----------------------------------------------------------------------------
#include "math/mAngAxis.h"
#include "math/mQuat.h"
#include "math/mMatrix.h"

// acos(w) is taken as pi/2 - atan2(w, sqrt(1 - w^2)), which stays accurate
// near w = +-1 where acos loses precision.
AngAxisF &AngAxisF::set(const QuatF &q)
{
   F32 s = mSqrt(1.0f - q.w * q.w);
   angle = 2.0f * (M_HALFPI_F - mAtan(q.w, s));
   if (s == 0.0f)
      axis.set(1.0f, 0.0f, 0.0f);
   else
      axis.set(q.x / s, q.y / s, q.z / s);
   return *this;
}

AngAxisF &AngAxisF::set(const MatrixF &m)
{
   QuatF q(m);
   return set(q);
}

MatrixF *AngAxisF::setMatrix(MatrixF *m) const
{
   QuatF q(*this);
   return q.setMatrix(m);
}
