//-----------------------------------------------------------------------------
// Code blocks: compiling, compiled files, the line table and lifetime.
//-----------------------------------------------------------------------------
#include "console/codeBlock.h"

#include "platform/platform.h"
#include "console/ast.h"
#include "console/cmdScan.h"
#include "console/compiler.h"
#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/scriptHooks.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/stream.h"
#include "core/stringTable.h"
#include "core/tVector.h"

using namespace Compiler;

int CMDparse();

CodeBlock *CodeBlock::codeBlockList = NULL;

//-----------------------------------------------------------------------------
// Lifetime and the list of named blocks
//-----------------------------------------------------------------------------

CodeBlock::CodeBlock()
   : name(NULL), globalStrings(NULL), functionStrings(NULL), globalStringsSize(0), functionStringsSize(0),
     globalFloats(NULL), functionFloats(NULL), globalFloatsCount(0), functionFloatsCount(0),
     codeSize(0), code(NULL), refCount(0), lineBreakPairCount(0), lineBreakPairs(NULL),
     breakListSize(0), breakList(NULL), linePairsPacked(false), localsResolved(false), nextFile(NULL)
{
}

CodeBlock::~CodeBlock()
{
   removeFromCodeList();
   freeContents();
}

void CodeBlock::freeContents()
{
   // Frames kept for this block's functions go with its code, so a later
   // block at the same address never takes one.
   gEvalState.forgetKeptFrames(this);
   dFree(globalStrings);
   dFree(functionStrings);
   dFree(globalFloats);
   dFree(functionFloats);
   dFree(code);
   dFree(breakList);
   globalStrings = functionStrings = NULL;
   globalFloats = functionFloats = NULL;
   code = NULL;
   breakList = NULL;
   lineBreakPairs = NULL;
   globalStringsSize = functionStringsSize = globalFloatsCount = functionFloatsCount = 0;
   codeSize = lineBreakPairCount = breakListSize = 0;
   linePairsPacked = false;
   localsResolved = false;
}

// A newer block of the same name takes the older one's place in the list;
// the older block lives on for whoever still holds it.
void CodeBlock::addToCodeList()
{
   if (!name)
      return;
   for (CodeBlock **walk = &codeBlockList; *walk; walk = &(*walk)->nextFile)
   {
      if ((*walk)->name == name)
      {
         CodeBlock *old = *walk;
         *walk = old->nextFile;
         old->nextFile = NULL;
         break;
      }
   }
   nextFile = codeBlockList;
   codeBlockList = this;
}

void CodeBlock::removeFromCodeList()
{
   for (CodeBlock **walk = &codeBlockList; *walk; walk = &(*walk)->nextFile)
   {
      if (*walk == this)
      {
         *walk = nextFile;
         break;
      }
   }
   nextFile = NULL;
}

CodeBlock *CodeBlock::find(StringTableEntry blockName)
{
   for (CodeBlock *walk = codeBlockList; walk; walk = walk->nextFile)
      if (walk->name == blockName)
         return walk;
   return NULL;
}

void CodeBlock::incRefCount()
{
   refCount++;
}

void CodeBlock::decRefCount()
{
   if (refCount && --refCount == 0)
      delete this;
}

//-----------------------------------------------------------------------------
// Compiling
//-----------------------------------------------------------------------------

// Parses script into statementList; true when the parse succeeded. The
// statements before a syntax error stay in statementList either way.
static bool parseScript(StringTableEntry fileName, const char *script)
{
   consoleAllocator.freeBlocks();
   statementList = NULL;
   SetScanBuffer(script, fileName);
   CMD_reset();
   bool ok = CMDparse() == 0 && !gConsoleSyntaxError;
   if (treeTooDeep(statementList))
   {
      // Nothing of a tree this deep is compiled, not even what came first.
      Con::errorf(ConsoleLogEntry::Script, "%s: script nests too deeply to compile.", fileName ? fileName : "<input>");
      statementList = NULL;
      ok = false;
   }
   return ok;
}

