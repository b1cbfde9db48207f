//-----------------------------------------------------------------------------
// Compiled files: writing, reading back, byte layout, and refusal of damaged
// files.
//-----------------------------------------------------------------------------
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "console/compilerHarness.h"
#include "console/codeBlock.h"
#include "console/compiler.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "platform/platform.h"

class CodeBlockTest : public ScriptTest
{
protected:
   // The bytes of a compiled file for script.
   static std::vector<U8> image(const char *script, bool pure = false)
   {
      U8 *data = nullptr;
      U32 size = 0;
      EXPECT_TRUE(CodeBlock::compileToImage(StringTable->insert("image.cs", false), script, pure, data, size));
      std::vector<U8> out(data, data + size);
      dFree(data);
      return out;
   }

   // Loads bytes (version word included) into a new block; null when refused.
   static CodeBlock *load(const std::vector<U8> &bytes)
   {
      CodeBlock *block = new CodeBlock;
      const U8 *body = bytes.size() >= 4 ? bytes.data() + 4 : bytes.data();
      U32 size = bytes.size() >= 4 ? U32(bytes.size() - 4) : 0;
      if (!block->readImage(StringTable->insert("image.cs", false), body, size))
      {
         delete block;
         return nullptr;
      }
      return block;
   }

   // Whether bytes load; the block is dropped again.
   static bool loads(const std::vector<U8> &bytes)
   {
      CodeBlock *block = load(bytes);
      delete block;
      return block != nullptr;
   }

   static U32 word32(const std::vector<U8> &bytes, size_t at)
   {
      return U32(bytes[at]) | (U32(bytes[at + 1]) << 8) | (U32(bytes[at + 2]) << 16) | (U32(bytes[at + 3]) << 24);
   }
   static void putWord32(std::vector<U8> &bytes, size_t at, U32 v)
   {
      for (int i = 0; i < 4; i++)
         bytes[at + i] = U8(v >> (8 * i));
   }
   // Byte offset of the first code word: past the four tables, the code
   // size and the line pair count.
   static size_t codeOffset(const std::vector<U8> &bytes)
   {
      size_t at = 4;
      U32 n = word32(bytes, at); at += 4 + n;
      n = word32(bytes, at); at += 4 + 8 * n;
      n = word32(bytes, at); at += 4 + n;
      n = word32(bytes, at); at += 4 + 8 * n;
      return at + 8;
   }
};

static const char *sgRepresentative =
   "$g = 1.5 @ \"text\" @ 'tag';\n"
   "function Ns::f(%a, %unused)\n"
   "{\n"
   "   %b = %a[1, 2] + 300;\n"
   "   for (%i = 0; %i < 3; %i++)\n"
   "      if (%i == 1) continue; else break;\n"
   "   switch$ (%a) { case \"x\" or \"y\": return %o.f[1]; default: %o.g = { 1, 2 }; }\n"
   "   return new ClassX(n) { f = 2.25; new ClassY(); };\n"
   "}\n"
   "package Pk { function h() { Parent::h(); } };\n"
   "datablock DataD(d) : p { a = -1; };\n"
   "$h = $g ? !$g : ~$g;\n";

TEST_F(CodeBlockTest, ReadBackGivesTheSameCode)
{
   // The in-memory compile and the file image load to the same words; the
   // only difference is the parameter the body never mentions, which a file
   // carries as the empty name.
   std::string direct = compileText(sgRepresentative, false, "image.cs");
   CodeBlock *loaded = load(image(sgRepresentative));
   ASSERT_NE(loaded, nullptr);
   std::string fromFile = disassemble(*loaded);
   size_t pos = direct.find("%unused");
   ASSERT_NE(pos, std::string::npos);
   direct.replace(pos, strlen("%unused"), "");
   EXPECT_EQ(fromFile, direct);

   // Line pairs come back and are packed on load.
   EXPECT_GT(loaded->lineBreakPairCount, 0u);
   EXPECT_TRUE(loaded->linePairsPacked);
   U32 line, inst;
   EXPECT_TRUE(loaded->findBreakLine(loaded->lineBreakPairs[0].ip, line, inst));
   EXPECT_EQ(line, 4u);
   delete loaded;
}

