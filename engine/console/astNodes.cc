//-----------------------------------------------------------------------------
// Syntax tree passes: sizing and emitting for every node.
//
// For each node the sizing pass (precompile*) and the emitting pass
// (compile*) stand next to each other and must produce the same number of
// words for the same type request. Expressions are asked for the type their
// user needs; a node either produces it directly or produces its natural type
// and then the conversion opcode.
//-----------------------------------------------------------------------------
#include "platform/platform.h"
#include "console/ast.h"
#include "console/compiler.h"
#include "console/console.h"
#include "core/stringTable.h"
#include "console/cmdgram.h"

using namespace Compiler;

//-----------------------------------------------------------------------------
// Helpers
//-----------------------------------------------------------------------------

// The name warnings give the text a node came from: typed or evaluated text
// has no file, and goes by "<input>" as in the interpreter's own messages.
static inline const char *sourceName(StringTableEntry file)
{
   return file ? file : "<input>";
}

// Sizing half of the pair with emitConversion: it must answer 1 in exactly the cases where that
// writes a word. TypeReqNone counts as a type of its own, so a value nobody uses still costs one
// word after it; "1 + 2" as a statement is 2 + 2 + 1 + 1 = 6 words.
static inline U32 conversionSize(TypeReq from, TypeReq to)
{
   return from != to ? 1 : 0;
}

static inline U32 emitConversion(CodeStream &codeStream, U32 ip, TypeReq from, TypeReq to)
{
   if (from != to)
      codeStream[ip++] = conversionOp(from, to);
   return ip;
}

// The ip passed to STEtoU32 is that of the word being written, so a name must be emitted straight
// at its final place. The sizing pass announces the same name with precompileIdent, which adds
// nothing to the size; callers count the word themselves.
static inline U32 emitIdent(CodeStream &codeStream, U32 ip, StringTableEntry ste)
{
   codeStream[ip] = STEtoU32(ste, ip);
   return ip + 1;
}

// A value truncated toward zero into a 32-bit word; values outside the 64-bit
// range (and NaN) become 0 instead of undefined behaviour.
static U32 truncToWord(F64 value)
{
   // The test is written as a negation so that NaN, for which both comparisons are false, also
   // takes the zero path.
   if (!(value > -9.2e18 && value < 9.2e18))
      return 0;
   // Going through S64 gives negative and large values a defined wrap: -1.5 becomes -1 and then
   // 0xFFFFFFFF, and 4294967297.0 becomes 1. A direct cast of a negative double to an unsigned
   // type would be undefined.
   return U32(S64(value));
}

// Matches on the first seven characters, both colons included, so "$HostName" does not qualify. A
// null name gives false.
static bool isHostVariable(StringTableEntry name)
{
   return name && !dStrnicmp(name, "$Host::", 7);
}

// Under restricted compilation a disallowed sub-expression becomes the zero of
// the type its user asked for, so the value stacks stay balanced.
static U32 precompileNeutral(TypeReq type)
{
   // The constants are entered in the tables already while sizing. There is no node field to keep
   // an index in, so compileNeutral calls add again with the same constant to learn where it is.
   switch (type)
   {
      case TypeReqUInt:   return 2;
      case TypeReqFloat:  currentFloatTable->add(0);  return 2;
      case TypeReqString: currentStringTable->add(""); return 2;
      default:            return 0;
   }
}

// Writes two words for each type that precompileNeutral counts as two, and none for TypeReqNone,
// where the user expects no value on a stack.
static U32 compileNeutral(CodeStream &codeStream, U32 ip, TypeReq type)
{
   switch (type)
   {
      case TypeReqUInt:
         codeStream[ip++] = PushUint;
         codeStream[ip++] = 0;
         break;
      case TypeReqFloat:
         codeStream[ip++] = PushFloat;
         codeStream[ip++] = currentFloatTable->add(0);
         break;
      case TypeReqString:
         codeStream[ip++] = PushString;
         codeStream[ip++] = currentStringTable->add("");
         break;
      default:
         break;
   }
   return ip;
}

// The type and opcode of a compound assignment's operator.
static void getAssignOpTypeOp(S32 op, TypeReq &type, U32 &operand)
{
   // Shared by the sizing passes and by getPreferredType of the compound assignments, so the type
   // announced to an enclosing expression is the type the operation is really done in.
   switch (op)
   {
      case '+': type = TypeReqFloat; operand = FloatAdd;       break;
      case '-': type = TypeReqFloat; operand = FloatSubtract;  break;
      case '*': type = TypeReqFloat; operand = FloatMultiply;  break;
      case '/': type = TypeReqFloat; operand = FloatDivide;    break;
      case '%': type = TypeReqUInt;  operand = UintModulo;     break;
      case '&': type = TypeReqUInt;  operand = UintAnd;        break;
      case '^': type = TypeReqUInt;  operand = UintXor;        break;
      case '|': type = TypeReqUInt;  operand = UintOr;         break;
      case TOK_opSHL: type = TypeReqUInt; operand = UintShiftLeft;  break;
      case TOK_opSHR: type = TypeReqUInt; operand = UintShiftRight; break;
      default:  type = TypeReqFloat; operand = FloatAdd;       break;
   }
}

// The test of an if, loop or conditional: integer when it prefers integer.
static inline bool testIsInteger(ExprNode *test)
{
   // Everything that does not prefer an integer is tested as a float, including plain variables
   // and fields, which prefer TypeReqNone. A variable holding 0.5 is therefore tested as 0.5 and
   // not as an integer.
   return test->getPreferredType() == TypeReqUInt;
}

// Words of an indexed variable selection: PushIdentifier name, AdvanceString,
// the index as string, RewindString, the select opcode.
static U32 precompileIndexedSelect(StringTableEntry varName, ExprNode *arrayIndex)
{
   // Sizes only; the matching words come from compileIndexedSelect. For $cell[3] the index is a
   // two-word string push, giving 2 + 1 + 2 + 1 + 1 = 7 words before any load or store.
   precompileIdent(varName);
   return 2 + 1 + arrayIndex->precompile(TypeReqString) + 1 + 1;
}

// The base name and the index text are built one after the other on the string stack and joined by
// RewindString, so the select opcode finds the full variable name as the current string. Readers
// pass SelectVariableByString and assignments the Create form; both take one word, so the size
// does not depend on it.
static U32 compileIndexedSelect(CodeStream &codeStream, U32 ip, StringTableEntry varName, ExprNode *arrayIndex, U32 selectOp)
{
   codeStream[ip++] = PushIdentifier;
   ip = emitIdent(codeStream, ip, varName);
   codeStream[ip++] = AdvanceString;
   ip = arrayIndex->compile(codeStream, ip, TypeReqString);
   codeStream[ip++] = RewindString;
   codeStream[ip++] = selectOp;
   return ip;
}