// Sizing pass over the top-level statements. Under restriction only
// assignments to $Host:: variables take part, their values compiled restricted.
static U32 precompileTopLevel(bool pureStmtsOnly)
{
   resetTables();
   inFunction = false;
   breakLineCount = 0;
   U32 size = 0;
   for (StmtNode *walk = statementList; walk; walk = walk->next)
   {
      if (pureStmtsOnly && !isAllowedRestricted(walk))
         continue;
      gRestricted = pureStmtsOnly;
      size += walk->precompileStmt(0);
      gRestricted = false;
   }
   return size;
}

static U32 compileTopLevel(CodeStream &codeStream, bool pureStmtsOnly)
{
   setCurrentTables(false);
   inFunction = false;
   breakLineCount = 0;
   U32 ip = 0;
   for (StmtNode *walk = statementList; walk; walk = walk->next)
   {
      if (pureStmtsOnly && !isAllowedRestricted(walk))
         continue;
      gRestricted = pureStmtsOnly;
      ip = walk->compileStmt(codeStream, ip, 0, 0);
      gRestricted = false;
   }
   codeStream[ip++] = Return;
   return ip;
}

// Code storage: codeSize words, one Return past them, then the line pairs,
// two per word slot. Code only reaches its end through a Return, so the
// interpreter need not look for the end on every instruction; should it
// get there all the same, the extra word ends the run.
static void allocCode(CodeBlock *block)
{
   U32 pairWords = (block->lineBreakPairCount * sizeof(LinePair) + sizeof(CodeWord) - 1) / sizeof(CodeWord);
   U32 words = block->codeSize + 1 + pairWords;
   block->code = (CodeWord *) dMalloc(words * sizeof(CodeWord));
   dMemset(block->code, 0, words * sizeof(CodeWord));
   block->code[block->codeSize] = Return;
   block->lineBreakPairs = block->lineBreakPairCount ? (LinePair *) (block->code + block->codeSize + 1) : NULL;
}

bool CodeBlock::compileText(StringTableEntry fileName, const char *script, bool pureStmtsOnly)
{
   STEtoU32 = evalSTEtoU32;
   name = fileName;
   if (name)
      addToCodeList();

   parseScript(fileName, script);
   if (!statementList)
   {
      consoleAllocator.freeBlocks();
      return false;
   }

   curCode = this;
   codeSize = precompileTopLevel(pureStmtsOnly) + 1;
   lineBreakPairCount = breakLineCount;

   globalStrings = gGlobalStringTable.build();
   globalStringsSize = gGlobalStringTable.totalLen;
   functionStrings = gFunctionStringTable.build();
   functionStringsSize = gFunctionStringTable.totalLen;
   globalFloats = gGlobalFloatTable.build();
   globalFloatsCount = gGlobalFloatTable.count;
   functionFloats = gFunctionFloatTable.build();
   functionFloatsCount = gFunctionFloatTable.count;

   allocCode(this);
   CodeStream stream(code, codeSize);
   U32 emitted = compileTopLevel(stream, pureStmtsOnly);
   consoleAllocator.freeBlocks();
   curCode = NULL;
   statementList = NULL;
   resetTables();

   // Code whose size disagrees with its sizing has jumps and offsets that
   // point at the wrong words: it is reported and never run.
   if (emitted != codeSize || stream.overflowed())
   {
      Con::warnf(ConsoleLogEntry::General, "precompile size mismatch");
      return false;
   }
   if (name && lineBreakPairCount)
      calcBreakList();
   return true;
}

const char *CodeBlock::compileExec(StringTableEntry fileName, const char *script, bool noCalls, bool pureStmtsOnly)
{
   if (!compileText(fileName, script, pureStmtsOnly))
   {
      delete this;
      return "";
   }
   // The run may end this block's life; nothing here touches it afterwards.
   return exec(0, fileName, NULL, 0, NULL, noCalls, pureStmtsOnly);
}

