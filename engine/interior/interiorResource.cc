//-----------------------------------------------------------------------------
// The interior resource: the file header, its detail levels and the loader.
//-----------------------------------------------------------------------------
#include "interior/interiorResource.h"
#include "interior/interior.h"
#include "interior/interiorFile.h"
#include "console/console.h"
#include "core/stream.h"
#include "platform/platform.h"

namespace
{
// Appends the value lowest byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02
// 01. get32 is its inverse.
void put32(Vector<U8> &out, U32 v)
{
   for (U32 i = 0; i < 4; i++)
      out.push_back(U8(v >> (8 * i)));
}

// Reads four bytes without a bounds check, so the caller must know they are there.
U32 get32(const U8 *p)
{
   return U32(p[0]) | (U32(p[1]) << 8) | (U32(p[2]) << 16) | (U32(p[3]) << 24);
}
} // namespace

// The resource owns its detail levels.
InteriorResource::~InteriorResource()
{
   for (U32 i = 0; i < mDetailLevels.size(); i++)
      delete mDetailLevels[i];
}

// Used by both read and write, so a file is held to the same rules in both directions. It stops at
// the first failure and writes the error text only then.
bool InteriorResource::validate(char *error, U32 errorSize) const
{
   if (mDetailLevels.size() == 0 || mDetailLevels.size() > InteriorFile::MaxDetailLevels)
   {
      dSprintf(error, errorSize, "%u detail levels, not 1 to %u", mDetailLevels.size(),
               InteriorFile::MaxDetailLevels);
      return false;
   }
   char reason[256];
   for (U32 level = 0; level < mDetailLevels.size(); level++)
   {
      const Interior *it = mDetailLevels[level];
      if (!it->validate(reason, sizeof(reason)))
      {
         dSprintf(error, errorSize, "detail level %u: %s", level, reason);
         return false;
      }
      // A mirror names the level whose surfaces it shows; those must exist there.
      for (U32 i = 0; i < it->mSubObjects.size(); i++)
      {
         const Interior::SubObjectRecord &rec = it->mSubObjects[i];
         if (rec.key != Interior::MirrorSubObjectKey)
            continue;
         const U8 *d = &it->mSubObjectData[rec.dataStart];
         // The mirror's data holds the detail level at byte 0, the surface count at byte 12 and
         // the first surface at byte 16.
         const U32 detail = get32(d), surfaceCount = get32(d + 12), surfaceStart = get32(d + 16);
         if (detail >= mDetailLevels.size())
         {
            dSprintf(error, errorSize, "detail level %u: mirror %u names detail level %u of %u", level, i,
                     detail, mDetailLevels.size());
            return false;
         }
         // The sum is made in 64 bits: a start of 0xFFFFFFFF with count 2 would wrap to 1 and
         // pass. A range may end exactly at the last surface, so 90 + 10 of 100 is accepted.
         if (U64(surfaceStart) + surfaceCount > mDetailLevels[detail]->mSurfaces.size())
         {
            dSprintf(error, errorSize, "detail level %u: mirror %u surfaces %u+%u past the %u of level %u",
                     level, i, surfaceStart, surfaceCount, mDetailLevels[detail]->mSurfaces.size(), detail);
            return false;
         }
      }
   }
   return true;
}

