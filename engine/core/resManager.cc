//-----------------------------------------------------------------------------
// The resource manager.
//-----------------------------------------------------------------------------
#include "core/resManager.h"
#include "core/crc.h"
#include "core/fileStream.h"
#include "core/findMatch.h"
#include "core/frameAllocator.h"
#include "core/resizeStream.h"
#include "core/zipHeaders.h"
#include "core/zipSubStream.h"
#include "platform/platform.h"
#include "platform/platformConsole.h"
#include "platform/platformDirectory.h"

ResManager *ResourceManager = nullptr;

static char       sgCurExeDir[ResManager::csm_pathBufferSize];
static U32        sgCurExeDirStrLen = 0;
static const char alwaysCRCList[] = ".ter.dif.dts";

//-----------------------------------------------------------------------------
// Path helpers. A result that would not fit its 1024-character buffer is
// refused, never cut: a cut name names a different file.
//-----------------------------------------------------------------------------

// "path/file", or just "file" without a path.
static bool buildPath(char *dst, StringTableEntry path, StringTableEntry file)
{
   if (!file)
      return false;
   const dsize_t need = (path ? dStrlen(path) + 1 : 0) + dStrlen(file);
   if (need >= ResManager::csm_pathBufferSize)
      return false;
   if (path)
      dSprintf(dst, ResManager::csm_pathBufferSize, "%s/%s", path, file);
   else
      dStrcpy(dst, file);
   return true;
}

// Splits at the last '/' and interns both parts; the directory is null when
// there is no slash. Identities are interned without regard to case, so any
// spelling finds them; locations (where the bytes lie on disk) are interned
// with it, because the file system tells the spellings apart and an earlier
// string of another case must not stand in for the real name.
static bool getPaths(const char *fullPath, StringTableEntry &path, StringTableEntry &fileName,
                     const bool caseSens = false)
{
   if (!fullPath || dStrlen(fullPath) >= ResManager::csm_pathBufferSize)
      return false;
   const char *slash = dStrrchr(fullPath, '/');
   if (!slash)
   {
      path = nullptr;
      fileName = StringTable->insert(fullPath, caseSens);
      return true;
   }
   char dir[ResManager::csm_pathBufferSize];
   const dsize_t len = dsize_t(slash - fullPath);
   dMemcpy(dir, fullPath, len);
   dir[len] = '\0';
   path = StringTable->insert(dir, caseSens);
   fileName = StringTable->insert(slash + 1, caseSens);
   return true;
}

static bool copyBounded(char *dst, const char *src)
{
   if (!src)
   {
      dst[0] = '\0';
      return true;
   }
   if (dStrlen(src) >= ResManager::csm_pathBufferSize)
      return false;
   dStrcpy(dst, src);
   return true;
}

//-----------------------------------------------------------------------------
// ResourceObject
//-----------------------------------------------------------------------------
ResourceObject::ResourceObject()
   : prev(nullptr), next(nullptr), nextEntry(nullptr), nextResource(nullptr), prevResource(nullptr), flags(0),
     path(nullptr), name(nullptr), filePath(nullptr), fileName(nullptr), fileOffset(0), fileSize(0),
     compressedFileSize(0), mInstance(nullptr), lockCount(0), crc(0xFFFFFFFF)
{
}

void ResourceObject::destruct()
{
   ResourceInstance *inst = mInstance;
   mInstance = nullptr;
   delete inst;
}

void ResourceObject::unlink()
{
   if (prev)
      prev->next = next;
   if (next)
      next->prev = prev;
   prev = next = nullptr;
}

void ResourceObject::linkAfter(ResourceObject *prevObj)
{
   if (prev || next)
      unlink();
   prev = prevObj;
   next = prevObj->next;
   if (next)
      next->prev = this;
   prevObj->next = this;
}