//-----------------------------------------------------------------------------
// Compiled-file image
//-----------------------------------------------------------------------------

// Little-endian writer into a growing byte array.
struct ImageWriter
{
   Vector<U8> bytes;

   void u8(U8 v)
   {
      if (bytes.size() == bytes.memSize())
         bytes.reserve(bytes.size() * 2 + 64);
      bytes.push_back(v);
   }
   void u32(U32 v)
   {
      for (S32 i = 0; i < 4; i++)
         u8(U8(v >> (8 * i)));
   }
   void raw(const void *data, U32 size)
   {
      const U8 *p = (const U8 *) data;
      for (U32 i = 0; i < size; i++)
         u8(p[i]);
   }
   void stringTable(CompilerStringTable &table)
   {
      u32(table.totalLen);
      char *built = table.build();
      if (built)
         raw(built, table.totalLen);
      dFree(built);
   }
   void floatTable(CompilerFloatTable &table)
   {
      u32(table.count);
      for (CompilerFloatTable::Entry *walk = table.list; walk; walk = walk->next)
      {
         U64 bits;
         dMemcpy(&bits, &walk->val, sizeof(bits));
         u32(U32(bits));
         u32(U32(bits >> 32));
      }
   }
};

bool CodeBlock::compileToImage(StringTableEntry fileName, const char *script, bool pureStmtsOnly,
                               U8 *&image, U32 &imageSize)
{
   image = NULL;
   imageSize = 0;

   if (!parseScript(fileName, script))
   {
      consoleAllocator.freeBlocks();
      statementList = NULL;
      return false;
   }

   STEtoU32 = compileSTEtoU32;
   CodeBlock block;
   block.name = fileName;
   curCode = &block;

   ImageWriter out;
   out.u32(FileVersion);
   block.codeSize = precompileTopLevel(pureStmtsOnly) + 1;
   block.lineBreakPairCount = breakLineCount;

   // The tables are written before the emitting pass, so identifier texts
   // first met while emitting fall outside the written global table.
   out.stringTable(gGlobalStringTable);
   out.floatTable(gGlobalFloatTable);
   out.stringTable(gFunctionStringTable);
   out.floatTable(gFunctionFloatTable);

   allocCode(&block);
   CodeStream stream(block.code, block.codeSize);
   U32 emitted = compileTopLevel(stream, pureStmtsOnly);
   curCode = NULL;
   STEtoU32 = evalSTEtoU32;

   bool ok = emitted == block.codeSize && !stream.overflowed();
   if (!ok)
      Con::errorf(ConsoleLogEntry::General, "precompile size mismatch");
   else
   {
      out.u32(block.codeSize);
      out.u32(block.lineBreakPairCount);
      for (U32 i = 0; i < block.codeSize; i++)
      {
         U32 word = U32(block.code[i]);
         if (word < 0xFF)
            out.u8(U8(word));
         else
         {
            out.u8(0xFF);
            out.u32(word);
         }
      }
      for (U32 i = 0; i < block.lineBreakPairCount; i++)
      {
         out.u32(block.lineBreakPairs[i].instLine);
         out.u32(block.lineBreakPairs[i].ip);
      }
      out.u32(gIdentTable.count);
      for (CompilerIdentTable::Entry *ident = gIdentTable.list; ident; ident = ident->next)
      {
         out.u32(ident->offset);
         out.u32(ident->useCount);
         for (CompilerIdentTable::Entry *use = ident; use; use = use->nextIdent)
            out.u32(use->ip);
      }

      imageSize = out.bytes.size();
      image = (U8 *) dMalloc(imageSize);
      dMemcpy(image, out.bytes.address(), imageSize);
   }

   consoleAllocator.freeBlocks();
   statementList = NULL;
   resetTables();
   return ok;
}

