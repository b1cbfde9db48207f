//-----------------------------------------------------------------------------
// Script syntax tree.
//
// The parser builds these nodes; the compiler walks them twice, once to size
// the code and collect constants (precompile*) and once to emit the words
// (compile*). Every node lives in the compiler's node allocator and is never
// freed alone: the allocator is emptied after each compilation, so nodes have
// no destructors worth running.
//-----------------------------------------------------------------------------
#ifndef _EF_AST_H_
#define _EF_AST_H_

#include "platform/types.h"
#include "console/codeBlock.h"

typedef const char *StringTableEntry;

/// The value type an expression is compiled to produce.
enum TypeReq
{
   TypeReqNone   = 0,
   TypeReqUInt   = 1,
   TypeReqFloat  = 2,
   TypeReqString = 3
};

/// Where the emitting pass writes its words: the block's code, sized by the
/// sizing pass. A write at or past that size is dropped and remembered, so a
/// pass that disagrees with its sizing can never run over the buffer; the
/// caller sees the disagreement in the emitted count and in overflowed().
class CodeStream
{
   CodeWord *mCode;       // the sized code words
   U32       mSize;       // words the sizing pass counted
   bool      mOverflow;   // a write fell past mSize
   CodeWord  mSink;       // receives the dropped writes

public:
   CodeStream(CodeWord *code, U32 size) : mCode(code), mSize(size), mOverflow(false), mSink(0) {}

   /// The word at ip, or a scratch word when ip lies past the sized code.
   CodeWord &operator[](U32 ip)
   {
      if (ip < mSize)
         return mCode[ip];
      mOverflow = true;
      mSink = 0;
      return mSink;
   }

   U32  size() const { return mSize; }           // words the stream holds
   bool overflowed() const { return mOverflow; } // whether any write was dropped
};

//-----------------------------------------------------------------------------
// Statements
//-----------------------------------------------------------------------------

struct StmtNode
{
   StmtNode        *next;            // next statement; expressions chain argument and case lists with it
   StringTableEntry dbgFileName;     // file being parsed when the node was made
   S32              dbgLineNumber;   // line when made, or the line of the keyword that began it
   StmtNode        *listTail;        // on a list's first node: its last node, so appending is no walk

   StmtNode();
   virtual ~StmtNode() {}

   virtual U32  precompileStmt(U32 loopCount) = 0;                               // words this statement emits
   virtual U32  compileStmt(CodeStream &codeStream, U32 ip, U32 continuePoint, U32 breakPoint) = 0; // emit; returns next ip
   virtual void setPackage(StringTableEntry packageName);                        // only function definitions keep it

   void append(StmtNode *node);      // link node at the end of this list
   void addBreakCount();             // sizing pass: count a line pair when inside a function
   void addBreakLine(U32 ip);        // emitting pass: record (line, ip) when inside a function
};

struct BreakStmtNode : StmtNode
{
   static BreakStmtNode *alloc();
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeStream &codeStream, U32 ip, U32 continuePoint, U32 breakPoint) override;
};

struct ContinueStmtNode : StmtNode
{
   static ContinueStmtNode *alloc();
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeStream &codeStream, U32 ip, U32 continuePoint, U32 breakPoint) override;
};

struct ExprNode;

struct ReturnStmtNode : StmtNode
{
   ExprNode *expr;                   // null for a bare return

   static ReturnStmtNode *alloc(ExprNode *expr);
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeStream &codeStream, U32 ip, U32 continuePoint, U32 breakPoint) override;
};

struct IfStmtNode : StmtNode
{
   ExprNode *testExpr;
   StmtNode *ifBlock;
   StmtNode *elseBlock;              // null without else
   U32       endifOffset;            // compiler scratch: words up to the end
   U32       elseOffset;             // compiler scratch: words up to the else part
   bool      integer;                // compiler scratch: test compiled as integer
   bool      propagate;              // the else block is the next case of a switch

   static IfStmtNode *alloc(S32 lineNumber, ExprNode *testExpr, StmtNode *ifBlock, StmtNode *elseBlock, bool propagate);
   void propagateSwitchExpr(ExprNode *left, bool string); // distribute a switch expression down a case chain
   ExprNode *getSwitchOR(ExprNode *left, ExprNode *list, bool string); // (e == c1) || ((e == c2) || ...)
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeStream &codeStream, U32 ip, U32 continuePoint, U32 breakPoint) override;
};