//-----------------------------------------------------------------------------
// Line pairs
//-----------------------------------------------------------------------------

void StmtNode::addBreakCount()
{
   // Has to be reached as often in the sizing pass as addBreakLine is in the emitting pass,
   // because the total is what the pair table is sized by.
   if (inFunction)
      breakLineCount++;
}

void StmtNode::addBreakLine(U32 ip)
{
   if (!inFunction)
      return;
   // The counter that totals the pairs while sizing serves here as the next free index, so it must
   // be back at zero when emitting starts. It advances even when the pair below is dropped.
   U32 index = breakLineCount++;
   // Without a code block, without a table, or past its counted size the pair is skipped; the
   // emitted code itself is unaffected.
   if (curCode && curCode->lineBreakPairs && index < curCode->lineBreakPairCount)
   {
      curCode->lineBreakPairs[index].instLine = U32(dbgLineNumber);
      curCode->lineBreakPairs[index].ip = ip;
   }
}

//-----------------------------------------------------------------------------
// Statements
//-----------------------------------------------------------------------------

U32 BreakStmtNode::precompileStmt(U32 loopCount)
{
   // The number of enclosing loops decides whether the statement exists at all. Outside a loop it
   // takes no words and no line pair, and the emitting pass has to agree.
   if (loopCount)
   {
      addBreakCount();
      return 2;
   }
   Con::warnf(ConsoleLogEntry::General, "%s (%d): break outside of loop... ignoring.", sourceName(dbgFileName), dbgLineNumber);
   return 0;
}

U32 BreakStmtNode::compileStmt(CodeStream &codeStream, U32 ip, U32, U32 breakPoint)
{
   // Zero stands for "not in a loop". A real break point can't be zero, since a loop's breakOffset
   // is at least 4 (two conditional jumps of two words each), so this test matches the loopCount
   // test of the sizing pass.
   if (breakPoint)
   {
      addBreakLine(ip);
      codeStream[ip++] = Jump;
      codeStream[ip++] = breakPoint;
   }
   return ip;
}

// Counts its words and line pair under the same condition as break, so that a stray continue warns
// once here and vanishes from the code.
U32 ContinueStmtNode::precompileStmt(U32 loopCount)
{
   if (loopCount)
   {
      addBreakCount();
      return 2;
   }
   Con::warnf(ConsoleLogEntry::General, "%s (%d): continue outside of loop... ignoring.", sourceName(dbgFileName), dbgLineNumber);
   return 0;
}

U32 ContinueStmtNode::compileStmt(CodeStream &codeStream, U32 ip, U32 continuePoint, U32)
{
   // A loop's continue point lies at least two words into the code, after the first conditional
   // jump, so zero is free to mean that there is no loop.
   if (continuePoint)
   {
      addBreakLine(ip);
      codeStream[ip++] = Jump;
      codeStream[ip++] = continuePoint;
   }
   return ip;
}

// A line pair is counted even when the expression then emits nothing, as for a bare variable name.
// compileStmt records one under the same condition, which keeps the two counts equal.
U32 ExprNode::precompileStmt(U32)
{
   addBreakCount();
   return precompile(TypeReqNone);
}

// The pair is recorded before the expression is emitted, so it holds the ip of the statement's
// first word.
U32 ExprNode::compileStmt(CodeStream &codeStream, U32 ip, U32, U32)
{
   addBreakLine(ip);
   return compile(codeStream, ip, TypeReqNone);
}

U32 ReturnStmtNode::precompileStmt(U32)
{
   addBreakCount();
   // The value is requested as a string whatever its natural type, and Return adds one word:
   // "return 5;" takes 2 + 1 = 3 words. A bare return is the opcode alone.
   return 1 + (expr ? expr->precompile(TypeReqString) : 0);
}

U32 ReturnStmtNode::compileStmt(CodeStream &codeStream, U32 ip, U32, U32)
{
   addBreakLine(ip);
   if (expr)
      ip = expr->compile(codeStream, ip, TypeReqString);
   codeStream[ip++] = Return;
   return ip;
}

// test, JumpIf*Zero else-or-end, then-block [, Jump end, else-block]
U32 IfStmtNode::precompileStmt(U32 loopCount)
{
   addBreakCount();
   // The choice is kept in the node because compileStmt needs the same operand type and the
   // matching jump opcode; a different choice there could change the number of words.
   integer = testIsInteger(testExpr);
   U32 exprSize = testExpr->precompile(integer ? TypeReqUInt : TypeReqFloat);
   U32 ifSize = precompileBlock(ifBlock, loopCount);
   // Without an else part both offsets are the same, so a failed test jumps straight to the end
   // and no Jump is needed after the then-block.
   if (elseBlock)
   {
      U32 elseSize = precompileBlock(elseBlock, loopCount);
      // Offsets count from the statement's first word, as its ip is not known yet. The second 2 is
      // the Jump that ends the then-block. With a 3-word test, a 4-word then-block and a 5-word
      // else-block, elseOffset is 3 + 2 + 4 + 2 = 11 and endifOffset is 16.
      elseOffset = exprSize + 2 + ifSize + 2;
      endifOffset = elseOffset + elseSize;
   }
   else
      elseOffset = endifOffset = exprSize + 2 + ifSize;
   return endifOffset;
}

// The surrounding loop's continue and break points are handed on unchanged to both blocks, so a
// break inside an if leaves the loop around it.
U32 IfStmtNode::compileStmt(CodeStream &codeStream, U32 ip, U32 continuePoint, U32 breakPoint)
{
   U32 start = ip;
   addBreakLine(ip);
   ip = testExpr->compile(codeStream, ip, integer ? TypeReqUInt : TypeReqFloat);
   codeStream[ip++] = integer ? JumpIfUintZero : JumpIfFloatZero;
   // Jump targets are absolute code positions, hence the start added to the offset from the sizing
   // pass.
   codeStream[ip++] = start + elseOffset;
   ip = compileBlock(ifBlock, codeStream, ip, continuePoint, breakPoint);
   if (elseBlock)
   {
      codeStream[ip++] = Jump;
      codeStream[ip++] = start + endifOffset;
      ip = compileBlock(elseBlock, codeStream, ip, continuePoint, breakPoint);
   }
   return ip;
}

