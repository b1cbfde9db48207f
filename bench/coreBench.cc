//-----------------------------------------------------------------------------
// Core services: interning, small typed reads through the file buffer,
// reading a deflated volume member, and wildcard matching with many stars.
//-----------------------------------------------------------------------------
#include <benchmark/benchmark.h>
#include <zlib.h>
#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>
#include "core/fileStream.h"
#include "core/findMatch.h"
#include "core/frameAllocator.h"
#include "core/resManager.h"
#include "core/stringTable.h"

// Each call makes a new directory, so a fixed file name can't clash with another run. The caller
// owns both and removes them at the end, taking the directory from the part of the path before its
// last slash.
static std::string scratchFile(const char *name, const std::vector<unsigned char> &bytes)
{
   // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
   // pointer to a literal.
   char dir[] = "/tmp/efcorebenchXXXXXX";
   std::string path = std::string(mkdtemp(dir)) + "/" + name;
   FILE *f = fopen(path.c_str(), "wb");
   fwrite(bytes.data(), 1, bytes.size(), f);
   fclose(f);
   return path;
}

static void BM_StringTableInsertExisting(benchmark::State &state)
{
   _StringTable::create();
   std::vector<std::string> names;
   for (int i = 0; i < 4096; i++)
      names.push_back("ObjectName" + std::to_string(i));
   for (auto &n : names)
      StringTable->insert(n.c_str());
   size_t i = 0;
   // Every name is already in the table, so only the finding of an existing string is timed. The
   // mask works because 4096 is a power of two: at i = 4096 it is back at names[0].
   for (auto _ : state)
      benchmark::DoNotOptimize(StringTable->insert(names[i++ & 4095].c_str()));
   _StringTable::destroy();
}
BENCHMARK(BM_StringTableInsertExisting);

// Twelve stars against a name of n letters a that never ends in the b the
// pattern wants: every star could end at every a.
void BM_FindMatchManyStars(benchmark::State &state)
{
   const std::string name = "$" + std::string(size_t(state.range(0)), 'a');
   for (auto _ : state)
      benchmark::DoNotOptimize(FindMatch::isMatch("$*a*a*a*a*a*a*a*a*a*a*a*a*b", name.c_str()));
}
BENCHMARK(BM_FindMatchManyStars)->Arg(36)->Arg(1000);

static void BM_FrameAllocatorBump(benchmark::State &state)
{
   FrameAllocator::init(1 << 20);
   for (auto _ : state)
   {
      // Without the mark being put back each round, 64-byte blocks would use up the 1 MiB after at
      // most 16384 rounds.
      U32 mark = FrameAllocator::getWaterMark();
      benchmark::DoNotOptimize(FrameAllocator::alloc(64));
      FrameAllocator::setWaterMark(mark);
   }
   FrameAllocator::destroy();
}
BENCHMARK(BM_FrameAllocatorBump);

// A 4 MiB file read back as 32-bit values: every read but one in 2048 is
// served from the block buffer.
static void BM_FileStreamTypedReads(benchmark::State &state)
{
   std::vector<unsigned char> bytes(4 << 20, 0x5A);
   std::string path = scratchFile("typed.bin", bytes);
   for (auto _ : state)
   {
      FileStream fs;
      fs.open(path.c_str(), FileStream::Read);
      U32 v = 0, sum = 0;
      for (U32 i = 0; i < bytes.size() / 4; i++)
      {
         fs.read(&v);
         sum += v;
      }
      benchmark::DoNotOptimize(sum);
   }
   state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
   unlink(path.c_str());
   // rmdir only removes an empty directory, so the unlink has to come first.
   rmdir(path.substr(0, path.rfind('/')).c_str());
}
BENCHMARK(BM_FileStreamTypedReads)->Unit(benchmark::kMillisecond);

// A deflated 4 MiB member of a hand-made volume, read in 16 KiB pieces.
static void BM_ZipMemberInflate(benchmark::State &state)
{
   std::vector<unsigned char> plain(4 << 20);
   // The first term repeats every 256 bytes and the second changes every 512, so byte 0 is 0 and
   // byte 512 is 1: the data packs well without being constant.
   for (size_t i = 0; i < plain.size(); i++)
      plain[i] = (unsigned char)((i * 7) ^ (i >> 9));
   z_stream z = {};
   // Negative window bits give a raw deflate stream with no zlib header or trailer, which is the
   // form a zip member holds.
   deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
   // deflateBound leaves enough room for the single Z_FINISH call below to write everything.
   std::vector<unsigned char> packed(deflateBound(&z, plain.size()));
   z.next_in = plain.data();
   z.avail_in = uInt(plain.size());
   z.next_out = packed.data();
   z.avail_out = uInt(packed.size());
   deflate(&z, Z_FINISH);
   packed.resize(z.total_out);
   deflateEnd(&z);

   std::vector<unsigned char> zip;
   // Low byte first, as zip wants: put32(0x04034B50) appends 50 4B 03 04.
   auto put16 = [&](unsigned v) { zip.push_back(v & 0xFF); zip.push_back(v >> 8); };
   auto put32 = [&](unsigned v) { put16(v & 0xFFFF); put16(v >> 16); };
   // The local file header, its fields in fixed order; method 8 is deflate.
   put32(0x04034B50); put16(20); put16(0); put16(8); put16(0); put16(0);
   put32(unsigned(crc32(0, plain.data(), uInt(plain.size()))));
   // Packed size, plain size, then the name length, which must stay 5 to match "m.bin", and no
   // extra field.
   put32(unsigned(packed.size())); put32(unsigned(plain.size())); put16(5); put16(0);
   for (char c : std::string("m.bin"))
      zip.push_back((unsigned char)c);
   zip.insert(zip.end(), packed.begin(), packed.end());
   std::string path = scratchFile("v.zip", zip);
   std::string dir = path.substr(0, path.rfind('/'));

   _StringTable::create();
   ResManager::create();
   // The member is registered by hand, with its flag and unpacked size set below.
   ResourceObject *obj = ResourceManager->createResource(nullptr, StringTable->insert("m.bin"),
                                                         StringTable->insert(dir.c_str()), StringTable->insert("v.zip"));
   obj->flags = ResourceObject::ResFlagVolume;
   obj->fileSize = S32(plain.size());
   std::vector<unsigned char> piece(16384);
   for (auto _ : state)
   {
      Stream *s = ResourceManager->openStream(obj);
      // 4 MiB divides into exactly 256 pieces, so the last read is a full one too.
      for (size_t done = 0; done < plain.size(); done += piece.size())
         s->read(U32(piece.size()), piece.data());
      ResourceManager->closeStream(s);
   }
   state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
   // Taken down in the reverse of the order of creation, since the resource was made with strings
   // from the table.
   ResManager::destroy();
   _StringTable::destroy();
   unlink(path.c_str());
   rmdir(dir.c_str());
}
BENCHMARK(BM_ZipMemberInflate)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
