//-----------------------------------------------------------------------------
// InteriorInstance: fields, console interface, lifecycle and network form.
//-----------------------------------------------------------------------------
#include "interior/interiorInstance.h"

#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simDatablock.h"
#include "core/bitStream.h"
#include "core/memStream.h"
#include "core/stringTable.h"
#include "interior/interior.h"
#include "interior/interiorSubObject.h"
#include "interior/lightUpdateGrouper.h"
#include "interior/mirrorSubObject.h"
#include "platform/platform.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/netConnection.h"

IMPLEMENT_CO_NETOBJECT_V1(InteriorInstance);

// Starting values of the settings that consoleInit binds to console variables; a script assignment
// writes directly to these statics.
U32  InteriorInstance::smLightUpdatePeriod   = 66;
bool InteriorInstance::smShowEnvironmentMaps = true;
bool InteriorInstance::smDynamicLights       = true;
bool InteriorInstance::smVertexLighting      = false;
bool InteriorInstance::smTexturedFog         = false;
bool InteriorInstance::smLockArrays          = true;
F32  InteriorInstance::smDynamicLightsClipPix = 0.0f;
F32  InteriorInstance::smDynamicLightsFadePix = 0.0f;
F32  InteriorInstance::smDetailAdjust        = 1.0f;
// The last answer isPointInside worked out. It is returned again whenever a cast finds nothing
// usable, so it has to outlive the call.
bool InteriorInstance::smLastPointInside     = false;

// Set by setInteriorRenderMode, which keeps it within 0 to 16.
U32  Interior::smRenderMode   = 0;
bool Interior::smFocusedDebug = false;

namespace
{
   // $TypeMasks::InteriorObjectType: what container casts for interiors ask for.
   const U32 csm_interiorObjectType = 0x8;

   // The connection whose last error a failed ghost reports: the one to the
   // server on a client; the shared error text is the same for every one.
   void setConnectionError(const char *text)
   {
      // Falls back to the head of the connection list, and without any connection the text is
      // dropped.
      NetConnection *conn = NetConnection::mServerConnection;
      if (!conn)
         conn = NetConnection::getConnectionList();
      if (conn)
         conn->setLastError("%s", text);
   }
}

InteriorInstance::InteriorInstance()
   : mInteriorFileName(nullptr), mInteriorFileHash(0), mSkinBase(StringTable->insert("base")),
     mShowTerrainInside(false), mAudioProfile(nullptr), mAudioEnvironment(nullptr), mForcedDetailLevel(-1),
     mCRC(0), mAlarmState(false), mLightUpdatedTime(0), mUpdateGrouper(nullptr), mLMHandle(0xFFFFFFFFu),
     mOldAudioProfile(nullptr), mOldAudioEnvironment(nullptr)
{
   // isPointInside casts its ray with this same bit, so an instance without it would not be found.
   mTypeMask |= csm_interiorObjectType;
   mNetFlags.set(CanGhost);
}

InteriorInstance::~InteriorInstance()
{
   // The instance owns its sub-object clones and the grouper; the grouper may still be null, which
   // delete accepts.
   clearSubObjects();
   delete mUpdateGrouper;
}

void InteriorInstance::clearSubObjects()
{
   for (U32 d = 0; d < mInteriorSubObjects.size(); d++)
      for (U32 i = 0; i < mInteriorSubObjects[d].size(); i++)
         delete mInteriorSubObjects[d][i];
   // Emptying the outer list matters as much as the deletes: setTransform walks it and would
   // otherwise call into deleted objects.
   mInteriorSubObjects.clear();
}

void InteriorInstance::initPersistFields()
{
   Parent::initPersistFields();
   addField("interiorFile", TypeFilename, Offset(mInteriorFileName, InteriorInstance));
   addField("showTerrainInside", TypeBool, Offset(mShowTerrainInside, InteriorInstance));
   addField("audioProfile", TypeAudioProfilePtr, Offset(mAudioProfile, InteriorInstance));
   addField("audioEnvironment", TypeAudioEnvironmentPtr, Offset(mAudioEnvironment, InteriorInstance));
}