// [init], test, JumpIf*Zero break, body, [end], test, JumpIf*Nonzero body
U32 LoopStmtNode::precompileStmt(U32 loopCount)
{
   addBreakCount();
   U32 initSize = initExpr ? initExpr->precompile(TypeReqNone) : 0;
   // The test is sized once although it is emitted twice, before the body and after it. Its
   // scratch fields and warnings are thus produced once, and testSize is added a second time in
   // breakOffset.
   integer = testIsInteger(testExpr);
   U32 testSize = testExpr->precompile(integer ? TypeReqUInt : TypeReqFloat);
   // One level deeper than the loop itself, which is what makes break and continue in the body
   // count their words.
   U32 blockSize = precompileBlock(loopBlock, loopCount + 1);
   U32 endLoopSize = endLoopExpr ? endLoopExpr->precompile(TypeReqNone) : 0;

   // Traced for "for (%i = 0; %i < 10; %i += 1)" with a 10-word body: init 6, test 6 and end 8
   // words. The body starts at 6 + 6 + 2 = 14, continue goes to 24 where the end expression
   // begins, and break goes to 24 + 8 + 6 + 2 = 40.
   loopBlockStartOffset = initSize + testSize + 2;
   continueOffset = loopBlockStartOffset + blockSize;
   breakOffset = continueOffset + endLoopSize + testSize + 2;
   return breakOffset;
}

// The outer continue and break points are left unnamed and unused: the body gets this loop's own
// targets, so break and continue act on the innermost loop.
U32 LoopStmtNode::compileStmt(CodeStream &codeStream, U32 ip, U32, U32)
{
   U32 start = ip;
   TypeReq testType = integer ? TypeReqUInt : TypeReqFloat;
   addBreakLine(ip);
   if (initExpr)
      ip = initExpr->compile(codeStream, ip, TypeReqNone);
   ip = testExpr->compile(codeStream, ip, testType);
   // Guards the first round only; a test that fails at once skips the body and the end expression.
   // Later rounds are decided by the copy of the test at the bottom.
   codeStream[ip++] = integer ? JumpIfUintZero : JumpIfFloatZero;
   codeStream[ip++] = start + breakOffset;
   ip = compileBlock(loopBlock, codeStream, ip, start + continueOffset, start + breakOffset);
   if (endLoopExpr)
      ip = endLoopExpr->compile(codeStream, ip, TypeReqNone);
   // The same nodes are emitted a second time. That works because compile methods only read the
   // scratch left by the sizing pass and do not change it.
   ip = testExpr->compile(codeStream, ip, testType);
   codeStream[ip++] = integer ? JumpIfUintNonzero : JumpIfFloatNonzero;
   // Jumps back to the body and not to the start, so neither the init expression nor the first
   // test runs again.
   codeStream[ip++] = start + loopBlockStartOffset;
   return ip;
}

// DeclareFunction name, namespace, package, has-body, end, n, names; body; Return
U32 FunctionDeclStmtNode::precompileStmt(U32)
{
   precompileIdent(fnName);
   precompileIdent(nameSpace);
   precompileIdent(package);

   argc = 0;
   for (StmtNode *walk = args; walk; walk = walk->next)
      argc++;

   // A function body is compiled without the restriction and with the tables and line pairs meant
   // for functions, even when the code around it is restricted. The restriction is put back
   // afterwards so that the statements that follow are still held to it.
   bool wasRestricted = gRestricted;
   gRestricted = false;
   inFunction = true;
   setCurrentTables(true);
   // The loop count restarts at 0: a break directly in the body has no loop to leave, wherever the
   // declaration stands.
   U32 bodySize = precompileBlock(stmts, 0);
   setCurrentTables(false);
   inFunction = false;
   gRestricted = wasRestricted;

   // The 7 is the fixed header: opcode, three names, has-body flag, end position and parameter
   // count. Then come one word for each parameter, the body and the closing Return; two parameters
   // and a 10-word body give 7 + 2 + 10 + 1 = 20.
   endOffset = 7 + argc + bodySize + 1;
   return endOffset;
}

U32 FunctionDeclStmtNode::compileStmt(CodeStream &codeStream, U32 ip, U32, U32)
{
   U32 start = ip;
   codeStream[ip++] = DeclareFunction;
   ip = emitIdent(codeStream, ip, fnName);
   ip = emitIdent(codeStream, ip, nameSpace);
   ip = emitIdent(codeStream, ip, package);
   // An empty body is marked by 0 here, yet the closing Return is still emitted, as endOffset
   // counts it in either case.
   codeStream[ip++] = stmts ? 1 : 0;
   // The position of the first word after the closing Return, which lets the words of the body be
   // stepped over where the function is declared.
   codeStream[ip++] = start + endOffset;
   codeStream[ip++] = argc;
   for (StmtNode *walk = args; walk; walk = walk->next)
      ip = emitIdent(codeStream, ip, ((VarNode *) walk)->varName);

   // Must set up the same state as the sizing pass. With gRestricted left on, a call would come
   // out as its neutral value here although it was sized as a full call, and every later jump
   // target would be off.
   bool wasRestricted = gRestricted;
   gRestricted = false;
   inFunction = true;
   setCurrentTables(true);
   // Zero for both points tells break and continue that no loop surrounds them, just as the loop
   // count of 0 did while sizing.
   ip = compileBlock(stmts, codeStream, ip, 0, 0);
   setCurrentTables(false);
   inFunction = false;
   gRestricted = wasRestricted;

   // Ends a body that runs off its last statement; it is also emitted after an explicit return.
   codeStream[ip++] = Return;
   return ip;
}

//-----------------------------------------------------------------------------
// Binary operators
//-----------------------------------------------------------------------------

static U32 floatOpcode(S32 op)
{
   // '+' has no case of its own and takes the default.
   switch (op)
   {
      case '-': return FloatSubtract;
      case '*': return FloatMultiply;
      case '/': return FloatDivide;
      default:  return FloatAdd;
   }
}

// The right operand is evaluated first, so the left one ends on top.
U32 FloatBinaryExprNode::precompile(TypeReq type)
{
   // Both operands are requested as floats, whatever they prefer. "1 + 2" wanted as a float is 2 +
   // 2 + 1 = 5 words; wanted as a string it is 6, with the conversion.
   U32 size = right->precompile(TypeReqFloat);
   size += left->precompile(TypeReqFloat);
   return size + 1 + conversionSize(TypeReqFloat, type);
}

U32 FloatBinaryExprNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   // For "7 - 2" the 2 is pushed first and the 7 lands on top, where the opcode takes its left
   // operand. It also means that in "f() - g()" the call to g runs before the call to f.
   ip = right->compile(codeStream, ip, TypeReqFloat);
   ip = left->compile(codeStream, ip, TypeReqFloat);
   codeStream[ip++] = floatOpcode(op);
   return emitConversion(codeStream, ip, TypeReqFloat, type);
}

TypeReq FloatBinaryExprNode::getPreferredType()
{
   return TypeReqFloat;
}

