//-----------------------------------------------------------------------------
// Texture manager.
//-----------------------------------------------------------------------------
#include "dgl/gTexManager.h"
#include "dgl/dglCaps.h"
#include "dgl/gBitmap.h"
#include "dgl/gPalette.h"
#include "console/console.h"
#include "console/consoleInternal.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"

#include <GL/gl.h>

// Extension and later-version values, spelled out so the build does not
// depend on which extension headers are installed.
enum
{
   EF_GL_COLOR_INDEX8_EXT          = 0x80E5,
   EF_GL_COMPRESSED_RGB_ARB        = 0x84ED,
   EF_GL_COMPRESSED_RGBA_ARB       = 0x84EE,
   EF_GL_TEXTURE_COMPRESSION_HINT  = 0x84EF,
   EF_GL_UNSIGNED_SHORT_5_5_5_1    = 0x8034,
   EF_GL_RGB5                      = 0x8050,
   EF_GL_RGBA4                     = 0x8056,
   EF_GL_RGB5_A1                   = 0x8057,
   EF_GL_CLAMP_TO_EDGE             = 0x812F,
   EF_GL_TEXTURE_MAX_LEVEL         = 0x813D,
   EF_GL_TEXTURE_MAX_ANISOTROPY    = 0x84FE,
};

U32  sgTextureDetailLevel         = 0;
U32  sgSkyTextureDetailLevel      = 0;
U32  sgInteriorTextureDetailLevel = 0;
bool sgAllowTexCompression        = false;
U32  sgCompressionHint            = GL_DONT_CARE;
F32  sgTextureAnisotropy          = 0.0f;
bool sgForce16BitTexture          = false;
bool sgForcePalettedTexture       = false;
// Either this flag or sgResurrect lets mayCallGL() through once DGLCaps is ready. With both off,
// textures are still registered but get no OpenGL name.
bool gDGLRender                   = true;
bool sgResurrect                  = false;

// Added only to build the file path. Records are keyed by the bare name, so loadTexture("wall")
// finds what registerTexture("wall") made, given the same kind and clamp flag.
const char *TextureManager::csmTexturePrefix   = "textures/";
bool        TextureManager::smUseSmallTextures = false;

// The list owns every record, named or anonymous, while the hash table only indexes the named
// ones. insert() and remove() keep the two in step.
TextureObject  *TextureDictionary::smTOList        = nullptr;
TextureObject **TextureDictionary::smTable         = nullptr;
U32             TextureDictionary::smHashTableSize = 0;