TEST_F(CodeBlockTest, SameScriptSameBytes)
{
   std::vector<U8> first = image(sgRepresentative);
   compileText("$other = stuff(1, 2, 3);");   // unrelated work in between
   std::vector<U8> second = image(sgRepresentative);
   EXPECT_EQ(first, second);
}

TEST_F(CodeBlockTest, ByteLayout)
{
   // $x = 300; : version, empty tables, 7 words, no pairs, 1 identifier.
   std::vector<U8> bytes = image("$x = 300;");
   const U8 expected[] =
   {
      84, 0, 0, 0,                       // version
      3, 0, 0, 0, '$', 'x', 0,           // global strings: "$x"
      0, 0, 0, 0,                        // global floats
      0, 0, 0, 0,                        // function strings
      0, 0, 0, 0,                        // function floats
      7, 0, 0, 0,                        // code size
      0, 0, 0, 0,                        // line pairs
      65, 0xFF, 0x2C, 0x01, 0, 0,        // PushUint 300: one escape byte, then 32 bits
      37, 0,                             // SelectVariableCreate, identifier word written as 0
      43, 64, 13,                        // StoreVariableUint UintToNone Return
      1, 0, 0, 0,                        // one identifier
      0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0 // at offset 0, used once, at word 3
   };
   EXPECT_EQ(bytes, std::vector<U8>(expected, expected + sizeof(expected)));

   // A tagged string reserves 7 bytes, zero-padded.
   bytes = image("$t = 'ab';");
   EXPECT_EQ(word32(bytes, 4), 10u);   // "$t" (3) + tagged "ab" (7)
   const U8 tagEntry[] = { 'a', 'b', 0, 0, 0, 0, 0 };
   EXPECT_EQ(std::vector<U8>(bytes.begin() + 8, bytes.begin() + 15), std::vector<U8>(tagEntry, tagEntry + 7));

   // Fix-ups list identifiers by first use, each with its uses in order.
   bytes = image("$b = $a; $a = $b;");
   CodeBlock *block = load(bytes);
   ASSERT_NE(block, nullptr);
   EXPECT_SAME_TEXT(disassemble(*block), "SelectVariable $a LoadVariableString SelectVariableCreate $b StoreVariableString StringToNone "
                                  "SelectVariable $b LoadVariableString SelectVariableCreate $a StoreVariableString StringToNone Return");
   delete block;
   size_t fix = bytes.size() - (4 + 2 * (8 + 8));
   EXPECT_EQ(word32(bytes, fix), 2u);
   EXPECT_EQ(word32(bytes, fix + 8), 2u);    // $a: two uses
   EXPECT_EQ(word32(bytes, fix + 12), 1u);   // first at word 1
   EXPECT_EQ(word32(bytes, fix + 16), 11u);  // then at word 11
}

TEST_F(CodeBlockTest, CompileWritesAFileThatReadLoads)
{
   char dir[] = "/tmp/efCompiledXXXXXX";
   ASSERT_NE(mkdtemp(dir), nullptr);
   ResManager::create();
   ResourceManager->setPrimaryPath(dir);
   const std::string path = std::string(dir) + "/image.dso";

   CodeBlock writer;
   ASSERT_TRUE(writer.compile("image.dso", StringTable->insert("image.cs", false), sgRepresentative, false));
   FileStream stream;
   ASSERT_TRUE(stream.open(path.c_str(), FileStream::Read));
   U32 version = 0;
   ASSERT_TRUE(stream.read(&version));
   EXPECT_EQ(version, CodeBlock::FileVersion);
   CodeBlock reader;
   EXPECT_TRUE(reader.read(StringTable->insert("image.cs", false), stream));
   stream.close();
   CodeBlock *fromImage = load(image(sgRepresentative));
   ASSERT_NE(fromImage, nullptr);
   EXPECT_EQ(disassemble(reader), disassemble(*fromImage));
   delete fromImage;
   unlink(path.c_str());

   // A syntax error writes nothing and reports false; so does a name the
   // resource manager will not write.
   EXPECT_FALSE(writer.compile("image.dso", StringTable->insert("image.cs", false), "f(;", false));
   EXPECT_NE(access(path.c_str(), F_OK), 0);
   EXPECT_FALSE(writer.compile("/abs/image.dso", StringTable->insert("image.cs", false), "$x = 1;", false));

   ResManager::destroy();
   rmdir(dir);
}

