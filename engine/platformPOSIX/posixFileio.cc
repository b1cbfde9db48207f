//-----------------------------------------------------------------------------
// File and the Platform file services over POSIX descriptors.
//-----------------------------------------------------------------------------
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include "platform/platform.h"
#include "platform/platformFile.h"

static const S32 InvalidHandle = -1;

//-----------------------------------------------------------------------------
// File
//-----------------------------------------------------------------------------

File::File() : handle(InvalidHandle), currentStatus(Closed), capability(0)
{
}

File::~File()
{
   close();
   handle = InvalidHandle;
}

File::Status File::open(const char *filename, const AccessMode openMode)
{
   if (currentStatus != Closed)
      close();

   // Refused names make no system call: a cut name would name another file.
   if (!filename || !*filename || dStrlen(filename) > MaxPathLength)
      return setStatus(UnknownError);

   int flags;
   U32 cap;
   switch (openMode)
   {
      case Read:        flags = O_RDONLY;                   cap = FileRead;             break;
      case Write:       flags = O_WRONLY | O_CREAT | O_TRUNC; cap = FileWrite;          break;
      case ReadWrite:   flags = O_RDWR | O_CREAT;           cap = FileRead | FileWrite; break;
      case WriteAppend: flags = O_WRONLY | O_CREAT;         cap = FileWrite;            break;
      default:          return setStatus(IllegalCall);
   }

   // Close-on-exec, so processes this one starts do not hold its files.
   int fd;
   do
      fd = ::open(filename, flags | O_CLOEXEC, 0666);
   while (fd < 0 && errno == EINTR);
   if (fd < 0)
      return setStatus();

   // The system opens a directory for reading; a directory is not a file here.
   struct stat st;
   int statRc = fstat(fd, &st);
   if (statRc != 0 || S_ISDIR(st.st_mode))
   {
      int err = statRc != 0 ? errno : EISDIR;
      ::close(fd);
      errno = err;
      return setStatus();
   }
   posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

   // A pipe, a FIFO or a socket cannot seek: its position is the count of
   // bytes moved, and only a move to where it already is succeeds.
   sequential = lseek(fd, 0, SEEK_CUR) < 0 && errno == ESPIPE;
   sequentialPos = 0;
   handle = fd;
   capability = cap;
   return setStatus(Ok);
}

U32 File::getPosition() const
{
   if (sequential)
      return sequentialPos;
   return U32(lseek(handle, 0, SEEK_CUR));
}

File::Status File::setPosition(S32 position, bool absolutePos)
{
   if (currentStatus != Ok && currentStatus != EOS)
      return currentStatus;

   if (sequential)
   {
      const S64 target = absolutePos ? S64(position) : S64(sequentialPos) + position;
      if (target == S64(sequentialPos))
         return currentStatus;
      errno = ESPIPE;
      return setStatus();
   }
   off_t pos = lseek(handle, off_t(position), absolutePos ? SEEK_SET : SEEK_CUR);
   if (pos < 0)
      return setStatus();

   struct stat st;
   if (fstat(handle, &st) != 0)
      return setStatus();
   return setStatus(pos >= st.st_size ? EOS : Ok);
}

U32 File::getSize() const
{
   if (currentStatus != Ok && currentStatus != EOS)
      return 0;
   struct stat st;
   if (fstat(handle, &st) != 0)
      return 0;
   return U32(U64(st.st_size));
}

File::Status File::close()
{
   if (currentStatus == Closed)
      return Closed;

   // The descriptor is released even when close reports an error, so the
   // handle is dropped either way: keeping it would later close whatever
   // file reused the number.
   if (handle != InvalidHandle)
   {
      int rc = ::close(handle);
      handle = InvalidHandle;
      sequential = false;
      sequentialPos = 0;
      capability = 0;
      if (rc != 0 && errno != EINTR)
         return setStatus();
   }
   return setStatus(Closed);
}

