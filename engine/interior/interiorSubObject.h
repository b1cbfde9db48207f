//-----------------------------------------------------------------------------
// InteriorSubObject: a scene object that belongs to one detail level of an
// interior and is made for every instance of it (the kinds: mirrors). The
// interior file stores each kind's form under its key; an instance keeps its
// own clones and tells them when it moves.
//-----------------------------------------------------------------------------
#ifndef _EF_INTERIORSUBOBJECT_H_
#define _EF_INTERIORSUBOBJECT_H_

#include "sim/sceneObject.h"

class InteriorInstance;
class Stream;

class InteriorSubObject : public SceneObject
{
   typedef SceneObject Parent;

 public:
   InteriorInstance *mInteriorInstance;   ///< the owning instance; null for a stored stencil

   InteriorSubObject() : mInteriorInstance(nullptr) {}
   ~InteriorSubObject() override {}

   virtual bool _readISO(Stream &stream);                 // base: nothing read; whether the stream is Ok
   virtual bool _writeISO(Stream &stream) const;          // base: nothing written; the same
   virtual U32  getSubObjectKey() const = 0;              // the kind's key in the stored list
   virtual InteriorSubObject *clone(InteriorInstance *instance) const = 0;
   virtual bool renderDetailDependant() const { return false; }
   virtual U32  getZone() const { return 0; }             // interior zone; 0 is the outside
   virtual void noteTransformChange() {}                  // the instance moved

   const MatrixF    &getSOTransform() const;              // the instance's object-to-world; identity without one
   Point3F           getSOScale() const;                  // the instance's scale; (1, 1, 1) without one
   InteriorInstance *getInstance() const { return mInteriorInstance; }
};

#endif // _EF_INTERIORSUBOBJECT_H_