// subType is the type the operands are compiled to; the result is an unsigned integer for every
// operator here, comparisons included.
void IntBinaryExprNode::getSubTypeOperand()
{
   subType = TypeReqUInt;
   switch (op)
   {
      case '^':   operand = UintXor;           break;
      case '%':   operand = UintModulo;        break;
      case '&':   operand = UintAnd;           break;
      case '|':   operand = UintOr;            break;
      // Comparisons work on floats so that fractions count: 2.5 > 2 holds, which it would not
      // after truncating both sides.
      case '<':   operand = FloatLess;         subType = TypeReqFloat; break;
      case '>':   operand = FloatGreater;      subType = TypeReqFloat; break;
      case TOK_opGE:  operand = FloatGreaterEqual; subType = TypeReqFloat; break;
      case TOK_opLE:  operand = FloatLessEqual;    subType = TypeReqFloat; break;
      case TOK_opEQ:  operand = FloatEqual;        subType = TypeReqFloat; break;
      case TOK_opNE:  operand = FloatNotEqual;     subType = TypeReqFloat; break;
      // The logical operators have no arithmetic opcode; operand holds a conditional jump instead,
      // which compile emits between the two operands.
      case TOK_opAND: operand = JumpIfZeroKeep;    break;
      case TOK_opOR:  operand = JumpIfNonzeroKeep; break;
      case TOK_opSHR: operand = UintShiftRight;    break;
      case TOK_opSHL: operand = UintShiftLeft;     break;
      default:    operand = UintOr;            break;
   }
}

U32 IntBinaryExprNode::precompile(TypeReq type)
{
   // Has to come first: the sizes below and the whole emitting pass read subType and operand, and
   // nothing else sets them.
   getSubTypeOperand();
   U32 size;
   // Left operand, jump opcode, jump target, right operand. There is no closing opcode, since
   // whichever operand survives is already the result; "3 && 4" takes 2 + 2 + 2 = 6 words.
   if (op == TOK_opAND || op == TOK_opOR)
      size = left->precompile(TypeReqUInt) + 2 + right->precompile(TypeReqUInt);
   else
   {
      size = right->precompile(subType);
      size += left->precompile(subType);
      size += 1;
   }
   return size + conversionSize(TypeReqUInt, type);
}

U32 IntBinaryExprNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   if (op == TOK_opAND || op == TOK_opOR)
   {
      // Short circuit: the surviving operand is the result.
      ip = left->compile(codeStream, ip, TypeReqUInt);
      // Zero keeps the left value and skips the right operand for &&, nonzero does so for ||. So
      // "0 && f()" never calls f and yields 0, while "3 && 4" yields 4 and "3 || 4" yields 3.
      codeStream[ip++] = operand;
      U32 jumpIp = ip++;
      ip = right->compile(codeStream, ip, TypeReqUInt);
      // The target is known only now, so the reserved word is filled in afterwards. It points
      // before the conversion emitted below, so both paths get their result converted.
      codeStream[jumpIp] = ip;
   }
   else
   {
      ip = right->compile(codeStream, ip, subType);
      ip = left->compile(codeStream, ip, subType);
      codeStream[ip++] = operand;
   }
   return emitConversion(codeStream, ip, TypeReqUInt, type);
}

TypeReq IntBinaryExprNode::getPreferredType()
{
   return TypeReqUInt;
}

U32 StreqExprNode::precompile(TypeReq type)
{
   // Each side costs one more word: the advance that protects the left text, and the comparison
   // after the right one. "a" $= "b" is 2 + 1 + 2 + 1 = 6 words, and the !$= form one more.
   U32 size = left->precompile(TypeReqString) + 1;
   size += right->precompile(TypeReqString) + 1;
   if (!eq)
      size++;
   return size + conversionSize(TypeReqUInt, type);
}

U32 StreqExprNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   ip = left->compile(codeStream, ip, TypeReqString);
   // The left text is closed with a terminator and kept while the right side is built after it.
   // The plain AdvanceString of concatenation is for texts that are to run together, whereas the
   // comparison needs two separate strings.
   codeStream[ip++] = AdvanceStringNul;
   ip = right->compile(codeStream, ip, TypeReqString);
   codeStream[ip++] = CompareStrings;
   // There is one comparison opcode; the negated operator inverts its integer result.
   if (!eq)
      codeStream[ip++] = UintNot;
   return emitConversion(codeStream, ip, TypeReqUInt, type);
}

TypeReq StreqExprNode::getPreferredType()
{
   return TypeReqUInt;
}

U32 StrcatExprNode::precompile(TypeReq type)
{
   U32 size = left->precompile(TypeReqString);
   // A separator needs a second word for the character itself.
   size += appendChar ? 2 : 1;
   size += right->precompile(TypeReqString) + 1;
   // Only number requests cost a conversion. Unlike conversionSize, this counts nothing when the
   // result is unused, so the emitting pass has to test the two number types as well and can't use
   // emitConversion.
   if (type == TypeReqUInt || type == TypeReqFloat)
      size++;
   return size;
}

U32 StrcatExprNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   ip = left->compile(codeStream, ip, TypeReqString);
   if (appendChar)
   {
      codeStream[ip++] = AdvanceStringAppendChar;
      // The cast through U8 keeps the character within 0 to 255, without a sign extended into the
      // upper bits of the word.
      codeStream[ip++] = CodeWord(U8(appendChar));
   }
   else
      codeStream[ip++] = AdvanceString;
   ip = right->compile(codeStream, ip, TypeReqString);
   // Steps back to where the left text began, so that the current string is the joined one.
   codeStream[ip++] = RewindString;
   if (type == TypeReqUInt)
      codeStream[ip++] = StringToUint;
   else if (type == TypeReqFloat)
      codeStream[ip++] = StringToFloat;
   return ip;
}

TypeReq StrcatExprNode::getPreferredType()
{
   return TypeReqString;
}

U32 CommaCatExprNode::precompile(TypeReq type)
{
   U32 size = left->precompile(TypeReqString) + 1;
   size += right->precompile(TypeReqString) + 1;
   // The warning is given while sizing, so a loop test, which is sized once but emitted twice,
   // warns once.
   if (type == TypeReqUInt || type == TypeReqFloat)
   {
      Con::warnf(ConsoleLogEntry::General, "%s (%d): converting comma string to a number... probably wrong.",
                 sourceName(dbgFileName), dbgLineNumber);
      size++;
   }
   return size;
}

U32 CommaCatExprNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   ip = left->compile(codeStream, ip, TypeReqString);
   // One word does the separating here, where StrcatExprNode needs an opcode and a character.
   codeStream[ip++] = AdvanceStringComma;
   ip = right->compile(codeStream, ip, TypeReqString);
   codeStream[ip++] = RewindString;
   if (type == TypeReqUInt)
      codeStream[ip++] = StringToUint;
   else if (type == TypeReqFloat)
      codeStream[ip++] = StringToFloat;
   return ip;
}

TypeReq CommaCatExprNode::getPreferredType()
{
   return TypeReqString;
}

//-----------------------------------------------------------------------------
// Unary operators and the conditional
//-----------------------------------------------------------------------------

