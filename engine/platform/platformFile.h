//-----------------------------------------------------------------------------
// File: the engine's only handle on an operating-system file.
//
// Unbuffered and byte-addressed; every operation updates and returns the
// status, which is the only report of failure (nothing is printed or thrown).
// Buffering and typed access belong to the streams above.
//
// Beside it, the Platform file services: file times, directory creation and
// the current directory. Engine paths use forward slashes, which is already
// this host's separator, so paths reach the system unchanged.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMFILE_H_
#define _EF_PLATFORMFILE_H_

#include "platform/types.h"

class File
{
 public:
   /// Status codes; the streams use the same numbers.
   enum Status
   {
      Ok           = 0,   ///< ready; the position is inside the file
      IOError      = 1,   ///< a system failure of the common kinds (missing file, no room, ...)
      EOS          = 2,   ///< end of file reached or passed
      IllegalCall  = 3,   ///< the call makes no sense in this state
      Closed       = 4,   ///< no file is open
      UnknownError = 5,   ///< any other failure, and names this layer refuses
   };

   enum AccessMode
   {
      Read        = 0,    ///< existing file only; starts at 0
      Write       = 1,    ///< created or truncated to 0
      ReadWrite   = 2,    ///< created when missing, contents kept
      WriteAppend = 3,    ///< created when missing, contents kept, starts at 0 (callers seek)
   };

   enum Capability
   {
      FileRead  = 1,
      FileWrite = 2,
   };

   /// Longest name open accepts; a longer one is refused, never cut, since a
   /// cut name would open a different file.
   static constexpr U32 MaxPathLength = 2047;

   File();                                       // closed, no capability
   virtual ~File();                              // closes

   Status open(const char *filename, const AccessMode openMode); // closes any open file first
   U32    getPosition() const;                   // system position; status untouched
   Status setPosition(S32 position, bool absolutePos = true); // only from Ok or EOS
   U32    getSize() const;                       // low 32 bits of the size; 0 unless Ok or EOS
   Status close();                               // always leaves no handle behind
   Status getStatus() const { return currentStatus; }
   Status read(U32 size, char *dst, U32 *bytesRead = nullptr);          // only from Ok; short read gives EOS
   Status write(U32 size, const char *src, U32 *bytesWritten = nullptr); // from Ok or EOS; success gives Ok
   bool   hasCapability(Capability cap) const { return (capability & U32(cap)) != 0; }

 protected:
   Status setStatus();                           // maps the system's last error, stores it
   Status setStatus(Status status) { return currentStatus = status; }

 private:
   File(const File &) = delete;
   File &operator=(const File &) = delete;

   S32    handle;          ///< system descriptor; -1 (all bits set) while closed
   Status currentStatus;   ///< result of the last operation
   U32    capability;      ///< Capability bits of the open file
   bool   sequential = false; ///< a pipe or the like: no seeking, the position is counted
   U32    sequentialPos = 0;  ///< bytes read or written so far on a sequential file
};

/// A system file time in 100-nanosecond units, split in two halves; only
/// compared, never interpreted.
struct FileTime
{
   U32 v1;   ///< low half
   U32 v2;   ///< high half
};

namespace Platform
{
   /// Longest name createPath accepts; longer names create nothing.
   constexpr U32 MaxCreatePathLength = 1023;

   S32  compareFileTimes(const FileTime &a, const FileTime &b);  // 1 later, -1 earlier, 0 equal
   bool getFileTimes(const char *filePath, FileTime *createTime, FileTime *modifyTime); // false when missing
   bool createPath(const char *file);                            // makes each directory before the last '/'
   void getCurrentDirectory(char *dirBuf, const U32 in_bufferSize); // "" when it does not fit
}

void forwardslash(char *str);   // every '\' becomes '/', in place
void backslash(char *str);      // every '/' becomes '\', in place

#endif // _EF_PLATFORMFILE_H_