// An absolute location is used as it stands; a relative one is taken from
// the directory the manager started in.
bool ResourceObject::getFileTimes(FileTime *createTime, FileTime *modifyTime)
{
   char buffer[ResManager::csm_pathBufferSize];
   char located[ResManager::csm_pathBufferSize];
   if (!buildPath(located, filePath, fileName))
      return false;
   if (located[0] == '/')
      dStrcpy(buffer, located);
   else if (sgCurExeDirStrLen + 1 + dStrlen(located) >= sizeof(buffer))
      return false;
   else
      dSprintf(buffer, sizeof(buffer), "%s/%s", sgCurExeDir, located);
   return Platform::getFileTimes(buffer, createTime, modifyTime);
}

//-----------------------------------------------------------------------------
// Creation
//-----------------------------------------------------------------------------
void ResManager::create()
{
   if (!ResourceManager)
      ResourceManager = new (__FILE_NAME__, __LINE__) ResManager;
}

void ResManager::destroy()
{
   delete ResourceManager;
   ResourceManager = nullptr;
}

ResManager::ResManager() : pathList(nullptr), echoFileNames(false), mFreeResourceList(nullptr), registeredList(nullptr)
{
   writeablePath[0] = '\0';
   primaryPath[0] = '\0';
   timeoutList.prev = timeoutList.next = nullptr;
   resourceList.nextResource = resourceList.prevResource = nullptr;
   Platform::getCurrentDirectory(sgCurExeDir, sizeof(sgCurExeDir));
   sgCurExeDirStrLen = U32(dStrlen(sgCurExeDir));
}

//-----------------------------------------------------------------------------
// Instances are all deleted before any record is freed: deleting one may
// unlock others through the handles it holds, and those must still exist.
//-----------------------------------------------------------------------------
ResManager::~ResManager()
{
   purge();
   dFree(pathList);
   pathList = nullptr;
   bool deleted = true;
   while (deleted)
   {
      deleted = false;
      for (ResourceObject *walk = resourceList.nextResource; walk; walk = walk->nextResource)
         if (walk->mInstance)
         {
            walk->destruct();
            deleted = true;
         }
   }
   while (resourceList.nextResource)
      freeResource(resourceList.nextResource);
   while (registeredList)
   {
      RegisteredExtension *next = registeredList->next;
      delete registeredList;
      registeredList = next;
   }
   for (U32 i = 0; i < mAllocatedBlocks.size(); i++)
      delete[] mAllocatedBlocks[i];
   mAllocatedBlocks.clear();
   mFreeResourceList = nullptr;
   timeoutList.unlink();
   resourceList.nextResource = resourceList.prevResource = nullptr;
}

//-----------------------------------------------------------------------------
// Record pool
//-----------------------------------------------------------------------------
ResourceObject *ResManager::allocResourceObject()
{
   if (!mFreeResourceList)
   {
      ResourceObject *block = new (__FILE_NAME__, __LINE__) ResourceObject[smResourceBlockSize];
      for (S32 i = 0; i < smResourceBlockSize - 1; i++)
         block[i].nextResource = &block[i + 1];
      block[smResourceBlockSize - 1].nextResource = nullptr;
      mFreeResourceList = block;
      mAllocatedBlocks.push_back(block);
   }
   ResourceObject *obj = mFreeResourceList;
   mFreeResourceList = obj->nextResource;
   *obj = ResourceObject();
   return obj;
}

void ResManager::freeResourceObject(ResourceObject *obj)
{
   obj->nextResource = mFreeResourceList;
   mFreeResourceList = obj;
}

//-----------------------------------------------------------------------------
// Paths
//-----------------------------------------------------------------------------
void ResManager::setPrimaryPath(const char *path)
{
   if (!copyBounded(primaryPath, path))
      primaryPath[0] = '\0';
   // A trailing slash would double up when names are joined to it.
   dsize_t len = dStrlen(primaryPath);
   while (len > 1 && primaryPath[len - 1] == '/')
      primaryPath[--len] = '\0';
}

// A list too long for its buffer makes nothing writable rather than
// everything ("" would mean anywhere). Its stand-in "/" is one directory no
// name can have (names never start with '/'), and it has no empty segment,
// which would open the top level.
void ResManager::setWriteablePath(const char *paths)
{
   if (!copyBounded(writeablePath, paths))
      dStrcpy(writeablePath, "/");
}