U32 IntUnaryExprNode::precompile(TypeReq type)
{
   TypeReq prefType = expr->getPreferredType();
   // For '!' a float or string operand is tested as a float, so !0.5 gives 0 and the fraction is
   // not cut off first. '~' works on bits and always takes an integer. Operands without a
   // preference, such as plain variables, are also read as integers.
   integer = !(op == '!' && (prefType == TypeReqFloat || prefType == TypeReqString));
   U32 size = expr->precompile(integer ? TypeReqUInt : TypeReqFloat) + 1;
   return size + conversionSize(TypeReqUInt, type);
}

U32 IntUnaryExprNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   ip = expr->compile(codeStream, ip, integer ? TypeReqUInt : TypeReqFloat);
   // Every opcode here leaves an unsigned integer, even FloatNot, which is why the conversion
   // below starts from TypeReqUInt in each case.
   if (op == '!')
      codeStream[ip++] = integer ? UintNot : FloatNot;
   else
      codeStream[ip++] = UintComplement;
   return emitConversion(codeStream, ip, TypeReqUInt, type);
}

TypeReq IntUnaryExprNode::getPreferredType()
{
   return TypeReqUInt;
}

U32 FloatUnaryExprNode::precompile(TypeReq type)
{
   // Operand, FloatNegate and a possible conversion: -5 wanted as a float takes 2 + 1 = 3 words,
   // and 4 when wanted as a string.
   return expr->precompile(TypeReqFloat) + 1 + conversionSize(TypeReqFloat, type);
}

U32 FloatUnaryExprNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   ip = expr->compile(codeStream, ip, TypeReqFloat);
   codeStream[ip++] = FloatNegate;
   return emitConversion(codeStream, ip, TypeReqFloat, type);
}

TypeReq FloatUnaryExprNode::getPreferredType()
{
   return TypeReqFloat;
}

// Prefix '*' adds no instruction of its own; its operand is compiled in the
// requested type, so its user always finds a value on the stack it expects.
U32 TTagDerefNode::precompile(TypeReq type)
{
   return expr->precompile(type);
}

U32 TTagDerefNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   return expr->compile(codeStream, ip, type);
}

TypeReq TTagDerefNode::getPreferredType()
{
   return expr->getPreferredType();
}

U32 ConditionalExprNode::precompile(TypeReq type)
{
   // The restriction replaces the whole conditional, so its test and branches are not even visited
   // and leave no constants behind. compile makes the same early exit and must run under the same
   // gRestricted.
   if (gRestricted)
      return precompileNeutral(type);
   integer = testIsInteger(testExpr);
   // Each 2 is a jump and its target: one after the test, one after the true branch. A 3-word test
   // with two 2-word branches comes to 3 + 2 + 2 + 2 + 2 = 11.
   U32 size = testExpr->precompile(integer ? TypeReqUInt : TypeReqFloat) + 2;
   size += trueExpr->precompile(type) + 2;
   size += falseExpr->precompile(type);
   return size;
}

U32 ConditionalExprNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   if (gRestricted)
      return compileNeutral(codeStream, ip, type);
   ip = testExpr->compile(codeStream, ip, integer ? TypeReqUInt : TypeReqFloat);
   codeStream[ip++] = integer ? JumpIfUintZero : JumpIfFloatZero;
   // Both targets are left open and patched once the branches before them are emitted, so no
   // offsets need to be kept in the node.
   U32 falseJump = ip++;
   ip = trueExpr->compile(codeStream, ip, type);
   codeStream[ip++] = Jump;
   U32 endJump = ip++;
   // The false branch begins right after the jump that ends the true one.
   codeStream[falseJump] = ip;
   // Both branches are compiled to the same requested type, so the same stack holds the result
   // whichever one ran, and no conversion follows.
   ip = falseExpr->compile(codeStream, ip, type);
   codeStream[endJump] = ip;
   return ip;
}

TypeReq ConditionalExprNode::getPreferredType()
{
   // The true branch speaks for both; a false branch of another type is converted to whatever is
   // then requested.
   return trueExpr->getPreferredType();
}

//-----------------------------------------------------------------------------
// Variables and constants
//-----------------------------------------------------------------------------

static U32 loadVariableOp(TypeReq type)
{
   switch (type)
   {
      case TypeReqUInt:  return LoadVariableUint;
      case TypeReqFloat: return LoadVariableFloat;
      default:           return LoadVariableString;
   }
}

U32 VarNode::precompile(TypeReq type)
{
   // An unused variable emits nothing at all. That includes its index, so a call inside the
   // brackets is not made when "$a[f()]" stands alone as a statement.
   if (type == TypeReqNone)
      return 0;
   U32 size;
   if (arrayIndex)
      size = precompileIndexedSelect(varName, arrayIndex);
   else
   {
      precompileIdent(varName);
      size = 2;
   }
   // The extra word is the load. A plain variable costs 2 + 1 = 3 words; $cell[3] costs 7 + 1 = 8.
   return size + 1;
}

U32 VarNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   if (type == TypeReqNone)
      return ip;
   // Reading uses the select opcodes without Create; the creating forms are left to the
   // assignments.
   if (arrayIndex)
      ip = compileIndexedSelect(codeStream, ip, varName, arrayIndex, SelectVariableByString);
   else
   {
      codeStream[ip++] = SelectVariable;
      ip = emitIdent(codeStream, ip, varName);
   }
   codeStream[ip++] = loadVariableOp(type);
   return ip;
}

TypeReq VarNode::getPreferredType()
{
   // A variable has no type of its own at compile time. TypeReqNone leaves the choice to the user
   // of the value, which each handle in their own way: tests fall back to float, assignments to
   // the type asked of them and then to string.
   return TypeReqNone;
}

U32 IntNode::precompile(TypeReq type)
{
   if (type == TypeReqNone)
      return 0;
   // Only strings and floats go through a constant table; an integer is carried in the code word
   // itself and leaves index unset.
   if (type == TypeReqString)
      index = currentStringTable->addIntString(value);
   else if (type == TypeReqFloat)
      index = currentFloatTable->add(value);
   return 2;
}

// index refers to the table chosen by the type in the sizing pass, so both passes must ask for the
// same type. Sized as a float and emitted as a string, it would point into the wrong table.
U32 IntNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   switch (type)
   {
      case TypeReqUInt:
         codeStream[ip++] = PushUint;
         codeStream[ip++] = U32(value);
         break;
      case TypeReqFloat:
         codeStream[ip++] = PushFloat;
         codeStream[ip++] = index;
         break;
      case TypeReqString:
         codeStream[ip++] = PushString;
         codeStream[ip++] = index;
         break;
      default:
         break;
   }
   return ip;
}

TypeReq IntNode::getPreferredType()
{
   return TypeReqUInt;
}

