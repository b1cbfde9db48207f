//-----------------------------------------------------------------------------
// InteriorResource: a loaded interior file, one Interior per detail level.
//
// Level 0 is the one collision, ray casts, zones and scoping use; every level
// carries its own lights, sub-objects and light maps. The loader registered
// for ".eif" reads the whole file, checks every level with
// Interior::validate (and the cross-level references of sub-objects), and
// hands out nothing unless all of it is sound; a refused file leaves one
// console error saying why.
//-----------------------------------------------------------------------------
#ifndef _EF_INTERIORRESOURCE_H_
#define _EF_INTERIORRESOURCE_H_

#include "core/resManager.h"
#include "core/tVector.h"

class Interior;
class Stream;

class InteriorResource : public ResourceInstance
{
 public:
   Vector<Interior *> mDetailLevels;    ///< owned; level 0 first

   InteriorResource() = default;
   ~InteriorResource() override;
   InteriorResource(const InteriorResource &) = delete;
   InteriorResource &operator=(const InteriorResource &) = delete;

   U32       getNumDetailLevels() const  { return mDetailLevels.size(); }
   Interior *getDetailLevel(U32 i) const { return mDetailLevels[i]; }

   /// Replaces the levels from a whole file's bytes; false with a one-line
   /// reason when anything in it is damaged (the resource is then empty).
   bool read(const U8 *data, U32 size, char *error, U32 errorSize);
   /// The file form of every level, after checking each (false and a reason
   /// when one would be refused on reading).
   bool write(Vector<U8> &out, char *error, U32 errorSize) const;
   /// Checks that apply across levels and inside each one.
   bool validate(char *error, U32 errorSize) const;
};

/// The file name extension of interior files.
static const char *const InteriorFileExtension = ".eif";

/// Resource loader: the whole stream read and checked; null, with a console
/// error, when refused.
ResourceInstance *constructInteriorResource(Stream &stream);

/// Registers constructInteriorResource for ".eif" once; safe to call often.
void registerInteriorLoader();

#endif // _EF_INTERIORRESOURCE_H_