//-----------------------------------------------------------------------------
// Later records of the same identity are found first, so the list is
// catalogued from its last entry to its first: the first listed wins.
//-----------------------------------------------------------------------------
void ResManager::setModPaths(const char *paths)
{
   dFree(pathList);
   pathList = dStrdup(paths ? paths : "");
   const dsize_t len = dStrlen(pathList);
   char *work = dStrdup(pathList);
   dsize_t end = len;
   while (true)
   {
      dsize_t start = end;
      while (start > 0 && work[start - 1] != ';')
         start--;
      work[end] = '\0';
      if (end > start)
         addPath(work + start);
      if (start == 0)
         break;
      end = start - 1;
   }
   dFree(work);
}

void ResManager::addFileRecord(const char *dirPath, const char *fileName, U32 fileSize)
{
   StringTableEntry path = *dirPath ? StringTable->insert(dirPath) : nullptr;
   StringTableEntry file = StringTable->insert(fileName);
   StringTableEntry filePath = *dirPath ? StringTable->insert(dirPath, true) : nullptr;
   StringTableEntry fileNamePart = StringTable->insert(fileName, true);
   ResourceObject *obj = createResource(path, file, filePath, fileNamePart);
   obj->flags = ResourceObject::ResFlagFile;
   obj->fileOffset = 0;
   obj->fileSize = S32(fileSize);
   obj->compressedFileSize = S32(fileSize);
}

// Volumes are catalogued before the loose files of the same tree: a later
// record is found first, so a loose file shadows a volume member of the same
// name.
bool ResManager::addPath(const char *path)
{
   if (!path || !*path)
      return false;
   struct Found
   {
      Vector<char *> volumes;
      Vector<char *> files;   // directory and name, split by a terminator
      Vector<U32>    sizes;
   } found;
   auto collect = [](void *user, const char *dirPath, const char *fileName, U32 fileSize) {
      Found *f = static_cast<Found *>(user);
      // Names below the current directory carry no "./": cataloguing "."
      // gives scripts/main.cs, and its top-level files have no directory.
      while (dirPath[0] == '.' && dirPath[1] == '/')
         dirPath += 2;
      if (dirPath[0] == '.' && dirPath[1] == '\0')
         dirPath++;
      const dsize_t dirLen = dStrlen(dirPath), nameLen = dStrlen(fileName);
      if (dirLen + 1 + nameLen >= csm_pathBufferSize)
         return;
      char *entry = static_cast<char *>(dMalloc(dirLen + 1 + nameLen + 1));
      dStrcpy(entry, dirPath);
      const char *dot = dStrrchr(fileName, '.');
      if (dot && dStricmp(dot, ".zip") == 0)
      {
         if (dirLen)
            entry[dirLen] = '/';
         dStrcpy(entry + (dirLen ? dirLen + 1 : 0), fileName);
         f->volumes.push_back(entry);
         return;
      }
      dStrcpy(entry + dirLen + 1, fileName);
      f->files.push_back(entry);
      f->sizes.push_back(fileSize);
   };
   const bool ok = Platform::dumpPath(path, collect, &found, true);
   for (U32 i = 0; i < found.volumes.size(); i++)
   {
      addVolume(found.volumes[i]);
      dFree(found.volumes[i]);
   }
   for (U32 i = 0; i < found.files.size(); i++)
   {
      char *entry = found.files[i];
      addFileRecord(entry, entry + dStrlen(entry) + 1, found.sizes[i]);
      dFree(entry);
   }
   return ok;
}

//-----------------------------------------------------------------------------
// Volumes
//
// The central directory lists every member with its true sizes (a member's
// local header may carry zeros when its sizes follow the data). Directory
// entries, encrypted members, members with impossible sizes and names that
// are absolute, climb with "..", or do not fit are left out with a warning;
// an entry whose local header lies outside the archive ends the catalogue of
// that volume.
//-----------------------------------------------------------------------------
static bool isSafeMemberName(const char *name)
{
   if (!*name || name[0] == '/' || dStrchr(name, '\\') || dStrchr(name, ':'))
      return false;
   for (const char *seg = name; seg;)
   {
      const char *slash = dStrchr(seg, '/');
      const dsize_t len = slash ? dsize_t(slash - seg) : dStrlen(seg);
      if ((len == 2 && seg[0] == '.' && seg[1] == '.') || (len == 0 && slash))
         return false;
      seg = slash ? slash + 1 : nullptr;
   }
   return true;
}