File::Status File::read(U32 size, char *dst, U32 *bytesRead)
{
   if (currentStatus != Ok || size == 0)
      return currentStatus;

   U32 total = 0;
   while (total < size)
   {
      ssize_t n = ::read(handle, dst + total, size - total);
      if (n < 0)
      {
         if (errno == EINTR)
            continue;
         if (bytesRead)
            *bytesRead = total;
         return setStatus();
      }
      if (n == 0)
         break;
      total += U32(n);
   }
   if (bytesRead)
      *bytesRead = total;
   sequentialPos += total;
   return setStatus(total == size ? Ok : EOS);
}

File::Status File::write(U32 size, const char *src, U32 *bytesWritten)
{
   if ((currentStatus != Ok && currentStatus != EOS) || size == 0)
      return currentStatus;

   U32 total = 0;
   while (total < size)
   {
      ssize_t n = ::write(handle, src + total, size - total);
      if (n < 0)
      {
         if (errno == EINTR)
            continue;
         if (bytesWritten)
            *bytesWritten = total;
         return setStatus();
      }
      total += U32(n);
   }
   if (bytesWritten)
      *bytesWritten = total;
   sequentialPos += total;
   return setStatus(Ok);
}

//-----------------------------------------------------------------------------
// The common failures (missing file, no descriptors or room, a bad or busy
// handle) are I/O errors; everything else, permissions included, is unknown.
//-----------------------------------------------------------------------------
File::Status File::setStatus()
{
   switch (errno)
   {
      case ENOENT:
      case EMFILE:
      case ENFILE:
      case EBADF:
      case EBUSY:
      case ETXTBSY:
      case ENOSPC:
      case EDQUOT:
         return currentStatus = IOError;
      default:
         return currentStatus = UnknownError;
   }
}

//-----------------------------------------------------------------------------
// Platform file services
//-----------------------------------------------------------------------------

// 100-nanosecond units counted from 1601, as the file times are defined.
static FileTime toFileTime(S64 sec, S64 nsec)
{
   const S64 epochOffset = 11644473600LL;
   U64 t = U64(sec + epochOffset) * 10000000ULL + U64(nsec / 100);
   FileTime ft;
   ft.v1 = U32(t);
   ft.v2 = U32(t >> 32);
   return ft;
}

S32 Platform::compareFileTimes(const FileTime &a, const FileTime &b)
{
   if (a.v2 != b.v2)
      return a.v2 > b.v2 ? 1 : -1;
   if (a.v1 != b.v1)
      return a.v1 > b.v1 ? 1 : -1;
   return 0;
}

bool Platform::getFileTimes(const char *filePath, FileTime *createTime, FileTime *modifyTime)
{
   if (!filePath || !*filePath)
      return false;

   // The birth time when the file system keeps one; else the last write
   // stands in for the creation time.
   struct statx stx;
   if (statx(AT_FDCWD, filePath, 0, STATX_MTIME | STATX_BTIME, &stx) != 0)
      return false;
   if (createTime)
      *createTime = (stx.stx_mask & STATX_BTIME)
                       ? toFileTime(stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec)
                       : toFileTime(stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec);
   if (modifyTime)
      *modifyTime = toFileTime(stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec);
   return true;
}

bool Platform::createPath(const char *file)
{
   if (!file)
      return false;
   dsize_t len = dStrlen(file);
   if (len > MaxCreatePathLength)
      return false;

   char pathBuf[MaxCreatePathLength + 1];
   for (dsize_t i = 0; i < len; i++)
   {
      if (file[i] != '/' || i == 0)
         continue;
      dMemcpy(pathBuf, file, i);
      pathBuf[i] = 0;
      mkdir(pathBuf, 0777);   // an existing directory is fine
   }
   return true;
}

void Platform::getCurrentDirectory(char *dirBuf, const U32 in_bufferSize)
{
   if (!dirBuf || in_bufferSize == 0)
      return;
   // One character of the room is kept spare, as the callers expect.
   if (in_bufferSize < 2 || !getcwd(dirBuf, in_bufferSize - 1))
      dirBuf[0] = 0;
}

void forwardslash(char *str)
{
   for (; *str; str++)
      if (*str == '\\')
         *str = '/';
}

void backslash(char *str)
{
   for (; *str; str++)
      if (*str == '/')
         *str = '\\';
}