namespace
{
struct Forced16BitMapping
{
   U32  wanted;
   U32  forced;
   bool end;
};

// Matched against the internal format already chosen, so a compressed or colour-index format finds
// no entry and stays as it is. The entry with end set stops the search.
const Forced16BitMapping sg16BitMappings[] = {
   { GL_RGB,  EF_GL_RGB5,  false },
   { GL_RGBA, EF_GL_RGBA4, false },
   { 0,       0,           true  },
};

const U32 csmHashTableSize = 1023;   // buckets; a prime-ish odd count spreads pointer hashes

// Smallest power of two not below v: 300 gives 512, 256 stays 256 and 0 gives 1. The second test
// stops p at 0x80000000, because one more shift would make it 0 and the loop would never end.
U32 nextPow2(U32 v)
{
   U32 p = 1;
   while (p < v && p < 0x80000000u)
      p <<= 1;
   return p;
}

// These kinds take part in no mip handling: registerTexture() builds no chain for them,
// skippedLevels() drops nothing and createGLName() uploads a single level.
bool isBitmapKind(TextureHandleType type)
{
   return type == BitmapTexture || type == BitmapKeepTexture || type == BitmapNoDownloadTexture;
}

// GL calls are made only with a context, and only when rendering (or
// re-making textures after a context loss) is on.
bool mayCallGL()
{
   return (gDGLRender || sgResurrect) && DGLCaps::isReady();
}

void deleteGLNames(TextureObject *obj)
{
   if (mayCallGL())
   {
      if (obj->texGLName)
         glDeleteTextures(1, &obj->texGLName);
      if (obj->smallTexGLName)
         glDeleteTextures(1, &obj->smallTexGLName);
   }
   // Cleared whether or not OpenGL was called, so the record no longer claims a texture.
   // registerTexture() depends on the zero to upload the replacement image.
   obj->texGLName      = 0;
   obj->smallTexGLName = 0;
}

// A chained copy of a bitmap with its palette, for conversions that must not
// touch the original.
GBitmap *copyBitmap(const GBitmap *bmp)
{
   GBitmap *copy = new (__FILE_NAME__, __LINE__) GBitmap(bmp->width, bmp->height, bmp->numMipLevels > 1,
                                                         bmp->internalFormat);
   // The new bitmap lays out its own chain, which may differ in length from the source's, so the
   // shorter count bounds the copy. Storing that count afterwards keeps uncopied levels out of
   // use.
   const U32 levels = bmp->numMipLevels < copy->numMipLevels ? bmp->numMipLevels : copy->numMipLevels;
   for (U32 i = 0; i < levels; i++)
      dMemcpy(copy->pixelAddress(0, 0, i), bmp->pixelAddress(0, 0, i), bmp->levelSize(i));
   copy->numMipLevels = levels;
   if (bmp->pPalette)
   {
      GPalette *pal = new (__FILE_NAME__, __LINE__) GPalette;
      pal->setPaletteType(bmp->pPalette->getPaletteType());
      dMemcpy(pal->getColors(), bmp->pPalette->getColors(), 256 * sizeof(ColorI));
      copy->setPalette(pal);
   }
   return copy;
}

// The table goes to the texture bound at the moment, so the caller binds first, and the small
// texture needs the table again. Other formats return early, including a paletted image already
// converted to true colour.
void loadColorTable(const GBitmap *bmp)
{
   const DGLCaps::Caps &caps = DGLCaps::get();
   if (bmp->internalFormat != GBitmap::Palettized || !bmp->pPalette || !caps.colorTable)
      return;
   // Only the internal format follows the palette type. The source data is GL_RGBA in both cases,
   // since each ColorI entry is four bytes even when its alpha means nothing.
   const U32 tableFormat = bmp->pPalette->getPaletteType() == GPalette::RGB ? GL_RGB : GL_RGBA;
   caps.colorTable(GL_TEXTURE_2D, tableFormat, 256, GL_RGBA, GL_UNSIGNED_BYTE, bmp->pPalette->getColors());
}

// Uploads levels [first, end) of bmp as levels 0.. of the bound texture, then
// sets its filters and wrapping.
void uploadLevels(const GBitmap *bmp, U32 first, U32 end, U32 srcFormat, U32 destFormat, U32 pixelType,
                  bool clamp)
{
   loadColorTable(bmp);
   for (U32 i = first; i < end; i++)
      glTexImage2D(GL_TEXTURE_2D, GLint(i - first), GLint(destFormat), GLsizei(bmp->levelWidth(i)),
                   GLsizei(bmp->levelHeight(i)), 0, srcFormat, pixelType, bmp->pixelAddress(0, 0, i));

   // A chain that stops above 1x1 (the offset table holds ten levels) is
   // complete only when the texture says where it ends.
   const U32 count = end - first;
   // For example, levels 4 to 8 of a nine-level chain become levels 0 to 4 here, and the last
   // level is set to 4.
   glTexParameteri(GL_TEXTURE_2D, EF_GL_TEXTURE_MAX_LEVEL, GLint(count - 1));
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
   // OpenGL's default minifying filter expects mipmaps, so a single-level texture has to be given
   // a plain filter or it would count as incomplete.
   if (count == 1)
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
   else
   {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
      const DGLCaps::Caps &caps = DGLCaps::get();
      // A setting of 0 gives 1.0, which is ordinary filtering. A setting of 0.5 with a
      // maxAnisotropy of 8 gives 5.0.
      if (caps.anisotropicFiltering)
         glTexParameterf(GL_TEXTURE_2D, EF_GL_TEXTURE_MAX_ANISOTROPY,
                         sgTextureAnisotropy * caps.maxAnisotropy + 1.0f);
   }
   GLint wrap = GL_REPEAT;
   // GL_CLAMP can blend the border colour into the outermost texels under linear filtering.
   // Clamping to the edge avoids that, so it is preferred where the driver has it.
   if (clamp)
      wrap = DGLCaps::get().edgeClamp ? EF_GL_CLAMP_TO_EDGE : GL_CLAMP;
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}
} // namespace

