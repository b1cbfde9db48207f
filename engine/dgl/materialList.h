//-----------------------------------------------------------------------------
// MaterialList: the ordered texture names of one piece of geometry and the
// textures loaded for them. Geometry refers to its materials by index.
//
// As a resource instance a list can be handed out by the resource manager;
// read() and write() give it a stream form of its own:
//   U8 version (1), U32 count, then count strings (length byte + characters,
//   an empty string standing for a missing name).
//-----------------------------------------------------------------------------
#ifndef _EF_MATERIALLIST_H_
#define _EF_MATERIALLIST_H_

#include "core/resManager.h"
#include "core/tVector.h"
#include "dgl/gTexManager.h"

class Stream;

class MaterialList : public ResourceInstance
{
 public:
   static const U8  csm_fileVersion = 1;      ///< version byte of the stream form
   static const U32 csm_maxMaterials = 4096;  ///< a larger count in a stream is refused

   Vector<char *>        mMaterialNames;   ///< heap copies owned by the list; entries may be null
   Vector<TextureHandle> mMaterials;       ///< texture of each name once loaded; same count
   bool                  mClampToEdge;     ///< passed to the texture manager when loading
   TextureHandleType     mTextureType;     ///< passed to the texture manager when loading

   MaterialList();                              // empty; BitmapTexture, no clamping
   MaterialList(const MaterialList *other);     // copies the names, locks the same textures
   ~MaterialList() override;

   virtual void load(unsigned int index);       // the texture of one material
   bool load();                                 // every material in order; true
   virtual void free();                         // names released, handles unlocked, both emptied

   void addMaterial(const char *name);          // append a name (null allowed), no texture yet
   U32  size() const { return mMaterialNames.size(); }
   const char *getMaterialName(U32 index) const { return index < size() ? mMaterialNames[index] : nullptr; }
   TextureHandle &getMaterial(U32 index)        { return mMaterials[index]; }

   bool read(Stream &stream);                   // replace the names from the stream form; false when damaged
   bool write(Stream &stream) const;            // the stream form

   MaterialList(const MaterialList &) = delete;
   MaterialList &operator=(const MaterialList &) = delete;
};

/// Resource loader for material list files: a new list, or null when unreadable.
ResourceInstance *constructMaterialList(Stream &stream);

#endif // _EF_MATERIALLIST_H_