// Replaces the present contents. The old levels go first, and any failure leaves the resource with
// no levels and the reason in error.
bool InteriorResource::read(const U8 *data, U32 size, char *error, U32 errorSize)
{
   for (U32 i = 0; i < mDetailLevels.size(); i++)
      delete mDetailLevels[i];
   mDetailLevels.clear();

   // The header is 12 bytes: the magic, the version and the level count. Testing the size first
   // keeps the compare and both get32 calls inside the data.
   if (size < 12 || dMemcmp(data, InteriorFile::Magic, 4) != 0)
   {
      dSprintf(error, errorSize, "not an interior file (no \"EFIN\" header)");
      return false;
   }
   const U32 version = get32(data + 4), levels = get32(data + 8);
   if (version != InteriorFile::Version)
   {
      dSprintf(error, errorSize, "file version %u, this program reads version %u", version, InteriorFile::Version);
      return false;
   }
   if (levels == 0 || levels > InteriorFile::MaxDetailLevels)
   {
      dSprintf(error, errorSize, "%u detail levels, not 1 to %u", levels, InteriorFile::MaxDetailLevels);
      return false;
   }
   const U8 *cursor = data + 12, *end = data + size;
   char reason[256];
   bool ok = true;
   for (U32 level = 0; level < levels && ok; level++)
   {
      Interior *it = new (__FILE_NAME__, __LINE__) Interior;
      // Stored before it is read, so the cleanup below also frees a level that failed halfway.
      mDetailLevels.push_back(it);
      if (!InteriorFile::readInterior(&cursor, end, it, reason, sizeof(reason)))
      {
         dSprintf(error, errorSize, "detail level %u: %s", level, reason);
         ok = false;
      }
   }
   // readInterior moves the cursor on, so after the last level it must stand exactly at the end.
   if (ok && cursor != end)
   {
      dSprintf(error, errorSize, "%u bytes after the last detail level", U32(end - cursor));
      ok = false;
   }
   // Runs once all levels are loaded, because a mirror may name a level that comes later in the
   // file.
   if (ok)
      ok = validate(error, errorSize);
   if (!ok)
   {
      for (U32 i = 0; i < mDetailLevels.size(); i++)
         delete mDetailLevels[i];
      mDetailLevels.clear();
   }
   return ok;
}

// Validates before appending anything, so a refused resource leaves out unchanged. The bytes go
// after whatever out already holds, in the order read expects.
bool InteriorResource::write(Vector<U8> &out, char *error, U32 errorSize) const
{
   if (!validate(error, errorSize))
      return false;
   for (U32 i = 0; i < 4; i++)
      out.push_back(InteriorFile::Magic[i]);
   put32(out, InteriorFile::Version);
   put32(out, mDetailLevels.size());
   for (U32 i = 0; i < mDetailLevels.size(); i++)
      InteriorFile::writeInterior(*mDetailLevels[i], out);
   return true;
}

ResourceInstance *constructInteriorResource(Stream &stream)
{
   // The whole file is read first, so every check below runs on bytes that
   // are really there; a short read shows in the position it leaves.
   const U32 pos = stream.getPosition(), total = stream.getStreamSize();
   // A position at or past the end gives 0 instead of a wrapped difference; read then refuses the
   // empty data as too short for a header.
   const U32 size = total > pos ? total - pos : 0;
   // Checked before the buffer is sized, so an oversized file costs no allocation.
   if (size > InteriorFile::MaxFileSize)
   {
      Con::errorf("Interior file refused: %u bytes, more than %u", size, InteriorFile::MaxFileSize);
      return nullptr;
   }
   Vector<U8> bytes;
   bytes.setSize(size);
   // End of stream counts as success, since reading up to the last byte may raise it; the position
   // test tells a full read from a short one.
   if (size && (!stream.read(size, bytes.address()) ||
                (stream.getStatus() != Stream::Ok && stream.getStatus() != Stream::EOS) ||
                stream.getPosition() != pos + size))
   {
      Con::errorf("Interior file refused: the file could not be read whole");
      return nullptr;
   }
   InteriorResource *res = new (__FILE_NAME__, __LINE__) InteriorResource;
   // Larger than the 256-byte reason buffers, leaving room for the detail-level prefix put before
   // a reason.
   char error[320];
   if (!res->read(bytes.address(), size, error, sizeof(error)))
   {
      Con::errorf("Interior file refused: %s", error);
      delete res;
      return nullptr;
   }
   return res;
}

void registerInteriorLoader()
{
   // The lookup goes by extension, so the file name is only a dummy. Repeated calls register the
   // loader once, and without a resource manager nothing happens.
   if (ResourceManager && ResourceManager->getCreateFunction("x.eif") != constructInteriorResource)
      ResourceManager->registerExtension(InteriorFileExtension, constructInteriorResource);
}