//-----------------------------------------------------------------------------
// TextureDictionary
//-----------------------------------------------------------------------------

void TextureDictionary::create()
{
   if (smTable)
      return;
   smHashTableSize = csmHashTableSize;
   smTable = static_cast<TextureObject **>(dMalloc(smHashTableSize * sizeof(TextureObject *)));
   dMemset(smTable, 0, smHashTableSize * sizeof(TextureObject *));
}

// Handle counts are not consulted here, so handles have to let go of their textures first. Each
// freeTexture() unlinks the head of the list, which is what ends the loop. The table is released
// last because remove() still walks its buckets, and the null pointer lets create() build a new
// one later.
void TextureDictionary::destroy()
{
   while (smTOList)
      TextureManager::freeTexture(smTOList);
   dFree(smTable);
   smTable         = nullptr;
   smHashTableSize = 0;
}

// Names are compared as pointers, so the caller must pass a string from StringTable; an equal text
// at another address is not found. One file can have several records, one for each combination of
// kind and clamp flag. A null name never matches, which keeps anonymous textures unshared.
TextureObject *TextureDictionary::find(StringTableEntry name, TextureHandleType type, bool clamp)
{
   if (!name || !smTable)
      return nullptr;
   for (TextureObject *walk = smTable[HashPointer(name) % smHashTableSize]; walk; walk = walk->hashNext)
      if (walk->texFileName == name && walk->type == type && walk->clamp == clamp)
         return walk;
   return nullptr;
}

// The name, kind and clamp flag must be set before this call: the name picks the bucket, and
// find() compares all three. The name must then stay unchanged while the record is linked, because
// remove() computes the bucket from it again.
void TextureDictionary::insert(TextureObject *obj)
{
   create();
   obj->prev = nullptr;
   obj->next = smTOList;
   if (smTOList)
      smTOList->prev = obj;
   smTOList = obj;

   obj->hashNext = nullptr;
   if (obj->texFileName)
   {
      TextureObject **bucket = &smTable[HashPointer(obj->texFileName) % smHashTableSize];
      obj->hashNext = *bucket;
      *bucket = obj;
   }
}

void TextureDictionary::remove(TextureObject *obj)
{
   if (obj->next)
      obj->next->prev = obj->prev;
   // A record without a predecessor is either the head or not in the list at all. The test against
   // smTOList keeps an unlinked record from replacing the head.
   if (obj->prev)
      obj->prev->next = obj->next;
   else if (smTOList == obj)
      smTOList = obj->next;
   obj->next = obj->prev = nullptr;

   if (obj->texFileName && smTable)
   {
      // The walk holds the address of the link rather than the record, so unlinking the first
      // entry of a bucket needs no special case.
      for (TextureObject **walk = &smTable[HashPointer(obj->texFileName) % smHashTableSize]; *walk;
           walk = &(*walk)->hashNext)
      {
         if (*walk == obj)
         {
            *walk = obj->hashNext;
            break;
         }
      }
   }
   obj->hashNext = nullptr;
}

