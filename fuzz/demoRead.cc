//-----------------------------------------------------------------------------
// Fuzz target: a demo file played back into a connection: the start block
// (protocol state, string map, packets in flight, waiting events) and the
// recorded blocks after it.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <string>
#include "netFuzzSupport.h"
#include "core/fileStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   netFuzzInit();
   static std::string path = "/tmp/efdemofuzz_" + std::to_string(getpid()) + ".dem";
   FILE *f = fopen(path.c_str(), "wb");
   if (!f)
      return 0;
   if (size)
      fwrite(data, 1, size, f);
   fclose(f);

   FuzzConnection *conn = new FuzzConnection;
   if (!conn->registerObject())
      return 0;
   FileStream *stream = new FileStream;
   if (stream->open(path.c_str(), FileStream::Read) && conn->startDemoPlayback(stream))
   {
      for (U32 blocks = 0; blocks < 4096 && conn->processNextDemoBlock(); blocks++)
         conn->sendDataPacket(blocks);
   }
   else if (!conn->isPlayingBack())
      delete stream;
   conn->deleteObject();
   return 0;
}