bool CodeBlock::compile(const char *codeFileName, StringTableEntry fileName, const char *script, bool pureStmtsOnly)
{
   U8 *image;
   U32 imageSize;
   if (!compileToImage(fileName, script, pureStmtsOnly, image, imageSize))
      return false;

   // Through the resource manager when there is one, so the file lands in
   // the write area and gets the record by which the next exec finds it.
   FileStream stream;
   bool opened = ResourceManager ? ResourceManager->openFileForWrite(stream, codeFileName, FileStream::Write)
                                 : stream.open(codeFileName, FileStream::Write);
   bool ok = opened && stream.write(imageSize, image) && stream.flush() && stream.getStatus() == Stream::Ok;
   stream.close();
   // A file cut short is passed over by the loader as damaged, so the script
   // is compiled again next time; the failure itself is said here.
   if (opened && !ok)
      Con::errorf(ConsoleLogEntry::General, "Unable to write to file '%s'.", codeFileName);
   dFree(image);
   return ok;
}

//-----------------------------------------------------------------------------
// Loading
//-----------------------------------------------------------------------------

// Bounds-checked little-endian reader over the file's bytes.
struct ImageReader
{
   const U8 *p;
   U32       left;

   bool u8(U8 &v)
   {
      if (left < 1)
         return false;
      v = *p++;
      left--;
      return true;
   }
   bool u32(U32 &v)
   {
      if (left < 4)
         return false;
      v = U32(p[0]) | (U32(p[1]) << 8) | (U32(p[2]) << 16) | (U32(p[3]) << 24);
      p += 4;
      left -= 4;
      return true;
   }
   bool bytes(U64 size, const U8 *&out)
   {
      if (size > left)
         return false;
      out = p;
      p += size;
      left -= U32(size);
      return true;
   }
};

// What a code word is, for checking a loaded block before it can run.
enum WordKind : U8
{
   WordOperand,       // a number with no constraint
   WordOpcode,        // the start of an instruction
   WordIdent,         // identifier that must be fixed up
   WordIdentOptional, // identifier that may stay null (namespace, package)
   WordTarget,        // jump or end position
   WordString,        // string table offset
   WordTaggedString,  // string table offset with room for a tag
   WordFloat,         // float table index
};

