//-----------------------------------------------------------------------------
// The texture manager: OpenGL textures made from bitmaps and shared by name.
//
// A texture is identified by its interned file name, its kind and whether it
// clamps at the edges; it is loaded and uploaded once and lives while handles
// lock it. Mesh textures are also held without handles until the holds are
// cleared. Per-kind detail settings drop top mip levels at upload, and
// interior and mesh textures get a second, smaller texture for distant use.
//
// OpenGL is called only while DGLCaps reports a current context.
//-----------------------------------------------------------------------------
#ifndef _EF_GTEXMANAGER_H_
#define _EF_GTEXMANAGER_H_

#include "platform/types.h"

class GBitmap;
typedef const char *StringTableEntry;

enum TextureHandleType
{
   BitmapTexture           = 0,   ///< 2-D image, one level, bitmap dropped after upload
   BitmapKeepTexture       = 1,   ///< the same, keeping the bitmap
   BitmapNoDownloadTexture = 2,   ///< bitmap kept, never uploaded
   RegisteredTexture       = 3,   ///< made from a bitmap in memory
   MeshTexture             = 4,   ///< held without handles until holds are cleared
   TerrainTexture          = 5,   ///< bitmap belongs to its owner
   SkyTexture              = 6,   ///< sky detail setting
   InteriorTexture         = 7,   ///< interior detail setting, small texture
   DetailTexture           = 8,   ///< chain without border clearing, no level skipping
   ZeroBorderTexture       = 9    ///< chain with a zero frame on the lower levels
};

struct TextureObject
{
   TextureObject    *next, *prev;          ///< list of all textures, newest first
   TextureObject    *hashNext;             ///< chain in the name table
   U32               texGLName;            ///< OpenGL texture name, 0 when none
   U32               smallTexGLName;       ///< texture of the lower levels, 0 when none
   StringTableEntry  texFileName;          ///< interned name, null for anonymous textures
   GBitmap          *bitmap;               ///< the image while held, owned
   U32               texWidth, texHeight;  ///< power-of-two sizes of the texture
   U32               bitmapWidth, bitmapHeight;        ///< image sizes (at least 1)
   U32               downloadedWidth, downloadedHeight; ///< sizes of the first uploaded level
   TextureHandleType type;                 ///< kind
   bool              clamp;                ///< clamp instead of repeat at the edges
   bool              holding;              ///< kept alive without handles
   S32               refCount;             ///< locked handles
};

/// The name table and the list of all textures.
class TextureDictionary
{
 public:
   static TextureObject  *smTOList;          ///< all textures, newest first
   static TextureObject **smTable;           ///< bucket heads, chained through hashNext
   static U32             smHashTableSize;   ///< buckets

   static void create();                     // make the table (done on first use too)
   static void destroy();                    // free every texture, then the table
   static TextureObject *find(StringTableEntry name, TextureHandleType type, bool clamp);  // null when absent
   static void insert(TextureObject *obj);   // into the list, and the table when named
   static void remove(TextureObject *obj);   // out of both
   static U32  clearHolds();                 // drop holds; free held textures without handles; count freed
};

class TextureManager
{
 public:
   static const char *csmTexturePrefix;     ///< "textures/", put before every loaded name
   static bool        smUseSmallTextures;   ///< renderers prefer smallTexGLName when set

   static void create();                    // the dictionary
   static void destroy();                   // every texture freed (call while the context lives)

   static TextureObject *loadTexture(const char *name, TextureHandleType type, bool clamp);   // shared; null when no file
   static TextureObject *registerTexture(const char *name, GBitmap *bmp, TextureHandleType type, bool clamp);  // takes the bitmap
   static void           freeTexture(TextureObject *obj);                                      // GL names, bitmap, record

   static GBitmap *loadBitmapInstance(const char *name);  // "textures/" + name with each suffix in turn
   static bool     createGLName(GBitmap *bmp, bool clamp, U32 firstLevel, TextureHandleType type, TextureObject *obj);  // upload
   static void     getSourceDestByteFormat(const GBitmap *bmp, U32 *srcFormat, U32 *destFormat, U32 *pixelType);  // by bitmap format
   static GBitmap *createPaddedBitmap(const GBitmap *bmp);  // power-of-two copy of every level, or null when already so
   static U32      skippedLevels(const GBitmap *bmp, TextureHandleType type);  // top levels dropped at upload
};

/// A locking reference to a texture.
class TextureHandle
{
   TextureObject *object;   ///< the locked texture, or null

 public:
   TextureHandle() : object(nullptr) {}
   TextureHandle(TextureObject *obj) : object(obj) { lock(); }                  // locks obj
   TextureHandle(const TextureHandle &h) : object(h.object) { lock(); }         // a lock of its own
   TextureHandle(const char *name, TextureHandleType type = BitmapTexture, bool clamp = false);  // loads and locks
   TextureHandle(const char *name, GBitmap *bmp, TextureHandleType type = RegisteredTexture, bool clamp = false);  // registers and locks
   ~TextureHandle() { unlock(); }

   TextureHandle &operator=(TextureObject *obj);          // lock obj, then let go of the old one
   TextureHandle &operator=(const TextureHandle &h) { return *this = h.object; }

   void lock();     // count one more handle on the object
   void unlock();   // let go; frees an unheld texture at 0; clears the handle

   TextureObject *getObject() const  { return object; }
   U32            getGLName() const  { return object ? object->texGLName : 0; }
   U32            getSmallGLName() const { return object ? object->smallTexGLName : 0; }
   U32            getWidth() const   { return object ? object->bitmapWidth : 0; }
   U32            getHeight() const  { return object ? object->bitmapHeight : 0; }
   GBitmap       *getBitmap() const  { return object ? object->bitmap : nullptr; }
   const char    *getName() const    { return object ? object->texFileName : nullptr; }
   bool           isNull() const     { return object == nullptr; }
   bool operator==(const TextureHandle &h) const { return object == h.object; }
   bool operator!=(const TextureHandle &h) const { return object != h.object; }
};

// Texture settings; they apply to textures uploaded afterwards.
extern U32  sgTextureDetailLevel;           ///< top levels to skip, general kinds (0..5)
extern U32  sgSkyTextureDetailLevel;        ///< the same for sky textures
extern U32  sgInteriorTextureDetailLevel;   ///< the same for interior textures
extern bool sgAllowTexCompression;          ///< use compressed formats where possible
extern U32  sgCompressionHint;              ///< GL_DONT_CARE, GL_FASTEST or GL_NICEST
extern F32  sgTextureAnisotropy;            ///< 0..1 of the driver's maximum
extern bool sgForce16BitTexture;            ///< 16-bit internal formats for RGB and RGBA
extern bool sgForcePalettedTexture;         ///< look for paletted files first
extern bool gDGLRender;                     ///< rendering is on
extern bool sgResurrect;                    ///< textures are being re-made after a context loss

#endif // _EF_GTEXMANAGER_H_