TEST_F(CodeBlockTest, TruncatedFilesAreRefused)
{
   std::vector<U8> bytes = image(sgRepresentative);
   ASSERT_TRUE(loads(bytes));
   for (size_t cut = 4; cut < bytes.size(); cut++)
   {
      std::vector<U8> part(bytes.begin(), bytes.begin() + long(cut));
      CodeBlock *block = load(part);
      EXPECT_EQ(block, nullptr) << "cut at " << cut;
      delete block;
   }
   EXPECT_TRUE(logged("Unable to load compiled script image.cs"));
}

TEST_F(CodeBlockTest, DamagedFilesAreRefused)
{
   // "$x = 300;": code words start at byte 31 (see ByteLayout).
   const std::vector<U8> good = image("$x = 300;");
   ASSERT_TRUE(loads(good));
   const size_t fixIp = good.size() - 4, codeStart = 31, pairCount = 27, identCount = good.size() - 16;

   struct Damage { const char *what; size_t at; U32 value; bool byte; };
   const Damage damages[] =
   {
      { "string table size beyond the file",  4, 0x7FFFFFF0, false },
      { "unterminated string table",          10, 'y', true },
      { "float count beyond the file",        11, 0x10000000, false },
      { "code size beyond the file",          23, 0xFFFFFFFF, false },
      { "zero code size",                     23, 0, false },
      { "line pair count beyond the file",    pairCount, 0x20000000, false },
      { "fix-up past the code",               fixIp, 7, false },
      { "fix-up onto an opcode",              fixIp, 2, false },
      { "identifier count beyond the file",   identCount, 0x40000000, false },
      { "no fix-up for a variable name",      identCount, 0, false },
      { "bad opcode",                         codeStart, 200, true },
      { "missing final return",               codeStart + 10, 12, true },
   };
   for (const Damage &d : damages)
   {
      std::vector<U8> bytes = good;
      if (d.byte)
         bytes[d.at] = U8(d.value);
      else
         putWord32(bytes, d.at, d.value);
      CodeBlock *block = load(bytes);
      EXPECT_EQ(block, nullptr) << d.what;
      delete block;
   }

   // Operands that point outside their tables or between instructions.
   struct Script { const char *text; const char *what; U8 from, to; };
   const Script scripts[] =
   {
      { "if (1) f();",          "jump between instructions", 10, 7 },   // JumpIfUintZero @10 -> @7
      { "$x = \"a\";",          "string offset past the table", 0, 9 },
      { "$x = 1.5;",            "float index past the table", 0, 3 },
   };
   for (const Script &s : scripts)
   {
      std::vector<U8> bytes = image(s.text);
      ASSERT_TRUE(loads(bytes)) << s.what;
      // Patch the first code byte holding the value `from` after the operand's opcode.
      size_t codeAt = 0;
      for (size_t at = 4; at + 4 < bytes.size(); )
      {
         // Walk the header: strings, floats, strings, floats, size, pairs.
         U32 n = word32(bytes, at); at += 4 + n;
         n = word32(bytes, at); at += 4 + 8 * n;
         n = word32(bytes, at); at += 4 + n;
         n = word32(bytes, at); at += 4 + 8 * n;
         codeAt = at + 8;
         break;
      }
      bool patched = false;
      for (size_t at = codeAt + 1; at < bytes.size() && !patched; at++)
      {
         bool isOperand = (bytes[at - 1] == 7 || bytes[at - 1] == 68 || bytes[at - 1] == 66);
         if (isOperand && bytes[at] == s.from)
         {
            bytes[at] = s.to;
            patched = true;
         }
      }
      ASSERT_TRUE(patched) << s.what;
      CodeBlock *block = load(bytes);
      EXPECT_EQ(block, nullptr) << s.what;
      delete block;
   }
}