// A held texture with handles only loses its hold, and the last unlock() then frees it. One
// without handles has nothing left to trigger that, so it is freed here and counted.
U32 TextureDictionary::clearHolds()
{
   // The records are collected first because freeTexture() deletes them, and the walk would then
   // read its next pointer from freed memory.
   Vector<TextureObject *> doomed;
   for (TextureObject *walk = smTOList; walk; walk = walk->next)
   {
      if (!walk->holding)
         continue;
      if (walk->refCount == 0)
         doomed.push_back(walk);
      else
         walk->holding = false;
   }
   for (U32 i = 0; i < doomed.size(); i++)
      TextureManager::freeTexture(doomed[i]);
   return doomed.size();
}

//-----------------------------------------------------------------------------
// TextureManager
//-----------------------------------------------------------------------------

void TextureManager::create()
{
   TextureDictionary::create();
}

void TextureManager::destroy()
{
   TextureDictionary::destroy();
}

// Tries the name as given, then with each suffix, so "wall" can become "textures/wall.jpg". The
// first file that loads as a bitmap wins, and the caller owns the result. The suffix order
// therefore decides which file is used when several share a name.
GBitmap *TextureManager::loadBitmapInstance(const char *name)
{
   static const char *const sNormalSuffixes[]   = { "", ".jpg", ".png", ".gif", ".bmp", ".bm8" };
   static const char *const sPalettedSuffixes[] = { "", ".bm8", ".bmp", ".jpg", ".png", ".gif" };

   if (!name || !ResourceManager)
      return nullptr;
   const bool paletted = DGLCaps::palettedTextureAvailable();
   const char *const *suffixes = (sgForcePalettedTexture && paletted) ? sPalettedSuffixes : sNormalSuffixes;

   char path[512];
   const dsize_t base = dStrlen(csmTexturePrefix) + dStrlen(name);
   GBitmap *bmp = nullptr;
   for (U32 i = 0; i < 6 && !bmp; i++)
   {
      // A name too long for the buffer cannot be a file we know.
      if (base + dStrlen(suffixes[i]) >= sizeof(path))
         return nullptr;
      dSprintf(path, sizeof(path), "%s%s%s", csmTexturePrefix, name, suffixes[i]);
      ResourceInstance *inst = ResourceManager->loadInstance(path);
      // A file that loads as some other kind of resource is deleted, and the search goes on with
      // the next suffix.
      bmp = dynamic_cast<GBitmap *>(inst);
      if (inst && !bmp)
         delete inst;
   }
   if (bmp && bmp->internalFormat == GBitmap::Palettized && !paletted)
      bmp->convertToTrueColor();
   return bmp;
}

// The lookup comes before any file access, so a texture already registered costs no load. A failed
// load leaves no record behind, and the next request for that name searches the files again.
TextureObject *TextureManager::loadTexture(const char *name, TextureHandleType type, bool clamp)
{
   if (!name || !StringTable)
      return nullptr;
   StringTableEntry texName = StringTable->insert(name);
   if (TextureObject *existing = TextureDictionary::find(texName, type, clamp))
      return existing;

   GBitmap *bmp = loadBitmapInstance(texName);
   if (!bmp)
      return nullptr;
   return registerTexture(texName, bmp, type, clamp);
}

// The last level always remains: a setting of 5 on a four-level chain skips 3. The early return
// for chains of one level or less also keeps numMipLevels - 1 from wrapping below zero.
U32 TextureManager::skippedLevels(const GBitmap *bmp, TextureHandleType type)
{
   if (bmp->numMipLevels <= 1 || type == DetailTexture || type == TerrainTexture || isBitmapKind(type))
      return 0;
   U32 detail = sgTextureDetailLevel;
   if (type == SkyTexture)
      detail = sgSkyTextureDetailLevel;
   else if (type == InteriorTexture)
      detail = sgInteriorTextureDetailLevel;
   return detail < bmp->numMipLevels - 1 ? detail : bmp->numMipLevels - 1;
}

