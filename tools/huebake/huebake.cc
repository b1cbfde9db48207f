//-----------------------------------------------------------------------------
// huebake <input>.png <output>.bm8
//
// The tool's main routine: start the libraries, load one PNG, extrude its mip
// chain when both sides are powers of two greater than one, reduce every
// level together to one 256-colour palette, write the paletted texture file,
// stop the libraries. Every failure is one line on standard output and exit
// status -1; a damaged PNG ends the process through the fatal report (1).
//
// The output is written to a temporary file beside it and takes the
// output's name only once it is complete, flushed and checked, so a failed
// conversion never destroys or shortens an existing file of that name.
//-----------------------------------------------------------------------------
#include <cerrno>
#include <csignal>
#include <string>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/platform.h"
#include "platform/platformAssert.h"
#include "platform/gameInterface.h"
#include "core/fileStream.h"
#include "core/frameAllocator.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "console/console.h"
#include "math/mMathInit.h"
#include "dgl/gBitmap.h"
#include "huebake/bitmapQuantizer.h"
#include "huebake/conversionMemory.h"

//-----------------------------------------------------------------------------
// Hooks the engine refers to and this tool has no use for.
//-----------------------------------------------------------------------------
bool gEditingMission = false;           // read by the interior renderer
void GameReactivate() {}                // display regained
void GameDeactivate(bool) {}            // display lost

namespace
{

// The version comes from the build (the project's one version number).
const char *gProgramVersion = EMBERFALL_VERSION "r";
const char *csm_buildDate   = __DATE__;
const char *csm_buildTime   = __TIME__;

const U32 csm_frameAllocatorSize = 0x200000;

/// The application object: overrides only main.
class HuebakeGame : public GameInterface
{
 public:
   int main(int argc, const char **argv) override;
};

HuebakeGame GameObject;

bool initLibraries()
{
   PlatformAssert::create();
   FrameAllocator::init(csm_frameAllocatorSize);
   _StringTable::create();
   ResManager::create();
   ResourceManager->registerExtension(".png", constructBitmapPNG);
   Con::init();
   Math::init(0);
#ifdef _WIN32
   Platform::init();
#endif
   // On POSIX hosts the platform's start-up is the input devices, the
   // keyboard tables and the window state, none of which a conversion
   // touches; leaving it out saves every run building them.
   return true;
}

void shutdownLibraries()
{
#ifdef _WIN32
   Platform::shutdown();
#endif
   Con::shutdown();
   ResManager::destroy();
   _StringTable::destroy();
   FrameAllocator::destroy();
   PlatformAssert::destroy();
}

//-----------------------------------------------------------------------------
// The memory check, made by the PNG reader once the image's size is known.
//-----------------------------------------------------------------------------
U64  sgNeededBytes = 0, sgAvailableBytes = 0;
bool sgRefusedForMemory = false;

bool checkConversionMemory(U32 width, U32 height, GBitmap::BitmapFormat format)
{
   sgNeededBytes = conversionBytes(width, height, format);
   sgRefusedForMemory = !canObtainBytes(sgNeededBytes, &sgAvailableBytes);
   return !sgRefusedForMemory;
}

//-----------------------------------------------------------------------------
// The output, written under a temporary name in its folder.
//-----------------------------------------------------------------------------

// The temporary file while it exists, for the signal handler to remove.
char sgTempPath[4096];

void removeTempAndRaise(int sig)
{
   if (sgTempPath[0])
      unlink(sgTempPath);
   signal(sig, SIG_DFL);
   raise(sig);
}

void catchSignals()
{
   for (int sig : {SIGINT, SIGTERM
#ifndef _WIN32
                   , SIGHUP, SIGQUIT
#endif
        })
      signal(sig, removeTempAndRaise);
}

class OutputFile
{
 public:
   ~OutputFile() { discard(); }

