//-----------------------------------------------------------------------------
// Fuzz target: an arbitrary file catalogued as a zip volume, and every
// member it yields opened and read through the resource manager.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "core/crc.h"
#include "core/resManager.h"
#include "core/stream.h"
#include "core/stringTable.h"

static std::string volumePath()
{
   static std::string path;
   if (path.empty())
   {
      char dir[] = "/tmp/efzipfuzzXXXXXX";
      path = std::string(mkdtemp(dir)) + "/v.zip";
      // The scratch file and its folder go when the run ends.
      atexit([] {
         unlink(path.c_str());
         rmdir(path.substr(0, path.rfind('/')).c_str());
      });
   }
   return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   const std::string path = volumePath();
   FILE *f = fopen(path.c_str(), "wb");
   if (!f)
      return 0;
   if (size)
      fwrite(data, 1, size, f);
   fclose(f);

   _StringTable::create();
   ResManager::create();
   if (ResourceManager->addVolume(path.c_str()))
   {
      const char *name = nullptr;
      int members = 0;
      for (ResourceObject *obj = ResourceManager->findMatch("*", &name); obj && members < 64;
           obj = ResourceManager->findMatch("*", &name, obj), members++)
      {
         Stream *s = ResourceManager->openStream(obj);
         if (!s)
            continue;
         // The checksum pass reads the member whole and restarts it, as a
         // checksummed load does before its loader reads (bounded in size,
         // like the reads below).
         if (s->getStreamSize() <= (1u << 20))
            calculateCRCStream(s, 0xFFFFFFFF);
         uint8_t buf[1500];
         // Bounded: a member that claims to be huge is read only so far.
         for (int pass = 0; pass < 2; pass++)
         {
            for (int i = 0; i < 64 && s->read(sizeof(buf) - (i * 37) % 700, buf); i++)
               ;
            s->setPosition(0);
         }
         ResourceManager->closeStream(s);
         U32 crc;
         ResourceManager->getCrc(name, crc);
      }
   }
   ResManager::destroy();
   _StringTable::destroy();
   return 0;
}
