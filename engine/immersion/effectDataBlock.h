//-----------------------------------------------------------------------------
// Effect profiles: a data block naming a force-feedback effect with its
// distance and volume parameters, sent by a server to its clients. Adding a
// profile creates its effect when a force-feedback device is open.
//-----------------------------------------------------------------------------
#ifndef _EF_EFFECTDATABLOCK_H_
#define _EF_EFFECTDATABLOCK_H_

#include "console/simDatablock.h"

class BitStream;

/// An effect created in a project; the project owns the effect itself.
class EffectObject
{
 public:
   explicit EffectObject(void *effect) : mpEffect(effect) {}
   void *getEffect() const { return mpEffect; }   // the project's effect

 private:
   void *mpEffect;
};

/// What a profile says about its effect.
struct EffectDescription
{
   StringTableEntry mEffectName;    ///< "project/effect", or null
   F32              mMinDistance;   ///< minimum distance
   F32              mMaxDistance;   ///< maximum distance
   F32              mAudioScale;    ///< audio scale
   bool             mDirectional;   ///< directional flag
   F32              mVolume;        ///< volume; kept locally, never sent
   bool             mLooping;       ///< looping flag; kept locally, never sent
   EffectObject    *mpEffect;       ///< the created effect, owned, or null

   EffectDescription();
   ~EffectDescription();            // deletes the effect object
   EffectDescription(const EffectDescription &) = delete;
   EffectDescription &operator=(const EffectDescription &) = delete;
};

class EffectProfile : public SimDataBlock
{
   typedef SimDataBlock Parent;

 public:
   EffectDescription mDescription;

   EffectProfile();
   ~EffectProfile() override;
   DECLARE_CONOBJECT(EffectProfile);
   static void initPersistFields();                 // effectname, minDistance, maxDistance, audioScale, directional
   static void consoleInit();                       // the effect-profile reference type

   bool onAdd() override;                           // register, then create the effect when a device is open
   void packData(BitStream *stream) override;       // distances, scale, direction flag, name
   void unpackData(BitStream *stream) override;     // the same, in the same order
};

const char *getDataTypeEffectProfilePtr(void *dptr, EnumTable *tbl, BitSet32 flag);  // the profile's name, or ""
void setDataTypeEffectProfilePtr(void *dptr, S32 argc, const char **argv, EnumTable *tbl, BitSet32 flag); // by name

#endif // _EF_EFFECTDATABLOCK_H_