bool ResManager::addVolume(const char *volumePath)
{
   StringTableEntry zipDir, zipName;
   if (!getPaths(volumePath, zipDir, zipName, true))
      return false;
   FileStream fs;
   if (!fs.open(volumePath, FileStream::Read))
   {
      PlatformConsole::warnf(PlatformConsole::General, "Volume %s: cannot be opened", volumePath);
      return false;
   }
   ZipEOCDRecord eocd;
   if (!eocd.findInStream(fs) || eocd.centralDirOffset > eocd.recordOffset ||
       eocd.centralDirSize > eocd.recordOffset - eocd.centralDirOffset || !fs.setPosition(eocd.centralDirOffset))
   {
      PlatformConsole::warnf(PlatformConsole::General, "Volume %s: no readable zip directory", volumePath);
      return false;
   }
   const U32 archiveSize = fs.getStreamSize();
   ZipDirFileHeader entry;
   for (U32 i = 0; i < eocd.totalEntries; i++)
   {
      if (!entry.readFromStream(fs) || fs.getPosition() > eocd.recordOffset)
      {
         PlatformConsole::warnf(PlatformConsole::General, "Volume %s: zip directory damaged at entry %u", volumePath, i);
         return false;
      }
      if (entry.m_nameTooLong)
      {
         PlatformConsole::warnf(PlatformConsole::General, "Volume %s: member name too long, skipped", volumePath);
         continue;
      }
      const dsize_t nameLen = dStrlen(entry.m_pFileName);
      if (nameLen == 0 || entry.m_pFileName[nameLen - 1] == '/')
         continue;   // a directory entry
      if (!isSafeMemberName(entry.m_pFileName) || (entry.bitFlags & 1))
      {
         PlatformConsole::warnf(PlatformConsole::General, "Volume %s: member %s cannot be served, skipped",
                                volumePath, entry.m_pFileName);
         continue;
      }
      if (entry.localHeaderOffset >= archiveSize || S32(entry.uncompressedSize) < 0 || S32(entry.compressedSize) < 0)
      {
         PlatformConsole::warnf(PlatformConsole::General, "Volume %s: member %s lies outside the archive",
                                volumePath, entry.m_pFileName);
         return false;
      }
      // Sizes the member's data could never have are damage: its stored bytes
      // must fit in the archive, a stored member is as long as its data, and
      // deflate expands at most 1032 to 1.
      const bool sizesFit = entry.compressedSize <= archiveSize - entry.localHeaderOffset &&
                            (entry.compressionMethod != 0 || entry.uncompressedSize == entry.compressedSize) &&
                            (entry.compressionMethod != 8 || U64(entry.uncompressedSize) <= U64(entry.compressedSize) * 1032 + 8);
      if (!sizesFit)
      {
         PlatformConsole::warnf(PlatformConsole::General, "Volume %s: member %s has impossible sizes, skipped",
                                volumePath, entry.m_pFileName);
         continue;
      }
      // The member appears below the directory that holds the volume.
      char identity[csm_pathBufferSize];
      const dsize_t dirLen = zipDir ? dStrlen(zipDir) + 1 : 0;
      if (dirLen + nameLen >= sizeof(identity))
         continue;
      if (zipDir)
         dSprintf(identity, sizeof(identity), "%s/%s", zipDir, entry.m_pFileName);
      else
         dStrcpy(identity, entry.m_pFileName);
      StringTableEntry path, name;
      if (!getPaths(identity, path, name))
         continue;
      ResourceObject *obj = createResource(path, name, zipDir, zipName);
      obj->flags = ResourceObject::ResFlagVolume;
      obj->fileOffset = S32(entry.localHeaderOffset);
      obj->fileSize = S32(entry.uncompressedSize);
      obj->compressedFileSize = S32(entry.compressedSize);
   }
   return true;
}

