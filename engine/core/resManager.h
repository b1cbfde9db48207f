//-----------------------------------------------------------------------------
// The resource manager: the engine's catalogue of named data files.
//
// One record (ResourceObject) per known file: a file of its own on disk or a
// member of a zip volume. The manager finds records by directory and name,
// opens read streams on their bytes, turns those bytes into loaded objects
// with the loader registered for the file's extension, keeps loaded objects
// alive by lock counts, and makes records for files the engine writes.
//
// Records come from the directories of the path list (setModPaths): every
// file below them, and every member of the zip volumes among them, named by
// their paths as reached from the listed directory (with no leading "./";
// the top-level files of "." have no directory part). A volume's members appear
// as if they lay in the directory that holds the volume; a loose file there
// of the same name shadows the member, and where two listed trees give the
// same name the first listed wins.
//-----------------------------------------------------------------------------
#ifndef _EF_RESMANAGER_H_
#define _EF_RESMANAGER_H_

#include "platform/types.h"
#include "platform/platformFile.h"
#include "core/stringTable.h"
#include "core/resDictionary.h"
#include "core/tVector.h"

class Stream;
class FileStream;

/// Base of every loaded object; the manager deletes instances through it.
class ResourceInstance
{
 public:
   virtual ~ResourceInstance() {}
};

typedef ResourceInstance *(*RESOURCE_CREATE_FN)(Stream &stream);

/// One known file.
class ResourceObject
{
 public:
   enum Flags
   {
      ResFlagVolume = 1,      ///< the data is a member of a volume archive
      ResFlagFile = 2,        ///< the data is a file of its own
      ResFlagTransient = 4,   ///< made at run time; freed entirely when purged
      ResFlagPure = 8         ///< from a volume trusted by the pure-server check
   };

   ResourceObject *prev, *next;                  ///< timeout list (loaded, unlocked records)
   ResourceObject *nextEntry;                    ///< next record in the same dictionary bucket
   ResourceObject *nextResource, *prevResource;  ///< list of all records; nextResource also chains free records
   S32              flags;                       ///< Flags bits
   StringTableEntry path, name;                  ///< identity: directory (null when none) and file name
   StringTableEntry filePath, fileName;          ///< where the bytes are (the archive for a member)
   S32              fileOffset;                  ///< where the bytes start (a member's local header)
   S32              fileSize;                    ///< size of the data (uncompressed for a member)
   S32              compressedFileSize;          ///< stored size of a member
   ResourceInstance *mInstance;                  ///< the loaded object, owned, or null
   S32              lockCount;                   ///< outstanding loads
   U32              crc;                         ///< checksum of the data; 0xFFFFFFFF when not computed

   ResourceObject();
   void destruct();                                           // delete the instance
   bool getFileTimes(FileTime *createTime, FileTime *modifyTime);  // times of the file that holds the data
   bool isLocked() const { return lockCount > 0; }

   void unlink();                            // off the timeout list
   void linkAfter(ResourceObject *prevObj);  // onto the timeout list after prevObj
};

/// A locked handle on a record; unlocks it when it lets go. Copies take a
/// lock of their own, so every handle unlocks exactly once.
template <class T>
class Resource
{
   ResourceObject *obj;   ///< the locked record, or null

 public:
   Resource() : obj(nullptr) {}
   Resource(ResourceObject *o) : obj(o) {}                      // takes over the lock of a load
   Resource(const Resource &r) : obj(r.obj) { if (obj) obj->lockCount++; }
   ~Resource() { unlock(); }
   Resource &operator=(ResourceObject *o) { unlock(); obj = o; return *this; }  // release, then take over o's lock
   Resource &operator=(const Resource &r)
   {
      if (r.obj)
         r.obj->lockCount++;
      unlock();
      obj = r.obj;
      return *this;
   }

   void unlock();                                        // give the lock back
   void purge();                                         // give it back and drop the instance if unlocked
   ResourceObject *getObject() const { return obj; }    // the record
   T *operator->() const { return obj ? static_cast<T *>(obj->mInstance) : nullptr; }
   T &operator*() const  { return *static_cast<T *>(obj->mInstance); }
   operator T *() const  { return obj ? static_cast<T *>(obj->mInstance) : nullptr; }
   bool isNull() const   { return !obj || !obj->mInstance; }
   const char *getFilePath() const { return obj ? obj->path : nullptr; }
   const char *getFileName() const { return obj ? obj->name : nullptr; }
   U32  getCRC() const   { return obj ? obj->crc : 0xFFFFFFFFu; }
};

class ResManager
{
 public:
   static const S32 smResourceBlockSize = 1024;   ///< records per pool
   static const U32 csm_pathBufferSize = 1024;    ///< longest path plus terminator