// Walks the instructions, marks every word's kind and the part of the code it
// belongs to (0 for top-level code, n for the n-th function body), and checks
// the operands that need no other word: constant offsets and indices against
// the tables of their context. Returns false with a reason on the first bad word.
static bool classifyCode(const CodeBlock &block, const U32 *words, U8 *kinds, U32 *parts, const char *&reason)
{
   U32 ip = 0;
   U32 functionEnd = 0;   // while ip < functionEnd the function tables are current
   U32 bodies = 0;        // function bodies met so far
   while (ip < block.codeSize)
   {
      bool inFn = ip < functionEnd;
      U32 strSize = inFn ? block.functionStringsSize : block.globalStringsSize;
      U32 fltCount = inFn ? block.functionFloatsCount : block.globalFloatsCount;

      // Breakpoints are set in memory over recorded positions only; one in
      // a file would stand for whatever instruction the line table lists nearby.
      U32 op = words[ip];
      if (op >= NumOpcodes || op == Breakpoint)
      {
         reason = "bad opcode";
         return false;
      }
      // Counted in 64 bits: a parameter count near 2^32 must not wrap.
      U64 total = operandCount(op);
      if (op == DeclareFunction)
      {
         if (ip + 6 >= block.codeSize)
         {
            reason = "truncated instruction";
            return false;
         }
         total += words[ip + 6];
      }
      if (U64(ip) + total >= block.codeSize)
      {
         reason = "truncated instruction";
         return false;
      }
      U32 count = U32(total);
      kinds[ip] = WordOpcode;
      for (U32 i = 1; i <= count; i++)
         kinds[ip + i] = WordOperand;
      for (U32 i = 0; i <= count; i++)
         parts[ip + i] = inFn ? bodies : 0;

      switch (op)
      {
         case DeclareFunction:
            if (inFn)
            {
               reason = "nested function";
               return false;
            }
            kinds[ip + 1] = WordIdent;
            kinds[ip + 2] = WordIdentOptional;
            kinds[ip + 3] = WordIdentOptional;
            kinds[ip + 5] = WordTarget;
            for (U32 i = 0; i < words[ip + 6]; i++)
               kinds[ip + 7 + i] = WordIdentOptional;
            if (words[ip + 5] <= ip + count || words[ip + 5] > block.codeSize)
            {
               reason = "bad function end";
               return false;
            }
            functionEnd = words[ip + 5];
            bodies++;
            break;
         case CreateObject:
            kinds[ip + 1] = WordIdentOptional;
            kinds[ip + 3] = WordTarget;
            break;
         case JumpIfFloatZero: case JumpIfUintZero: case JumpIfFloatNonzero:
         case JumpIfUintNonzero: case JumpIfZeroKeep: case JumpIfNonzeroKeep: case Jump:
            kinds[ip + 1] = WordTarget;
            break;
         case SelectVariable: case SelectVariableCreate: case SelectField: case PushIdentifier:
            kinds[ip + 1] = WordIdent;
            break;
         case CallResolve: case Call:
            kinds[ip + 1] = WordIdent;
            kinds[ip + 2] = WordIdentOptional;
            // A plain call reads a resolved entry from its namespace word,
            // which only CallResolve puts there at run time.
            if (op == Call && words[ip + 3] == 0)
            {
               reason = "bad call type";
               return false;
            }
            break;
         case PushString:
            if (words[ip + 1] >= strSize)
            {
               reason = "string offset out of range";
               return false;
            }
            break;
         case PushTaggedString:
            if (U64(words[ip + 1]) + 7 > strSize)
            {
               reason = "string offset out of range";
               return false;
            }
            break;
         case PushFloat:
            if (words[ip + 1] >= fltCount)
            {
               reason = "float index out of range";
               return false;
            }
            break;
         default:
            break;
      }
      ip += count + 1;
   }
   return true;
}