U32 FloatNode::precompile(TypeReq type)
{
   if (type == TypeReqNone)
      return 0;
   // As in IntNode, index is valid for the string or float request that set it. An integer request
   // stores nothing here and is worked out while emitting.
   if (type == TypeReqString)
      index = currentStringTable->addFloatString(value);
   else if (type == TypeReqFloat)
      index = currentFloatTable->add(value);
   return 2;
}

U32 FloatNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   switch (type)
   {
      case TypeReqUInt:
         codeStream[ip++] = PushUint;
         // The fraction is dropped at compile time: 2.9 is pushed as 2.
         codeStream[ip++] = truncToWord(value);
         break;
      case TypeReqFloat:
         codeStream[ip++] = PushFloat;
         codeStream[ip++] = index;
         break;
      case TypeReqString:
         codeStream[ip++] = PushString;
         codeStream[ip++] = index;
         break;
      default:
         break;
   }
   return ip;
}

TypeReq FloatNode::getPreferredType()
{
   return TypeReqFloat;
}

U32 StrConstNode::precompile(TypeReq type)
{
   if (type == TypeReqNone)
      return 0;
   if (type == TypeReqString)
      index = currentStringTable->add(str, true, tag);
   else
   {
      // The text is turned into a number once, with the source position passed along, and kept in
      // fVal for the emitting pass. Only a float request also needs a place in the table.
      fVal = consoleStringToNumber(str, dbgFileName, dbgLineNumber);
      if (type == TypeReqFloat)
         index = currentFloatTable->add(fVal);
   }
   return 2;
}

U32 StrConstNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   switch (type)
   {
      case TypeReqString:
         // The tag matters only when the value is used as text; the number requests below push the
         // same words for both kinds of quotes.
         codeStream[ip++] = tag ? PushTaggedString : PushString;
         codeStream[ip++] = index;
         break;
      case TypeReqUInt:
         codeStream[ip++] = PushUint;
         codeStream[ip++] = truncToWord(fVal);
         break;
      case TypeReqFloat:
         codeStream[ip++] = PushFloat;
         codeStream[ip++] = index;
         break;
      default:
         break;
   }
   return ip;
}

TypeReq StrConstNode::getPreferredType()
{
   return TypeReqString;
}

U32 ConstantNode::precompile(TypeReq type)
{
   if (type == TypeReqNone)
      return 0;
   // Used as text, a bare word is treated as a name and not as a string constant: it goes through
   // precompileIdent here and emitIdent later, and index stays unset. Used as a number, it goes
   // through the same conversion as a quoted string.
   if (type == TypeReqString)
      precompileIdent(value);
   else
   {
      fVal = consoleStringToNumber(value, dbgFileName, dbgLineNumber);
      if (type == TypeReqFloat)
         index = currentFloatTable->add(fVal);
   }
   return 2;
}

U32 ConstantNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   switch (type)
   {
      case TypeReqString:
         codeStream[ip++] = PushIdentifier;
         ip = emitIdent(codeStream, ip, value);
         break;
      case TypeReqUInt:
         codeStream[ip++] = PushUint;
         codeStream[ip++] = truncToWord(fVal);
         break;
      case TypeReqFloat:
         codeStream[ip++] = PushFloat;
         codeStream[ip++] = index;
         break;
      default:
         break;
   }
   return ip;
}

TypeReq ConstantNode::getPreferredType()
{
   return TypeReqString;
}

//-----------------------------------------------------------------------------
// Assignments
//-----------------------------------------------------------------------------

static U32 storeVariableOp(TypeReq type)
{
   // TypeReqNone does not arrive here, because AssignExprNode::precompile settles on a real type
   // first.
   switch (type)
   {
      case TypeReqUInt:  return StoreVariableUint;
      case TypeReqFloat: return StoreVariableFloat;
      default:           return StoreVariableString;
   }
}

U32 AssignExprNode::precompile(TypeReq type)
{
   // While restricted, only variables whose names start with $Host:: can be assigned. For others
   // the right-hand side is dropped as well, so a call in it is not made, and the result is the
   // neutral value of the requested type.
   if (gRestricted && !isHostVariable(varName))
      return precompileNeutral(type);

   // The stored type is the value's own if it has one, otherwise the one the user wants, otherwise
   // string. "%x = 5;" stores an integer; "%a = %b;" as a statement has neither and stores a
   // string, while "if (%a = %b)" stores a float, as the test asks for one.
   subType = expr->getPreferredType();
   if (subType == TypeReqNone)
      subType = type;
   if (subType == TypeReqNone)
      subType = TypeReqString;

   U32 size = expr->precompile(subType);
   if (arrayIndex)
   {
      // A string value is kept on the stack below the name while the
      // variable is selected.
      if (subType == TypeReqString)
         size += 2;
      size += precompileIndexedSelect(varName, arrayIndex);
   }
   else
   {
      precompileIdent(varName);
      size += 2;
   }
   // The stored value stays available as the result, so it is converted even for an unused
   // assignment. "%a = %b;" takes 3 for the load, 2 for the select, 1 for the store and 1 for
   // string to none: 7 words.
   return size + 1 + conversionSize(subType, type);
}

U32 AssignExprNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   if (gRestricted && !isHostVariable(varName))
      return compileNeutral(codeStream, ip, type);

   // The value comes before the select because loads and stores act on the currently selected
   // variable. Evaluating "%b" after selecting "%a" would leave "%b" selected and the store would
   // hit the wrong one.
   ip = expr->compile(codeStream, ip, subType);
   if (arrayIndex)
   {
      // Building the indexed name uses the string stack and would overwrite a string value, so the
      // value is stepped over here and brought back after the select. Numbers are not kept there
      // and need neither word.
      if (subType == TypeReqString)
         codeStream[ip++] = AdvanceString;
      ip = compileIndexedSelect(codeStream, ip, varName, arrayIndex, SelectVariableByStringCreate);
      if (subType == TypeReqString)
         codeStream[ip++] = TerminateRewindString;
   }
   else
   {
      codeStream[ip++] = SelectVariableCreate;
      ip = emitIdent(codeStream, ip, varName);
   }
   codeStream[ip++] = storeVariableOp(subType);
   return emitConversion(codeStream, ip, subType, type);
}

TypeReq AssignExprNode::getPreferredType()
{
   // May be TypeReqNone, when the value is itself a variable or field; the user then picks the
   // type.
   return expr->getPreferredType();
}

U32 AssignOpExprNode::precompile(TypeReq type)
{
   if (gRestricted && !isHostVariable(varName))
      return precompileNeutral(type);

   getAssignOpTypeOp(op, subType, operand);
   U32 size = expr->precompile(subType);
   if (arrayIndex)
      size += precompileIndexedSelect(varName, arrayIndex);
   else
   {
      precompileIdent(varName);
      size += 2;
   }
   // The 3 are load, operator and store. "%i += 1;" takes 2 + 2 + 3 = 7 words, and one more to
   // drop the unused result.
   return size + 3 + conversionSize(subType, type);
}

