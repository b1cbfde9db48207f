//-----------------------------------------------------------------------------
// Syntax tree construction.
//
// The parser's actions make nodes through these alloc functions. Every node
// is built in the compiler's node allocator and stamped with the file and the
// line being scanned at that moment.
//-----------------------------------------------------------------------------
#include <new>

#include "platform/platform.h"
#include "console/ast.h"
#include "console/cmdScan.h"
#include "console/compiler.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "console/cmdgram.h"

// Turns parser actions into tree nodes: each alloc gets a zeroed node from newNode, lets the
// StmtNode constructor stamp it, then stores the operand pointers as given, without copying what
// they point to. Siblings are chained through next, which append extends. A switch needs one more
// step before it is compiled: its cases start as IfStmtNodes holding bare value lists, and
// propagateSwitchExpr turns these into real tests. Fields that an alloc leaves alone stay zero
// until later steps fill them.
StmtNode *statementList = NULL;

// A fresh node in the node allocator, value-initialised so every pointer and
// scratch field starts as null or zero.
template <class T> static T *newNode()
{
   void *mem = consoleAlloc(U32(sizeof(T)));
   // The parentheses in T() matter: they zero the whole object before the base constructor runs,
   // but only while T declares no constructor of its own. Giving a node type one would leave
   // fields its alloc skips, such as package or endOffset, with whatever the memory held.
   return new (mem) T();
}

StmtNode::StmtNode()
   : next(NULL), dbgFileName(CMDGetCurrentFile()), dbgLineNumber(CMDGetCurrentLine()), listTail(NULL)
{
}

// Ignoring the name here lets a caller apply a package to any statement without first checking its
// kind.
void StmtNode::setPackage(StringTableEntry)
{
}

// Walks from the remembered tail, so building a long list stays linear.
void StmtNode::append(StmtNode *node)
{
   // The remembered tail is only a starting point. If nodes were linked through next directly, the
   // loop below steps past them to the real end.
   StmtNode *walk = listTail ? listTail : this;
   while (walk->next)
      walk = walk->next;
   walk->next = node;
   // The added node may head a list of its own, so the tail moves to that list's end. Appending
   // C->D to A->B links C after B and remembers D. A null node changes nothing, but a node already
   // in this list would close a ring and this loop would not end.
   while (walk->next)
      walk = walk->next;
   listTail = walk;
}

// Stores no jump target; compileStmt is handed it as breakPoint.
BreakStmtNode *BreakStmtNode::alloc()
{
   return newNode<BreakStmtNode>();
}

ContinueStmtNode *ContinueStmtNode::alloc()
{
   return newNode<ContinueStmtNode>();
}

ReturnStmtNode *ReturnStmtNode::alloc(ExprNode *expr)
{
   ReturnStmtNode *ret = newNode<ReturnStmtNode>();
   ret->expr = expr;
   return ret;
}

IfStmtNode *IfStmtNode::alloc(S32 lineNumber, ExprNode *testExpr, StmtNode *ifBlock, StmtNode *elseBlock, bool propagate)
{
   IfStmtNode *ret = newNode<IfStmtNode>();
   ret->dbgLineNumber = lineNumber;
   ret->testExpr = testExpr;
   ret->ifBlock = ifBlock;
   ret->elseBlock = elseBlock;
   ret->propagate = propagate;
   return ret;
}

// The case values of one case, chained through next, become one test:
// (e == c1) || ((e == c2) || ...), with string comparisons for switch$. The
// chain is folded from its end, so a long value list costs no recursion.
ExprNode *IfStmtNode::getSwitchOR(ExprNode *left, ExprNode *list, bool string)
{
   // Links run forward only, so the values are gathered before folding from the last. Each item
   // must really be an ExprNode, as the cast is unchecked. The fold takes the list apart, so it
   // cannot be used as a list afterwards.
   Vector<ExprNode *> values;
   for (StmtNode *walk = list; walk; walk = walk->next)
      values.push_back((ExprNode *) walk);

   // Stays null, and is returned so, when the list is empty.
   ExprNode *result = NULL;
   for (U32 i = values.size(); i-- > 0; )
   {
      ExprNode *value = values[i];
      value->next = NULL;   // the value now stands alone as an operand
      ExprNode *test;
      if (string)
         test = StreqExprNode::alloc(left, value, true);
      else
         test = IntBinaryExprNode::alloc(TOK_opEQ, left, value);
      // For values 1, 2, 3 this gives e == 3, then (e == 2) || (e == 3), then (e == 1) || that.
      // The left node is not copied: every comparison points to the same one, so any scratch
      // fields in it are shared.
      result = result ? IntBinaryExprNode::alloc(TOK_opOR, test, result) : test;
   }
   return result;
}

