//-----------------------------------------------------------------------------
// AbstractPolyList: transforms and the interest-normal filter shared by every
// polygon list.
//-----------------------------------------------------------------------------
#include "collision/abstractPolyList.h"

AbstractPolyList::AbstractPolyList()
{
   doConstruct();
}

AbstractPolyList::~AbstractPolyList()
{
}

void AbstractPolyList::doConstruct()
{
   mCurrObject = nullptr;
   mBaseMatrix.identity();
   mMatrix.identity();
   mScale.set(1.0f, 1.0f, 1.0f);
   mPlaneTransformer.setIdentity();
   mInterestNormalRegistered = false;
}

void AbstractPolyList::setTransform(const MatrixF *mat, const Point3F &scale)
{
   mMatrix = *mat;
   mScale = scale;
   mPlaneTransformer.set(*mat, scale);
}

void AbstractPolyList::getTransform(MatrixF *mat, Point3F *scale) const
{
   *mat = mMatrix;
   *scale = mScale;
}

void AbstractPolyList::setInterestNormal(const Point3F &normal)
{
   mInterestNormalRegistered = true;
   mInterestNormal = normal;
}

bool AbstractPolyList::getMapping(MatrixF *, Box3F *)
{
   return false;
}

//------------------------------------------------------------------------------
// A plane is of interest when it faces against the interest normal; a plane
// square to it or facing along it is not.

bool AbstractPolyList::isInterestedInPlane(const PlaneF &plane)
{
   if (!mInterestNormalRegistered)
      return true;
   PlaneF xformed;
   mPlaneTransformer.transform(plane, xformed);
   return mDot(xformed, mInterestNormal) < 0.0f;
}

// Added planes are already in the list's space, so no transform here.
bool AbstractPolyList::isInterestedInPlane(const U32 index)
{
   if (!mInterestNormalRegistered)
      return true;
   return mDot(getIndexedPlane(index), mInterestNormal) < 0.0f;
}