struct LoopStmtNode : StmtNode
{
   ExprNode *testExpr;
   ExprNode *initExpr;               // null for while
   ExprNode *endLoopExpr;            // null for while
   StmtNode *loopBlock;
   bool      isDoLoop;               // always false: the language has no do-loop
   U32       breakOffset;            // compiler scratch
   U32       continueOffset;         // compiler scratch
   U32       loopBlockStartOffset;   // compiler scratch
   bool      integer;                // compiler scratch: test compiled as integer

   static LoopStmtNode *alloc(S32 lineNumber, ExprNode *initExpr, ExprNode *testExpr, ExprNode *endLoopExpr, StmtNode *loopBlock, bool isDoLoop);
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeStream &codeStream, U32 ip, U32 continuePoint, U32 breakPoint) override;
};

struct VarNode;

struct FunctionDeclStmtNode : StmtNode
{
   StringTableEntry fnName;
   StringTableEntry nameSpace;       // null for a global function
   VarNode         *args;            // parameters
   StmtNode        *stmts;           // body
   StringTableEntry package;         // null outside packages
   U32              endOffset;       // compiler scratch
   U32              argc;            // compiler scratch

   static FunctionDeclStmtNode *alloc(StringTableEntry fnName, StringTableEntry nameSpace, VarNode *args, StmtNode *stmts);
   U32  precompileStmt(U32 loopCount) override;
   U32  compileStmt(CodeStream &codeStream, U32 ip, U32 continuePoint, U32 breakPoint) override;
   void setPackage(StringTableEntry packageName) override;
};

//-----------------------------------------------------------------------------
// Expressions
//-----------------------------------------------------------------------------

struct ExprNode : StmtNode
{
   U32 precompileStmt(U32 loopCount) override;       // expression statement: a line pair and the value as none
   U32 compileStmt(CodeStream &codeStream, U32 ip, U32 continuePoint, U32 breakPoint) override;

   virtual U32     precompile(TypeReq type) = 0;     // words to produce the value as type
   virtual U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) = 0; // emit; returns next ip
   virtual TypeReq getPreferredType() = 0;           // the type the node produces naturally
};

struct BinaryExprNode : ExprNode
{
   S32       op;                     // character code, or the token code of a multi-character operator
   ExprNode *left;
   ExprNode *right;
};