U32 AssignOpExprNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   if (gRestricted && !isHostVariable(varName))
      return compileNeutral(codeStream, ip, type);

   // The right-hand value is pushed before the variable is loaded, so the variable's old value
   // ends on top as the left operand: "%x -= 3" computes %x - 3. This is the same order as in
   // FloatBinaryExprNode.
   ip = expr->compile(codeStream, ip, subType);
   if (arrayIndex)
      ip = compileIndexedSelect(codeStream, ip, varName, arrayIndex, SelectVariableByStringCreate);
   else
   {
      codeStream[ip++] = SelectVariableCreate;
      ip = emitIdent(codeStream, ip, varName);
   }
   codeStream[ip++] = subType == TypeReqFloat ? LoadVariableFloat : LoadVariableUint;
   codeStream[ip++] = operand;
   codeStream[ip++] = subType == TypeReqFloat ? StoreVariableFloat : StoreVariableUint;
   return emitConversion(codeStream, ip, subType, type);
}

TypeReq AssignOpExprNode::getPreferredType()
{
   // Looked up afresh into locals, because an enclosing expression asks for the type before this
   // node's precompile has filled in subType.
   TypeReq type;
   U32 opcode;
   getAssignOpTypeOp(op, type, opcode);
   return type;
}

//-----------------------------------------------------------------------------
// Calls
//-----------------------------------------------------------------------------

U32 FuncCallExprNode::precompile(TypeReq type)
{
   // No calls are made by restricted code outside function bodies; the arguments are dropped
   // together with the call.
   if (gRestricted)
      return precompileNeutral(type);
   U32 size = 1;
   for (StmtNode *walk = args; walk; walk = walk->next)
      size += ((ExprNode *) walk)->precompile(TypeReqString) + 1;
   precompileIdent(funcName);
   precompileIdent(nameSpace);
   // The 4 are the call opcode, the function name, the namespace and the call type. "f(1, 2)"
   // takes 1 + 3 + 3 + 4 = 11 words, and 12 as a statement.
   return size + 4 + conversionSize(TypeReqString, type);
}

U32 FuncCallExprNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   if (gRestricted)
      return compileNeutral(codeStream, ip, type);
   codeStream[ip++] = PushArgumentFrame;
   for (StmtNode *walk = args; walk; walk = walk->next)
   {
      // Arguments are evaluated left to right, each as a string, and handed to the frame before
      // the next one can reuse the string stack.
      ip = ((ExprNode *) walk)->compile(codeStream, ip, TypeReqString);
      codeStream[ip++] = PushArgument;
   }
   // The two opcodes are followed by the same three words, so the choice does not affect the size.
   codeStream[ip++] = callType == FunctionCall ? CallResolve : Call;
   ip = emitIdent(codeStream, ip, funcName);
   ip = emitIdent(codeStream, ip, nameSpace);
   codeStream[ip++] = callType;
   return emitConversion(codeStream, ip, TypeReqString, type);
}

TypeReq FuncCallExprNode::getPreferredType()
{
   return TypeReqString;
}

//-----------------------------------------------------------------------------
// Fields
//-----------------------------------------------------------------------------

U32 SlotAccessNode::precompile(TypeReq type)
{
   // An unused field access emits nothing, so its object and index expressions are not evaluated
   // either. The order of this test and the next is free, as a neutral value of type none is also
   // empty.
   if (type == TypeReqNone)
      return 0;
   if (gRestricted)
      return precompileNeutral(type);
   U32 size = 0;
   if (arrayExpr)
      size += arrayExpr->precompile(TypeReqString) + 1;
   size += objectExpr->precompile(TypeReqString) + 1;
   precompileIdent(slotName);
   size += 2;
   if (arrayExpr)
      size += 2;
   // The last word is the load. "%obj.name" takes 3 + 1 + 2 + 1 = 7 words; a constant integer
   // index adds 2 + 1 in front and 2 after the field, making 12.
   return size + 1;
}

U32 SlotAccessNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   if (type == TypeReqNone)
      return ip;
   if (gRestricted)
      return compileNeutral(codeStream, ip, type);
   // The index is evaluated first and kept below the object on the string stack, because the
   // object has to be selected before the field. TerminateRewindString brings the index back once
   // the field name is known.
   if (arrayExpr)
   {
      ip = arrayExpr->compile(codeStream, ip, TypeReqString);
      codeStream[ip++] = AdvanceString;
   }
   ip = objectExpr->compile(codeStream, ip, TypeReqString);
   codeStream[ip++] = SelectObject;
   codeStream[ip++] = SelectField;
   ip = emitIdent(codeStream, ip, slotName);
   if (arrayExpr)
   {
      codeStream[ip++] = TerminateRewindString;
      codeStream[ip++] = SelectFieldIndex;
   }
   switch (type)
   {
      case TypeReqUInt:  codeStream[ip++] = LoadFieldUint;   break;
      case TypeReqFloat: codeStream[ip++] = LoadFieldFloat;  break;
      default:           codeStream[ip++] = LoadFieldString; break;
   }
   return ip;
}

TypeReq SlotAccessNode::getPreferredType()
{
   return TypeReqNone;
}

// Only the first value of a braced list is compiled; it becomes the field's value.
U32 SlotAssignNode::precompile(TypeReq type)
{
   if (gRestricted)
      return precompileNeutral(type);
   U32 size = valueExpr->precompile(TypeReqString) + 1;
   if (arrayExpr)
      size += arrayExpr->precompile(TypeReqString) + 1;
   // In an object body there is no object expression; the single word SelectNewObject takes the
   // place of the expression and its SelectObject.
   if (objectExpr)
      size += objectExpr->precompile(TypeReqString) + 1;
   else
      size += 1;
   precompileIdent(slotName);
   size += 2;
   if (arrayExpr)
      size += 2;
   // The 2 are the rewind that recovers the value and the store. "name = 5;" inside an object body
   // takes 3 + 1 + 2 + 2 = 8 words, and one more for the unused result.
   return size + 2 + conversionSize(TypeReqString, type);
}

U32 SlotAssignNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   if (gRestricted)
      return compileNeutral(codeStream, ip, type);
   // The value is stacked first and the index above it, so they come back in reverse: the first
   // TerminateRewindString yields the index and the last one the value. Swapping the two would
   // store the index text in the field.
   ip = valueExpr->compile(codeStream, ip, TypeReqString);
   codeStream[ip++] = AdvanceString;
   if (arrayExpr)
   {
      ip = arrayExpr->compile(codeStream, ip, TypeReqString);
      codeStream[ip++] = AdvanceString;
   }
   if (objectExpr)
   {
      ip = objectExpr->compile(codeStream, ip, TypeReqString);
      codeStream[ip++] = SelectObject;
   }
   else
      codeStream[ip++] = SelectNewObject;
   codeStream[ip++] = SelectField;
   ip = emitIdent(codeStream, ip, slotName);
   if (arrayExpr)
   {
      codeStream[ip++] = TerminateRewindString;
      codeStream[ip++] = SelectFieldIndex;
   }
   codeStream[ip++] = TerminateRewindString;
   codeStream[ip++] = StoreFieldString;
   return emitConversion(codeStream, ip, TypeReqString, type);
}

