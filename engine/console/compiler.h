//-----------------------------------------------------------------------------
// Script compiler: opcodes, constant tables and the state shared by the
// syntax-tree passes.
//
// Compilation is two passes over the tree. The sizing pass (precompile*)
// counts the words of every node, picks each expression's value type and
// enters constants in the tables; the emitting pass (compile*) writes the
// words. Both passes must agree word for word, so every node's sizing and
// emitting code sit side by side in astNodes.cc.
//-----------------------------------------------------------------------------
#ifndef _EF_COMPILER_H_
#define _EF_COMPILER_H_

#include "platform/types.h"
#include "console/ast.h"
#include "console/codeBlock.h"
#include "core/dataChunker.h"

namespace Compiler
{
   /// Opcodes of the stack machine; every instruction is one opcode word and
   /// its operand words.
   enum CompiledInstructions
   {
      DeclareFunction = 0,       // name, namespace, package, has-body, end, n, n parameter names
      CreateObject,              // parent name, data-block flag, failure position
      Unused2,
      Unused3,
      AddObject,                 // place-at-root flag
      EndObject,                 // keep-id flag
      JumpIfFloatZero,           // target
      JumpIfUintZero,            // target
      JumpIfFloatNonzero,        // target
      JumpIfUintNonzero,         // target
      JumpIfZeroKeep,            // target
      JumpIfNonzeroKeep,         // target
      Jump,                      // target
      Return,
      FloatEqual,
      FloatGreater,
      FloatGreaterEqual,
      FloatLess,
      FloatLessEqual,
      FloatNotEqual,
      UintXor,
      UintModulo,
      UintAnd,
      UintOr,
      UintNot,
      FloatNot,
      UintComplement,
      UintShiftRight,
      UintShiftLeft,
      UintLogicalAnd,            // not emitted
      UintLogicalOr,             // not emitted
      FloatAdd,
      FloatSubtract,
      FloatMultiply,
      FloatDivide,
      FloatNegate,
      SelectVariable,            // variable name
      SelectVariableCreate,      // variable name
      SelectVariableByString,
      SelectVariableByStringCreate,
      LoadVariableUint,
      LoadVariableFloat,
      LoadVariableString,
      StoreVariableUint,
      StoreVariableFloat,
      StoreVariableString,
      SelectObject,
      SelectNewObject,
      SelectField,               // field name
      SelectFieldIndex,
      LoadFieldUint,
      LoadFieldFloat,
      LoadFieldString,
      StoreFieldUint,
      StoreFieldFloat,
      StoreFieldString,
      StringToUint,
      StringToFloat,
      StringToNone,
      FloatToUint,
      FloatToString,
      FloatToNone,
      UintToFloat,
      UintToString,
      UintToNone,
      PushUint,                  // the value
      PushFloat,                 // float table index
      PushTaggedString,          // string table offset
      PushString,                // string table offset
      PushIdentifier,            // identifier
      CallResolve,               // function name, namespace name, call type
      Call,                      // function name, namespace name or resolved entry, call type
      Unused72,
      AdvanceString,
      AdvanceStringAppendChar,   // the character
      AdvanceStringComma,
      AdvanceStringNul,
      RewindString,
      TerminateRewindString,
      CompareStrings,
      PushArgument,
      PushArgumentFrame,
      Breakpoint,
      Unused83,
      Unused84,
      Invalid,                   // ends a run; also "no instruction" for line lookups
      NumOpcodes
   };

   /// Operand words that follow each fixed-size opcode (DeclareFunction adds n).
   U32 operandCount(U32 opcode);

   /// Opcode converting a value from one type to another; Invalid when none is needed.
   U32 conversionOp(TypeReq src, TypeReq dst);

   //--------------------------------------------------------------------------
   // Constant tables
   //--------------------------------------------------------------------------

   /// String constants, addressed by byte offset in the table built from them.
   struct CompilerStringTable
   {
      struct Entry
      {
         char  *string;          // copy of the text
         U32    start;           // byte offset in the table
         U32    len;             // bytes reserved, terminator included
         bool   tag;             // tagged string: room for a tag number
         Entry *next;
         Entry *nextInBucket;    // index chain, in insertion order
      };

      U32     totalLen;          // bytes used so far
      Entry  *list;              // entries in insertion order
      Entry  *tail;
      U32     count;             // entries in the list
      Entry **buckets;           // index by case-folded text; null when empty
      U32     bucketCount;       // a power of two
      char    buf[256];          // formatting buffer for numbers as text

