//-----------------------------------------------------------------------------
// SHA-1 against the FIPS 180-1 test vectors, fed whole and in odd pieces.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <string>
#include "core/sha1.h"

// Feeds messages to hash contexts and compares the digests as lowercase hex, high nibble first. In
// these tests a context is finalized before its hash is read here. Listed digests check the result
// itself, while feeding the same bytes in pieces checks that splitting the input changes nothing.
static std::string hexDigest(SHA1Context &ctx)
{
   U8 hash[SHA1Context::HashSize];
   ctx.getHash(hash);
   static const char digits[] = "0123456789abcdef";
   std::string s;
   for (U8 b : hash)
   {
      s += digits[b >> 4];
      s += digits[b & 15];
   }
   return s;
}

struct Sha1Case
{
   std::string message;
   // Null where no reference digest is listed; the whole and pieced results are still compared
   // with each other.
   const char *digest;
};

TEST(Sha1, FipsVectorsWholeAndInPieces)
{
   const Sha1Case cases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      // 55, 56 and 64 bytes: the length field fits, just misses, and a full block.
      {std::string(55, 'x'), nullptr},
      {std::string(56, 'x'), nullptr},
      {std::string(64, 'x'), nullptr},
   };
   for (const Sha1Case &c : cases)
   {
      SHA1Context whole;
      whole.init();
      whole.hashBytes(c.message.data(), U32(c.message.size()));
      whole.finalize();
      std::string expect = hexDigest(whole);
      if (c.digest)
      {
         EXPECT_EQ(expect, c.digest) << c.message.size() << " bytes";
      }

      // The same bytes in pieces of 1, 7, 63, ... must give the same digest.
      SHA1Context pieces;
      pieces.init();
      size_t pos = 0, step = 1;
      // An empty message skips this loop, so finalize directly follows init.
      while (pos < c.message.size())
      {
         size_t n = std::min(step, c.message.size() - pos);
         pieces.hashBytes(c.message.data() + pos, U32(n));
         pos += n;
         // Sizes run 1, 8, 57, 12 and so on, within 1 to 97. The third piece covers bytes 9 to 65
         // and so crosses a 64-byte block boundary.
         step = step * 7 % 97 + 1;
      }
      pieces.finalize();
      EXPECT_EQ(hexDigest(pieces), expect) << c.message.size() << " bytes in pieces";
   }
}

TEST(Sha1, InitStartsOverAndFinalizeStopsFeeding)
{
   SHA1Context ctx;
   ctx.hashBytes("garbage", 7);
   ctx.init();
   ctx.hashBytes("abc", 3);
   ctx.finalize();
   ctx.hashBytes("more", 4);   // ignored once finished
   // A second finalize must not pad and hash again, or the digest of "abc" would change.
   ctx.finalize();
   EXPECT_EQ(hexDigest(ctx), "a9993e364706816aba3e25717850c26c9cd0d89d");
}