bool CodeBlock::readImage(StringTableEntry fileName, const U8 *data, U32 size)
{
   const char *reason = NULL;
   ImageReader in = { data, size };
   U32 gsSize = 0, gfCount = 0, fsSize = 0, ffCount = 0, words = 0, pairs = 0, identCount = 0;
   const U8 *gs = NULL, *gf = NULL, *fs = NULL, *ff = NULL;
   Vector<U32> code32;
   Vector<U8> kinds;
   Vector<U32> parts;
   Vector<LinePair> linePairs;
   struct Fixup { U32 offset, ip; };
   Vector<Fixup> fixups;

   // Every count is checked against the bytes that remain before anything is
   // allocated from it, and nothing of this block changes until all is checked.
   do
   {
      reason = "truncated string table";
      if (!in.u32(gsSize) || !in.bytes(gsSize, gs))
         break;
      reason = "unterminated string table";
      if (gsSize && gs[gsSize - 1] != 0)
         break;
      reason = "truncated float table";
      if (!in.u32(gfCount) || !in.bytes(U64(gfCount) * 8, gf))
         break;
      reason = "truncated string table";
      if (!in.u32(fsSize) || !in.bytes(fsSize, fs))
         break;
      reason = "unterminated string table";
      if (fsSize && fs[fsSize - 1] != 0)
         break;
      reason = "truncated float table";
      if (!in.u32(ffCount) || !in.bytes(U64(ffCount) * 8, ff))
         break;

      reason = "bad code size";
      if (!in.u32(words) || !in.u32(pairs) || words == 0 || words > in.left)
         break;
      reason = "bad line pair count";
      if (U64(pairs) * 8 > in.left)
         break;

      reason = "truncated code";
      code32.setSize(words);
      bool codeOk = true;
      for (U32 i = 0; i < words && codeOk; i++)
      {
         U8 b = 0;
         codeOk = in.u8(b);
         if (codeOk && b == 0xFF)
            codeOk = in.u32(code32[i]);
         else
            code32[i] = b;
      }
      if (!codeOk)
         break;

      reason = "truncated line table";
      linePairs.setSize(pairs);
      bool pairsOk = true;
      for (U32 i = 0; i < pairs && pairsOk; i++)
         pairsOk = in.u32(linePairs[i].instLine) && in.u32(linePairs[i].ip);
      if (!pairsOk)
         break;

      reason = "truncated identifier table";
      if (!in.u32(identCount) || U64(identCount) * 8 > in.left)
         break;
      fixups.reserve(in.left / 4);   // every use takes 4 bytes: no regrowth while reading
      bool identsOk = true;
      for (U32 i = 0; i < identCount && identsOk; i++)
      {
         U32 offset, uses;
         identsOk = in.u32(offset) && in.u32(uses) && U64(uses) * 4 <= in.left;
         for (U32 j = 0; identsOk && j < uses; j++)
         {
            Fixup f;
            f.offset = offset;
            identsOk = in.u32(f.ip);
            fixups.push_back(f);
         }
      }
      if (!identsOk)
         break;

      // The instructions, then everything that points into them.
      CodeBlock probe;
      probe.codeSize = words;
      probe.globalStringsSize = gsSize;
      probe.functionStringsSize = fsSize;
      probe.globalFloatsCount = gfCount;
      probe.functionFloatsCount = ffCount;
      kinds.setSize(words);
      dMemset(kinds.address(), WordOperand, words);
      parts.setSize(words);
      if (!classifyCode(probe, code32.address(), kinds.address(), parts.address(), reason))
         break;

      reason = "code does not end in a return";
      if (kinds[words - 1] != WordOpcode || code32[words - 1] != Return)
         break;

      // A function body runs with the function tables and top-level code
      // with the global ones, so a jump stays in its own part (a function's
      // end position is top-level code, as is its DeclareFunction), and
      // every body ends in its Return rather than running on into top-level code.
      reason = "bad jump target";
      bool targetsOk = true;
      for (U32 i = 0; i < words && targetsOk; i++)
         if (kinds[i] == WordTarget)
            targetsOk = code32[i] < words && kinds[code32[i]] == WordOpcode && parts[code32[i]] == parts[i];
      if (!targetsOk)
         break;

      reason = "function body does not end in a return";
      bool bodiesOk = true;
      for (U32 i = 1; i < words && bodiesOk; i++)
         if (parts[i - 1] && parts[i] != parts[i - 1])
            bodiesOk = kinds[i - 1] == WordOpcode && code32[i - 1] == Return;
      if (!bodiesOk)
         break;

      reason = "bad line table position";
      bool linesOk = true;
      for (U32 i = 0; i < pairs && linesOk; i++)
         linesOk = linePairs[i].ip < words && kinds[linePairs[i].ip] == WordOpcode;
      if (!linesOk)
         break;

      reason = "bad identifier position";
      bool fixOk = true;
      for (U32 i = 0; i < fixups.size() && fixOk; i++)
      {
         U32 ip = fixups[i].ip;
         fixOk = ip < words && (kinds[ip] == WordIdent || kinds[ip] == WordIdentOptional);
         if (fixOk)
            kinds[ip] = WordOperand;   // patched: it will hold a name
      }
      if (!fixOk)
         break;

      // Identifier words hold pointers once loaded: each one is fixed up,
      // or is an optional name the file leaves null.
      reason = "missing identifier";
      bool allNamed = true;
      for (U32 i = 0; i < words && allNamed; i++)
         allNamed = kinds[i] != WordIdent && (kinds[i] != WordIdentOptional || code32[i] == 0);
      if (!allNamed)
         break;

      reason = NULL;
   } while (false);

   if (reason)
   {
      Con::errorf(ConsoleLogEntry::Script, "Unable to load compiled script %s: %s.", fileName ? fileName : "<input>", reason);
      return false;
   }

   // Everything checked: build the block.
   freeContents();
   name = fileName;
   if (gsSize)
   {
      globalStrings = (char *) dMalloc(gsSize);
      dMemcpy(globalStrings, gs, gsSize);
   }
   globalStringsSize = gsSize;
   if (fsSize)
   {
      functionStrings = (char *) dMalloc(fsSize);
      dMemcpy(functionStrings, fs, fsSize);
   }
   functionStringsSize = fsSize;
   if (gfCount)
   {
      globalFloats = (F64 *) dMalloc(gfCount * sizeof(F64));
      dMemcpy(globalFloats, gf, gfCount * sizeof(F64));
   }
   globalFloatsCount = gfCount;
   if (ffCount)
   {
      functionFloats = (F64 *) dMalloc(ffCount * sizeof(F64));
      dMemcpy(functionFloats, ff, ffCount * sizeof(F64));
   }
   functionFloatsCount = ffCount;

   codeSize = words;
   lineBreakPairCount = pairs;
   allocCode(this);
   for (U32 i = 0; i < words; i++)
      code[i] = code32[i];
   for (U32 i = 0; i < pairs; i++)
      lineBreakPairs[i] = linePairs[i];

   // An identifier whose text lies outside the global table loads as the empty name.
   for (U32 i = 0; i < fixups.size(); i++)
   {
      const char *text = fixups[i].offset < gsSize ? globalStrings + fixups[i].offset : "";
      code[fixups[i].ip] = CodeWord(StringTable->insert(text, false));
   }

   if (lineBreakPairCount)
      calcBreakList();
   return true;
}

