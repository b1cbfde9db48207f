//-----------------------------------------------------------------------------
// InteriorSubObject (interiorSubObject.h).
//-----------------------------------------------------------------------------
#include "interior/interiorSubObject.h"
#include "interior/interiorInstance.h"
#include "core/stream.h"

// Gives sub-objects default storage hooks that leave the stream's position alone, and placement
// lookups that defer to the owning instance or fall back to neutral values.
bool InteriorSubObject::_readISO(Stream &stream)
{
   return stream.getStatus() == Stream::Ok;
}

bool InteriorSubObject::_writeISO(Stream &stream) const
{
   return stream.getStatus() == Stream::Ok;
}

const MatrixF &InteriorSubObject::getSOTransform() const
{
   // Static because a reference is returned, so the matrix must outlive the call.
   static const MatrixF identity;   // the identity
   return mInteriorInstance ? mInteriorInstance->getTransform() : identity;
}

Point3F InteriorSubObject::getSOScale() const
{
   return mInteriorInstance ? mInteriorInstance->mObjScale : Point3F(1, 1, 1);
}
