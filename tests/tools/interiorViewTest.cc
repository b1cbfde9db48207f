//-----------------------------------------------------------------------------
// interiorview: the three rooms drawn from two cameras, checked by what must
// be visible at chosen points (a lamp-lit wall, unlit walls, the far room
// seen through two doorways), and its refusals. The view from the west room
// is also the README's picture, written to build/readme/threeRooms.png.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/frameAllocator.h"
#include "dgl/gBitmap.h"
#include "toolRunner.h"

using fixtures::MemStream;
using tools::RunResult;
using tools::TempDir;

namespace
{

// Checks the viewer by the colour at chosen world points instead of comparing whole pictures. The
// fixture builds a fresh interior file for every test; view() then runs the viewer on it and loads
// the PNG, and expectAt() uses project() to find the pixel a point falls on. So project() has to
// agree with the viewer's own camera, and W and H with the picture size it draws by default.
// Drawing needs OpenGL, so a machine without a context skips the picture tests.
const std::string gView = INTERIORVIEW_EXE;
const std::string gBuild = INTERIORBUILD_EXE;
const U32 W = 320, H = 240;

std::string exampleText()
{
   std::ifstream in(std::string(EF_SOURCE_DIR) + "/examples/threeRooms.txt");
   std::stringstream s;
   s << in.rdbuf();
   return s.str();
}

struct Point3F
{
   F64 x, y, z;
   Point3F(F64 a, F64 b, F64 c) : x(a), y(b), z(c) {}
   Point3F operator-(const Point3F &o) const { return Point3F(x - o.x, y - o.y, z - o.z); }
};
F64 mDot(const Point3F &a, const Point3F &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3F mCross(const Point3F &a, const Point3F &b)
{
   return Point3F(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
Point3F unit(const Point3F &a)
{
   const F64 l = std::sqrt(mDot(a, a));
   return Point3F(a.x / l, a.y / l, a.z / l);
}

// The camera of the tool (x right, y forward, z up, 90 degrees across):
// the pixel a world point lands on.
void project(const Point3F &eye, const Point3F &target, const Point3F &p, U32 *px, U32 *py)
{
   const Point3F f = unit(target - eye);
   // The view must not be vertical: the cross product with the up axis would be zero, and unit()
   // would divide by a zero length.
   const Point3F r = unit(mCross(f, Point3F(0, 0, 1)));
   const Point3F u = mCross(r, f), d = p - eye;
   // Half of 90 degrees has tangent 1, so -1 to 1 spans the width, and H / W = 0.75 scales the
   // height. From eye (0.5, 2, 1) towards (14, 2, 1), the point (9, 2, 2.5) gives x = 0 and y =
   // 1.5 / (8.5 * 0.75) = 0.235, which is pixel 160, 91. The point has to lie in front of the eye
   // and inside the picture, or the conversion to U32 has no meaning.
   const F64 x = mDot(d, r) / mDot(d, f), y = mDot(d, u) / (mDot(d, f) * F64(H) / W);
   *px = U32(std::floor((x + 1) * 0.5 * W));
   *py = U32(std::floor((1 - y) * 0.5 * H));
}

class InteriorViewTest : public ::testing::Test
{
 protected:
   TempDir dir;
   std::string eif;
   void SetUp() override
   {
      // The README's rooms with finer light maps, so a chosen point lies
      // well inside its surface's region.
      const std::string text = exampleText() + "texels 0.25\n";
      ASSERT_TRUE(fixtures::writeFile(dir.file("rooms.txt"), std::vector<U8>(text.begin(), text.end())));
      eif = dir.file("rooms.eif");
      RunResult b = tools::run(gBuild, { dir.file("rooms.txt"), eif }, dir);
      // A fatal failure in SetUp keeps the test body from running, so no test draws a file that
      // was not built.
      ASSERT_EQ(b.status, 0) << b.err;
   }
   // Draws a view; skips the test when the machine has no OpenGL.
   bool view(const Point3F &eye, const Point3F &target, std::vector<std::string> extra, GBitmap *image,
             const std::string &out = "")
   {
      const std::string png = out.empty() ? dir.file("view.png") : out;
      std::vector<std::string> args = { eif, png };
      // The viewer takes the eye and then the target as six plain numbers, with options after
      // them. to_string writes six decimals, so 0.3f goes out as 0.300000.
      for (const Point3F &p : { eye, target })
         for (F64 c : { p.x, p.y, p.z })
            args.push_back(std::to_string(c));
      args.insert(args.end(), extra.begin(), extra.end());
      RunResult r = tools::run(gView, args, dir);
      // Only a missing context returns false. Any other failure is recorded below, and the call
      // still returns true.
      if (r.status != 0 && r.err.find("no OpenGL context") != std::string::npos)
         return false;
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out + r.err, "");
      FrameAllocator::init(0x200000);
      MemStream in(fixtures::readFile(png));
      const bool read = image->readPNG(in);
      FrameAllocator::destroy();
      EXPECT_TRUE(read);
      EXPECT_EQ(image->getWidth(), W);
      EXPECT_EQ(image->getHeight(), H);
      return true;
   }
   static void expectAt(GBitmap &image, const Point3F &eye, const Point3F &target, const Point3F &p, ColorI want,
                        const char *what)
   {
      U32 x, y;
      project(eye, target, p, &x, &y);
      ColorI got;
      ASSERT_TRUE(image.getColor(x, y, got)) << what;
      // No tolerance: red, green and blue must match exactly, and alpha must be 255 whatever want
      // holds.
      EXPECT_EQ(got, ColorI(want.red, want.green, want.blue, 255)) << what << " at pixel " << x << "," << y;
   }
};

// Ambient 64 everywhere; the lamp (255, 220, 160) at full strength adds
// 254, 219, 159 on the middle room's walls.
const ColorI csm_unlit(64, 64, 64, 255), csm_lampLit(255, 255, 223, 255);

TEST_F(InteriorViewTest, FromTheWestRoomTheLitMiddleRoomAndTheEastRoomShowThroughTheDoorways)
{
   const Point3F eye(0.5f, 2, 1), target(14, 2, 1);
   GBitmap image;
   const std::string readme = std::string(EF_BINARY_DIR) + "/readme";
   // The result is ignored because the folder may be there from an earlier run.
   mkdir(readme.c_str(), 0777);
   if (!view(eye, target, { "--light", "lamp" }, &image, readme + "/threeRooms.png"))
      GTEST_SKIP() << "no OpenGL context on this machine";
   expectAt(image, eye, target, Point3F(4, 0.4f, 2.6f), csm_unlit, "the west room's east wall");
   // On lit walls 64 + 254 and 64 + 219 pass 255 and are held there, while 64 + 159 = 223 still
   // fits.
   expectAt(image, eye, target, Point3F(9, 2, 2.5f), csm_lampLit, "the middle room's east wall over the door");
   expectAt(image, eye, target, Point3F(9, 0.8f, 1.2f), csm_lampLit, "the middle room's east wall beside the door");
   // The camera's target itself, so it lands in the centre of the picture, pixel 160, 120. It is
   // expected unlit although the lamp is on.
   expectAt(image, eye, target, Point3F(14, 2, 1), csm_unlit, "the east room's far wall, two doorways on");
}

TEST_F(InteriorViewTest, InsideTheMiddleRoomItsWallIsLitOnlyWithTheLampOn)
{
   const Point3F eye(7, 0.3f, 1.5f), target(7, 4, 1.5f);
   GBitmap lit, dark;
   if (!view(eye, target, { "--light", "lamp" }, &lit))
      GTEST_SKIP() << "no OpenGL context on this machine";
   expectAt(lit, eye, target, Point3F(7, 4, 1.5f), csm_lampLit, "the north wall, lamp on");
   expectAt(lit, eye, target, Point3F(6, 4, 2.6f), csm_lampLit, "the north wall's top, lamp on");
   // Half way through its ramp the lamp is at half its colour, (128, 110, 80).
   GBitmap half;
   // ASSERT from here on: the first view has shown that a context exists, so a false now is a
   // failure and not a reason to skip.
   ASSERT_TRUE(view(eye, target, { "--light", "lamp", "--time", "500" }, &half));
   expectAt(half, eye, target, Point3F(7, 4, 1.5f), ColorI(64 + 128, 64 + 110, 64 + 80, 255), "half way");
   ASSERT_TRUE(view(eye, target, {}, &dark));
   expectAt(dark, eye, target, Point3F(7, 4, 1.5f), csm_unlit, "the north wall, lamp off");

   // With a texture for the room's material the light map is multiplied by it.
   mkdir(dir.file("tex").c_str(), 0777);
   GBitmap tile(4, 4, false, GBitmap::RGB);
   // Sixteen pixels of three bytes written as one run, 4 * 3 = 12 bytes a row. The colour halves
   // red, removes green and keeps blue.
   for (U32 i = 0; i < 16; i++)
   {
      tile.pBits[i * 3] = 128;
      tile.pBits[i * 3 + 1] = 0;
      tile.pBits[i * 3 + 2] = 255;
   }
   MemStream png;
   ASSERT_TRUE(tile.writePNG(png));
   ASSERT_TRUE(fixtures::writeFile(dir.file("tex/tile.png"), png.bytes));
   GBitmap textured;
   ASSERT_TRUE(view(eye, target, { "--light", "lamp", "--textures", dir.file("tex") }, &textured));
   // Lit wall times texture over 255: 255 * 128 / 255 = 128, 255 * 0 / 255 = 0, 223 * 255 / 255 =
   // 223.
   expectAt(textured, eye, target, Point3F(7, 4, 1.5f), ColorI(128, 0, 223, 255), "the textured north wall");
}

TEST_F(InteriorViewTest, Refusals)
{
   ASSERT_TRUE(fixtures::writeFile(dir.file("junk.eif"), std::vector<U8>{ 'n', 'o', 'p', 'e' }));
   struct Case
   {
      const char *what;
      std::vector<std::string> args;
      std::string err;
   } cases[] = {
      { "too few arguments", { eif, dir.file("o.png"), "1", "2", "3" },
        "interiorview: needs an interior file, an output file, an eye point and a target point\n" },
      { "bad coordinate", { eif, dir.file("o.png"), "1", "x", "3", "4", "5", "6" },
        "interiorview: not a coordinate: x\n" },
      { "eye on the target", { eif, dir.file("o.png"), "1", "2", "3", "1", "2", "3" },
        "interiorview: the eye and the target are the same point\n" },
      { "bad size", { eif, dir.file("o.png"), "1", "2", "1", "5", "2", "1", "--size", "0x10" },
        "interiorview: --size needs WxH, each 1 to 4096: 0x10\n" },
      { "unknown option", { eif, dir.file("o.png"), "1", "2", "1", "5", "2", "1", "--zoom" },
        "interiorview: unknown option or missing value: --zoom\n" },
      { "missing file", { dir.file("none.eif"), dir.file("o.png"), "1", "2", "1", "5", "2", "1" },
        "interiorview: cannot read " + dir.file("none.eif") + "\n" },
      { "not an interior", { dir.file("junk.eif"), dir.file("o.png"), "1", "2", "1", "5", "2", "1" },
        "interiorview: unable to load interior " + dir.file("junk.eif") +
           ": Interior file refused: not an interior file (no \"EFIN\" header)\n" },
      { "missing texture folder", { eif, dir.file("o.png"), "1", "2", "1", "5", "2", "1", "--textures", dir.file("nope") },
        "interiorview: cannot read the texture folder " + dir.file("nope") + "\n" },
      { "unknown light", { eif, dir.file("o.png"), "1", "2", "1", "5", "2", "1", "--light", "torch" },
        "interiorview: no switchable light named torch in " + eif + "\n" },
   };
   for (const Case &c : cases)
   {
      RunResult r = tools::run(gView, c.args, dir);
      if (r.err.find("no OpenGL context") != std::string::npos)
         continue;   // the file checks need a context to get that far
      EXPECT_EQ(r.status, 1) << c.what;
      // Compares the first line only, newline included. Output without a newline gives npos + 1 =
      // 0, hence an empty string, and so fails.
      EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err) << c.what;
      EXPECT_FALSE(tools::exists(dir.file("o.png"))) << c.what;
   }
   // No arguments at all asks for the usage text and succeeds, unlike the five arguments of the
   // first row, which are refused.
   RunResult usage = tools::run(gView, {}, dir);
   EXPECT_EQ(usage.status, 0);
   EXPECT_NE(usage.out.find("usage: interiorview"), std::string::npos);
}

}