// Creates a record, or puts a new image into the existing one with the same name, kind and clamp
// flag. In the second case the record keeps its address and handle count, so current handles show
// the new image. The bitmap may be deleted before this returns; the caller must not use it
// afterwards unless the kind keeps it or is TerrainTexture.
TextureObject *TextureManager::registerTexture(const char *name, GBitmap *bmp, TextureHandleType type, bool clamp)
{
   if (!bmp)
      return nullptr;

   StringTableEntry texName = (name && StringTable) ? StringTable->insert(name) : nullptr;
   TextureObject *obj = TextureDictionary::find(texName, type, clamp);
   if (!obj)
   {
      obj = new (__FILE_NAME__, __LINE__) TextureObject;
      // Zeroing also starts refCount at 0. The record is not locked here; the handle that receives
      // it does that.
      dMemset(obj, 0, sizeof(TextureObject));
      obj->texFileName = texName;
      obj->type        = type;
      obj->clamp       = clamp;
      TextureDictionary::insert(obj);
   }
   else
   {
      // The same bitmap may be registered again, for instance one kept by BitmapKeepTexture.
      // Deleting it then would destroy the image about to be uploaded.
      if (obj->bitmap != bmp)
         delete obj->bitmap;
      deleteGLNames(obj);
   }

   obj->bitmap       = bmp;
   obj->bitmapWidth  = bmp->width ? bmp->width : 1;
   obj->bitmapHeight = bmp->height ? bmp->height : 1;
   // An image of 300 by 200 gets a texture of 512 by 256, so it covers only part of the texture.
   // bitmapWidth and bitmapHeight keep the image's own size.
   obj->texWidth     = nextPow2(obj->bitmapWidth);
   obj->texHeight    = nextPow2(obj->bitmapHeight);
   obj->clamp        = clamp;
   obj->holding      = (type == MeshTexture);

   // Paletted images and those that already have a chain go up with the levels they have. Building
   // the chain must come before skippedLevels(), which skips nothing on a single-level image.
   const bool singleTrueColour = bmp->internalFormat != GBitmap::Palettized && bmp->numMipLevels == 1;
   if (singleTrueColour)
   {
      if (type == DetailTexture)
         bmp->extrudeMipLevels(false);
      else if (type != TerrainTexture && !isBitmapKind(type))
         bmp->extrudeMipLevels(type == ZeroBorderTexture);
   }

   if (obj->texGLName == 0)
   {
      const U32 r = skippedLevels(bmp, type);
      // These describe the image, not its padded texture: a width of 300 with two levels skipped
      // gives 75, while the uploaded level is 128 wide. Small sizes stop at 1.
      obj->downloadedWidth  = (obj->bitmapWidth >> r) ? (obj->bitmapWidth >> r) : 1;
      obj->downloadedHeight = (obj->bitmapHeight >> r) ? (obj->bitmapHeight >> r) : 1;
      if (type != BitmapNoDownloadTexture)
         createGLName(bmp, clamp, r, type, obj);
   }

   // OpenGL took its own copy of the pixels during the upload. A terrain bitmap is only forgotten,
   // because its owner deletes it, and the null pointer keeps freeTexture() from deleting it too.
   if (type != BitmapKeepTexture && type != BitmapNoDownloadTexture)
   {
      if (type != TerrainTexture)
         delete obj->bitmap;
      obj->bitmap = nullptr;
   }
   return obj;
}

// Frees the record whatever its handle count, so callers check that first. It must be unlinked
// before it is deleted, since remove() reads its name and links.
void TextureManager::freeTexture(TextureObject *obj)
{
   if (!obj)
      return;
   deleteGLNames(obj);
   delete obj->bitmap;
   obj->bitmap = nullptr;
   TextureDictionary::remove(obj);
   delete obj;
}

