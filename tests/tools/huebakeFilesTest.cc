//-----------------------------------------------------------------------------
// huebake and the files around a conversion: an existing output survives
// every failure, input comes from pipes and FIFOs as well as files, and a
// conversion larger than the memory that can be had is refused before any
// of it is allocated.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <chrono>
#include <regex>
#include <sys/resource.h>
#include <zlib.h>

#include "toolRunner.h"

#if defined(__SANITIZE_ADDRESS__)
#define EF_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EF_ASAN 1
#endif
#endif

using tools::RunResult;
using tools::TempDir;

namespace
{

const std::string gHuebake = HUEBAKE_EXE;

std::vector<uint8_t> pngChunk(const char *type, const std::vector<uint8_t> &data)
{
   std::vector<uint8_t> c;
   const uint32_t len = uint32_t(data.size());
   for (int i = 0; i < 4; i++)
      c.push_back(uint8_t(len >> (24 - 8 * i)));
   c.insert(c.end(), type, type + 4);
   c.insert(c.end(), data.begin(), data.end());
   const uint32_t crc = uint32_t(crc32(crc32(0, reinterpret_cast<const Bytef *>(type), 4), data.data(), uInt(data.size())));
   for (int i = 0; i < 4; i++)
      c.push_back(uint8_t(crc >> (24 - 8 * i)));
   return c;
}

// An 8-bit RGB PNG of one colour, any size, deflated a row at a time so a
// picture of hundreds of megabytes costs the test little.
std::vector<uint8_t> flatRgbPng(uint32_t w, uint32_t h)
{
   std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
   std::vector<uint8_t> ihdr(13, 0);
   for (int i = 0; i < 4; i++)
   {
      ihdr[i] = uint8_t(w >> (24 - 8 * i));
      ihdr[4 + i] = uint8_t(h >> (24 - 8 * i));
   }
   ihdr[8] = 8;
   ihdr[9] = 2;
   std::vector<uint8_t> c = pngChunk("IHDR", ihdr);
   png.insert(png.end(), c.begin(), c.end());

   z_stream z = {};
   deflateInit(&z, 1);
   std::vector<uint8_t> row(size_t(w) * 3 + 1, 0x40), idat;
   row[0] = 0;
   uint8_t buf[65536];
   for (uint32_t y = 0; y <= h; y++)
   {
      z.next_in = row.data();
      z.avail_in = y < h ? uInt(row.size()) : 0;
      int rc;
      do
      {
         z.next_out = buf;
         z.avail_out = sizeof(buf);
         rc = deflate(&z, y < h ? Z_NO_FLUSH : Z_FINISH);
         idat.insert(idat.end(), buf, buf + (sizeof(buf) - z.avail_out));
      } while (z.avail_out == 0 || (y == h && rc != Z_STREAM_END));
   }
   deflateEnd(&z);
   c = pngChunk("IDAT", idat);
   png.insert(png.end(), c.begin(), c.end());
   c = pngChunk("IEND", {});
   png.insert(png.end(), c.begin(), c.end());
   return png;
}

// Every pixel its own colour (near enough): the quantizer's heaviest case.
std::vector<uint8_t> noisyRgbaPng(uint32_t side)
{
   fixtures::PngLayout s = fixtures::patterned(side, side, PNG_COLOR_TYPE_RGB_ALPHA, 8);
   uint32_t x = 12345;
   for (uint8_t &b : s.rows)
   {
      x = x * 1664525u + 1013904223u;
      b = uint8_t(x >> 24);
   }
   return fixtures::encode(s);
}

mode_t modeOf(const std::string &path)
{
   struct stat st;
   return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The .bm8 the tool writes for a PNG file, converted the plain way.
std::vector<uint8_t> convertPlainly(const std::string &png, const TempDir &dir)
{
   const std::string out = dir.file("plain.bm8");
   EXPECT_EQ(tools::run(gHuebake, {png, out}, dir).status, 0);
   std::vector<uint8_t> bytes = fixtures::readFile(out);
   unlink(out.c_str());
   return bytes;
}

} // namespace

// An existing output is left byte for byte as it was by a write that fails
// (a file-size limit stops it part way) and by damaged input, and replaced,
// keeping its permissions, by a conversion that succeeds. No temporary file
// stays behind either way.
TEST(HuebakeFiles, ExistingOutputSurvivesFailedConversions)
{
   TempDir dir;
   const std::string good = dir.file("good.png"), damaged = dir.file("damaged.png"), out = dir.file("out.bm8");
   ASSERT_TRUE(fixtures::writeFile(good, fixtures::encode(fixtures::patterned(256, 256, PNG_COLOR_TYPE_RGB, 8))));
   ASSERT_TRUE(fixtures::writeFile(damaged, fixtures::withDamageOnlyAdlerSees(64, 64)));
   const std::vector<uint8_t> expected = convertPlainly(good, dir);
   ASSERT_GT(expected.size(), 20000u);
   const std::vector<uint8_t> old = {'a', 'n', ' ', 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e', '\n'};
   ASSERT_TRUE(fixtures::writeFile(out, old));
   chmod(out.c_str(), 0640);

   struct Case
   {
      const char    *what;
      std::string    in;
      tools::Limits  limits;
      int            status;
      const char    *says;
   } cases[] = {
      {"write cut short by a file-size limit", good, {{{RLIMIT_FSIZE, 8192}}, -1, -1, ""}, 255,
       "Error: couldn't write bitmap as a paletted texture\n"},
      {"damage found in the input", damaged, {}, 1, "Error reading PNG file"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      RunResult r = tools::runLimited(gHuebake, {c.in, out}, dir, c.limits);
      EXPECT_EQ(r.status, c.status) << r.out << r.err;
      EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
      EXPECT_EQ(fixtures::readFile(out), old);
      EXPECT_EQ(modeOf(out), 0640u);
      EXPECT_EQ(tools::listDir(dir.path).size(), 3u);   // good.png, damaged.png, out.bm8
   }

   RunResult r = tools::run(gHuebake, {good, out}, dir);
   EXPECT_EQ(r.status, 0) << r.out;
   EXPECT_EQ(fixtures::readFile(out), expected);
   EXPECT_EQ(modeOf(out), 0640u);
   EXPECT_EQ(tools::listDir(dir.path).size(), 3u);
}

// A new output gets the permissions a plainly created file gets; an output
// named through a link replaces the file the link names and keeps the link.
TEST(HuebakeFiles, NewOutputsAndLinks)
{
   TempDir dir;
   const std::string good = dir.file("good.png");
   ASSERT_TRUE(fixtures::writeFile(good, fixtures::encode(fixtures::patterned(32, 32, PNG_COLOR_TYPE_RGB, 8))));
   const std::vector<uint8_t> expected = convertPlainly(good, dir);
   const mode_t mask = umask(0);
   umask(mask);

   EXPECT_EQ(tools::run(gHuebake, {good, dir.file("new.bm8")}, dir).status, 0);
   EXPECT_EQ(modeOf(dir.file("new.bm8")), 0666u & ~mask);

   mkdir(dir.file("sub").c_str(), 0755);
   ASSERT_TRUE(fixtures::writeFile(dir.file("sub/target.bm8"), {'x'}));
   ASSERT_EQ(symlink("sub/target.bm8", dir.file("link.bm8").c_str()), 0);
   EXPECT_EQ(tools::run(gHuebake, {good, dir.file("link.bm8")}, dir).status, 0);
   struct stat st;
   ASSERT_EQ(lstat(dir.file("link.bm8").c_str(), &st), 0);
   EXPECT_TRUE(S_ISLNK(st.st_mode));
   EXPECT_EQ(fixtures::readFile(dir.file("sub/target.bm8")), expected);
   EXPECT_EQ(tools::listDir(dir.file("sub")).size(), 1u);
}

// A PNG read from a pipe (standard input) or a FIFO converts to the same
// bytes as from a file: nothing seeks or asks for the size.
TEST(HuebakeFiles, InputFromPipesAndFifos)
{
   TempDir dir;
   const std::string png = dir.file("in.png");
   const std::vector<uint8_t> bytes = fixtures::encode(fixtures::patterned(128, 64, PNG_COLOR_TYPE_RGB_ALPHA, 8));
   ASSERT_TRUE(fixtures::writeFile(png, bytes));
   const std::vector<uint8_t> expected = convertPlainly(png, dir);

   // A child feeds the bytes into the descriptor and ends.
   auto feed = [&](int fd) {
      pid_t pid = fork();
      if (pid == 0)
      {
         size_t done = 0;
         while (done < bytes.size())
         {
            ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
               _exit(1);
            done += size_t(n);
         }
         _exit(0);
      }
      return pid;
   };

   int fds[2];
   ASSERT_EQ(pipe(fds), 0);
   pid_t writer = feed(fds[1]);
   close(fds[1]);
   tools::Limits fromPipe;
   fromPipe.stdinFd = fds[0];
   RunResult r = tools::runLimited(gHuebake, {"/dev/stdin", dir.file("pipe.bm8")}, dir, fromPipe);
   close(fds[0]);
   waitpid(writer, nullptr, 0);
   EXPECT_EQ(r.status, 0) << r.out << r.err;
   EXPECT_EQ(fixtures::readFile(dir.file("pipe.bm8")), expected);

   const std::string fifo = dir.file("in.fifo");
   ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
   pid_t fifoWriter = fork();
   if (fifoWriter == 0)
   {
      int fd = ::open(fifo.c_str(), O_WRONLY);
      size_t done = 0;
      while (fd >= 0 && done < bytes.size())
      {
         ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
         if (n <= 0)
            _exit(1);
         done += size_t(n);
      }
      _exit(0);
   }
   r = tools::run(gHuebake, {fifo, dir.file("fifo.bm8")}, dir);
   waitpid(fifoWriter, nullptr, 0);
   EXPECT_EQ(r.status, 0) << r.out << r.err;
   EXPECT_EQ(fixtures::readFile(dir.file("fifo.bm8")), expected);
}

#ifndef EF_ASAN
// A 100000 by 1024 picture (about 1.2 MB of PNG) needs gigabytes; under a
// 1 GiB address-space limit it is refused with one line before any of it is
// decoded: a copy whose pixel data is cut off is refused the same way,
// where decoding it would have been a damaged-file report.
TEST(HuebakeFiles, ConversionTooLargeForMemoryRefusedUpFront)
{
   TempDir dir;
   const std::vector<uint8_t> big = flatRgbPng(100000, 1024);
   const size_t idat = fixtures::findChunk(big, "IDAT");
   ASSERT_TRUE(fixtures::writeFile(dir.file("big.png"), big));
   ASSERT_TRUE(fixtures::writeFile(dir.file("cut.png"), std::vector<uint8_t>(big.begin(), big.begin() + idat + 100)));
   tools::Limits limits;
   limits.rlimits = {{RLIMIT_AS, rlim_t(1) << 30}};
   for (const char *name : {"big.png", "cut.png"})
   {
      SCOPED_TRACE(name);
      const auto t0 = std::chrono::steady_clock::now();
      RunResult r = tools::runLimited(gHuebake, {dir.file(name), dir.file("big.bm8")}, dir, limits);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      RecordProperty(std::string("seconds_") + name, std::to_string(seconds));
      EXPECT_EQ(r.status, 255);
      std::smatch m;
      ASSERT_TRUE(std::regex_match(r.out, m,
                                   std::regex("Error: converting " + dir.file(name) +
                                              " needs ([0-9]+) MB of memory, and only ([0-9]+) MB can be had\n")))
         << r.out << r.err;
      EXPECT_GT(std::stoull(m[1]), 100000ull * 1024 * 3 / (1 << 20));
      EXPECT_LT(std::stoull(m[2]), 1024ull);
      EXPECT_FALSE(tools::exists(dir.file("big.bm8")));
   }
}

// The figure is an upper bound of what the conversion takes: refused just
// below its need, the same conversion given its need (above what the
// process already holds) converts.
TEST(HuebakeFiles, MemoryEstimateCoversTheConversion)
{
   TempDir dir;
   const std::string png = dir.file("noisy.png");
   ASSERT_TRUE(fixtures::writeFile(png, noisyRgbaPng(512)));
   const rlim_t mb = rlim_t(1) << 20, tight = 40 * mb;
   tools::Limits limits;
   limits.rlimits = {{RLIMIT_AS, tight}};
   RunResult r = tools::runLimited(gHuebake, {png, dir.file("o.bm8")}, dir, limits);
   std::smatch m;
   ASSERT_TRUE(std::regex_search(r.out, m, std::regex("needs ([0-9]+) MB of memory, and only ([0-9]+) MB can be had")))
      << r.out << r.err;
   const rlim_t need = std::stoull(m[1]) * mb, held = tight - std::stoull(m[2]) * mb;
   limits.rlimits = {{RLIMIT_AS, held + need + mb}};
   r = tools::runLimited(gHuebake, {png, dir.file("o.bm8")}, dir, limits);
   EXPECT_EQ(r.status, 0) << r.out << r.err;
}
#endif