void InteriorInstance::consoleInit()
{
   Con::addVariable("pref::Interior::LightUpdatePeriod", TypeS32, &smLightUpdatePeriod);
   Con::addVariable("pref::Interior::ShowEnvironmentMaps", TypeBool, &smShowEnvironmentMaps);
   Con::addVariable("pref::Interior::DynamicLights", TypeBool, &smDynamicLights);
   Con::addVariable("pref::Interior::VertexLighting", TypeBool, &smVertexLighting);
   Con::addVariable("pref::Interior::TexturedFog", TypeBool, &smTexturedFog);
   Con::addVariable("pref::Interior::lockArrays", TypeBool, &smLockArrays);
   Con::addVariable("pref::Interior::DynamicLightsClipPix", TypeF32, &smDynamicLightsClipPix);
   Con::addVariable("pref::Interior::DynamicLightsFadePix", TypeF32, &smDynamicLightsFadePix);
   Con::addVariable("pref::Interior::detailAdjust", TypeF32, &smDetailAdjust);
}

// Returns null without a resource or for a level it does not have, so callers with an unchecked
// level must test the result.
Interior *InteriorInstance::getInterior(U32 detail) const
{
   InteriorResource *res = mInteriorRes;
   if (!res || detail >= res->getNumDetailLevels())
      return nullptr;
   return res->getDetailLevel(detail);
}

// Returns true when the command must be dropped, after logging why. Changes belong on the server's
// object, from which updates carry them to the ghosts.
bool InteriorInstance::refuseOnGhost() const
{
   if (!isGhost())
      return false;
   Con::errorf(ConsoleLogEntry::General,
               "InteriorInstance: client objects may not receive console commands.  Ignored");
   return true;
}

//-----------------------------------------------------------------------------
// Lifecycle
//-----------------------------------------------------------------------------

bool InteriorInstance::onAdd()
{
   // The order below matters: the file is loaded and its CRC compared before the parent registers
   // the object, so a missing or differing file fails with nothing to undo. Boxes, lights and
   // sub-objects come next, and the object enters the scene last, when all of them are in place.
   registerInteriorLoader();
   const char *fileName = mInteriorFileName ? mInteriorFileName : "";
   char path[256];
   dSprintf(path, sizeof(path), "interiors/%s", fileName);
   // A process without a resource manager (a server tool, a ghost made from
   // the wire by a program that loads no files) has no interiors to place.
   mInteriorRes = ResourceManager ? ResourceManager->load(path, true) : nullptr;
   // A resource without detail levels is refused as well, because the code below uses level 0
   // without a test.
   if (!static_cast<InteriorResource *>(mInteriorRes) || mInteriorRes->getNumDetailLevels() == 0)
   {
      char text[512];
      dSprintf(text, sizeof(text), "Unable to load interior: %s", fileName);
      Con::errorf(ConsoleLogEntry::General, "%s", text);
      setConnectionError(text);
      return false;
   }
   if (isGhost())
   {
      // On a ghost mCRC holds the server's value, so the initial update must have been unpacked
      // before onAdd runs; otherwise the 0 from the constructor is compared.
      if (mInteriorRes.getCRC() != mCRC)
      {
         char text[512];
         dSprintf(text, sizeof(text), "Local interior file '%s' does not match version on server.", fileName);
         setConnectionError(text);
         return false;
      }
   }
   else
      mCRC = mInteriorRes.getCRC();

   if (!Parent::onAdd())
      return false;

   mInteriorFileHash = _StringTable::hashString(fileName);
   // The bounds come from level 0 whatever level is drawn, and must be set before resetWorldBox
   // derives the world box from them.
   mObjBox = getInterior(0)->mBoundingBox;
   resetWorldBox();
   setRenderTransform(mObjToWorld);

   setupLights();

   // Each level's sub-objects: made from the interior's stored records and
   // cloned for this instance.
   clearSubObjects();
   const U32 levels = mInteriorRes->getNumDetailLevels();
   mInteriorSubObjects.setSize(levels);
   for (U32 d = 0; d < levels; d++)
   {
      const Interior *interior = getInterior(d);
      for (U32 s = 0; s < interior->mSubObjects.size(); s++)
      {
         const Interior::SubObjectRecord &rec = interior->mSubObjects[s];
         // Records with other keys are skipped, not treated as errors.
         if (rec.key != Interior::MirrorSubObjectKey)
            continue;
         // The stream reads directly from the interior's shared bytes. The cast only satisfies the
         // constructor's parameter type; the stream is opened for reading and not for writing.
         MemStream stored(rec.dataSize, const_cast<U8 *>(&interior->mSubObjectData[rec.dataStart]), true, false);
         MirrorSubObject stencil;
         // The stencil lives on the stack for one round, so what is kept is a clone made for this
         // instance. A record that cannot be read is left out and the others still load.
         if (stencil._readISO(stored))
            mInteriorSubObjects[d].push_back(stencil.clone(this));
      }
   }

   if (isGhost())
   {
      // Start the light clock at the present, before any light is switched on.
      mLightUpdatedTime = Platform::getVirtualMilliseconds();
      for (U32 d = 0; d < levels; d++)
      {
         // Lights from mNumTriggerableLights onwards start on the client by themselves; with 3
         // triggerable lights out of 8, indices 3 to 7 are switched on here and 0 to 2 are left
         // alone.
         const Interior *interior = getInterior(d);
         for (U32 i = interior->mNumTriggerableLights; i < interior->mAnimatedLights.size(); i++)
            activateLight(d, i);
      }
   }

   addToScene();
   return true;
}

