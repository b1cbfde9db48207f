//-----------------------------------------------------------------------------
// EffectProfile: fields, effect creation, network form and reference type.
//-----------------------------------------------------------------------------
#include "immersion/effectDataBlock.h"
#include "immersion/immSupport.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/stringTable.h"

// Carries an effect's parameters from script fields or the network to a created force-feedback
// effect. Fields are filled first, by script or by unpackData(), and onAdd() then uses the effect
// name to ask the global support object for the effect. Packing and unpacking must stay in step,
// since the stream holds no field tags. Other objects refer to a profile through a console type
// that converts between a pointer and an object name.
IMPLEMENT_CO_DATABLOCK_V1(EffectProfile);

EffectDescription::EffectDescription()
   : mEffectName(nullptr), mMinDistance(-1.0f), mMaxDistance(-1.0f), mAudioScale(0.125f), mDirectional(false),
     mVolume(1.0f), mLooping(false), mpEffect(nullptr)
{
}

// Deletes only the wrapper object; the effect it points to belongs to its project.
EffectDescription::~EffectDescription() { delete mpEffect; }

EffectProfile::EffectProfile() {}
EffectProfile::~EffectProfile() {}

// The offsets reach into the nested description. Volume and looping are not registered, so scripts
// cannot set them as fields and they start from the constructor's values.
void EffectProfile::initPersistFields()
{
   Parent::initPersistFields();
   addField("effectname", TypeString, Offset(mDescription.mEffectName, EffectProfile));
   addField("minDistance", TypeF32, Offset(mDescription.mMinDistance, EffectProfile));
   addField("maxDistance", TypeF32, Offset(mDescription.mMaxDistance, EffectProfile));
   addField("audioScale", TypeF32, Offset(mDescription.mAudioScale, EffectProfile));
   addField("directional", TypeBool, Offset(mDescription.mDirectional, EffectProfile));
}

void EffectProfile::consoleInit()
{
   Con::registerType(TypeEffectProfilePtr, sizeof(EffectProfile *), getDataTypeEffectProfilePtr,
                     setDataTypeEffectProfilePtr);
}

// Registration comes first, and its failure ends the call before an effect is created. A missing
// device or unknown effect leaves mpEffect null but still counts as success, so the profile works
// as plain data.
bool EffectProfile::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The test on mpEffect keeps an effect already held from being replaced and its wrapper lost.
   if (mDescription.mEffectName && !mDescription.mpEffect)
      mDescription.mpEffect = gImmSupport.GetEffect(mDescription.mEffectName);
   return true;
}

//-----------------------------------------------------------------------------
// Network form: three floats as raw bytes, the direction flag as one byte,
// then the name. A short stream leaves the fields it did not reach alone.
//-----------------------------------------------------------------------------
void EffectProfile::packData(BitStream *stream)
{
   Parent::packData(stream);
   stream->write(mDescription.mMinDistance);
   stream->write(mDescription.mMaxDistance);
   stream->write(mDescription.mAudioScale);
   // The cast picks a one-byte write, matching the U8 that unpackData() reads.
   stream->write(U8(mDescription.mDirectional ? 1 : 0));
   // A null name travels as an empty string, and at most 255 characters are sent.
   stream->writeString(mDescription.mEffectName ? mDescription.mEffectName : "", 255);
}

void EffectProfile::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   stream->read(&mDescription.mMinDistance);
   stream->read(&mDescription.mMaxDistance);
   stream->read(&mDescription.mAudioScale);
   // Read into a local first, so the flag changes only when the byte arrived; any nonzero value
   // means true.
   U8 directional;
   if (stream->read(&directional))
      mDescription.mDirectional = directional != 0;
   mDescription.mEffectName = stream->readSTString(false);
}

//-----------------------------------------------------------------------------
// The reference type: a profile named by its object name.
//-----------------------------------------------------------------------------
const char *getDataTypeEffectProfilePtr(void *dptr, EnumTable *, BitSet32)
{
   // dptr is the address of the pointer field, not of the profile, hence the double indirection.
   EffectProfile *profile = *static_cast<EffectProfile **>(dptr);
   if (!profile)
      return "";
   return profile->getName() ? profile->getName() : "";
}

void setDataTypeEffectProfilePtr(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   EffectProfile **slot = static_cast<EffectProfile **>(dptr);
   if (argc != 1)
   {
      Con::printf("Cannot set multiple args to a single pointer.");
      return;
   }
   // An empty name is the way to clear the reference, so it gives no message.
   if (!argv[0] || !argv[0][0])
   {
      *slot = nullptr;
      return;
   }
   *slot = dynamic_cast<EffectProfile *>(Sim::findObject(argv[0]));
   // An unknown name and an object of another class both end up here, with the reference already
   // set to null and the earlier one gone.
   if (!*slot)
      Con::printf("Object \"%s\" is not an EffectProfile data block", argv[0]);
}