void TextureManager::getSourceDestByteFormat(const GBitmap *bmp, U32 *srcFormat, U32 *destFormat, U32 *pixelType)
{
   *pixelType = GL_UNSIGNED_BYTE;
   // Compression needs a chain as well as the setting and driver support, so single-level images
   // stay uncompressed.
   const bool compress = bmp->numMipLevels > 1 && sgAllowTexCompression && DGLCaps::textureCompressionAvailable();
   switch (bmp->internalFormat)
   {
      case GBitmap::Palettized:
         *srcFormat  = GL_COLOR_INDEX;
         *destFormat = EF_GL_COLOR_INDEX8_EXT;
         break;
      case GBitmap::Intensity:
         // Intensity is an internal format only; the bytes go up as luminance.
         *srcFormat  = GL_LUMINANCE;
         *destFormat = GL_INTENSITY;
         break;
      case GBitmap::RGB:
         *srcFormat  = GL_RGB;
         *destFormat = compress ? EF_GL_COMPRESSED_RGB_ARB : GL_RGB;
         break;
      case GBitmap::RGBA:
         *srcFormat  = GL_RGBA;
         *destFormat = compress ? EF_GL_COMPRESSED_RGBA_ARB : GL_RGBA;
         break;
      case GBitmap::Alpha:
         *srcFormat  = GL_ALPHA;
         *destFormat = GL_ALPHA;
         break;
      case GBitmap::RGB565:
      case GBitmap::RGB5551:
         *srcFormat  = GL_RGBA;
         *pixelType  = EF_GL_UNSIGNED_SHORT_5_5_5_1;
         *destFormat = EF_GL_RGB5_A1;
         break;
      case GBitmap::Luminance:
      default:
         *srcFormat  = GL_LUMINANCE;
         *destFormat = GL_LUMINANCE;
         break;
   }
   // Only the internal format changes, for instance GL_RGBA to EF_GL_RGBA4. The source format and
   // pixel type still describe the bitmap's bytes, and the driver converts them.
   if (sgForce16BitTexture)
   {
      for (const Forced16BitMapping *m = sg16BitMappings; !m->end; m++)
         if (m->wanted == *destFormat)
         {
            *destFormat = m->forced;
            break;
         }
   }
}

// Every level i of the chain lands at the top left of a level of
// max(texW >> i, 1) by max(texH >> i, 1); the padding keeps the allocation fill.
GBitmap *TextureManager::createPaddedBitmap(const GBitmap *bmp)
{
   const U32 texW = nextPow2(bmp->width ? bmp->width : 1);
   const U32 texH = nextPow2(bmp->height ? bmp->height : 1);
   // Null tells the caller to upload the bitmap itself. Otherwise the caller owns the copy and
   // deletes it.
   if (texW == bmp->width && texH == bmp->height)
      return nullptr;

   GBitmap *padded = new (__FILE_NAME__, __LINE__) GBitmap(texW, texH, bmp->numMipLevels > 1, bmp->internalFormat);
   const U32 levels = bmp->numMipLevels < padded->numMipLevels ? bmp->numMipLevels : padded->numMipLevels;
   for (U32 i = 0; i < levels; i++)
   {
      const U32 rowBytes = bmp->levelWidth(i) * bmp->bytesPerPixel;
      // Rows are copied one at a time because the two bitmaps differ in row length. For a 300 by
      // 200 image, level 1 is 150 by 100 inside a level of 256 by 128.
      for (U32 y = 0; y < bmp->levelHeight(i); y++)
         dMemcpy(padded->pixelAddress(0, y, i), bmp->pixelAddress(0, y, i), rowBytes);
   }
   padded->numMipLevels = levels;
   if (bmp->pPalette)
   {
      GPalette *pal = new (__FILE_NAME__, __LINE__) GPalette;
      pal->setPaletteType(bmp->pPalette->getPaletteType());
      dMemcpy(pal->getColors(), bmp->pPalette->getColors(), 256 * sizeof(ColorI));
      padded->setPalette(pal);
   }
   return padded;
}