void InteriorInstance::onRemove()
{
   // Undoes onAdd in reverse: out of the scene first, while the object is still registered. The
   // sub-objects stay until the destructor or the next onAdd.
   removeFromScene();
   Parent::onRemove();
}

bool InteriorInstance::onSceneAdd(SceneGraph *graph)
{
   if (!Parent::onSceneAdd(graph))
      return false;
   const Interior *interior = getInterior(0);
   // One zone is left out of the registered number, so 4 zones register 3, and an interior with a
   // single zone or none registers nothing.
   if (interior && interior->mZones.size() >= 2)
      graph->registerZones(this, interior->mZones.size() - 1);
   return true;
}

void InteriorInstance::onSceneRemove()
{
   // The zones are given back before the parent's part of the removal, the reverse of onSceneAdd.
   // The first test covers interiors that registered no zones.
   if (isZoneManager() && mSceneManager)
      mSceneManager->unregisterZones(this);
   Parent::onSceneRemove();
}

//-----------------------------------------------------------------------------
// Edits
//-----------------------------------------------------------------------------

void InteriorInstance::setTransform(const MatrixF &mat)
{
   // Also the path a ghost takes from unpackTransform, which is why the mask bit is set only on
   // the server's side: a ghost has nobody to send it to.
   Parent::setTransform(mat);
   setRenderTransform(mat);
   for (U32 d = 0; d < mInteriorSubObjects.size(); d++)
      for (U32 i = 0; i < mInteriorSubObjects[d].size(); i++)
         mInteriorSubObjects[d][i]->noteTransformChange();
   if (!isGhost())
      setMaskBits(TransformMask);
}

void InteriorInstance::setSkinBase(const char *name)
{
   // The comparison ignores case, so going from "base" to "Base" changes nothing and sends no
   // update.
   if (mSkinBase && !dStricmp(name, mSkinBase))
      return;
   mSkinBase = StringTable->insert(name);
   if (!isGhost())
      setMaskBits(SkinBaseMask);
   // On a client the texture overlays follow the skin when drawing.
}

void InteriorInstance::inspectPreApply()
{
   Parent::inspectPreApply();
   // Keeps the values from before the edit so that inspectPostApply can tell whether audio really
   // changed; the two calls must come as a pair.
   mOldAudioProfile = mAudioProfile;
   mOldAudioEnvironment = mAudioEnvironment;
}

void InteriorInstance::inspectPostApply()
{
   Parent::inspectPostApply();
   if (mAudioProfile != mOldAudioProfile || mAudioEnvironment != mOldAudioEnvironment)
      setMaskBits(AudioMask);
}

U32 InteriorInstance::getNumDetailLevels()
{
   InteriorResource *res = mInteriorRes;
   return res ? res->getNumDetailLevels() : 0;
}

// The forced level lives on the ghost, since that is the object being drawn. Called on the
// server's object, this finds the matching ghost in the same process and sets it there; with no
// local client, or no ghost for it, nothing happens.
void InteriorInstance::setDetailLevel(const char *level)
{
   if (isGhost())
   {
      mForcedDetailLevel = dAtoi(level);
      return;
   }
   // The server's object: its ghost on this process's own client.
   NetConnection *toClient = NetConnection::mLocalClientConnection;
   NetConnection *toServer = NetConnection::mServerConnection;
   if (!toClient || !toServer)
      return;
   // Ghost indices belong to a connection: the server's end gives the index for this object, and
   // the client's end of the same link turns it back into the ghost.
   const S32 index = toClient->getGhostIndex(this);
   if (index < 0)
      return;
   if (InteriorInstance *ghost = dynamic_cast<InteriorInstance *>(toServer->resolveGhost(index)))
      ghost->mForcedDetailLevel = dAtoi(level);
}

