//-----------------------------------------------------------------------------
// huebake <input>.png <output>.bm8
//
// The tool's main routine: start the libraries, load one PNG, extrude its mip
// chain when both sides are powers of two greater than one, reduce every
// level together to one 256-colour palette, write the paletted texture file,
// stop the libraries. Every failure is one line on standard output and exit
// status -1; a damaged PNG ends the process through the fatal report (1).
//-----------------------------------------------------------------------------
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
   Platform::init();
   return true;
}

void shutdownLibraries()
{
   Platform::shutdown();
   Con::shutdown();
   ResManager::destroy();
   _StringTable::destroy();
   FrameAllocator::destroy();
   PlatformAssert::destroy();
}

// A side qualifies for a chain when it is a power of two greater than one.
bool wantsMipChain(const GBitmap &bmp)
{
   const U32 w = bmp.getWidth(0), h = bmp.getHeight(0);
   return getNextPow2(w) == w && getNextPow2(h) == h && w > 1 && h > 1;
}

int HuebakeGame::main(int argc, const char **argv)
{
   initLibraries();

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
   if (!bmp.readPNG(fs))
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

   // Write. The stream is flushed and checked here, so a write that fails
   // (a full disk, say) is reported instead of being lost in the destructor.
   FileStream fws;
   if (!fws.open(argv[2], FileStream::Write))
   {
      dPrintf("Error: unable to open file: %s for writing\n", argv[2]);
      shutdownLibraries();
      return -1;
   }
   if (!newBMP.writeBmp8(fws) || !fws.flush() || fws.getStatus() != Stream::Ok)
   {
      dPrintf("Error: couldn't write bitmap as a paletted texture\n");
      shutdownLibraries();
      return -1;
   }

   shutdownLibraries();
   return 0;
}

} // namespace