// A function body runs with the function tables and top-level code with the
// global ones, so control must never pass between the two: a string offset
// that fits one table would read or (tagged) overwrite past the other.
TEST_F(CodeBlockTest, ControlStaysInsideItsFunctionOrTopLevel)
{
   // 0 DeclareFunction f .. @18; 7 PushUint 1; 9 JumpIfUintZero @17;
   // 11 PushString; 13 SelectVariableCreate $y; 15 StoreVariableString;
   // 16 StringToNone; 17 Return; top level: 18 PushUint 1;
   // 20 JumpIfUintZero @28; 22 PushUint 2; ...; 28 Return.
   const std::vector<U8> good = image("function f() { if (1) $y = \"abcdefghij\"; } if (1) $x = 2;");
   ASSERT_TRUE(loads(good));
   const size_t code = codeOffset(good);   // one byte per word
   ASSERT_EQ(good[code + 17], U8(Compiler::Return));

   struct Damage { const char *what; size_t word; U8 value; };
   const Damage damages[] =
   {
      { "jump out of a function body",        10, 18 },
      { "jump into a function body",          21, 11 },
      { "function body without its return",   17, U8(Compiler::Unused72) },
   };
   for (const Damage &d : damages)
   {
      std::vector<U8> bytes = good;
      bytes[code + d.word] = d.value;
      EXPECT_FALSE(loads(bytes)) << d.what;
   }
}

// Words the interpreter trusts: a plain call's resolved entry only ever comes
// from CallResolve, an identifier word without a fix-up is null, and a
// breakpoint (which stands for the instruction saved in the line table) is
// only ever set in memory.
TEST_F(CodeBlockTest, WordsTheInterpreterTrustsAreChecked)
{
   // 0 PushArgumentFrame; 1 CallResolve f, null, 0; 5 StringToNone; 6 Return.
   const std::vector<U8> good = image("f();");
   ASSERT_TRUE(loads(good));
   const size_t code = codeOffset(good);
   ASSERT_EQ(good[code + 1], U8(Compiler::CallResolve));

   struct Damage { const char *what; size_t word; U8 value; };
   const Damage damages[] =
   {
      { "plain call already resolved",        1, U8(Compiler::Call) },
      { "namespace word holding a value",     3, 5 },
      { "breakpoint in the file",             5, U8(Compiler::Breakpoint) },
   };
   for (const Damage &d : damages)
   {
      std::vector<U8> bytes = good;
      bytes[code + d.word] = d.value;
      EXPECT_FALSE(loads(bytes)) << d.what;
   }
}

TEST_F(CodeBlockTest, IdentifierOutsideTheTableLoadsEmpty)
{
   // Offsets past the written table give the empty name, as unused parameters do.
   std::vector<U8> bytes = image("$x = 1;");
   putWord32(bytes, bytes.size() - 12, 1000);
   CodeBlock *block = load(bytes);
   ASSERT_NE(block, nullptr);
   EXPECT_SAME_TEXT(disassemble(*block), "PushUint 1 SelectVariableCreate  StoreVariableUint UintToNone Return");
   delete block;
}

TEST_F(CodeBlockTest, BreakListCopesWithExtremeLines)
{
   // An unnamed block keeps its pairs unpacked until asked; the largest line
   // number must still end the run scan.
   CodeBlock block;
   ASSERT_TRUE(block.compileText(nullptr, "function f() { $a = 1; $b = 2; }", false));
   ASSERT_EQ(block.lineBreakPairCount, 2u);
   EXPECT_FALSE(block.linePairsPacked);
   block.lineBreakPairs[0].instLine = 0xFFFFFFFF;
   block.lineBreakPairs[1].instLine = 0;
   block.calcBreakList();
   EXPECT_TRUE(block.linePairsPacked);
   EXPECT_EQ(block.breakListSize, 4u);
}