void IfStmtNode::propagateSwitchExpr(ExprNode *left, bool string)
{
   // Before this line testExpr is the bare value list, afterwards the finished test. Run it once
   // per chain: a second run would take the finished test for a case value.
   testExpr = getSwitchOR(left, testExpr, string);
   // The cast is valid only because propagate promises that elseBlock is another IfStmtNode.
   // Without that flag the else block is ordinary statements, and the recursion stops there.
   if (propagate && elseBlock)
      ((IfStmtNode *) elseBlock)->propagateSwitchExpr(left, string);
}

LoopStmtNode *LoopStmtNode::alloc(S32 lineNumber, ExprNode *initExpr, ExprNode *testExpr, ExprNode *endLoopExpr, StmtNode *loopBlock, bool isDoLoop)
{
   LoopStmtNode *ret = newNode<LoopStmtNode>();
   // Replaces the constructor's stamp for the same reason as in IfStmtNode::alloc: the loop body
   // has been parsed already.
   ret->dbgLineNumber = lineNumber;
   ret->testExpr = testExpr;
   ret->initExpr = initExpr;
   ret->endLoopExpr = endLoopExpr;
   ret->loopBlock = loopBlock;
   ret->isDoLoop = isDoLoop;
   return ret;
}

FunctionDeclStmtNode *FunctionDeclStmtNode::alloc(StringTableEntry fnName, StringTableEntry nameSpace, VarNode *args, StmtNode *stmts)
{
   // The package stays null unless setPackage is called on the finished node.
   FunctionDeclStmtNode *ret = newNode<FunctionDeclStmtNode>();
   ret->fnName = fnName;
   ret->nameSpace = nameSpace;
   ret->args = args;
   ret->stmts = stmts;
   return ret;
}

void FunctionDeclStmtNode::setPackage(StringTableEntry packageName)
{
   package = packageName;
}

FloatBinaryExprNode *FloatBinaryExprNode::alloc(S32 op, ExprNode *left, ExprNode *right)
{
   FloatBinaryExprNode *ret = newNode<FloatBinaryExprNode>();
   ret->op = op;
   ret->left = left;
   ret->right = right;
   return ret;
}

IntBinaryExprNode *IntBinaryExprNode::alloc(S32 op, ExprNode *left, ExprNode *right)
{
   // subType and operand stay zero until getSubTypeOperand derives them from op, so they mean
   // nothing yet.
   IntBinaryExprNode *ret = newNode<IntBinaryExprNode>();
   ret->op = op;
   ret->left = left;
   ret->right = right;
   return ret;
}

StreqExprNode *StreqExprNode::alloc(ExprNode *left, ExprNode *right, bool eq)
{
   StreqExprNode *ret = newNode<StreqExprNode>();
   ret->left = left;
   ret->right = right;
   ret->eq = eq;
   return ret;
}

StrcatExprNode *StrcatExprNode::alloc(ExprNode *left, ExprNode *right, S32 appendChar)
{
   StrcatExprNode *ret = newNode<StrcatExprNode>();
   ret->left = left;
   ret->right = right;
   ret->appendChar = appendChar;
   return ret;
}

CommaCatExprNode *CommaCatExprNode::alloc(ExprNode *left, ExprNode *right)
{
   CommaCatExprNode *ret = newNode<CommaCatExprNode>();
   ret->left = left;
   ret->right = right;
   return ret;
}

IntUnaryExprNode *IntUnaryExprNode::alloc(S32 op, ExprNode *expr)
{
   IntUnaryExprNode *ret = newNode<IntUnaryExprNode>();
   ret->op = op;
   ret->expr = expr;
   return ret;
}

FloatUnaryExprNode *FloatUnaryExprNode::alloc(S32 op, ExprNode *expr)
{
   FloatUnaryExprNode *ret = newNode<FloatUnaryExprNode>();
   ret->op = op;
   ret->expr = expr;
   return ret;
}

TTagDerefNode *TTagDerefNode::alloc(ExprNode *expr)
{
   TTagDerefNode *ret = newNode<TTagDerefNode>();
   ret->expr = expr;
   return ret;
}

ConditionalExprNode *ConditionalExprNode::alloc(ExprNode *testExpr, ExprNode *trueExpr, ExprNode *falseExpr)
{
   ConditionalExprNode *ret = newNode<ConditionalExprNode>();
   ret->testExpr = testExpr;
   ret->trueExpr = trueExpr;
   ret->falseExpr = falseExpr;
   return ret;
}

VarNode *VarNode::alloc(StringTableEntry varName, ExprNode *arrayIndex)
{
   VarNode *ret = newNode<VarNode>();
   ret->varName = varName;
   ret->arrayIndex = arrayIndex;
   return ret;
}