      void  reset();                                                  // empty the table
      U32   add(const char *str, bool caseSens = true, bool tag = false); // offset of the text, added if absent
      U32   addIntString(S32 value);                                  // offset of "%d" of value
      U32   addFloatString(F64 value);                                // offset of "%g" of value
      U32   lookup(const char *str, bool caseSens, bool &found);      // offset of an entry, no adding
      char *build();                                                  // the table as one byte array (null when empty)

    private:
      Entry *find(const char *str, bool caseSens, bool tag, Entry **last); // first match in list order
      void   growIndex();                                              // double the buckets, chains rebuilt
   };

   /// Float constants, addressed by index.
   struct CompilerFloatTable
   {
      struct Entry
      {
         F64    val;
         U32    index;           // position in the table
         Entry *next;
         Entry *nextInBucket;    // index chain, in insertion order
      };

      U32     count;
      Entry  *list;
      Entry  *tail;
      Entry **buckets;           // index by value; null when empty
      U32     bucketCount;       // a power of two

      void reset();              // empty the table
      U32  add(F64 value);       // index of the value, added if absent
      F64 *build();              // the table as an array (null when empty)

    private:
      void growIndex();          // double the buckets, chains rebuilt
   };

   /// Identifier uses to patch when a compiled file is loaded, grouped by
   /// identifier, both levels in first-use order so output is deterministic.
   struct CompilerIdentTable
   {
      struct Entry
      {
         U32    offset;          // offset of the text in the global string table
         U32    ip;              // code position to patch
         U32    useCount;        // uses chained from this entry, itself included
         Entry *next;            // next distinct identifier
         Entry *nextIdent;       // next use of the same identifier
         Entry *lastUse;         // end of the use chain
         Entry *nextInBucket;    // index chain of distinct identifiers
      };

      Entry  *list;
      Entry  *tail;
      U32     count;             // distinct identifiers
      Entry **buckets;           // distinct identifiers by text offset; null when empty
      U32     bucketCount;       // a power of two

      void reset();                       // empty the table
      void add(StringTableEntry ste, U32 ip); // record one use of ste at ip

    private:
      void growIndex();                   // double the buckets, chains rebuilt
   };

   //--------------------------------------------------------------------------
   // Compiler state
   //--------------------------------------------------------------------------

   extern CompilerStringTable  gGlobalStringTable;
   extern CompilerStringTable  gFunctionStringTable;
   extern CompilerFloatTable   gGlobalFloatTable;
   extern CompilerFloatTable   gFunctionFloatTable;
   extern CompilerStringTable *currentStringTable;   // where constants go now
   extern CompilerFloatTable  *currentFloatTable;
   extern CompilerIdentTable   gIdentTable;
   extern bool                 inFunction;           // compiling a function body
   extern U32                  breakLineCount;       // line pairs counted or written so far
   extern CodeBlock           *curCode;              // the block being compiled
   extern bool                 gRestricted;          // compiling a restricted value expression

   /// Turns an identifier into its code word; in-memory compiles store the
   /// pointer, file compiles record a fix-up and store 0.
   extern CodeWord (*STEtoU32)(StringTableEntry ste, U32 ip);

   CodeWord evalSTEtoU32(StringTableEntry ste, U32 ip);      // the in-memory hook
   CodeWord compileSTEtoU32(StringTableEntry ste, U32 ip);   // the compiled-file hook

   void resetTables();                          // empty every table; global tables current
   void setCurrentTables(bool function);        // function or global tables receive constants
   void precompileIdent(StringTableEntry name); // sizing pass: enter an identifier's text

   /// A string used as a number: its float value, or 1/0 for "true"/"false";
   /// any other text warns that it always evaluates to 0.
   F64 consoleStringToNumber(const char *str, StringTableEntry file = NULL, U32 line = 0);

   /// Whether a top-level statement may produce code under restricted compilation.
   bool isAllowedRestricted(StmtNode *stmt);

   /// Deepest expression or statement nesting the recursive passes accept.
   static const U32 MaxTreeDepth = 1000;

   /// Whether any path through the tree is deeper than limit.
   bool treeTooDeep(StmtNode *list, U32 limit = MaxTreeDepth);

   /// Words of the whole statement list (sizing pass), and the list emitted.
   U32 precompileBlock(StmtNode *block, U32 loopCount);
   U32 compileBlock(StmtNode *block, CodeStream &codeStream, U32 ip, U32 continuePoint, U32 breakPoint);
}

/// The node and table allocator shared by the parser and the compiler,
/// emptied at the start and the end of every compilation.
extern DataChunker consoleAllocator;

/// A piece of consoleAllocator. Sizes are rounded up to 8 bytes so that every
/// piece stays aligned for the pointers and doubles the nodes hold.
inline void *consoleAlloc(U32 size)
{
   return consoleAllocator.alloc(S32((size + 7) & ~7u));
}

#endif // _EF_COMPILER_H_