//-----------------------------------------------------------------------------
// Network form
//-----------------------------------------------------------------------------

void InteriorInstance::packTransform(BitStream *stream)
{
   // 16 matrix values and then 3 scale values, 19 floats in all; unpackTransform has to read them
   // in exactly this order.
   for (U32 i = 0; i < 16; i++)
      stream->write(mObjToWorld.m[i]);
   stream->write(mObjScale.x);
   stream->write(mObjScale.y);
   stream->write(mObjScale.z);
}

void InteriorInstance::unpackTransform(BitStream *stream)
{
   // Everything is read into locals before any check, so a refused transform still uses up its
   // bits and the fields after it stay aligned. Matrix and scale are then taken together or not at
   // all.
   MatrixF mat;
   for (U32 i = 0; i < 16; i++)
      stream->read(&mat.m[i]);
   Point3F scale;
   stream->read(&scale.x);
   stream->read(&scale.y);
   stream->read(&scale.z);
   // A transform that is not finite (or a zero scale) would poison the world
   // box and the container's bins: the instance keeps where it was.
   bool finite = std::isfinite(scale.x) && std::isfinite(scale.y) && std::isfinite(scale.z) &&
                 scale.x != 0.0f && scale.y != 0.0f && scale.z != 0.0f;
   for (U32 i = 0; i < 16 && finite; i++)
      finite = std::isfinite(mat.m[i]);
   if (!finite)
      return;
   setScale(scale);
   setTransform(mat);
}

void InteriorInstance::packAudio(BitStream *stream)
{
   // A flag goes before each id, so an unset field costs a single bit.
   if (stream->writeFlag(mAudioProfile != nullptr))
      SimDataBlock::writeDataBlockId(stream, mAudioProfile);
   if (stream->writeFlag(mAudioEnvironment != nullptr))
      SimDataBlock::writeDataBlockId(stream, mAudioEnvironment);
}

// The engine has no audio data-block classes, so no id resolves to one of
// the fields' classes: the ids are read and the fields stay null.
void InteriorInstance::unpackAudio(BitStream *stream)
{
   // Cleared first, so a flag that is not set also removes an earlier value.
   mAudioProfile = nullptr;
   mAudioEnvironment = nullptr;
   if (stream->readFlag())
      SimDataBlock::readDataBlockId(stream);
   if (stream->readFlag())
      SimDataBlock::readDataBlockId(stream);
}

U32 InteriorInstance::packUpdate(NetConnection *conn, U32 mask, BitStream *stream)
{
   const U32 ret = Parent::packUpdate(conn, mask, stream);
   // The initial form and the incremental form are alternatives chosen by this flag. unpackUpdate
   // must mirror both bit for bit, because nothing in the stream marks where a field begins.
   if (stream->writeFlag(mask & InitMask))
   {
      stream->write(mCRC);
      stream->writeString(mInteriorFileName ? mInteriorFileName : "", 255);
      stream->writeFlag(mShowTerrainInside);
      packTransform(stream);
      stream->writeFlag(mAlarmState);
      stream->writeString(mSkinBase ? mSkinBase : "", 255);
      packAudio(stream);
      return ret;
   }

   if (stream->writeFlag(mask & TransformMask))
      packTransform(stream);
   // Sent in each incremental update without a mask bit of its own, as it costs no more than the
   // flag that would announce it.
   stream->writeFlag(mAlarmState);
   // Each group of lights shares one mask bit. A clean group costs one flag; a changed group of 4
   // lights costs 1 + 4 bits, since the state of each of its lights is sent.
   if (mUpdateGrouper)
      for (LightUpdateGrouper::BitIterator it = mUpdateGrouper->begin(); it.valid(); ++it)
         if (stream->writeFlag(mask & it.getMask()))
            for (U32 k = 0; k < it.getNumKeys(); k++)
            {
               const U32 key = it.getKey(k);
               // The key holds the detail level in its upper half and the light index in its lower
               // half: 0x00020005 is light 5 of level 2.
               const U32 detail = key >> 16, light = key & 0xFFFF;
               stream->writeFlag(mLightInfo[detail].mLights[light].active);
            }
   if (stream->writeFlag(mask & SkinBaseMask))
      stream->writeString(mSkinBase ? mSkinBase : "", 255);
   if (stream->writeFlag(mask & AudioMask))
      packAudio(stream);
   return ret;
}