// Works in a fixed order: convert to true colour if needed, pick formats from the converted image,
// pad to powers of two, then upload. The names in obj are overwritten without being deleted, so
// they must be released beforehand. A false return from the early checks leaves obj untouched.
bool TextureManager::createGLName(GBitmap *bmp, bool clamp, U32 firstLevel, TextureHandleType type, TextureObject *obj)
{
   if (!mayCallGL() || !bmp || !bmp->pBits)
      return false;

   // Without colour-index textures a paletted image goes up as true colour.
   GBitmap *trueColour = nullptr;
   const GBitmap *source = bmp;
   if (bmp->internalFormat == GBitmap::Palettized && !DGLCaps::palettedTextureAvailable())
   {
      if (!bmp->pPalette)
         return false;
      trueColour = copyBitmap(bmp);
      trueColour->convertToTrueColor();
      source = trueColour;
   }

   glGenTextures(1, &obj->texGLName);
   glBindTexture(GL_TEXTURE_2D, obj->texGLName);

   U32 srcFormat, destFormat, pixelType;
   getSourceDestByteFormat(source, &srcFormat, &destFormat, &pixelType);

   GBitmap *padded = createPaddedBitmap(source);
   const GBitmap *upload = padded ? padded : source;

   // The count comes from the bitmap actually uploaded, as a padded copy can have a shorter chain
   // than its source.
   U32 levels = upload->numMipLevels;
   if (isBitmapKind(type) && firstLevel + 1 < levels)
      levels = firstLevel + 1;
   // Keeps at least one level in the range. An empty range would make count - 1 wrap in
   // uploadLevels().
   if (firstLevel >= levels)
      firstLevel = levels - 1;

   // Rows are packed: a row of 1 or 2 RGB pixels is not a multiple of 4 bytes.
   glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
   uploadLevels(upload, firstLevel, levels, srcFormat, destFormat, pixelType, clamp);

   // The small texture repeats the chain from four levels further down. A nine-level chain from
   // 256 by 256 gives one that starts at 16 by 16 and has five levels. With five levels skipped
   // only four remain, and no small texture is made.
   if ((type == InteriorTexture || type == MeshTexture) && levels - firstLevel > 4)
   {
      glGenTextures(1, &obj->smallTexGLName);
      glBindTexture(GL_TEXTURE_2D, obj->smallTexGLName);
      uploadLevels(upload, firstLevel + 4, levels, srcFormat, destFormat, pixelType, clamp);
   }

   delete padded;
   delete trueColour;
   return obj->texGLName != 0;
}

//-----------------------------------------------------------------------------
// TextureHandle
//-----------------------------------------------------------------------------

TextureHandle::TextureHandle(const char *name, TextureHandleType type, bool clamp)
   : object(TextureManager::loadTexture(name, type, clamp))
{
   lock();
}

TextureHandle::TextureHandle(const char *name, GBitmap *bmp, TextureHandleType type, bool clamp)
   : object(TextureManager::registerTexture(name, bmp, type, clamp))
{
   lock();
}

// The new texture is counted directly because lock() works on the member, which still points at
// the old one. Assigning null just lets go of the current texture.
TextureHandle &TextureHandle::operator=(TextureObject *obj)
{
   if (obj == object)
      return *this;
   if (obj)
      obj->refCount++;
   unlock();
   object = obj;
   return *this;
}

// Call this once for each object stored in the handle. unlock() takes back one count and then
// clears the pointer, so a second lock() could not be undone through the same handle.
void TextureHandle::lock()
{
   if (object)
      object->refCount++;
}