//-----------------------------------------------------------------------------
// Registration
//-----------------------------------------------------------------------------
void ResManager::registerExtension(const char *name, RESOURCE_CREATE_FN create_fn)
{
   if (!name)
      return;
   const char *ext = dStrrchr(name, '.');
   if (!ext)
      return;   // a name without an extension could never be looked up
   RegisteredExtension *reg = new (__FILE_NAME__, __LINE__) RegisteredExtension;
   reg->mExtension = StringTable->insert(ext);
   reg->mCreateFn = create_fn;
   reg->next = registeredList;
   registeredList = reg;
}

RESOURCE_CREATE_FN ResManager::getCreateFunction(const char *name)
{
   if (!name)
      return nullptr;
   const char *ext = dStrrchr(name, '.');
   if (!ext)
      return nullptr;
   for (RegisteredExtension *walk = registeredList; walk; walk = walk->next)
      if (dStricmp(walk->mExtension, ext) == 0)
         return walk->mCreateFn;
   return nullptr;
}

//-----------------------------------------------------------------------------
// Lookup
//-----------------------------------------------------------------------------
ResourceObject *ResManager::find(const char *fileName, bool pureFile)
{
   StringTableEntry path, file;
   if (!fileName || !getPaths(fileName, path, file))
      return nullptr;
   return dictionary.find(path, file, pureFile);
}

S32 ResManager::getSize(const char *fileName)
{
   ResourceObject *obj = find(fileName);
   return obj ? obj->fileSize : 0;
}

ResourceObject *ResManager::findMatch(const char *expression, const char **fn, ResourceObject *start)
{
   static char buffer[csm_pathBufferSize];
   for (ResourceObject *walk = start ? start->nextResource : resourceList.nextResource; walk; walk = walk->nextResource)
   {
      if (!buildPath(buffer, walk->path, walk->name))
         continue;
      if (FindMatch::isMatch(expression, buffer, false))
      {
         if (fn)
            *fn = buffer;
         return walk;
      }
   }
   return nullptr;
}

//-----------------------------------------------------------------------------
// Loading and lifetimes
//-----------------------------------------------------------------------------
ResourceObject *ResManager::load(const char *fileName, bool computeCRC)
{
   ResourceObject *obj = find(fileName);
   if (!obj)
      return nullptr;
   if (!obj->isLocked() && computeCRC && obj->mInstance)
      obj->destruct();
   obj->lockCount++;
   obj->unlink();
   if (!obj->mInstance)
   {
      obj->mInstance = loadInstance(obj, computeCRC);
      if (!obj->mInstance)
      {
         obj->lockCount--;
         return nullptr;
      }
   }
   return obj;
}

ResourceInstance *ResManager::loadInstance(const char *fileName, bool computeCRC)
{
   ResourceObject *obj = find(fileName);
   return obj ? loadInstance(obj, computeCRC) : nullptr;
}

ResourceInstance *ResManager::loadInstance(ResourceObject *obj, bool computeCRC)
{
   Stream *stream = openStream(obj);
   if (!stream)
      return nullptr;
   if (!computeCRC)
   {
      const char *ext = dStrrchr(obj->name, '.');
      if (ext && dStrstr(alwaysCRCList, ext))
         computeCRC = true;
   }
   obj->crc = computeCRC ? calculateCRCStream(stream, 0xFFFFFFFF) : 0xFFFFFFFF;
   RESOURCE_CREATE_FN createFn = getCreateFunction(obj->name);
   ResourceInstance *inst = createFn ? createFn(*stream) : nullptr;
   closeStream(stream);
   return inst;
}

// An unlock without a matching load is ignored rather than driving the
// count below zero.
void ResManager::unlock(ResourceObject *obj)
{
   if (!obj || obj->lockCount <= 0)
      return;
   if (--obj->lockCount == 0)
      obj->linkAfter(&timeoutList);
}

void ResManager::purge()
{
   while (timeoutList.next)
   {
      while (ResourceObject *obj = timeoutList.next)
      {
         obj->unlink();
         obj->destruct();
         if (obj->flags & ResourceObject::ResFlagTransient)
            freeResource(obj);
      }
   }
}