bool CodeBlock::read(StringTableEntry fileName, Stream &stream)
{
   U32 position = stream.getPosition();
   U32 total = stream.getStreamSize();
   U32 size = total > position ? total - position : 0;
   U8 *data = size ? (U8 *) dMalloc(size) : NULL;
   bool ok = true;
   if (size)
      ok = stream.read(size, data);
   if (!ok)
   {
      Con::errorf(ConsoleLogEntry::Script, "Unable to load compiled script %s: read error.", fileName ? fileName : "<input>");
      dFree(data);
      return false;
   }
   ok = readImage(fileName, data, size);
   dFree(data);
   return ok;
}

//-----------------------------------------------------------------------------
// Line table
//-----------------------------------------------------------------------------

static S32 compareLines(const void *a, const void *b)
{
   U32 la = *(const U32 *) a, lb = *(const U32 *) b;
   return la < lb ? -1 : (la > lb ? 1 : 0);
}

// Runs over the sorted distinct lines with code: for each run, the count of
// lines without code before it, then the run's length. Then each pair's
// instLine is packed with the opcode found at its position.
void CodeBlock::calcBreakList()
{
   dFree(breakList);
   breakList = NULL;
   breakListSize = 0;
   if (!lineBreakPairCount || linePairsPacked)
      return;

   Vector<U32> lines;
   lines.reserve(lineBreakPairCount);
   for (U32 i = 0; i < lineBreakPairCount; i++)
      lines.push_back(lineBreakPairs[i].instLine);
   dQsort(lines.address(), lines.size(), sizeof(U32), compareLines);

   Vector<U32> runs;
   runs.reserve(2 * lineBreakPairCount);
   U32 prev = 0;   // last line of the previous run; line numbers start at 1
   U32 i = 0;
   while (i < lines.size())
   {
      U32 runStart = lines[i];
      U32 runEnd = runStart;
      while (i < lines.size() && U64(lines[i]) <= U64(runEnd) + 1)
      {
         if (lines[i] > runEnd)
            runEnd = lines[i];
         i++;
      }
      runs.push_back(runStart > prev ? runStart - prev - 1 : 0);
      runs.push_back(runEnd - runStart + 1);
      prev = runEnd;
   }

   breakListSize = runs.size();
   breakList = (U32 *) dMalloc(breakListSize * sizeof(U32));
   dMemcpy(breakList, runs.address(), breakListSize * sizeof(U32));

   for (U32 j = 0; j < lineBreakPairCount; j++)
   {
      U32 ip = lineBreakPairs[j].ip;
      U32 opcode = ip < codeSize ? U32(code[ip]) & 0xFF : U32(Invalid);
      lineBreakPairs[j].instLine = (lineBreakPairs[j].instLine << 8) | opcode;
   }
   linePairsPacked = true;
}

