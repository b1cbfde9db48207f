//-----------------------------------------------------------------------------
// Bit stream throughput: packing mixed fields and coded strings into a
// packet-sized buffer and reading them back.
//-----------------------------------------------------------------------------
#include <benchmark/benchmark.h>
#include "core/bitStream.h"

namespace
{

// Times bit-level writes and reads through BitStream over a 1500-byte stack buffer. Two cases
// handle 300 records of a flag, a 10-bit and a 16-bit signed integer, one packing and the other
// unpacking; the third writes six strings and reads them back within one iteration. The read
// widths have to match the written ones.
void BM_PackFields(benchmark::State &state)
{
   U8 buf[1500];
   for (auto _ : state)
   {
      BitStream s(buf, sizeof(buf));
      for (S32 i = 0; i < 300; i++)
      {
         s.writeFlag(i & 1);
         s.writeInt(i, 10);
         s.writeSignedInt(-i, 16);
      }
      benchmark::DoNotOptimize(buf[0]);
   }
   // A record takes 1 + 10 + 16 = 27 bits, so a pass packs 8100 bits, or 1012.5 bytes, which fits
   // the buffer. Dividing last keeps the half byte.
   state.SetBytesProcessed(state.iterations() * 300 * 27 / 8);
}
BENCHMARK(BM_PackFields);

void BM_UnpackFields(benchmark::State &state)
{
   U8 buf[1500];
   BitStream w(buf, sizeof(buf));
   for (S32 i = 0; i < 300; i++)
   {
      w.writeFlag(i & 1);
      w.writeInt(i, 10);
      w.writeSignedInt(-i, 16);
   }
   for (auto _ : state)
   {
      // A fresh reader starts at the front of data packed once, outside the timed loop.
      BitStream r(buf, sizeof(buf));
      S32 sum = 0;
      for (S32 i = 0; i < 300; i++)
         sum += r.readFlag() + r.readInt(10) + r.readSignedInt(16);
      benchmark::DoNotOptimize(sum);
   }
   state.SetBytesProcessed(state.iterations() * 300 * 27 / 8);
}
BENCHMARK(BM_UnpackFields);

const char *const sTexts[] = {
   "the player has joined the game", "MissionGroup/Teams/team1", "weapon_pickup_03",
   "Hello there, how are you doing today?", "serverCmdSetName", "dropped 12 packets",
};

void BM_StringRoundTrip(benchmark::State &state)
{
   U8 buf[1500];
   char prevOut[256], prevIn[256], out[256];
   size_t bytes = 0;
   for (auto _ : state)
   {
      BitStream w(buf, sizeof(buf));
      w.setStringBuffer(prevOut);
      for (const char *t : sTexts)
         w.writeString(t);
      BitStream r(buf, sizeof(buf));
      r.setStringBuffer(prevIn);
      for (size_t i = 0; i < sizeof(sTexts) / sizeof(sTexts[0]); i++)
         r.readString(out);
      // Summed per pass so that the counter can report a mean packet size.
      bytes += w.getPosition();
      benchmark::DoNotOptimize(out[0]);
   }
   state.counters["packetBytes"] = benchmark::Counter(double(bytes) / double(state.iterations()));
}
BENCHMARK(BM_StringRoundTrip);

} // namespace

BENCHMARK_MAIN();