void InteriorInstance::unpackUpdate(NetConnection *conn, BitStream *stream)
{
   Parent::unpackUpdate(conn, stream);
   if (stream->readFlag())
   {
      // These are stored directly, because the interior they describe is loaded later, in onAdd,
      // which checks the CRC and uses the file name.
      stream->read(&mCRC);
      mInteriorFileName = stream->readSTString();
      mShowTerrainInside = stream->readFlag();
      unpackTransform(stream);
      // Only the value is stored here, whereas incremental updates go through setAlarmMode.
      mAlarmState = stream->readFlag();
      mSkinBase = stream->readSTString();
      unpackAudio(stream);
      return;
   }

   if (stream->readFlag())
      unpackTransform(stream);
   setAlarmMode(stream->readFlag());
   // The grouper holds the same keys on both ends: the interior's CRC matched.
   if (mUpdateGrouper)
      for (LightUpdateGrouper::BitIterator it = mUpdateGrouper->begin(); it.valid(); ++it)
         if (stream->readFlag())
            for (U32 k = 0; k < it.getNumKeys(); k++)
            {
               const U32 key = it.getKey(k);
               if (stream->readFlag())
                  activateLight(key >> 16, key & 0xFFFF);
               else
                  deactivateLight(key >> 16, key & 0xFFFF);
            }
   if (stream->readFlag())
      mSkinBase = stream->readSTString();
   if (stream->readFlag())
      unpackAudio(stream);
}

//-----------------------------------------------------------------------------
// Console interface
//-----------------------------------------------------------------------------

namespace
{
   // Gives null for an object of another class, and for a null object too.
   InteriorInstance *asInstance(SimObject *obj) { return dynamic_cast<InteriorInstance *>(obj); }

   // The instance a refusable command works on; null when it is a ghost
   // (after the refusal) or not an instance.
   InteriorInstance *serverInstance(SimObject *obj)
   {
      InteriorInstance *inst = asInstance(obj);
      return inst && !inst->refuseOnGhost() ? inst : nullptr;
   }

   void cMagicButton(SimObject *obj, S32, const char **)
   {
      // The result is not needed; the call is made for the message a ghost gets.
      serverInstance(obj);   // addChildren: nothing to add
   }

   void cSetSkinBase(SimObject *obj, S32, const char **argv)
   {
      if (InteriorInstance *inst = serverInstance(obj))
         inst->setSkinBase(argv[2]);
   }

   void cSetAlarmMode(SimObject *obj, S32, const char **argv)
   {
      // Any case of "On" switches the alarm on, and every other word switches it off, including
      // "1" and "true".
      if (InteriorInstance *inst = serverInstance(obj))
         inst->setAlarmMode(!dStricmp(argv[2], "On"));
   }

   void cActivateLight(SimObject *obj, S32, const char **argv)
   {
      if (InteriorInstance *inst = serverInstance(obj))
         inst->activateLight(argv[2]);
   }

   void cDeactivateLight(SimObject *obj, S32, const char **argv)
   {
      if (InteriorInstance *inst = serverInstance(obj))
         inst->deactivateLight(argv[2]);
   }

   void cEchoTriggerableLights(SimObject *obj, S32, const char **)
   {
      if (InteriorInstance *inst = serverInstance(obj))
         inst->echoTriggerableLights();
   }

   S32 cGetNumDetailLevels(SimObject *obj, S32, const char **)
   {
      // Only reads, so it also answers for a ghost; an object that is no instance gives 0.
      InteriorInstance *inst = asInstance(obj);
      return inst ? S32(inst->getNumDetailLevels()) : 0;
   }

   void cSetDetailLevel(SimObject *obj, S32, const char **argv)
   {
      // Does not refuse ghosts as the commands above do, because setDetailLevel handles both sides
      // itself.
      if (InteriorInstance *inst = asInstance(obj))
         inst->setDetailLevel(argv[2]);
   }

   void cSetInteriorRenderMode(SimObject *, S32, const char **argv)
   {
      const S32 mode = dAtoi(argv[1]);
      // A number out of range goes back to mode 0 instead of the nearest limit: 16 stays 16, but
      // 17 and -1 both become 0.
      Interior::smRenderMode = mode < 0 || mode > 16 ? 0 : U32(mode);
   }

   void cSetInteriorFocusedDebug(SimObject *, S32, const char **argv)
   {
      Interior::smFocusedDebug = dAtob(argv[1]);
   }

