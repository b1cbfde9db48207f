//-----------------------------------------------------------------------------
// DecalData: the size and texture of a kind of decal (a flat mark placed on
// surfaces), declared by scripts and sent by servers to their clients.
//
// Preloading clamps negative sizes to 0 and needs a texture name; a client
// also loads the texture and fails the block cleanly when it cannot. The
// network form is both sizes as raw floats and the texture name.
//-----------------------------------------------------------------------------
#ifndef _EF_DECALDATA_H_
#define _EF_DECALDATA_H_

#include "console/simDatablock.h"
#include "dgl/gTexManager.h"

class DecalData : public SimDataBlock
{
   typedef SimDataBlock Parent;

 public:
   F32              sizeX;           ///< "sizeX"; 1
   F32              sizeY;           ///< "sizeY"; 1
   StringTableEntry textureName;     ///< "textureName"; ""
   TextureHandle    textureHandle;   ///< the loaded texture (clients)

   DecalData();
   ~DecalData() override;            // the decal manager forgets its decals first
   DECLARE_CONOBJECT(DecalData);
   static void initPersistFields();  // the decal data reference type, then the three fields

   bool preload(bool server, char *errorBuffer) override;   // sizes, name, and the texture on a client
   void packData(BitStream *stream) override;               // sizes, then the texture name
   void unpackData(BitStream *stream) override;             // the same, in the same order
};

const char *getDataTypeDecalDataPtr(void *dptr, EnumTable *tbl, BitSet32 flag);   // the block's name, or ""
void setDataTypeDecalDataPtr(void *dptr, S32 argc, const char **argv, EnumTable *tbl, BitSet32 flag);  // by name or id

#endif // _EF_DECALDATA_H_
