//-----------------------------------------------------------------------------
// The whole math library in one include.
//-----------------------------------------------------------------------------
#ifndef _EF_MMATH_H_
#define _EF_MMATH_H_

#include "math/mMathFn.h"
#include "math/mPoint.h"
#include "math/mRect.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mBox.h"
#include "math/mSphere.h"
#include "math/mQuat.h"
#include "math/mAngAxis.h"
#include "math/mPlaneTransformer.h"
#include "math/mRandom.h"
#include "math/mSolver.h"
#include "math/mMathInit.h"

#endif // _EF_MMATH_H_
