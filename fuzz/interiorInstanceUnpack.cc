//-----------------------------------------------------------------------------
// Fuzz target: an interior instance's network form as a client reads it. The
// first byte picks the form: the initial form read into a fresh ghost, or an
// update read into a ghost that has loaded its interior (three rooms with
// lights, so the light section has keys to walk).
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <sys/stat.h>

#include "interiorBuilder.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/bitStream.h"
#include "core/fileStream.h"
#include "core/frameAllocator.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "interior/interiorInstance.h"
#include "interior/interiorResource.h"

namespace
{
// Set once by setUp from the resource it loads, then copied into each update-form ghost so that
// the ghost carries the CRC of the file on disk.
U32 gCRC = 0;
// mkdtemp overwrites the X's in place, so this must be a writable array; afterwards it holds the
// real path that removeDir deletes.
char gDir[] = "/tmp/interiorFuzz.XXXXXX";

void removeDir()
{
   std::string cmd = std::string("rm -rf '") + gDir + "'";
   if (std::system(cmd.c_str()) != 0)
      return;
}

void setUp()
{
   _StringTable::create();
   Con::init();
   FrameAllocator::init(0x100000);
   ResManager::create();
   registerInteriorLoader();
   Sim::startManager();
   if (!mkdtemp(gDir) || chdir(gDir) != 0)
      abort();
   // Registered only once mkdtemp has filled in gDir, so the exit handler never runs on the bare
   // template.
   atexit(removeDir);
   mkdir("interiors", 0777);
   interiorbuild::Description desc;
   std::string error;
   // Room a ends at x = 4 and room b starts at x = 5, a gap of 1 that equals the wall setting; the
   // door spans just that gap.
   const char *text = "wall 1\n"
                      "room a 0 0 0 4 4 3\nroom b 5 0 0 9 4 3\n"
                      "door a b 4 1 0 5 3 2\n"
                      "light l0 ramp 100\nstate 0 0 0 0 a\nstate 100 9 9 9 a\n"
                      "light l1 loop 100 alarm\nstate 0 0 0 0 b\nstate 50 9 9 9 b\n";
   InteriorResource *res = nullptr;
   Vector<U8> bytes;
   char why[256];
   if (!interiorbuild::parse(text, "fuzz", &desc, &error) || !interiorbuild::build(desc, &res, &error) ||
       !res->write(bytes, why, sizeof(why)))
      abort();
   FileStream out;
   out.open("interiors/fuzz.eif", FileStream::Write);
   out.write(bytes.size(), bytes.address());
   // Closed before the load below, so the loader opens a complete file.
   out.close();
   delete res;
   ResourceManager->setModPaths(".");
   Resource<InteriorResource> loaded = ResourceManager->load("interiors/fuzz.eif", true);
   gCRC = loaded.getCRC();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = false;
   if (!ready)
   {
      setUp();
      ready = true;
   }
   if (size < 1 || size > 4096)
      return 0;
   const bool update = data[0] & 1;
   // The form byte is skipped, so a one-byte input gives an empty stream.
   BitStream stream(const_cast<uint8_t *>(data + 1), S32(size - 1));
   InteriorInstance *inst = new InteriorInstance;
   inst->getNetFlags().set(NetObject::GhostCopy);
   if (update)
   {
      inst->mInteriorFileName = StringTable->insert("fuzz.eif");
      inst->mCRC = gCRC;
      // Name and CRC are set before registering, and registering comes before the update is read;
      // the initial form is never registered, so it needs no unregisterObject.
      if (!inst->registerObject())
         abort();
      inst->unpackUpdate(nullptr, &stream);
      inst->updateAllLights(30);
      inst->unregisterObject();
   }
   else
      inst->unpackUpdate(nullptr, &stream);
   delete inst;
   return 0;
}