   /// One extension's loader; the newest registration comes first.
   struct RegisteredExtension
   {
      StringTableEntry     mExtension;   ///< the extension with its dot, e.g. ".png"
      RESOURCE_CREATE_FN   mCreateFn;    ///< the loader
      RegisteredExtension *next;         ///< the previously registered extension
   };

   static void create();    // make the manager and store it in ResourceManager
   static void destroy();   // delete it; ResourceManager becomes null

   // Paths
   void setModPaths(const char *paths);        // ';'-separated directories to catalogue
   const char *getModPaths() const { return pathList ? pathList : ""; }
   bool addPath(const char *path);             // catalogue every file and volume below one directory
   bool addVolume(const char *volumePath);     // catalogue a zip volume's members; false when it is unreadable
   void setPrimaryPath(const char *path);      // where written files are placed; one too long disables writing
   void setWriteablePath(const char *paths);   // ';'-separated directories that may be written ("" = anywhere)
   const char *getPrimaryPath() const   { return primaryPath; }
   const char *getWriteablePath() const { return writeablePath; }

   // Registration
   void registerExtension(const char *name, RESOURCE_CREATE_FN create_fn);  // loader for the text from the last '.'
   RESOURCE_CREATE_FN getCreateFunction(const char *name);                   // loader for a file name, or null

   // Lookup
   ResourceObject *find(const char *fileName, bool pureFile = false);   // the record of a path/name, or null
   S32 getSize(const char *fileName);                                    // the record's fileSize, 0 when none
   ResourceObject *findMatch(const char *expression, const char **fn, ResourceObject *start = nullptr);  // next record whose full name fits

   // Loading and lifetimes
   ResourceObject   *load(const char *fileName, bool computeCRC = false);             // locked, with its instance
   ResourceInstance *loadInstance(const char *fileName, bool computeCRC = false);     // a fresh instance for the caller
   ResourceInstance *loadInstance(ResourceObject *obj, bool computeCRC = false);
   void unlock(ResourceObject *obj);     // give back one lock; at 0 the record joins the timeout list
   void purge();                         // drop every unlocked instance
   void purge(ResourceObject *obj);      // drop one record's instance when it is unlocked
   bool getCrc(const char *fileName, U32 &crcVal, const U32 crcInitialVal = 0xFFFFFFFF);  // checksum of a record's data

   // Streams
   Stream *openStream(const char *fileName);     // read stream on a record's data, or null
   Stream *openStream(ResourceObject *obj);
   void    closeStream(Stream *stream);          // give back a stream from openStream

   // Writing
   bool isValidWriteFileName(const char *fn);                                        // may fn be written?
   bool openFileForWrite(FileStream &stream, const char *fileName, U32 accessMode = 1); // open below primaryPath; makes the record
   void setFileNameEcho(bool on) { echoFileNames = on; }                             // print every file access

   // Records
   ResourceObject *createResource(StringTableEntry path, StringTableEntry file,
                                  StringTableEntry filePath, StringTableEntry fileName);  // the record, made if absent
   void freeResource(ResourceObject *obj);                                                // remove a record entirely

   ResDictionary &getDictionary() { return dictionary; }   // the hash of records

   ResManager();
   ~ResManager();

 private:
   char                  writeablePath[csm_pathBufferSize];   ///< ';'-separated writable directories
   char                  primaryPath[csm_pathBufferSize];     ///< where written files go; "" = no writing
   char                 *pathList;                            ///< the catalogued directories, owned
   ResourceObject        timeoutList;                         ///< head of the timeout list
   ResourceObject        resourceList;                        ///< head of the list of all records
   ResDictionary         dictionary;                          ///< records by (path, name)
   bool                  echoFileNames;                       ///< print every file access
   Vector<ResourceObject *> mAllocatedBlocks;                 ///< record pools
   ResourceObject       *mFreeResourceList;                   ///< free records through nextResource
   RegisteredExtension  *registeredList;                      ///< loaders, newest first

   ResourceObject *allocResourceObject();                 // a cleared record from the pool
   void            freeResourceObject(ResourceObject *);  // back to the pool
   void            addFileRecord(const char *dirPath, const char *fileName, U32 fileSize);  // one file found on disk

   ResManager(const ResManager &) = delete;
   ResManager &operator=(const ResManager &) = delete;
};

/// The one manager: null before ResManager::create and after destroy.
extern ResManager *ResourceManager;

template <class T> inline void Resource<T>::unlock()
{
   if (obj && ResourceManager)
      ResourceManager->unlock(obj);
   obj = nullptr;
}

template <class T> inline void Resource<T>::purge()
{
   ResourceObject *o = obj;
   unlock();
   if (o && ResourceManager)
      ResourceManager->purge(o);
}

#endif // _EF_RESMANAGER_H_