   // Opens the stream on a temporary file beside the output, or on the
   // output itself when it is not a plain file (a device, say), which no
   // rename can stand in for. False when the output cannot be written.
   bool open(const char *path, FileStream &fws)
   {
      mTarget = path;
#ifndef _WIN32
      // A link is followed, so the file it names is the one replaced.
      struct stat st;
      if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode))
      {
         char resolved[PATH_MAX];
         if (!realpath(path, resolved))
            return fws.open(path, FileStream::Write);
         mTarget = resolved;
      }
      const bool exists = stat(mTarget.c_str(), &st) == 0;
      if (exists && !S_ISREG(st.st_mode))
         return fws.open(path, FileStream::Write);
      mode_t mode;
      if (exists)
      {
         // Only a file the tool may write is replaced, as opening it would have.
         int fd = ::open(mTarget.c_str(), O_WRONLY | O_CLOEXEC);
         if (fd < 0)
            return false;
         ::close(fd);
         mode = st.st_mode & 07777;
      }
      else
      {
         mode = umask(0);
         umask(mode);
         mode = 0666 & ~mode;
      }
      const size_t slash = mTarget.rfind('/');
      const std::string folder = slash == std::string::npos ? "" : mTarget.substr(0, slash + 1);
      const std::string name = slash == std::string::npos ? mTarget : mTarget.substr(slash + 1);
      std::string temp = folder + "." + name + ".XXXXXX";
      if (temp.size() >= sizeof(sgTempPath))
         return false;
      dStrcpy(sgTempPath, temp.c_str());
      int fd = mkstemp(sgTempPath);
      if (fd < 0)
      {
         sgTempPath[0] = 0;
         return false;
      }
      fchmod(fd, mode);
      ::close(fd);
      mTemp = sgTempPath;
#else
      // A device (NUL, CON, a pipe) is written in place, as on other hosts:
      // no file can be renamed over it, nor made beside it under its name.
      HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
      if (h != INVALID_HANDLE_VALUE)
      {
         const DWORD type = GetFileType(h);
         CloseHandle(h);
         if (type != FILE_TYPE_DISK)
            return fws.open(path, FileStream::Write);
      }
      std::string temp = mTarget + ".XXXXXX";
      if (temp.size() >= sizeof(sgTempPath))
         return false;
      dStrcpy(sgTempPath, temp.c_str());
      if (_mktemp_s(sgTempPath, temp.size() + 1) != 0)
      {
         sgTempPath[0] = 0;
         return false;
      }
      mTemp = sgTempPath;
#endif
#ifndef _WIN32
      // The temporary file is new and empty: opened without truncating it,
      // so closing it does not start writing it out at once (the file
      // system does that for a file truncated to nothing and rewritten),
      // and the process does not wait on the disk.
      if (!fws.open(mTemp.c_str(), FileStream::ReadWrite))
#else
      if (!fws.open(mTemp.c_str(), FileStream::Write))
#endif
      {
         discard();
         return false;
      }
      return true;
   }

   // The written file takes the output's name; false (and the output as it
   // was) when the stream failed or the rename does.
   bool commit(FileStream &fws)
   {
      const bool written = fws.flush() && fws.getStatus() == Stream::Ok;
      fws.close();
      if (!written)
         return false;
      if (mTemp.empty())
         return true;
#ifndef _WIN32
      if (rename(mTemp.c_str(), mTarget.c_str()) != 0)
         return false;
#else
      if (!MoveFileExA(mTemp.c_str(), mTarget.c_str(), MOVEFILE_REPLACE_EXISTING))
         return false;
#endif
      mTemp.clear();
      sgTempPath[0] = 0;
      return true;
   }

   void discard()
   {
      if (mTemp.empty())
         return;
      unlink(mTemp.c_str());
      mTemp.clear();
      sgTempPath[0] = 0;
   }

 private:
   std::string mTarget, mTemp;
};

// A side qualifies for a chain when it is a power of two greater than one.
bool wantsMipChain(const GBitmap &bmp)
{
   const U32 w = bmp.getWidth(0), h = bmp.getHeight(0);
   return getNextPow2(w) == w && getNextPow2(h) == h && w > 1 && h > 1;
}

int HuebakeGame::main(int argc, const char **argv)
{
   initLibraries();
   catchSignals();

   if (argc < 3)
   {
      dPrintf("\nHuebake - SKYREACH 2 texture processor\n  Brought to you by: Jorun Pell\n"
              "  Program version: %s\n  Built: %s at %s\n",
              gProgramVersion, csm_buildDate, csm_buildTime);
      dPrintf("\n  Usage: huebake <input>.png <output>.bm8\n");
      shutdownLibraries();
      return 0;
   }

   // Load.
   GBitmap bmp;
   FileStream fs;
   if (!fs.open(argv[1], FileStream::Read))
   {
      dPrintf("Error: unable to open file: %s for reading\n", argv[1]);
      shutdownLibraries();
      return -1;
   }
   GBitmap::smPngSizeCheck = checkConversionMemory;
   const bool read = bmp.readPNG(fs);
   GBitmap::smPngSizeCheck = nullptr;
   if (!read && sgRefusedForMemory)
   {
      const U64 mb = U64(1) << 20;
      dPrintf("Error: converting %s needs %llu MB of memory, and only %llu MB can be had\n", argv[1],
              (unsigned long long)((sgNeededBytes + mb - 1) / mb), (unsigned long long)(sgAvailableBytes / mb));
      shutdownLibraries();
      return -1;
   }
   if (!read)
   {
      dPrintf("Error: unable to read %s as a .PNG\n", argv[1]);
      shutdownLibraries();
      return -1;
   }
   fs.close();
   if (bmp.getFormat() != GBitmap::RGB && bmp.getFormat() != GBitmap::RGBA)
   {
      dPrintf("Error: %s is not a 24 or 32-bit .PNG\n", argv[1]);
      shutdownLibraries();
      return -1;
   }

   // Extrude.
   if (wantsMipChain(bmp))
      bmp.extrudeMipLevels(false);

   // Quantize.
   GBitmap newBMP;
   if (bmp.getFormat() == GBitmap::RGB)
      quantizeRGB(bmp, &newBMP);
   else
      quantizeRGBA(bmp, &newBMP);

   // Write. The stream is flushed and checked before the file takes the
   // output's name, so a write that fails (a full disk, say) is reported and
   // leaves any earlier output as it was.
   FileStream fws;
   OutputFile output;
   if (!output.open(argv[2], fws))
   {
      dPrintf("Error: unable to open file: %s for writing\n", argv[2]);
      shutdownLibraries();
      return -1;
   }
   if (!newBMP.writeBmp8(fws) || !output.commit(fws))
   {
      fws.close();
      output.discard();
      dPrintf("Error: couldn't write bitmap as a paletted texture\n");
      shutdownLibraries();
      return -1;
   }

   shutdownLibraries();
   return 0;
}

} // namespace
