//-----------------------------------------------------------------------------
// DecalData: fields, preloading, network form and the reference type.
//-----------------------------------------------------------------------------
#include "sim/decalData.h"
#include "sim/decalManager.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "platform/platform.h"

IMPLEMENT_CO_DATABLOCK_V1(DecalData);

DecalData::DecalData()
{
   sizeX       = 1.0f;
   sizeY       = 1.0f;
   textureName = StringTable->insert("");
}

DecalData::~DecalData()
{
   if (gDecalManager)
      gDecalManager->dataDeleted(this);
   textureHandle.unlock();
}

// The slot holds a pointer, so its element size is a pointer's.
void DecalData::initPersistFields()
{
   Con::registerType(TypeDecalDataPtr, sizeof(DecalData *), getDataTypeDecalDataPtr, setDataTypeDecalDataPtr);
   Parent::initPersistFields();
   addField("sizeX", TypeF32, Offset(sizeX, DecalData));
   addField("sizeY", TypeF32, Offset(sizeY, DecalData));
   addField("textureName", TypeString, Offset(textureName, DecalData));
}

//-----------------------------------------------------------------------------
// preload
//
// The texture name may come from a server; a client without that texture
// gets no texture object at all, which counts as a texture without a name:
// the block fails to preload and reports which texture was missing.
//-----------------------------------------------------------------------------
bool DecalData::preload(bool server, char *errorBuffer)
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   if (sizeX < 0)
   {
      Con::warnf("DecalData::preload: sizeX < 0");
      sizeX = 0;
   }
   if (sizeY < 0)
      sizeY = 0;
   if (!textureName || !textureName[0])
   {
      Con::errorf("No texture name for decal!");
      return false;
   }
   if (!server)
   {
      textureHandle = TextureManager::loadTexture(textureName, MeshTexture, false);
      U32 glName = textureHandle.getGLName();
      if (TextureManager::smUseSmallTextures && textureHandle.getSmallGLName() != 0)
         glName = textureHandle.getSmallGLName();
      if (glName == 0)
      {
         Con::errorf("Unable to load texture: %s for decal!", textureName);
         return false;
      }
   }
   return true;
}

//-----------------------------------------------------------------------------
// Network form: two raw floats, then the texture name. A short stream leaves
// the sizes it did not reach alone.
//-----------------------------------------------------------------------------
void DecalData::packData(BitStream *stream)
{
   Parent::packData(stream);
   stream->write(sizeX);
   stream->write(sizeY);
   stream->writeString(textureName ? textureName : "", 255);
}

void DecalData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   stream->read(&sizeX);
   stream->read(&sizeY);
   textureName = stream->readSTString(false);
}

//-----------------------------------------------------------------------------
// The reference type: a block named by its object name (or id). An empty
// value keeps what is stored.
//-----------------------------------------------------------------------------
const char *getDataTypeDecalDataPtr(void *dptr, EnumTable *, BitSet32)
{
   DecalData *data = *static_cast<DecalData **>(dptr);
   return data && data->getName() ? data->getName() : "";
}

void setDataTypeDecalDataPtr(void *dptr, S32 argc, const char **argv, EnumTable *, BitSet32)
{
   DecalData **slot = static_cast<DecalData **>(dptr);
   if (argc != 1)
   {
      Con::printf("Cannot set multiple args to a single pointer.");
      return;
   }
   if (!argv[0] || !argv[0][0])
      return;
   *slot = dynamic_cast<DecalData *>(Sim::findObject(argv[0]));
   if (!*slot)
      Con::printf("Object \"%s\" is not a member of the expected data block class", argv[0]);
}
