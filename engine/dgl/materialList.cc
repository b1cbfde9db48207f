//-----------------------------------------------------------------------------
// MaterialList
//-----------------------------------------------------------------------------
#include "dgl/materialList.h"
#include "core/stream.h"
#include "platform/platform.h"

// Keeps two parallel vectors, names and texture handles, in which one index means one material.
// Names go in first as heap copies; textures follow when load() walks the handles and asks the
// texture manager for each name. free() empties both vectors together, and the destructor and
// read() both rely on it. Reading fills a separate list and takes over its name pointers only once
// the whole stream has parsed, so a refused stream changes nothing here.
MaterialList::MaterialList()
   : mClampToEdge(false), mTextureType(BitmapTexture)
{
}

MaterialList::MaterialList(const MaterialList *other)
   : mClampToEdge(other->mClampToEdge), mTextureType(other->mTextureType)
{
   // Each slot sized here must then be given a copy or null, because free() hands every slot to
   // dFree.
   mMaterialNames.setSize(other->mMaterialNames.size());
   for (U32 i = 0; i < other->mMaterialNames.size(); i++)
   {
      const char *name = other->mMaterialNames[i];
      if (name)
      {
         const dsize_t len = dStrlen(name) + 1;
         mMaterialNames[i] = static_cast<char *>(dMalloc(len));
         dMemcpy(mMaterialNames[i], name, len);
      }
      else
         mMaterialNames[i] = nullptr;
   }
   // Each copied handle takes a lock of its own.
   mMaterials.reserve(other->mMaterials.size());
   for (U32 i = 0; i < other->mMaterials.size(); i++)
      mMaterials.push_back(other->mMaterials[i]);
}

MaterialList::~MaterialList()
{
   // A virtual call made in a destructor runs this class's version, so a derived free() is not
   // reached from here.
   free();
   mMaterialNames.clear();
   mMaterials.clear();
}

void MaterialList::load(unsigned int index)
{
   // The two vectors have the same count, so this one test also guards the name lookup below.
   if (index >= mMaterials.size())
      return;
   TextureHandle &slot = mMaterials[index];
   // A handle that already has a bitmap is kept, which makes repeated loads cheap.
   if (slot.getBitmap())
      return;
   const char *name = mMaterialNames[index];
   if (!name || !*name)
      return;
   TextureObject *obj = TextureManager::loadTexture(name, mTextureType, mClampToEdge);
   if (obj != slot.getObject())
      slot = obj;
}

bool MaterialList::load()
{
   // The indexed load is virtual, so a derived class's version runs here. A material that gets no
   // texture neither stops the loop nor changes the result.
   for (U32 i = 0; i < mMaterials.size(); i++)
      load(i);
   return true;
}

void MaterialList::free()
{
   for (U32 i = 0; i < mMaterialNames.size(); i++)
   {
      dFree(mMaterialNames[i]);
      mMaterialNames[i] = nullptr;
   }
   for (U32 i = 0; i < mMaterials.size(); i++)
      mMaterials[i].unlock();
   mMaterialNames.setSize(0);
   mMaterials.setSize(0);
}

void MaterialList::addMaterial(const char *name)
{
   char *copy = nullptr;
   if (name)
   {
      const dsize_t len = dStrlen(name) + 1;
      copy = static_cast<char *>(dMalloc(len));
      dMemcpy(copy, name, len);
   }
   // Both vectors grow together, even for a null name, so later materials keep the index that
   // geometry uses for them.
   mMaterialNames.push_back(copy);
   mMaterials.push_back(TextureHandle());
}

// Streams at their end may copy what is left and still report success, so a
// read counts only when the position moved by the whole size.
static bool readExactly(Stream &stream, U32 size, void *dst)
{
   const U32 before = stream.getPosition();
   return stream.read(size, dst) && stream.getPosition() - before == size;
}

bool MaterialList::read(Stream &stream)
{
   U8 version = 0;
   U32 count = 0;
   if (!readExactly(stream, 1, &version) || version != csm_fileVersion || !readExactly(stream, 4, &count))
      return false;
   if (count > csm_maxMaterials)
      return false;

   // Read into a fresh list so a damaged stream leaves this one as it was.
   MaterialList incoming;
   // The length byte reaches 255 at most, so the longest name and its terminator fill this buffer
   // exactly.
   char name[256];
   for (U32 i = 0; i < count; i++)
   {
      U8 len = 0;
      if (!readExactly(stream, 1, &len) || (len && !readExactly(stream, len, name)))
         return false;
      name[len] = '\0';
      // Length 0 becomes a null name, so an empty string that was written comes back as null.
      incoming.addMaterial(len ? name : nullptr);
   }

   free();
   mMaterialNames.setSize(incoming.mMaterialNames.size());
   mMaterials.setSize(incoming.mMaterials.size());
   for (U32 i = 0; i < incoming.mMaterialNames.size(); i++)
   {
      // The pointer is moved, not copied. Clearing the source slot leaves one owner, so the
      // destructor of incoming cannot free a name now held here.
      mMaterialNames[i] = incoming.mMaterialNames[i];
      incoming.mMaterialNames[i] = nullptr;
   }
   incoming.mMaterialNames.setSize(0);
   incoming.mMaterials.setSize(0);
   return true;
}

bool MaterialList::write(Stream &stream) const
{
   if (!stream.write(csm_fileVersion) || !stream.write(U32(mMaterialNames.size())))
      return false;
   for (U32 i = 0; i < mMaterialNames.size(); i++)
   {
      const char *name = mMaterialNames[i] ? mMaterialNames[i] : "";
      dsize_t len = dStrlen(name);
      // The length has to fit in one byte: a name of 300 characters is written as its first 255.
      if (len > 255)
         len = 255;
      if (!stream.write(U8(len)) || (len && !stream.write(U32(len), name)))
         return false;
   }
   return true;
}

ResourceInstance *constructMaterialList(Stream &stream)
{
   MaterialList *list = new (__FILE_NAME__, __LINE__) MaterialList;
   if (!list->read(stream))
   {
      delete list;
      return nullptr;
   }
   return list;
}