void TextureHandle::unlock()
{
   if (object)
   {
      object->refCount--;
      // A held texture stays registered at a count of 0 and can be found and locked again without
      // loading. A count below 0 means more unlocks than locks.
      if (object->holding)
         AssertISV(object->refCount >= 0,
                   avar("Texture holding out of balance: %d (0x%x)", object->refCount,
                        U32(uintptr_t(object) & 0xFFFFFFFFu)));
      else if (object->refCount == 0)
         TextureManager::freeTexture(object);
   }
   object = nullptr;
}

//-----------------------------------------------------------------------------
// Console settings
//-----------------------------------------------------------------------------

static U32 clampDetail(const char *arg)
{
   S32 v = dAtoi(arg);
   return U32(v < 0 ? 0 : (v > 5 ? 5 : v));
}

static void csetOpenGLMipReduction(SimObject *, S32, const char **argv)
{
   sgTextureDetailLevel = clampDetail(argv[1]);
}

static void csetOpenGLSkyMipReduction(SimObject *, S32, const char **argv)
{
   sgSkyTextureDetailLevel = clampDetail(argv[1]);
}

static void csetOpenGLInteriorMipReduction(SimObject *, S32, const char **argv)
{
   sgInteriorTextureDetailLevel = clampDetail(argv[1]);
}

// The words are matched without regard to case, and anything unrecognised counts as GL_DONT_CARE.
static void csetOpenGLTextureCompressionHint(SimObject *, S32, const char **argv)
{
   U32 hint = GL_DONT_CARE;
   if (!dStricmp(argv[1], "GL_FASTEST"))
      hint = GL_FASTEST;
   else if (!dStricmp(argv[1], "GL_NICEST"))
      hint = GL_NICEST;
   sgCompressionHint = hint;
   // The setting can arrive before any context exists; it is kept either way.
   if (DGLCaps::isReady() && DGLCaps::textureCompressionAvailable())
      glHint(EF_GL_TEXTURE_COMPRESSION_HINT, sgCompressionHint);
}

// Values outside the range are limited, so "2" gives 1 and "-1" gives 0.
static void csetOpenGLAnisotropy(SimObject *, S32, const char **argv)
{
   F32 v = dAtof(argv[1]);
   // The negated test also turns a NaN into 0.
   sgTextureAnisotropy = !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v);
}

static void cclearTextureHolds(SimObject *, S32, const char **)
{
   TextureDictionary::clearHolds();
}

// These static objects register the commands during program start-up. The 2, 2 limits count the
// command name as well as its argument, and the handlers rely on them when they read argv[1]
// unchecked.
static ConsoleConstructor gsetOpenGLMipReductionobj(nullptr, "setOpenGLMipReduction", csetOpenGLMipReduction,
                                                    "setOpenGLMipReduction(0-5);", 2, 2);
static ConsoleConstructor gsetOpenGLSkyMipReductionobj(nullptr, "setOpenGLSkyMipReduction", csetOpenGLSkyMipReduction,
                                                       "setOpenGLSkyMipReduction(0-5);", 2, 2);
static ConsoleConstructor gsetOpenGLInteriorMipReductionobj(nullptr, "setOpenGLInteriorMipReduction",
                                                            csetOpenGLInteriorMipReduction,
                                                            "setOpenGLInteriorMipReduction(0-5);", 2, 2);
static ConsoleConstructor gsetOpenGLTextureCompressionHintobj(nullptr, "setOpenGLTextureCompressionHint",
                                                              csetOpenGLTextureCompressionHint,
                                                              "setTextureCompressionHint(GL_DONT_CARE|GL_FASTEST|GL_NICEST);",
                                                              2, 2);
static ConsoleConstructor gsetOpenGLAnisotropyobj(nullptr, "setOpenGLAnisotropy", csetOpenGLAnisotropy,
                                                  "setOpenGLAnisotropy(0-1);", 2, 2);
static ConsoleConstructor gclearTextureHoldsobj(nullptr, "clearTextureHolds", cclearTextureHolds,
                                                "clearTextureHolds();", 1, 1);
