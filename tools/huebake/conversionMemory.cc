//-----------------------------------------------------------------------------
// Conversion memory: the estimate and the check against what can be had.
//-----------------------------------------------------------------------------
#include "huebake/conversionMemory.h"

#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <sys/resource.h>
#endif

#include "platform/platform.h"

namespace
{

bool isPow2Above1(U32 v)
{
   return v > 1 && (v & (v - 1)) == 0;
}

// Bytes of a bitmap of bpp bytes a pixel, with its chain when it gets one.
U64 bitmapBytes(U32 w, U32 h, U32 bpp, bool chain)
{
   U64 total = 0;
   for (U32 level = 0; level < (chain ? GBitmap::c_maxMipLevels : 1); level++)
   {
      const U32 lw = w >> level ? w >> level : 1, lh = h >> level ? h >> level : 1;
      total += U64(lw) * lh * bpp;
      if (lw == 1 && lh == 1)
         break;
   }
   return total;
}

} // namespace

// The peak comes while the quantizer runs: the true-colour chain, every
// sample as floats with its vector record, and the quantizer's per-sample
// work (sort records, moved copies and each sample's node: with the
// allocator's rounding about 56 bytes a sample on either road, measured as
// address space on images whose every pixel differs),
// then the paletted chain beside the true-colour one. A fixed 16 MiB covers
// the engine's own start-up blocks, the decoder and the per-node tables.
U64 conversionBytes(U32 width, U32 height, GBitmap::BitmapFormat format)
{
   const bool chain = isPow2Above1(width) && isPow2Above1(height);
   const U32  bpp = GBitmap::formatBytesPerPixel(format);
   const U64  in = bitmapBytes(width, height, bpp, chain);
   if (format != GBitmap::RGB && format != GBitmap::RGBA)
      return in;
   const U64 samples = bitmapBytes(width, height, 1, chain);
   const U64 perSample = U64(bpp) * sizeof(float) + 16 + 56;
   return in + samples * perSample + samples + (U64(16) << 20);
}

#ifdef _WIN32

bool canObtainBytes(U64 bytes, U64 *o_available)
{
   MEMORYSTATUSEX status;
   status.dwLength = sizeof(status);
   U64 available = ~U64(0);
   if (GlobalMemoryStatusEx(&status))
      available = getMin(U64(status.ullAvailVirtual), U64(status.ullAvailPageFile));
   *o_available = available;
   return bytes <= available;
}

#else

namespace
{

// "Name:   1234 kB" figures from one reading of a /proc file (the system
// makes the whole file at each opening), in bytes; found[i] says whether
// names[i] was there.
void procFigures(const char *file, int count, const char *const *names, U64 *o_bytes, bool *found)
{
   int missing = count;
   for (int i = 0; i < count; i++)
      found[i] = false;
   FILE *f = fopen(file, "r");
   if (!f)
      return;
   char line[256];
   while (missing > 0 && fgets(line, sizeof(line), f))
      for (int i = 0; i < count; i++)
      {
         const size_t len = strlen(names[i]);
         unsigned long long kb = 0;
         if (!found[i] && strncmp(line, names[i], len) == 0 && sscanf(line + len, " %llu", &kb) == 1)
         {
            o_bytes[i] = U64(kb) * 1024;
            found[i] = true;
            missing--;
         }
      }
   fclose(f);
}

// One such figure; false when absent.
bool procFigure(const char *file, const char *name, U64 *o_bytes)
{
   bool found;
   procFigures(file, 1, &name, o_bytes, &found);
   return found;
}

// One number from a file of its own (a memory group's limit or use); false
// when absent or "max".
bool fileNumber(const char *path, U64 *o_value)
{
   FILE *f = fopen(path, "r");
   if (!f)
      return false;
   unsigned long long v = 0;
   const bool ok = fscanf(f, "%llu", &v) == 1;
   fclose(f);
   *o_value = v;
   return ok;
}

// What the process's memory group and the groups above it leave: the
// smallest of limit minus use along the path.
U64 groupRoom()
{
   U64 room = ~U64(0);
   FILE *f = fopen("/proc/self/cgroup", "r");
   if (!f)
      return room;
   char line[1024], group[1024] = "";
   while (fgets(line, sizeof(line), f))
      if (strncmp(line, "0::", 3) == 0)
      {
         strncpy(group, line + 3, sizeof(group) - 1);
         group[strcspn(group, "\n")] = 0;
      }
   fclose(f);
   if (!group[0])
      return room;
   for (;;)
   {
      char path[1200];
      U64 limit = 0, used = 0;
      snprintf(path, sizeof(path), "/sys/fs/cgroup%s/memory.max", group);
      if (fileNumber(path, &limit))
      {
         snprintf(path, sizeof(path), "/sys/fs/cgroup%s/memory.current", group);
         if (fileNumber(path, &used))
            room = getMin(room, limit > used ? limit - used : 0);
      }
      char *slash = strrchr(group, '/');
      if (!slash || slash == group)
         break;
      *slash = 0;
   }
   return room;
}

// What a resource limit leaves above what is in use; all of it when unlimited.
U64 limitRoom(int resource, const char *usedName)
{
   struct rlimit lim;
   if (getrlimit(resource, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY)
      return ~U64(0);
   U64 used = 0;
   procFigure("/proc/self/status", usedName, &used);
   return U64(lim.rlim_cur) > used ? U64(lim.rlim_cur) - used : 0;
}

} // namespace

bool canObtainBytes(U64 bytes, U64 *o_available)
{
   U64 available = getMin(limitRoom(RLIMIT_AS, "VmSize:"), limitRoom(RLIMIT_DATA, "VmData:"));
   static const char *const csm_memNames[2] = {"MemAvailable:", "SwapFree:"};
   U64 mem[2] = {0, 0};   // available memory, free swap
   bool found[2];
   procFigures("/proc/meminfo", 2, csm_memNames, mem, found);
   if (found[0])
      available = getMin(available, mem[0] + (found[1] ? mem[1] : 0));
   available = getMin(available, groupRoom());
   *o_available = available;
   if (bytes > available)
      return false;
   // The system's own accounting (a strict commit limit, say) has the last
   // word: the whole size reserved once and given back untouched.
   if (bytes > 0 && bytes <= U64(~size_t(0)))
   {
      void *p = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED)
         return false;
      munmap(p, size_t(bytes));
   }
   return true;
}

#endif