void ResManager::purge(ResourceObject *obj)
{
   if (!obj || obj->isLocked())
      return;
   obj->unlink();
   obj->destruct();
}

//-----------------------------------------------------------------------------
// The buffer comes from the frame allocator when it has room, else from the
// heap. A read that fails gives no checksum rather than one of stale bytes.
//-----------------------------------------------------------------------------
bool ResManager::getCrc(const char *fileName, U32 &crcVal, const U32 crcInitialVal)
{
   ResourceObject *obj = find(fileName);
   if (!obj || !(obj->flags & (ResourceObject::ResFlagVolume | ResourceObject::ResFlagFile)) || obj->isLocked())
      return false;
   obj->unlink();
   obj->destruct();
   Stream *stream = openStream(obj);
   if (!stream)
      return false;
   const U32 size = U32(obj->fileSize > 0 ? obj->fileSize : 0);
   const U32 mark = FrameAllocator::getWaterMark();
   U8 *buffer = nullptr;
   bool fromFrame = false;
   if (FrameAllocator::getHighWaterMark() - mark >= size && (buffer = static_cast<U8 *>(FrameAllocator::alloc(size))))
      fromFrame = true;
   else
      buffer = new (__FILE_NAME__, __LINE__) U8[size ? size : 1];
   dMemset(buffer, 0, size);
   const bool ok = size == 0 || (stream->read(size, buffer) && stream->getPosition() == size);
   if (ok)
      crcVal = calculateCRC(buffer, S32(size), crcInitialVal);
   if (fromFrame)
      FrameAllocator::setWaterMark(mark);
   else
      delete[] buffer;
   closeStream(stream);
   return ok;
}

//-----------------------------------------------------------------------------
// Streams
//
// A volume member whose window does not fit in its archive, or whose
// inflater cannot start, gives no stream rather than the wrong bytes.
//-----------------------------------------------------------------------------
Stream *ResManager::openStream(const char *fileName)
{
   return openStream(find(fileName));
}

Stream *ResManager::openStream(ResourceObject *obj)
{
   if (!obj)
      return nullptr;
   if (echoFileNames)
      PlatformConsole::printf("FILE ACCESS: %s/%s", obj->path ? obj->path : "", obj->name ? obj->name : "");
   if (!(obj->flags & (ResourceObject::ResFlagVolume | ResourceObject::ResFlagFile)))
      return nullptr;

   char location[csm_pathBufferSize];
   if (!buildPath(location, obj->filePath, obj->fileName))
      return nullptr;
   FileStream *fs = new (__FILE_NAME__, __LINE__) FileStream;
   if (!fs->open(location, FileStream::Read))
   {
      delete fs;
      return nullptr;
   }
   if (obj->flags & ResourceObject::ResFlagFile)
      obj->fileSize = S32(fs->getStreamSize());
   if (obj->fileOffset < 0 || !fs->setPosition(U32(obj->fileOffset)))
   {
      delete fs;
      return nullptr;
   }
   if (!(obj->flags & ResourceObject::ResFlagVolume))
      return fs;

   ZipLocalFileHeader header;
   if (!header.readFromStream(*fs))
   {
      delete fs;
      return nullptr;
   }
   const U32 method = header.m_header.compressionMethod;
   if (method == 0 || obj->fileSize == 0)
   {
      ResizeFilterStream *rs = new (__FILE_NAME__, __LINE__) ResizeFilterStream;
      rs->attachStream(fs);
      if (obj->fileSize >= 0 && rs->setStreamOffset(fs->getPosition(), U32(obj->fileSize)))
         return rs;
      rs->detachStream();
      delete rs;
      delete fs;
      return nullptr;
   }
   if (method == 8)
   {
      ZipSubRStream *zs = new (__FILE_NAME__, __LINE__) ZipSubRStream;
      if (zs->attachStream(fs))
      {
         zs->setUncompressedSize(U32(obj->fileSize));
         // Without a trailing data descriptor the local header's checksum is the member's.
         if (!(header.m_header.bitFlags & 8))
            zs->setExpectedCRC(header.m_header.crc32);
         return zs;
      }
      delete zs;
      delete fs;
      return nullptr;
   }
   delete fs;
   return nullptr;
}

