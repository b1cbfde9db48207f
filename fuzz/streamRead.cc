//-----------------------------------------------------------------------------
// Fuzz target: the stream readers over arbitrary bytes: typed and string
// reads through the file stream, a window onto it, a local header read, and
// the inflating stream fed the bytes as deflate data.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "core/fileStream.h"
#include "core/resizeStream.h"
#include "core/stringTable.h"
#include "core/zipHeaders.h"
#include "core/zipSubStream.h"

static std::string dataPath()
{
   static std::string path;
   if (path.empty())
   {
      char dir[] = "/tmp/efstreamfuzzXXXXXX";
      path = std::string(mkdtemp(dir)) + "/s.bin";
      // The scratch file and its folder go when the run ends.
      atexit([] {
         unlink(path.c_str());
         rmdir(path.substr(0, path.rfind('/')).c_str());
      });
   }
   return path;
}

// Reads whatever the bytes steer it to: the next byte picks the operation.
static void readAll(Stream &s, U32 limit)
{
   char text[256];
   uint8_t chunk[9000];
   for (U32 step = 0; step < limit; step++)
   {
      U8 op = 0;
      if (!s.read(&op))
      {
         if (s.getStatus() == Stream::Closed || !s.setPosition(0) || step > 4)
            return;
         continue;
      }
      switch (op % 7)
      {
         case 0: { U32 v; s.read(&v); break; }
         case 1: { F64 v; s.read(&v); break; }
         case 2: s.readString(text); break;
         case 3: s.readSTString(); break;
         case 4: { U16 pos = 0; s.read(&pos); s.setPosition(pos); break; }
         case 5: { U16 n = 0; s.read(&n); s.read(n % sizeof(chunk), chunk); break; }
         default: s.getStreamSize(); s.getPosition(); break;
      }
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   const std::string path = dataPath();
   FILE *f = fopen(path.c_str(), "wb");
   if (!f)
      return 0;
   if (size)
      fwrite(data, 1, size, f);
   fclose(f);

   _StringTable::create();
   {
      FileStream fs;
      if (fs.open(path.c_str(), FileStream::Read))
      {
         readAll(fs, 256);

         U32 start = 0, len = 0;
         fs.setPosition(0);
         fs.read(&start);
         fs.read(&len);
         ResizeFilterStream window;
         window.attachStream(&fs);
         if (window.setStreamOffset(start % (size + 1), len % (size + 1)))
            readAll(window, 128);
         window.detachStream();

         fs.setPosition(0);
         ZipLocalFileHeader header;
         header.readFromStream(fs);

         fs.setPosition(size > 4 ? 4 : 0);
         ZipSubRStream inflater;
         if (inflater.attachStream(&fs))
         {
            inflater.setUncompressedSize(len);
            uint8_t out[4096];
            for (int i = 0; i < 32 && inflater.read(sizeof(out) - i * 100, out); i++)
               ;
            inflater.setPosition(0);
            inflater.read(100, out);
         }
         inflater.detachStream();
      }
   }
   _StringTable::destroy();
   return 0;
}