struct FloatBinaryExprNode : BinaryExprNode
{
   static FloatBinaryExprNode *alloc(S32 op, ExprNode *left, ExprNode *right);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct IntBinaryExprNode : BinaryExprNode
{
   TypeReq subType;                  // compiler scratch: operand type
   U32     operand;                  // compiler scratch: the opcode

   static IntBinaryExprNode *alloc(S32 op, ExprNode *left, ExprNode *right);
   void    getSubTypeOperand();      // choose operand type and opcode from op
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct StreqExprNode : BinaryExprNode
{
   bool eq;                          // true for $=, false for !$=

   static StreqExprNode *alloc(ExprNode *left, ExprNode *right, bool eq);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct StrcatExprNode : BinaryExprNode
{
   S32 appendChar;                   // 0, newline, tab or space between the operands

   static StrcatExprNode *alloc(ExprNode *left, ExprNode *right, S32 appendChar);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct CommaCatExprNode : BinaryExprNode
{
   static CommaCatExprNode *alloc(ExprNode *left, ExprNode *right);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct IntUnaryExprNode : ExprNode
{
   S32       op;                     // '!' or '~'
   ExprNode *expr;
   bool      integer;                // compiler scratch: operand compiled as integer

   static IntUnaryExprNode *alloc(S32 op, ExprNode *expr);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct FloatUnaryExprNode : ExprNode
{
   S32       op;                     // '-'
   ExprNode *expr;

   static FloatUnaryExprNode *alloc(S32 op, ExprNode *expr);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct TTagDerefNode : ExprNode
{
   ExprNode *expr;

   static TTagDerefNode *alloc(ExprNode *expr);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct ConditionalExprNode : ExprNode
{
   ExprNode *testExpr;
   ExprNode *trueExpr;
   ExprNode *falseExpr;
   bool      integer;                // compiler scratch: test compiled as integer

   static ConditionalExprNode *alloc(ExprNode *testExpr, ExprNode *trueExpr, ExprNode *falseExpr);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct VarNode : ExprNode
{
   StringTableEntry varName;         // with its $ or %
   ExprNode        *arrayIndex;      // null when not indexed

   static VarNode *alloc(StringTableEntry varName, ExprNode *arrayIndex);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct IntNode : ExprNode
{
   S32 value;
   U32 index;                        // compiler scratch: constant table position

   static IntNode *alloc(S32 value);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct FloatNode : ExprNode
{
   F64 value;
   U32 index;                        // compiler scratch

   static FloatNode *alloc(F64 value);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct StrConstNode : ExprNode
{
   char *str;
   F64   fVal;                       // compiler scratch: numeric value
   U32   index;                      // compiler scratch
   bool  tag;                        // written with apostrophes

   static StrConstNode *alloc(char *str, bool tag);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct ConstantNode : ExprNode
{
   StringTableEntry value;           // a bare word, used as its own name
   F64              fVal;            // compiler scratch
   U32              index;           // compiler scratch

   static ConstantNode *alloc(StringTableEntry value);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct AssignExprNode : ExprNode
{
   StringTableEntry varName;
   ExprNode        *expr;
   ExprNode        *arrayIndex;
   TypeReq          subType;         // compiler scratch

   static AssignExprNode *alloc(StringTableEntry varName, ExprNode *arrayIndex, ExprNode *expr);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

/// Parser record of an assignment suffix: the operator token and its value.
struct AssignDecl
{
   S32       token;
   ExprNode *expr;
   bool      integer;
};

struct AssignOpExprNode : ExprNode
{
   StringTableEntry varName;
   ExprNode        *expr;
   ExprNode        *arrayIndex;
   S32              op;
   U32              operand;         // compiler scratch: the opcode
   TypeReq          subType;         // compiler scratch

   static AssignOpExprNode *alloc(StringTableEntry varName, ExprNode *arrayIndex, ExprNode *expr, S32 op);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct FuncCallExprNode : ExprNode
{
   StringTableEntry funcName;
   StringTableEntry nameSpace;       // null when not given
   ExprNode        *args;
   U32              callType;        // FunctionCall, MethodCall or ParentCall

   enum { FunctionCall, MethodCall, ParentCall };

   static FuncCallExprNode *alloc(StringTableEntry funcName, StringTableEntry nameSpace, ExprNode *args, bool dot);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

/// Parser record of a field access: object, field name and index.
struct SlotDecl
{
   ExprNode        *object;
   StringTableEntry slotName;
   ExprNode        *array;
};

struct SlotAccessNode : ExprNode
{
   ExprNode        *objectExpr;
   ExprNode        *arrayExpr;       // null when not indexed
   StringTableEntry slotName;

   static SlotAccessNode *alloc(ExprNode *objectExpr, ExprNode *arrayExpr, StringTableEntry slotName);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct SlotAssignNode : ExprNode
{
   ExprNode        *objectExpr;      // null inside object bodies
   ExprNode        *arrayExpr;
   StringTableEntry slotName;
   ExprNode        *valueExpr;       // one expression, or a list for the braced form

   static SlotAssignNode *alloc(ExprNode *objectExpr, ExprNode *arrayExpr, StringTableEntry slotName, ExprNode *valueExpr);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct SlotAssignOpNode : ExprNode
{
   ExprNode        *objectExpr;
   ExprNode        *arrayExpr;
   StringTableEntry slotName;
   S32              op;
   ExprNode        *valueExpr;
   U32              operand;         // compiler scratch: the opcode
   TypeReq          subType;         // compiler scratch

   static SlotAssignOpNode *alloc(ExprNode *objectExpr, StringTableEntry slotName, ExprNode *arrayExpr, S32 op, ExprNode *valueExpr);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

struct ObjectDeclNode : ExprNode
{
   ExprNode        *classNameExpr;
   StringTableEntry parentObject;    // interned empty name when none
   ExprNode        *objectNameExpr;
   ExprNode        *argList;
   SlotAssignNode  *slotDecls;
   ObjectDeclNode  *subObjects;
   bool             structDecl;      // declared with datablock
   U32              failOffset;      // compiler scratch

   static ObjectDeclNode *alloc(ExprNode *classNameExpr, ExprNode *objectNameExpr, ExprNode *argList,
                                StringTableEntry parentObject, SlotAssignNode *slotDecls,
                                ObjectDeclNode *subObjects, bool structDecl);
   U32     precompileSubObject(bool root);                       // words of the object body
   U32     compileSubObject(CodeStream &codeStream, U32 ip, bool root);
   U32     precompile(TypeReq type) override;
   U32     compile(CodeStream &codeStream, U32 ip, TypeReq type) override;
   TypeReq getPreferredType() override;
};

/// Parser record of an object body: fields first, then child objects.
struct ObjectBlockDecl
{
   SlotAssignNode *slots;
   ObjectDeclNode *decls;
};

/// Top-level statements of the last parse, in source order.
extern StmtNode *statementList;

#endif // _EF_AST_H_