IntNode *IntNode::alloc(S32 value)
{
   IntNode *ret = newNode<IntNode>();
   ret->value = value;
   return ret;
}

FloatNode *FloatNode::alloc(F64 value)
{
   FloatNode *ret = newNode<FloatNode>();
   ret->value = value;
   return ret;
}

// Keeps the caller's pointer, so the text must stay in place and unchanged for as long as the node
// is used.
StrConstNode *StrConstNode::alloc(char *str, bool tag)
{
   StrConstNode *ret = newNode<StrConstNode>();
   ret->str = str;
   ret->tag = tag;
   return ret;
}

ConstantNode *ConstantNode::alloc(StringTableEntry value)
{
   ConstantNode *ret = newNode<ConstantNode>();
   ret->value = value;
   return ret;
}

// The index comes before the value here, the reverse of the field order. Both are ExprNode
// pointers, so swapping them would compile without complaint.
AssignExprNode *AssignExprNode::alloc(StringTableEntry varName, ExprNode *arrayIndex, ExprNode *expr)
{
   AssignExprNode *ret = newNode<AssignExprNode>();
   ret->varName = varName;
   ret->expr = expr;
   ret->arrayIndex = arrayIndex;
   return ret;
}

AssignOpExprNode *AssignOpExprNode::alloc(StringTableEntry varName, ExprNode *arrayIndex, ExprNode *expr, S32 op)
{
   AssignOpExprNode *ret = newNode<AssignOpExprNode>();
   ret->varName = varName;
   ret->expr = expr;
   ret->arrayIndex = arrayIndex;
   ret->op = op;
   return ret;
}

FuncCallExprNode *FuncCallExprNode::alloc(StringTableEntry funcName, StringTableEntry nameSpace, ExprNode *args, bool dot)
{
   FuncCallExprNode *ret = newNode<FuncCallExprNode>();
   ret->funcName = funcName;
   ret->nameSpace = nameSpace;
   ret->args = args;
   // The dot is tested first, so a dotted call is a MethodCall whatever its namespace. Otherwise
   // Parent::f, in any letter case, becomes a ParentCall, while Other::f and plain f become
   // FunctionCall. The null test keeps a missing namespace out of the comparison.
   if (dot)
      ret->callType = MethodCall;
   else if (nameSpace && !dStricmp(nameSpace, "Parent"))
      ret->callType = ParentCall;
   else
      ret->callType = FunctionCall;
   return ret;
}

SlotAccessNode *SlotAccessNode::alloc(ExprNode *objectExpr, ExprNode *arrayExpr, StringTableEntry slotName)
{
   SlotAccessNode *ret = newNode<SlotAccessNode>();
   ret->objectExpr = objectExpr;
   ret->arrayExpr = arrayExpr;
   ret->slotName = slotName;
   return ret;
}

SlotAssignNode *SlotAssignNode::alloc(ExprNode *objectExpr, ExprNode *arrayExpr, StringTableEntry slotName, ExprNode *valueExpr)
{
   SlotAssignNode *ret = newNode<SlotAssignNode>();
   ret->objectExpr = objectExpr;
   ret->arrayExpr = arrayExpr;
   ret->slotName = slotName;
   ret->valueExpr = valueExpr;
   return ret;
}

// The slot name comes before the index here, unlike in SlotAssignNode::alloc.
SlotAssignOpNode *SlotAssignOpNode::alloc(ExprNode *objectExpr, StringTableEntry slotName, ExprNode *arrayExpr, S32 op, ExprNode *valueExpr)
{
   SlotAssignOpNode *ret = newNode<SlotAssignOpNode>();
   ret->objectExpr = objectExpr;
   ret->arrayExpr = arrayExpr;
   ret->slotName = slotName;
   ret->op = op;
   ret->valueExpr = valueExpr;
   return ret;
}

ObjectDeclNode *ObjectDeclNode::alloc(ExprNode *classNameExpr, ExprNode *objectNameExpr, ExprNode *argList,
                                      StringTableEntry parentObject, SlotAssignNode *slotDecls,
                                      ObjectDeclNode *subObjects, bool structDecl)
{
   ObjectDeclNode *ret = newNode<ObjectDeclNode>();
   ret->classNameExpr = classNameExpr;
   ret->objectNameExpr = objectNameExpr;
   ret->argList = argList;
   // A missing parent becomes the interned empty name, so readers of the field need no separate
   // null case.
   ret->parentObject = parentObject ? parentObject : StringTable->insert("", false);
   ret->slotDecls = slotDecls;
   ret->subObjects = subObjects;
   ret->structDecl = structDecl;
   return ret;
}