   // Casts straight down from the point through the client's interiors and
   // answers whether the surface under it faces the inside.
   bool cIsPointInside(SimObject *, S32 argc, const char **argv)
   {
      Point3F p(0, 0, 0);
      // argc includes the command's name, so 2 means one string "x y z" and 4 means three separate
      // numbers. Two arguments get past the registered limits of 2 to 4 and are refused below.
      // Parts missing from the string keep their 0, so "5 6" gives (5, 6, 0).
      if (argc == 2)
         std::sscanf(argv[1], "%f %f %f", &p.x, &p.y, &p.z);
      else if (argc == 4)
         p.set(dAtof(argv[1]), dAtof(argv[2]), dAtof(argv[3]));
      else
      {
         Con::errorf(ConsoleLogEntry::General, "cIsPointInside: invalid parameters");
         return InteriorInstance::smLastPointInside;
      }
      RayInfo info;
      // The ray reaches 2000 units down, so from z = 100 it ends at -1900. A miss gives the
      // previous answer, not false.
      if (!gClientContainer.castRay(p, Point3F(p.x, p.y, p.z - 2000.0f), csm_interiorObjectType, &info))
         return InteriorInstance::smLastPointInside;
      // All bits set means that no face was reported; it is tested first to give its own message,
      // as the range check further down would catch it as well.
      if (info.face == U32(-1))
      {
         Con::errorf(ConsoleLogEntry::General, "cIsPointInside: failed to find hit face on interior");
         return InteriorInstance::smLastPointInside;
      }
      InteriorInstance *inst = dynamic_cast<InteriorInstance *>(info.object);
      Interior *interior = inst ? inst->getInterior(0) : nullptr;
      // The face is used as an index into level 0's surfaces, so it must lie inside that array.
      if (!interior || info.face >= interior->mSurfaces.size())
      {
         Con::errorf(ConsoleLogEntry::General, "cIsPointInside: invalid interior on collision");
         return InteriorInstance::smLastPointInside;
      }
      // Remembered as well as returned, since this is what later calls without a usable hit fall
      // back on.
      InteriorInstance::smLastPointInside = !(interior->mSurfaces[info.face].surfaceFlags & Interior::SurfaceOutside);
      return InteriorInstance::smLastPointInside;
   }
}

// The two numbers are the least and the most arguments, counting the method name and the object.
// So 2, 2 takes none, and 3, 3 takes one, which arrives as argv[2].
ConsoleConstructor gInteriorInstancemagicButton("InteriorInstance", "magicButton", cMagicButton,
   "[InteriorObject].magicButton()", 2, 2);
ConsoleConstructor gInteriorInstancesetSkinBase("InteriorInstance", "setSkinBase", cSetSkinBase,
   "[InteriorObject].setSkinBase(<basename>)", 3, 3);
ConsoleConstructor gInteriorInstancesetAlarmMode("InteriorInstance", "setAlarmMode", cSetAlarmMode,
   "[InteriorObject].setAlarmMode(\"On\"|\"Off\")", 3, 3);
ConsoleConstructor gInteriorInstanceactivateLight("InteriorInstance", "activateLight", cActivateLight,
   "[InteriorObject].activateLight(<LightName>)", 3, 3);
ConsoleConstructor gInteriorInstancedeactivateLight("InteriorInstance", "deactivateLight", cDeactivateLight,
   "[InteriorObject].deactivateLight(<LightName>)", 3, 3);
ConsoleConstructor gInteriorInstanceechoTriggerableLights("InteriorInstance", "echoTriggerableLights",
   cEchoTriggerableLights, "[InteriorObject].echoTriggerableLights()", 2, 2);
ConsoleConstructor gInteriorInstancegetNumDetailLevels("InteriorInstance", "getNumDetailLevels",
   cGetNumDetailLevels, "[InteriorObject].getNumDetailLevels()", 2, 2);
ConsoleConstructor gInteriorInstancesetDetailLevel("InteriorInstance", "setDetailLevel", cSetDetailLevel,
   "[InteriorObject].setDetailLeve(level)", 3, 3);
// With a null class name these are plain functions: no object is counted, so 2, 2 means one
// argument, found in argv[1].
ConsoleConstructor gsetInteriorRenderMode(nullptr, "setInteriorRenderMode", cSetInteriorRenderMode,
   "setInteriorRenderMode(modeNum)", 2, 2);
ConsoleConstructor gsetInteriorFocusedDebug(nullptr, "setInteriorFocusedDebug", cSetInteriorFocusedDebug,
   "setInteriorFocusedDebug([\"true\" | \"false\")", 2, 2);
ConsoleConstructor gisPointInside(nullptr, "isPointInside", cIsPointInside, "isPointInside(point)", 2, 4);