TypeReq SlotAssignNode::getPreferredType()
{
   return TypeReqString;
}

U32 SlotAssignOpNode::precompile(TypeReq type)
{
   if (gRestricted)
      return precompileNeutral(type);
   // Sets subType and operand for the emitting pass too, which only reads them.
   getAssignOpTypeOp(op, subType, operand);
   U32 size = valueExpr->precompile(subType);
   if (arrayExpr)
      size += arrayExpr->precompile(TypeReqString) + 1;
   size += objectExpr->precompile(TypeReqString) + 1;
   precompileIdent(slotName);
   size += 2;
   if (arrayExpr)
      size += 2;
   // Load, operator and store. "%o.n += 1" takes 2 + 4 + 2 + 3 = 11 words. The value is a number,
   // so it needs none of the string saving that SlotAssignNode does.
   return size + 3 + conversionSize(subType, type);
}

U32 SlotAssignOpNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   if (gRestricted)
      return compileNeutral(codeStream, ip, type);
   ip = valueExpr->compile(codeStream, ip, subType);
   if (arrayExpr)
   {
      ip = arrayExpr->compile(codeStream, ip, TypeReqString);
      codeStream[ip++] = AdvanceString;
   }
   ip = objectExpr->compile(codeStream, ip, TypeReqString);
   codeStream[ip++] = SelectObject;
   codeStream[ip++] = SelectField;
   ip = emitIdent(codeStream, ip, slotName);
   if (arrayExpr)
   {
      codeStream[ip++] = TerminateRewindString;
      codeStream[ip++] = SelectFieldIndex;
   }
   // Works on the field selected above, which stays selected for the store. The old field value is
   // loaded last and so becomes the left operand.
   codeStream[ip++] = subType == TypeReqFloat ? LoadFieldFloat : LoadFieldUint;
   codeStream[ip++] = operand;
   codeStream[ip++] = subType == TypeReqFloat ? StoreFieldFloat : StoreFieldUint;
   return emitConversion(codeStream, ip, subType, type);
}

TypeReq SlotAssignOpNode::getPreferredType()
{
   TypeReq type;
   U32 opcode;
   getAssignOpTypeOp(op, type, opcode);
   return type;
}

//-----------------------------------------------------------------------------
// Object creation
//-----------------------------------------------------------------------------

U32 ObjectDeclNode::precompileSubObject(bool)
{
   // The root argument is ignored because it only changes the value of two flag words, never their
   // number. The 1 is PushArgumentFrame.
   U32 size = 1;
   size += classNameExpr->precompile(TypeReqString) + 1;
   size += objectNameExpr->precompile(TypeReqString) + 1;
   for (StmtNode *walk = argList; walk; walk = walk->next)
      size += ((ExprNode *) walk)->precompile(TypeReqString) + 1;
   precompileIdent(parentObject);
   // CreateObject with its three operands: parent name, datablock flag and the position to go to
   // on failure.
   size += 4;
   // Fields are sized as statements, so inside a function each gets a line pair of its own.
   for (StmtNode *walk = slotDecls; walk; walk = walk->next)
      size += walk->precompileStmt(0);
   size += 2;
   for (StmtNode *walk = subObjects; walk; walk = walk->next)
      size += ((ObjectDeclNode *) walk)->precompileSubObject(false);
   size += 2;
   // Equal to the full size, children included. With a two-word class and a two-word name and
   // nothing else, it is 1 + 3 + 3 + 4 + 2 + 2 = 15.
   failOffset = size;
   return size;
}

U32 ObjectDeclNode::compileSubObject(CodeStream &codeStream, U32 ip, bool root)
{
   U32 start = ip;
   codeStream[ip++] = PushArgumentFrame;
   // The class name and object name are the first two arguments, in this order, and the written
   // arguments follow them.
   ip = classNameExpr->compile(codeStream, ip, TypeReqString);
   codeStream[ip++] = PushArgument;
   ip = objectNameExpr->compile(codeStream, ip, TypeReqString);
   codeStream[ip++] = PushArgument;
   for (StmtNode *walk = argList; walk; walk = walk->next)
   {
      ip = ((ExprNode *) walk)->compile(codeStream, ip, TypeReqString);
      codeStream[ip++] = PushArgument;
   }
   codeStream[ip++] = CreateObject;
   ip = emitIdent(codeStream, ip, parentObject);
   codeStream[ip++] = structDecl ? 1 : 0;
   // The first word after this object's EndObject pair. When creation fails, a jump there passes
   // over the field assignments and all child objects, which would otherwise act on an object that
   // does not exist.
   codeStream[ip++] = start + failOffset;
   for (StmtNode *walk = slotDecls; walk; walk = walk->next)
      ip = walk->compileStmt(codeStream, ip, 0, 0);
   // Stands after the fields and before the children, so an object has its fields set when it is
   // added, and its children are created while it is still open.
   codeStream[ip++] = AddObject;
   codeStream[ip++] = root ? 1 : 0;
   // Children are emitted between their parent's AddObject and EndObject, nested to any depth, and
   // are told that they are not the root.
   for (StmtNode *walk = subObjects; walk; walk = walk->next)
      ip = ((ObjectDeclNode *) walk)->compileSubObject(codeStream, ip, false);
   codeStream[ip++] = EndObject;
   codeStream[ip++] = (root || structDecl) ? 1 : 0;
   return ip;
}

U32 ObjectDeclNode::precompile(TypeReq type)
{
   if (gRestricted)
      return precompileNeutral(type);
   // The 2 is the integer push that comes before the outermost object; child objects are sized
   // through precompileSubObject and have none.
   return 2 + precompileSubObject(true) + conversionSize(TypeReqUInt, type);
}

U32 ObjectDeclNode::compile(CodeStream &codeStream, U32 ip, TypeReq type)
{
   if (gRestricted)
      return compileNeutral(codeStream, ip, type);
   // The zero has to be on the integer stack before the body starts; the declaration's result is
   // taken as an integer and converted from there.
   codeStream[ip++] = PushUint;
   codeStream[ip++] = 0;
   ip = compileSubObject(codeStream, ip, true);
   return emitConversion(codeStream, ip, TypeReqUInt, type);
}

TypeReq ObjectDeclNode::getPreferredType()
{
   return TypeReqUInt;
}
