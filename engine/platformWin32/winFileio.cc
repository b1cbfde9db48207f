//-----------------------------------------------------------------------------
// File and the Platform file services over Win32 file handles.
//
// Engine names use forward slashes; they are copied and turned into
// backslashes before they reach the system, so the caller's text is never
// changed. The handle is kept in File's 32-bit slot: kernel handles have 32
// significant bits and sign-extend back (the system's interop rule), and the
// invalid handle, all bits set, stays -1.
//-----------------------------------------------------------------------------
#include "platformWin32/platformWin32.h"
#include "platform/platformFile.h"

static const S32 InvalidHandle = -1;

static HANDLE toHandle(S32 h)      { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(h)); }
static S32    fromHandle(HANDLE h) { return static_cast<S32>(reinterpret_cast<intptr_t>(h)); }

// Shared by every open; the name is copied here before its slashes turn.
static char sgConvertBuffer[File::MaxPathLength + 1];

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
   dStrcpy(sgConvertBuffer, filename);
   backslash(sgConvertBuffer);

   // Reading shares with other readers; every writing mode keeps the file to itself.
   DWORD access, share, disposition;
   U32 cap;
   switch (openMode)
   {
      case Read:        access = GENERIC_READ;                 share = FILE_SHARE_READ; disposition = OPEN_EXISTING; cap = FileRead;             break;
      case Write:       access = GENERIC_WRITE;                share = 0;               disposition = CREATE_ALWAYS; cap = FileWrite;            break;
      case ReadWrite:   access = GENERIC_READ | GENERIC_WRITE; share = 0;               disposition = OPEN_ALWAYS;   cap = FileRead | FileWrite; break;
      case WriteAppend: access = GENERIC_WRITE;                share = 0;               disposition = OPEN_ALWAYS;   cap = FileWrite;            break;
      default:          return setStatus(IllegalCall);
   }

   HANDLE h = CreateFileA(sgConvertBuffer, access, share, nullptr, disposition,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
   if (h == INVALID_HANDLE_VALUE)
      return setStatus();

   // A pipe or a device cannot seek: its position is the count of bytes
   // moved, and only a move to where it already is succeeds.
   sequential = GetFileType(h) != FILE_TYPE_DISK;
   sequentialPos = 0;
   handle = fromHandle(h);
   capability = cap;
   return setStatus(Ok);
}

U32 File::getPosition() const
{
   if (sequential)
      return sequentialPos;
   return SetFilePointer(toHandle(handle), 0, nullptr, FILE_CURRENT);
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
      SetLastError(ERROR_SEEK_ON_DEVICE);
      return setStatus();
   }
   LARGE_INTEGER move, now;
   move.QuadPart = position;
   if (!SetFilePointerEx(toHandle(handle), move, &now, absolutePos ? FILE_BEGIN : FILE_CURRENT))
      return setStatus();

   LARGE_INTEGER size;
   if (!GetFileSizeEx(toHandle(handle), &size))
      return setStatus();
   return setStatus(now.QuadPart >= size.QuadPart ? EOS : Ok);
}

U32 File::getSize() const
{
   if ((currentStatus != Ok && currentStatus != EOS) || sequential)
      return 0;
   DWORD size = GetFileSize(toHandle(handle), nullptr);   // the low half
   return size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR ? 0 : size;
}

File::Status File::close()
{
   if (currentStatus == Closed)
      return Closed;

   if (handle != InvalidHandle)
   {
      if (!CloseHandle(toHandle(handle)))
         return setStatus();
      handle = InvalidHandle;
      sequential = false;
      sequentialPos = 0;
      capability = 0;
   }
   return setStatus(Closed);
}

File::Status File::read(U32 size, char *dst, U32 *bytesRead)
{
   if (currentStatus != Ok || size == 0)
      return currentStatus;

   DWORD got = 0;
   BOOL ok = ReadFile(toHandle(handle), dst, size, &got, nullptr);
   if (bytesRead)
      *bytesRead = got;
   sequentialPos += got;
   // The writer of a pipe closing it is the pipe's end of file.
   if (!ok && sequential && GetLastError() == ERROR_BROKEN_PIPE)
      return setStatus(EOS);
   if (!ok)
      return setStatus();
   return setStatus(got == size ? Ok : EOS);
}

File::Status File::write(U32 size, const char *src, U32 *bytesWritten)
{
   if ((currentStatus != Ok && currentStatus != EOS) || size == 0)
      return currentStatus;

   DWORD put = 0;
   BOOL ok = WriteFile(toHandle(handle), src, size, &put, nullptr);
   if (bytesWritten)
      *bytesWritten = put;
   sequentialPos += put;
   if (!ok)
      return setStatus();
   return setStatus(Ok);
}

//-----------------------------------------------------------------------------
// A missing file, no handles or room, a bad handle, no access or a file held
// by another opener are I/O errors; everything else is unknown.
//-----------------------------------------------------------------------------
File::Status File::setStatus()
{
   switch (GetLastError())
   {
      case ERROR_FILE_NOT_FOUND:        // 2
      case ERROR_TOO_MANY_OPEN_FILES:   // 4
      case ERROR_INVALID_HANDLE:        // 6
      case ERROR_INVALID_ACCESS:        // 12
      case ERROR_SHARING_VIOLATION:     // 32
      case ERROR_HANDLE_DISK_FULL:      // 39
      case ERROR_DISK_FULL:             // 112, what a full disk reports to a write
         return currentStatus = IOError;
      default:
         return currentStatus = UnknownError;
   }
}

//-----------------------------------------------------------------------------
// Platform file services
//-----------------------------------------------------------------------------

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
   if (!filePath || !*filePath || dStrlen(filePath) > File::MaxPathLength)
      return false;
   char path[File::MaxPathLength + 1];
   dStrcpy(path, filePath);
   backslash(path);
   // A pattern would match some other file: the name must be taken literally.
   if (dStrchr(path, '*') || dStrchr(path, '?'))
      return false;

   WIN32_FIND_DATAA data;
   HANDLE h = FindFirstFileA(path, &data);
   if (h == INVALID_HANDLE_VALUE)
      return false;
   FindClose(h);
   if (createTime)
   {
      createTime->v1 = data.ftCreationTime.dwLowDateTime;
      createTime->v2 = data.ftCreationTime.dwHighDateTime;
   }
   if (modifyTime)
   {
      modifyTime->v1 = data.ftLastWriteTime.dwLowDateTime;
      modifyTime->v2 = data.ftLastWriteTime.dwHighDateTime;
   }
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
      backslash(pathBuf);
      CreateDirectoryA(pathBuf, nullptr);   // an existing directory is fine
   }
   return true;
}

void Platform::getCurrentDirectory(char *dirBuf, const U32 in_bufferSize)
{
   if (!dirBuf || in_bufferSize == 0)
      return;
   // One character of the room is kept spare, as the callers expect; a
   // directory that does not fit gives "" rather than a cut name.
   DWORD n = in_bufferSize < 2 ? 0 : GetCurrentDirectoryA(in_bufferSize - 1, dirBuf);
   if (n == 0 || n >= in_bufferSize - 1)
   {
      dirBuf[0] = 0;
      return;
   }
   forwardslash(dirBuf);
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
