//-----------------------------------------------------------------------------
// Bit streams: bit layout of every write form, overruns, integers, the
// Huffman code and the previous-string coding.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>
#include "core/bitStream.h"
#include "core/huffmanProcessor.h"
#include "core/bitTables.h"

namespace
{

// Reads back one bit of a buffer in stream order.
bool bitAt(const U8 *buf, S32 pos)
{
   // The upper bits of pos pick the byte and the low three pick the bit, counted from the least
   // significant end: position 9 is bit 1 of byte 1.
   return (buf[pos >> 3] >> (pos & 7)) & 1;
}

TEST(BitStreamLayout, WriteFormsLandLeastSignificantBitFirst)
{
   // Each row runs one write sequence on a zeroed buffer, then checks both the end position and
   // the resulting bytes.
   struct Case
   {
      const char                *what;
      // A plain function pointer is enough because the lambdas in the table capture nothing.
      void                     (*write)(BitStream &);
      std::vector<U8>            bytes;
      // Expected end position in bits. It tells apart forms whose bytes look alike, such as a zero
      // that advances the stream by 8 bits.
      S32                        bits;
   };
   // In the first row 5 fills bits 0-2 and six ones fill bits 3-8, so byte 0 is 0x05 + 0xF8 = 0xFD
   // and the ninth bit spills into byte 1. In the signed row the flag takes bit 0 and the
   // magnitude follows: 1 + (5 << 1) = 0x0B.
   const Case cases[] = {
      { "3 bits 101 then 6 bits 111111",
        [](BitStream &s) { s.writeInt(5, 3); s.writeInt(0x3F, 6); }, { 0xFD, 0x01 }, 9 },
      { "flags 1,0,1,1",
        [](BitStream &s) { s.writeFlag(true); s.writeFlag(false); s.writeFlag(true); s.writeFlag(true); }, { 0x0D }, 4 },
      { "16-bit value is little-endian",
        [](BitStream &s) { s.writeInt(0x1234, 16); }, { 0x34, 0x12 }, 16 },
      { "unaligned 32-bit value",
        [](BitStream &s) { s.writeFlag(true); s.writeInt(S32(0x80000001u), 32); }, { 0x03, 0x00, 0x00, 0x00, 0x01 }, 33 },
      { "signed -5 in 8 bits is a set flag and 5 in 7 bits",
        [](BitStream &s) { s.writeSignedInt(-5, 8); }, { 0x0B }, 8 },
      { "signed 0 has a clear flag",
        [](BitStream &s) { s.writeSignedInt(0, 8); }, { 0x00 }, 8 },
      { "whole bytes after one bit are shifted, not aligned",
        [](BitStream &s) { s.writeFlag(true); U8 b[2] = { 0xFF, 0x80 }; s.write(2, b); }, { 0xFF, 0x01, 0x01 }, 17 },
      { "writeInt keeps only the low bits",
        [](BitStream &s) { s.writeInt(0xFF, 4); }, { 0x0F }, 4 },
   };
   for (const Case &c : cases)
   {
      U8 buf[8];
      // Bits past the end of a short sequence are compared too, so they must start as zero. The
      // longest row needs 33 bits, which fits in five of the eight bytes.
      memset(buf, 0, sizeof(buf));
      BitStream s(buf, sizeof(buf));
      c.write(s);
      EXPECT_FALSE(s.getError()) << c.what;
      EXPECT_EQ(s.getCurPos(), c.bits) << c.what;
      EXPECT_EQ(std::vector<U8>(buf, buf + c.bytes.size()), c.bytes) << c.what;
   }
}

TEST(BitStreamLayout, WritesKeepBitsBelowAndClearBitsAboveInTheLastByte)
{
   U8 buf[2] = { 0xFF, 0xFF };
   BitStream s(buf, 2);
   // The position is in bits, so the write starts inside the first byte, with three old bits below
   // it.
   s.setCurPos(3);
   s.writeInt(0, 2);
   // Bits 0-2 kept, bits 3-4 written as 0, bits 5-7 of the last touched byte
   // cleared; the next byte is not touched.
   EXPECT_EQ(buf[0], 0x07);
   EXPECT_EQ(buf[1], 0xFF);

   // A flag touches exactly its own bit.
   U8 flagBuf[1] = { 0xAA };
   // 0xAA has bits 1, 3, 5 and 7 set. Clearing bit 1 gives 0xA8 and setting bit 2 gives 0xAC;
   // unlike writeInt, the bits above are left alone.
   BitStream f(flagBuf, 1);
   f.setCurPos(1);
   f.writeFlag(false);
   f.writeFlag(true);
   EXPECT_EQ(flagBuf[0], 0xA8 | 0x04);
}

TEST(BitStreamLimits, OverrunTransfersNothingAndLaterFittingOpsProceed)
{
   U8 buf[2] = { 0x5A, 0xA5 };
   BitStream s(buf, 2);
   // Ten bits replace byte 0 with 0x03 and put zeros in bits 0-1 of byte 1. The rest of byte 1 is
   // cleared as well, so 0xA5 becomes 0x00.
   s.writeInt(0x3, 10);
   s.writeInt(0x7F, 7);   // 17 > 16: one bit too many
   EXPECT_TRUE(s.getError());
   EXPECT_EQ(s.getCurPos(), 10);
   EXPECT_EQ(buf[0], 0x03);
   EXPECT_EQ(buf[1], 0x00);
   // Positions 10 to 15 take the six ones, and 0x3F << 2 is 0xFC. The earlier overrun set the
   // error but did not block this write.
   s.writeInt(0x3F, 6);    // still fits
   EXPECT_EQ(s.getCurPos(), 16);
   EXPECT_EQ(buf[1], 0xFC);
   EXPECT_TRUE(s.getError()) << "the error flag is sticky";
   // All 16 bits are used, so the flag has no room and the call returns false although true was
   // passed.
   EXPECT_FALSE(s.writeFlag(true));

   s.setBuffer(buf, 2);
   EXPECT_FALSE(s.getError()) << "setBuffer clears the error";

   // A write limit below the buffer size.
   BitStream lim(buf, 2, 1);
   // The third constructor argument limits writing to one byte. Nine bits exceed those 8 even
   // though the buffer has 16, so nothing is written and the position stays at 0.
   lim.writeInt(1, 9);
   EXPECT_TRUE(lim.getError());
   EXPECT_EQ(lim.getCurPos(), 0);
}

TEST(BitStreamLimits, ReadsPastTheEndGiveZeroAndKeepThePosition)
{
   U8 buf[1] = { 0xFF };
   BitStream s(buf, 1);
   EXPECT_EQ(s.readInt(5), 31);
   // 5 + 4 = 9 bits is more than the 8 available. The result is 0, not the three bits that remain,
   // and those can still be read below.
   EXPECT_EQ(s.readInt(4), 0);
   EXPECT_TRUE(s.getError());
   EXPECT_EQ(s.getCurPos(), 5);
   EXPECT_EQ(s.readInt(3), 7) << "a read that still fits proceeds";
   EXPECT_FALSE(s.readFlag());
   // A recognisable value, so that a failed read which cleared or partly filled its destination
   // would show.
   U32 v = 0xDEADBEEF;
   s.read(&v);
   EXPECT_EQ(v, 0xDEADBEEFu) << "the destination is left unchanged";
}

TEST(BitStreamLimits, ReadEndingInsideTheLastByteStaysInTheBuffer)
{
   // An exact-size heap buffer, so a sanitizer build catches any read past it.
   std::unique_ptr<U8[]> buf(new U8[3]{ 0x12, 0x34, 0x56 });
   BitStream s(buf.get(), 3);
   // 5 + 19 = 24, so the read ends exactly at the last bit of the buffer. Each output byte joins
   // bits from two source bytes, except the last, which has no following byte to take from.
   s.setCurPos(5);
   U8 out[3] = { 0, 0, 0 };
   s.readBits(19, out);
   EXPECT_FALSE(s.getError());
   EXPECT_EQ(out[0], U8((0x12 >> 5) | (0x34 << 3)));
   EXPECT_EQ(out[1], U8((0x34 >> 5) | (0x56 << 3)));
   // 19 bits are 8 + 8 + 3, so the last output byte carries three bits and its upper five must be
   // zero.
   EXPECT_EQ(out[2], U8((0x56 >> 5) & 0x7));
}

TEST(BitStreamIntegers, ReadIntMasksAllButThirtyTwo)
{
   U8 buf[4] = { 0xFF, 0xFF, 0xFF, 0xFF };
   BitStream s(buf, 4);
   // The full width needs separate care, because shifting a 32-bit value by 32 to build a mask is
   // undefined in C++.
   EXPECT_EQ(U32(s.readInt(32)), 0xFFFFFFFFu);
   s.setCurPos(0);
   EXPECT_EQ(s.readInt(5), 31);
   s.setCurPos(0);
   // The signed form is a sign flag and a magnitude, not two's complement: the set flag and seven
   // ones give -127, where two's complement would give -1.
   EXPECT_EQ(s.readSignedInt(8), -127);
}

TEST(BitStreamIntegers, RandomRoundTrips)
{
   // A fixed seed makes a failure repeatable.
   std::mt19937 rng(1234);
   std::vector<std::pair<S32, S32>> values;   // (value, bits); negative bits = signed
   for (int i = 0; i < 2000; i++)
   {
      S32 bits = 1 + S32(rng() % 32);
      // A signed value needs one bit for the flag and at least one for the magnitude, so width 1
      // is always unsigned.
      bool isSigned = bits > 1 && (rng() & 1);
      U32 raw = rng();
      S32 v;
      if (isSigned)
      {
         // The flag uses one bit of the width, leaving bits - 1 for the magnitude. With 8 bits the
         // mask is 0x7F and values run from -127 to 127.
         U32 mag = bits - 1 == 0 ? 0 : raw & (bits - 1 == 32 ? ~0u : ((1u << (bits - 1)) - 1));
         // Negating a zero magnitude gives plain 0, so the comparison after reading does not
         // depend on a negative zero surviving.
         v = (rng() & 1) ? -S32(mag) : S32(mag);
      }
      else
         v = S32(bits == 32 ? raw : raw & ((1u << bits) - 1));
      values.push_back({ v, isSigned ? -bits : bits });
   }
   // 2000 values of at most 32 bits need no more than 8000 bytes; the extra 8 are slack.
   std::vector<U8> buf(2000 * 4 + 8);
   BitStream w(buf.data(), S32(buf.size()));
   for (auto &p : values)
   {
      if (p.second < 0)
         w.writeSignedInt(p.first, -p.second);
      else
         w.writeInt(p.first, p.second);
   }
   ASSERT_FALSE(w.getError());
   BitStream r(buf.data(), S32(buf.size()));
   for (auto &p : values)
   {
      // The stream holds no widths or types, so the reader must repeat the writer's sequence
      // exactly. One wrong width would shift all later values.
      S32 got = p.second < 0 ? r.readSignedInt(-p.second) : r.readInt(p.second);
      ASSERT_EQ(got, p.first) << "bits " << p.second;
   }
   EXPECT_EQ(r.getCurPos(), w.getCurPos());
}

TEST(BitStreamPosition, BytePositionAndReadSize)
{
   U8 buf[10] = {};
   BitStream s(buf, 10);
   s.writeInt(0, 9);
   // The byte position rounds up: 9 bits count as 2 bytes, which leaves 8 of the 10 to read.
   EXPECT_EQ(s.getPosition(), 2u);
   EXPECT_EQ(s.getReadByteSize(), 8u);
   // setPosition takes bytes while getCurPos reports bits, so 3 becomes 24.
   EXPECT_TRUE(s.setPosition(3));
   EXPECT_EQ(s.getCurPos(), 24);
   EXPECT_EQ(s.getStreamSize(), 0u);

   // A position far past the end (clamped to the largest bit number) makes
   // every transfer an overrun, flags included.
   EXPECT_TRUE(s.setPosition(0xFFFFFFFFu));
   EXPECT_FALSE(s.writeFlag(true));
   EXPECT_TRUE(s.getError());
   EXPECT_FALSE(s.readFlag());
   s.writeInt(1, 1);
   EXPECT_EQ(s.readInt(1), 0);
   // The buffer began as zeros, so a nonzero byte here would mean that one of the refused writes
   // got through.
   for (U8 b : buf)
      EXPECT_EQ(b, 0);
}

//-----------------------------------------------------------------------------
// Huffman code
//-----------------------------------------------------------------------------

TEST(HuffmanCode, CodeLengthsFollowTheFrequencyTable)
{
   HuffmanProcessor &h = HuffmanProcessor::g_huffProcessor;
   std::map<int, int> histogram;
   double kraft = 0;
   for (int c = 0; c < 256; c++)
   {
      int n = h.getLeaf(U8(c)).numBits;
      histogram[n]++;
      // A code of n bits takes 1/2^n of the code space. A sum of exactly 1 means that no bit
      // pattern is left unassigned; these powers of two add up exactly in a double.
      kraft += 1.0 / double(1u << n);
   }
   // The map is ordered by length, so its first and last keys are the shortest and longest codes.
   EXPECT_EQ(histogram.begin()->first, 4);
   EXPECT_EQ(histogram.rbegin()->first, 16);
   EXPECT_EQ(histogram[15], 169);
   EXPECT_DOUBLE_EQ(kraft, 1.0);
   std::string fourBit;
   for (int c = 0; c < 256; c++)
      if (h.getLeaf(U8(c)).numBits == 4)
         fourBit += char(c);
   // The loop runs in character order, so the string comes out sorted. These eight codes take
   // 8/16, half of the code space.
   EXPECT_EQ(fourBit, " aeinort");
   EXPECT_EQ(h.getLeaf('a').numBits + h.getLeaf('b').numBits + h.getLeaf('c').numBits, 16);
   EXPECT_EQ(h.getLeaf('2').numBits, 8);
   EXPECT_EQ(h.getLeaf(0).numBits, 16);
   EXPECT_EQ(h.getLeaf(1).numBits, 16);
}

TEST(HuffmanCode, SampleCodings)
{
   struct Case
   {
      // Text passed to writeString. The flag written first tells whether the Huffman form was
      // chosen over raw bytes.
      const char     *text;
      bool            coded;
      S32             bits;
      std::vector<U8> bytes;   // empty: not checked byte for byte
   };
   const std::string high = "\x80\x9F\xC0\xFF";
   // Abc is coded because 16 bits beat the raw 24. The single 2 has an 8-bit code that saves
   // nothing over its raw byte, so a tie goes raw: length 1 gives 1 << 1 = 0x02, then 0x32 << 1 =
   // 0x64.
   const Case cases[] = {
      { "abc", true, 1 + 8 + 16, { 0x07, 0x72, 0x87, 0x01 } },
      { "2", false, 1 + 8 + 8, { 0x02, 0x64, 0x00 } },
      { high.c_str(), false, 1 + 8 + 32, {} },
      { "", false, 9, { 0x00, 0x00 } },
   };
   for (const Case &c : cases)
   {
      U8 buf[16] = {};
      BitStream s(buf, sizeof(buf));
      s.writeString(c.text);
      EXPECT_EQ(bitAt(buf, 0), c.coded) << c.text;
      EXPECT_EQ(s.getCurPos(), c.bits) << c.text;
      if (!c.bytes.empty())
      {
         EXPECT_EQ(std::vector<U8>(buf, buf + c.bytes.size()), c.bytes) << c.text;
      }
      BitStream r(buf, sizeof(buf));
      EXPECT_EQ(r.readFlag(), c.coded);
      // The length field counts characters in both forms, not coded bits, so abc gives 3 here.
      EXPECT_EQ(r.readInt(8), S32(strlen(c.text)));
   }
   // The raw form carries the bytes themselves after flag and length.
   U8 buf[8] = {};
   BitStream s(buf, sizeof(buf));
   s.writeString(high.c_str());
   BitStream r(buf, sizeof(buf));
   // Skips the flag and the 8-bit length. The characters begin at bit 9, so they are not byte
   // aligned.
   r.setCurPos(9);
   char raw[4];
   r.read(4, raw);
   EXPECT_EQ(std::string(raw, 4), high);
}

TEST(HuffmanCode, NullStringIsAnEmptyRawString)
{
   // Starting from all ones proves that the nine zero bits were written and not just left over.
   U8 buf[4] = { 0xFF, 0xFF, 0xFF, 0xFF };
   BitStream s(buf, 4);
   HuffmanProcessor::g_huffProcessor.writeHuffBuffer(&s, nullptr, 255);
   EXPECT_EQ(s.getCurPos(), 9);
   EXPECT_EQ(buf[0], 0x00);
   EXPECT_EQ(buf[1] & 1, 0);
}

TEST(HuffmanCode, RandomAndAllByteStringsRoundTrip)
{
   std::mt19937 rng(99);
   std::vector<std::string> texts;
   std::string all;
   // Starts at 1 because a zero byte would end the C string early.
   for (int c = 1; c < 256; c++)
      all += char(c);
   texts.push_back(all.substr(0, 255));
   texts.push_back("the quick brown fox jumps over the lazy dog");
   for (int i = 0; i < 200; i++)
   {
      std::string t;
      int len = rng() % 256;
      bool text = rng() & 1;
      // Half of the strings use a few letters and spaces, which favours the coded form; the others
      // use arbitrary nonzero bytes, which favours the raw form.
      for (int k = 0; k < len; k++)
         t += text ? char(" etaoinsrhl"[rng() % 11]) : char(1 + rng() % 255);
      texts.push_back(t);
   }
   // The raw form of 255 characters takes 1 + 8 + 2040 bits, about 257 bytes, so 300 per string
   // leaves room.
   std::vector<U8> buf(texts.size() * 300);
   BitStream w(buf.data(), S32(buf.size()));
   for (auto &t : texts)
      w.writeString(t.c_str());
   ASSERT_FALSE(w.getError());
   BitStream r(buf.data(), S32(buf.size()));
   for (auto &t : texts)
   {
      char out[256];
      r.readString(out);
      ASSERT_EQ(std::string(out), t);
   }
}

TEST(HuffmanCode, LongStringsAreCutToTheLengthField)
{
   std::string t(400, 'e');
   U8 buf[512] = {};
   BitStream w(buf, sizeof(buf));
   // The limit of 1000 exceeds what an 8-bit length can express, so 255 of the 400 characters are
   // sent.
   w.writeString(t.c_str(), 1000);
   BitStream r(buf, sizeof(buf));
   char out[256];
   r.readString(out);
   EXPECT_EQ(std::string(out), std::string(255, 'e'));
}

//-----------------------------------------------------------------------------
// Previous-string coding
//-----------------------------------------------------------------------------

TEST(PreviousString, SharedPrefixIsSentAsItsLength)
{
   char sendBuf[256], recvBuf[256];
   U8 buf[64] = {};
   BitStream w(buf, sizeof(buf));
   w.setStringBuffer(sendBuf);
   w.writeString("player1");
   // The bit position is kept so that the second string can be taken apart on its own below.
   S32 secondStart = w.getCurPos();
   w.writeString("player2");
   S32 thirdStart = w.getCurPos();
   w.writeString("pl");

   BitStream p(buf, sizeof(buf));
   p.setCurPos(secondStart);
   // A set flag announces a shared prefix. Its length follows in 8 bits, then the rest as an
   // ordinary string with its own form flag and length: player is 6 characters and 2 is the rest.
   EXPECT_TRUE(p.readFlag());
   EXPECT_EQ(p.readInt(8), 6);
   EXPECT_FALSE(p.readFlag()) << "the single 2 goes raw";
   EXPECT_EQ(p.readInt(8), 1);
   EXPECT_EQ(p.readInt(8), '2');
   EXPECT_EQ(p.getCurPos(), thirdStart);
   EXPECT_FALSE(p.readFlag()) << "a prefix of 2 is not shared";
   EXPECT_TRUE(p.readFlag()) << "pl goes coded, whole";
   EXPECT_EQ(p.readInt(8), 2);

   BitStream r(buf, sizeof(buf));
   r.setStringBuffer(recvBuf);
   char out[256];
   // Reading must start at the first string and go in order, since each result is the source of
   // the prefix for the next.
   for (const char *expect : { "player1", "player2", "pl" })
   {
      r.readString(out);
      EXPECT_STREQ(out, expect);
   }
   EXPECT_FALSE(r.getError());
}

TEST(PreviousString, MismatchedBufferGivesAWrongStringNotAFailure)
{
   char sendBuf[256], recvBuf[256];
   U8 buf[64] = {};
   BitStream w(buf, sizeof(buf));
   w.setStringBuffer(sendBuf);
   w.writeString("player1");
   S32 secondStart = w.getCurPos();
   w.writeString("player2");

   BitStream r(buf, sizeof(buf));
   r.setStringBuffer(recvBuf);
   // Stands for a receiver whose last string differs from the sender's. The text is placed after
   // the buffer is attached and before the read that uses it.
   strcpy(recvBuf, "monster");
   r.setCurPos(secondStart);
   char out[256];
   r.readString(out);
   // The stream carries the prefix length but not its text, so the decoder takes six characters of
   // monster and adds the 2. Nothing in the data reveals the mismatch.
   EXPECT_STREQ(out, "monste2");
   EXPECT_FALSE(r.getError());
}

TEST(PreviousString, CraftedOverlongPrefixAndRestCannotOverrun)
{
   // Prefix length 255 followed by 255 raw characters: more than any buffer
   // holds. The decoder must keep inside 256 characters, stay in step with
   // the stream, and report the packet as bad.
   std::vector<U8> packet(300, 0);
   BitStream w(packet.data(), S32(packet.size()));
   w.writeFlag(true);
   w.writeInt(255, 8);
   std::string rest(255, 'x');
   // This writer has no string buffer attached, so the string goes out without a prefix flag, just
   // as the rest of a prefixed string would.
   w.writeString(rest.c_str());
   // A marker behind the string; it reads back correctly only if the decoder stopped at the right
   // bit.
   w.writeInt(0x5A, 8);

   std::unique_ptr<char[]> recvBuf(new char[256]);
   std::unique_ptr<char[]> out(new char[256]);
   BitStream r(packet.data(), S32(packet.size()));
   r.setStringBuffer(recvBuf.get());
   // The receiver holds a full 255 characters, so the claimed prefix is really there and the 255
   // that follow have no room left.
   memset(recvBuf.get(), 'y', 255);
   recvBuf[255] = 0;
   r.readString(out.get());
   EXPECT_TRUE(r.getError());
   EXPECT_EQ(strlen(out.get()), 255u);
   EXPECT_EQ(r.readInt(8), 0x5A) << "the whole rest was consumed";
}

TEST(ResizeBitStream, ValidateGrowsAndKeepsContents)
{
   ResizeBitStream s(8, 4);
   s.writeInt(0x12345678, 32);
   EXPECT_FALSE(s.getError());
   // Growing happens here and not inside the write, so validate has to be called before writing
   // more than the current buffer holds.
   s.validate();
   s.writeInt(0x9A, 8);
   EXPECT_FALSE(s.getError());
   // The buffer pointer is fetched again after validate. The low byte of the first value is still
   // in front, and the new byte sits right behind its four bytes.
   EXPECT_EQ(s.getBuffer()[0], 0x78);
   EXPECT_EQ(s.getBuffer()[4], 0x9A);
   for (int i = 0; i < 4; i++)
      s.writeInt(0, 32);
   EXPECT_TRUE(s.getError()) << "without validate the stream does not grow";
}

} // namespace

namespace
{
// 0x5A has bits 1, 3, 4 and 6 set. whichOn takes an index from 0 and returns a bit number from 0,
// while highBit counts from 1 so that 0 can mean no bit is set.
TEST(BitTables, CountsPositionsAndHighBits)
{
   EXPECT_EQ(BitTables::numOn(0), 0);
   EXPECT_EQ(BitTables::numOn(0xFF), 8);
   EXPECT_EQ(BitTables::numOn(0x5A), 4);
   EXPECT_EQ(BitTables::whichOn(0x5A, 0), 1);
   EXPECT_EQ(BitTables::whichOn(0x5A, 3), 6);
   EXPECT_EQ(BitTables::highBit(0), 0);
   EXPECT_EQ(BitTables::highBit(1), 1);
   EXPECT_EQ(BitTables::highBit(0x80), 8);
   EXPECT_EQ(BitTables::highBit(0x5A), 7);
}
} // namespace
