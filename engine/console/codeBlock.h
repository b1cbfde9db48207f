//-----------------------------------------------------------------------------
// Code block: one compiled unit of script.
//
// A block holds the code words of the stack machine, its string and float
// constants (global ones for top-level code, function ones for function
// bodies) and the line table that maps code positions back to source lines.
// Blocks come from compiling text in memory (compileExec) or from a compiled
// file (read); compile writes such a file.
//
// Code words are pointer-sized in memory, because identifier operands hold
// interned-string pointers and resolved calls hold namespace entries. The
// compiled file keeps 32-bit words: identifier words are written as 0 and
// patched from the file's fix-up list on load.
//-----------------------------------------------------------------------------
#ifndef _EF_CODEBLOCK_H_
#define _EF_CODEBLOCK_H_

#include <cstdint>

#include "platform/types.h"

typedef const char *StringTableEntry;
typedef uintptr_t CodeWord;

class Stream;
class Namespace;

/// One line-table record: a statement's source line and its first code word.
/// After calcBreakList, instLine holds line << 8 | the opcode found at ip.
struct LinePair
{
   U32 instLine;
   U32 ip;
};

class CodeBlock
{
public:
   StringTableEntry name;              // source file name, or null
   char            *globalStrings;     // top-level string constants
   char            *functionStrings;   // function-body string constants
   U32              globalStringsSize; // bytes in globalStrings
   U32              functionStringsSize;
   F64             *globalFloats;      // top-level float constants
   F64             *functionFloats;    // function-body float constants
   U32              globalFloatsCount;
   U32              functionFloatsCount;
   U32              codeSize;          // code words, the final Return included
   CodeWord        *code;              // code words, then the line pairs
   U32              refCount;          // running executions and namespace entries
   U32              lineBreakPairCount;
   LinePair        *lineBreakPairs;    // in the storage just after the last code word
   U32              breakListSize;
   U32             *breakList;         // runs: lines without code, then lines with code
   bool             linePairsPacked;   // calcBreakList has packed instLine
   bool             localsResolved;    // the in-memory local-slot rewrite is done (localSlots.h)
   CodeBlock       *nextFile;          // next named block

   static CodeBlock *codeBlockList;    // every named block

   /// Version word of compiled files.
   static constexpr U32 FileVersion = 84;

   CodeBlock();                        // empty, unnamed, unlisted
   ~CodeBlock();                       // unlists a named block and frees its tables

   void addToCodeList();               // enter a named block in codeBlockList
   void removeFromCodeList();          // leave codeBlockList; harmless when not in it
   static CodeBlock *find(StringTableEntry name); // the listed block of that name, or null

   void incRefCount();                 // one more holder
   void decRefCount();                 // one fewer; deletes the block at zero

   /// Compiles script and runs it at once; returns the run's result ("" when
   /// nothing was compiled). The block must be new; it deletes itself when
   /// nothing holds it after the run.
   const char *compileExec(StringTableEntry fileName, const char *script, bool noCalls, bool pureStmtsOnly);

   /// Compiles script into this new block without running it; false when the
   /// script produced no statement.
   bool compileText(StringTableEntry fileName, const char *script, bool pureStmtsOnly);

   /// Compiles script into the compiled file codeFileName; false on a syntax
   /// error, a compiler fault or when the file cannot be written.
   bool compile(const char *codeFileName, StringTableEntry fileName, const char *script, bool pureStmtsOnly);

   /// Compiles script into the bytes of a compiled file (version word first).
   /// Returns false on a syntax error or a compiler fault.
   static bool compileToImage(StringTableEntry fileName, const char *script, bool pureStmtsOnly,
                              U8 *&image, U32 &imageSize);

   /// Loads a compiled file whose version word the caller has read and checked.
   /// A damaged or truncated file is refused with a console error.
   bool read(StringTableEntry fileName, Stream &stream);

   /// As read, from the bytes that follow the version word.
   bool readImage(StringTableEntry fileName, const U8 *data, U32 size);

   /// Runs the block from ip (the interpreter; see compiledEval.cc).
   const char *exec(U32 ip, const char *functionName, Namespace *thisNamespace, U32 argc,
                    const char **argv, bool noCalls, bool pureStmtsOnly);

   const char *getFileLine(U32 ip);    // "file (line)" of the statement at or before ip
   bool findBreakLine(U32 ip, U32 &line, U32 &instruction); // line and opcode at or before ip
   void calcBreakList();               // build breakList and pack the line pairs
   void setAllBreaks();                // write Breakpoint at every recorded position
   void clearAllBreaks();              // put the saved opcodes back

private:
   bool keepsFrame(U32 ip);            // the finished call of the function at ip may keep its frame
   void freeContents();                // release tables, code and break list
   CodeBlock(const CodeBlock &) = delete;
   CodeBlock &operator=(const CodeBlock &) = delete;
};

#endif // _EF_CODEBLOCK_H_