void CodeBlock::setAllBreaks()
{
   if (!linePairsPacked)
      calcBreakList();
   for (U32 i = 0; i < lineBreakPairCount; i++)
      if (lineBreakPairs[i].ip < codeSize)
         code[lineBreakPairs[i].ip] = Breakpoint;
}

void CodeBlock::clearAllBreaks()
{
   if (!linePairsPacked)
      return;
   for (U32 i = 0; i < lineBreakPairCount; i++)
      if (lineBreakPairs[i].ip < codeSize)
         code[lineBreakPairs[i].ip] = lineBreakPairs[i].instLine & 0xFF;
}

// Index of the recorded position at or before ip; false outside the range
// of recorded positions.
static bool findPair(const LinePair *pairs, U32 count, U32 ip, U32 &index)
{
   if (!count || ip < pairs[0].ip || ip > pairs[count - 1].ip)
      return false;
   U32 lo = 0, hi = count;
   while (hi - lo > 1)
   {
      U32 mid = (lo + hi) / 2;
      if (pairs[mid].ip <= ip)
         lo = mid;
      else
         hi = mid;
   }
   index = lo;
   return true;
}

bool CodeBlock::findBreakLine(U32 ip, U32 &line, U32 &instruction)
{
   U32 index;
   if (!findPair(lineBreakPairs, lineBreakPairCount, ip, index))
   {
      line = 0;
      instruction = Invalid;
      return false;
   }
   const LinePair &pair = lineBreakPairs[index];
   if (linePairsPacked)
   {
      line = pair.instLine >> 8;
      instruction = pair.instLine & 0xFF;
   }
   else
   {
      line = pair.instLine;
      instruction = U32(code[pair.ip]);
   }
   return true;
}

// Positions after the last recorded statement still belong to it.
const char *CodeBlock::getFileLine(U32 ip)
{
   static char buffer[256];
   U32 line = 0;
   U32 index;
   if (lineBreakPairCount && ip > lineBreakPairs[lineBreakPairCount - 1].ip)
      ip = lineBreakPairs[lineBreakPairCount - 1].ip;
   if (findPair(lineBreakPairs, lineBreakPairCount, ip, index))
      line = linePairsPacked ? lineBreakPairs[index].instLine >> 8 : lineBreakPairs[index].instLine;
   dSprintf(buffer, sizeof(buffer), "%s (%d)", name ? name : "<input>", S32(line));
   return buffer;
}

//-----------------------------------------------------------------------------
// Console seam
//-----------------------------------------------------------------------------

static const char *hookCompileExec(StringTableEntry fileName, const char *script, bool pureStmtsOnly)
{
   CodeBlock *block = new CodeBlock;
   return block->compileExec(fileName, script, false, pureStmtsOnly);
}

static const char *hookExec(CodeBlock *code, U32 ip, const char *functionName, Namespace *thisNamespace,
                            U32 argc, const char **argv, bool noCalls, bool pureStmtsOnly)
{
   return code->exec(ip, functionName, thisNamespace, argc, argv, noCalls, pureStmtsOnly);
}

static void hookIncRefCount(CodeBlock *code)
{
   code->incRefCount();
}

static void hookDecRefCount(CodeBlock *code)
{
   code->decRefCount();
}

static const ConsoleScriptHooks sgScriptHooks =
{
   hookCompileExec, hookExec, hookIncRefCount, hookDecRefCount
};

// Installed when the program starts, so Con::evaluate reaches the compiler.
static struct ScriptHookInstaller
{
   ScriptHookInstaller() { Con::installScriptHooks(&sgScriptHooks); }
} sgScriptHookInstaller;