void ResManager::closeStream(Stream *stream)
{
   if (!stream)
      return;
   if (FilterStream *filter = dynamic_cast<FilterStream *>(stream))
   {
      Stream *inner = filter->getStream();
      filter->detachStream();
      delete filter;
      delete inner;
      return;
   }
   delete stream;
}

//-----------------------------------------------------------------------------
// Writing
//
// Writes stay inside the write area: besides absolute names and drive
// letters, a name with a ".." segment is refused, and so is one too long for
// the path buffers.
//-----------------------------------------------------------------------------
bool ResManager::isValidWriteFileName(const char *fn)
{
   if (!fn || fn[0] == '/' || dStrchr(fn, ':'))
      return false;
   if (dStrlen(fn) >= csm_pathBufferSize)
      return false;
   for (const char *seg = fn; seg;)
   {
      const char *slash = dStrchr(seg, '/');
      const dsize_t len = slash ? dsize_t(slash - seg) : dStrlen(seg);
      if (len == 2 && seg[0] == '.' && seg[1] == '.')
         return false;
      seg = slash ? slash + 1 : nullptr;
   }
   if (!writeablePath[0])
      return true;

   const char *slash = dStrrchr(fn, '/');
   const dsize_t dirLen = slash ? dsize_t(slash - fn) : 0;
   if (slash && !dStrchr(slash + 1, '.'))
      return false;

   for (const char *seg = writeablePath;;)
   {
      const char *semi = dStrchr(seg, ';');
      const dsize_t segLen = semi ? dsize_t(semi - seg) : dStrlen(seg);
      if (segLen == dirLen && dStrnicmp(seg, fn, dirLen) == 0)
         return true;
      if (!semi)
         return false;
      seg = semi + 1;
   }
}

bool ResManager::openFileForWrite(FileStream &stream, const char *fileName, U32 accessMode)
{
   if (!primaryPath[0] || !isValidWriteFileName(fileName))
      return false;
   char full[csm_pathBufferSize];
   if (dStrlen(primaryPath) + 1 + dStrlen(fileName) >= sizeof(full))
      return false;
   dSprintf(full, sizeof(full), "%s/%s", primaryPath, fileName);
   Platform::createPath(full);
   if (!stream.open(full, FileStream::AccessMode(accessMode)))
      return false;

   StringTableEntry path, file, filePath, fileNamePart;
   if (!getPaths(fileName, path, file) || !getPaths(full, filePath, fileNamePart, true))
      return false;
   ResourceObject *obj = createResource(path, file, filePath, fileNamePart);
   obj->flags = ResourceObject::ResFlagFile;
   obj->fileOffset = 0;
   obj->fileSize = 0;
   obj->compressedFileSize = 0;
   return true;
}

//-----------------------------------------------------------------------------
// Records
//-----------------------------------------------------------------------------
ResourceObject *ResManager::createResource(StringTableEntry path, StringTableEntry file, StringTableEntry filePath,
                                           StringTableEntry fileName)
{
   if (ResourceObject *existing = dictionary.find(path, file, filePath, fileName))
      return existing;
   ResourceObject *obj = allocResourceObject();
   obj->filePath = filePath;
   obj->fileName = fileName;
   obj->flags = ResourceObject::ResFlagTransient;
   obj->lockCount = 0;
   obj->mInstance = nullptr;
   obj->crc = 0xFFFFFFFF;
   obj->nextResource = resourceList.nextResource;
   obj->prevResource = &resourceList;
   if (resourceList.nextResource)
      resourceList.nextResource->prevResource = obj;
   resourceList.nextResource = obj;
   dictionary.insert(obj, path, file);
   return obj;
}

void ResManager::freeResource(ResourceObject *obj)
{
   if (!obj)
      return;
   obj->destruct();
   obj->unlink();
   if (obj->prevResource)
      obj->prevResource->nextResource = obj->nextResource;
   if (obj->nextResource)
      obj->nextResource->prevResource = obj->prevResource;
   obj->nextResource = obj->prevResource = nullptr;
   dictionary.remove(obj);
   freeResourceObject(obj);
}
