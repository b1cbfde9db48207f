//-----------------------------------------------------------------------------
// Test harness for the script front end.
//-----------------------------------------------------------------------------
#include "console/compilerHarness.h"

#include <cstdarg>
#include <cstdio>

#include "console/cmdScan.h"
#include "console/compiler.h"
#include "console/console.h"
#include "console/scriptHooks.h"
#include "core/stringTable.h"
#include "console/cmdgram.h"

// Turns script text into compact strings that tests can compare: tokens() prints what the scanner
// returns, parse() prints the syntax tree, and compileText() prints the instructions of a compiled
// block. The scanner and parser work through globals (the scan buffer, CMDlval, statementList and
// consoleAllocator), so tokens() and parse() reset them before starting and finish printing before
// the allocator's blocks are freed. Console output gathers in one static list that SetUp empties
// before each test and that logged() and TearDown search.
int CMDparse();

//-----------------------------------------------------------------------------
// Fixture
//-----------------------------------------------------------------------------

std::vector<std::string> &ScriptTest::messages()
{
   // A function-local static is built on first use, so the console callback and each test see the
   // same list whatever the initialisation order.
   static std::vector<std::string> lines;
   return lines;
}

// A plain function, as the console calls it without a fixture. It drops the level and stores its
// own copy of the text.
static void captureLine(ConsoleLogEntry::Level, const char *line)
{
   ScriptTest::messages().push_back(line);
}

void ScriptTest::SetUp()
{
   // Start-up happens once per process. Adding the consumer for each test would record each line
   // twice in the second test, three times in the third, and so on.
   static bool started = false;
   if (!started)
   {
      if (!StringTable)
         _StringTable::create();
      if (!Con::isActive())
         Con::init();
      Con::addConsumer(captureLine);
      started = true;
   }
   // Cleared after start-up, so messages from Con::init do not count as the first test's output.
   messages().clear();
   Con::setVariable("$ScriptError", "");
}

void ScriptTest::TearDown()
{
   if (getenv("EF_DUMP_LOG"))
      for (const std::string &line : messages())
         printf("LOG: %s\n", line.c_str());
   // Applies to each test on this fixture: a logged size mismatch fails it even when its own
   // checks pass.
   for (const std::string &line : messages())
      EXPECT_EQ(line.find("precompile size mismatch"), std::string::npos);
}

std::string lowerCase(std::string text)
{
   // The cast matters because tolower is undefined for negative values other than EOF, which a
   // plain char may hold.
   for (char &c : text)
      c = char(tolower((unsigned char) c));
   return text;
}

bool ScriptTest::logged(const std::string &fragment) const
{
   for (const std::string &line : messages())
      if (line.find(fragment) != std::string::npos)
         return true;
   return false;
}

//-----------------------------------------------------------------------------
// Tokens
//-----------------------------------------------------------------------------

static const char *multiCharSpelling(int token)
{
   // Null means the token has no fixed spelling: it carries a value, is a single character, or is
   // unknown. Callers use that to choose another form.
   switch (token)
   {
      case TOK_opEQ: return "==";   case TOK_opNE: return "!=";   case TOK_opGE: return ">=";
      case TOK_opLE: return "<=";   case TOK_opAND: return "&&";  case TOK_opOR: return "||";
      case TOK_opCOLONCOLON: return "::"; case TOK_opMINUSMINUS: return "--";
      case TOK_opPLUSPLUS: return "++"; case TOK_opSTREQ: return "$="; case TOK_opSTRNE: return "!$=";
      case TOK_opSHL: return "<<";  case TOK_opSHR: return ">>";  case TOK_opPLASN: return "+=";
      case TOK_opMIASN: return "-="; case TOK_opMLASN: return "*="; case TOK_opDVASN: return "/=";
      case TOK_opMODASN: return "%="; case TOK_opANDASN: return "&="; case TOK_opXORASN: return "^=";
      case TOK_opORASN: return "|="; case TOK_opSLASN: return "<<="; case TOK_opSRASN: return ">>=";
      case TOK_rwFUNCTION: return "function"; case TOK_rwPACKAGE: return "package";
      case TOK_rwDATABLOCK: return "datablock"; case TOK_rwNEW: return "new"; case TOK_rwIF: return "if";
      case TOK_rwELSE: return "else"; case TOK_rwWHILE: return "while"; case TOK_rwFOR: return "for";
      case TOK_rwBREAK: return "break"; case TOK_rwCONTINUE: return "continue";
      case TOK_rwRETURN: return "return"; case TOK_rwSWITCH: return "switch";
      case TOK_rwSWITCHSTR: return "switch$"; case TOK_rwCASE: return "case";
      case TOK_rwDEFAULT: return "default"; case TOK_rwOR: return "or";
      default: return nullptr;
   }
}

static std::string escapeForPrint(const char *s)
{
   std::string out;
   for (; *s; s++)
   {
      // Read as unsigned so a high byte keeps two hex digits; a negative char such as 0xE9 would
      // otherwise print as FFFFFFE9.
      unsigned char c = (unsigned char) *s;
      // Control characters and bytes from 0x7F up become hex in angle brackets, so a tab shows as
      // <09> and the output stays on one line.
      if (c < 0x20 || c >= 0x7F)
      {
         char hex[8];
         snprintf(hex, sizeof(hex), "<%02X>", c);
         out += hex;
      }
      else
         out += char(c);
   }
   return out;
}

std::string ScriptTest::tokens(const char *text)
{
   // Drops whatever an earlier scan or parse left in the shared allocator.
   consoleAllocator.freeBlocks();
   SetScanBuffer(text, nullptr);
   CMD_reset();
   std::string out;
   // The bound ends the loop even if the scanner never returns 0, its end of input; the test then
   // fails on the text instead of hanging.
   for (int guard = 0; guard < 10000; guard++)
   {
      int token = CMDlex();
      if (token == 0)
         break;
      if (!out.empty())
         out += ' ';
      char buf[64];
      // Tried first because these tokens need nothing from CMDlval; the branches below read the
      // member that belongs to their token.
      if (const char *spelling = multiCharSpelling(token))
         out += spelling;
      else if (token == TOK_INTCONST)
      {
         snprintf(buf, sizeof(buf), "INT(%d)", CMDlval.i);
         out += buf;
      }
      else if (token == TOK_FLTCONST)
      {
         snprintf(buf, sizeof(buf), "FLT(%g)", CMDlval.f);
         out += buf;
      }
      else if (token == TOK_STRATOM)
         out += "STR\"" + escapeForPrint(CMDlval.str) + "\"";
      else if (token == TOK_TAGATOM)
         out += "TAG'" + escapeForPrint(CMDlval.str) + "'";
      else if (token == TOK_IDENT)
         out += std::string("ID(") + CMDlval.s + ")";
      else if (token == TOK_VAR)
         out += std::string("VAR(") + CMDlval.s + ")";
      else if (token == TOK_opCAT)
      {
         // The joining character is printed as a number, which keeps blanks visible: a space reads
         // as CAT(32).
         snprintf(buf, sizeof(buf), "CAT(%d)", int(CMDlval.c));
         out += buf;
      }
      else if (token == TOK_ILLEGAL_TOKEN)
         out += "ILLEGAL";
      else if (token < 256)
         out += char(token);
      else
         out += "?";
   }
   // Safe only at this point, because out now holds its own copies of the scanned text.
   consoleAllocator.freeBlocks();
   return out;
}

//-----------------------------------------------------------------------------
// Tree printer
//-----------------------------------------------------------------------------

static std::string printExpr(ExprNode *e);

// An operator is either a named token or its own character code, so '+' prints as itself.
static std::string opText(S32 op)
{
   if (const char *s = multiCharSpelling(op))
      return s;
   return std::string(1, char(op));
}

// Puts a space before each item, so callers add no separator and an empty list gives an empty
// string.
static std::string printExprList(StmtNode *list)
{
   std::string out;
   for (StmtNode *walk = list; walk; walk = walk->next)
      out += " " + printExpr((ExprNode *) walk);
   return out;
}

static std::string printVar(StringTableEntry name, ExprNode *index)
{
   std::string out = name;
   if (index)
      out += "[" + printExpr(index) + "]";
   return out;
}

// Prints a tree in prefix form with brackets, so precedence and grouping show: $x = 1 becomes (=
// $x 1). The tests run from top to bottom and the first matching node type wins.
static std::string printExpr(ExprNode *e)
{
   // A missing operand still takes its place in the output, as an omitted part of a for loop does.
   if (!e)
      return "null";
   if (auto n = dynamic_cast<IntNode *>(e))
      return std::to_string(n->value);
   if (auto n = dynamic_cast<FloatNode *>(e))
   {
      char buf[64];
      snprintf(buf, sizeof(buf), "%g", n->value);
      // The suffix tells a float node from an integer one: 2.0 prints as 2f and 2 as 2.
      return std::string(buf) + "f";
   }
   if (auto n = dynamic_cast<StrConstNode *>(e))
      return n->tag ? "'" + escapeForPrint(n->str) + "'" : "\"" + escapeForPrint(n->str) + "\"";
   if (auto n = dynamic_cast<ConstantNode *>(e))
      return n->value;
   if (auto n = dynamic_cast<VarNode *>(e))
      return printVar(n->varName, n->arrayIndex);
   if (auto n = dynamic_cast<StrcatExprNode *>(e))
   {
      // Any appended character other than newline, tab or space prints as the plain join.
      const char *op = n->appendChar == '\n' ? "NL" : n->appendChar == '\t' ? "TAB" : n->appendChar == ' ' ? "SPC" : "@";
      return std::string("(") + op + " " + printExpr(n->left) + " " + printExpr(n->right) + ")";
   }
   if (auto n = dynamic_cast<StreqExprNode *>(e))
      return std::string(n->eq ? "($= " : "(!$= ") + printExpr(n->left) + " " + printExpr(n->right) + ")";
   if (auto n = dynamic_cast<CommaCatExprNode *>(e))
      return "(, " + printExpr(n->left) + " " + printExpr(n->right) + ")";
   // Stays below the three joining and comparing nodes above: dynamic_cast also accepts derived
   // types, so a more specific node must be tried before its base.
   if (auto n = dynamic_cast<BinaryExprNode *>(e))
      return "(" + opText(n->op) + " " + printExpr(n->left) + " " + printExpr(n->right) + ")";
   if (auto n = dynamic_cast<IntUnaryExprNode *>(e))
      return "(" + opText(n->op) + " " + printExpr(n->expr) + ")";
   if (auto n = dynamic_cast<FloatUnaryExprNode *>(e))
      return "(neg " + printExpr(n->expr) + ")";
   if (auto n = dynamic_cast<TTagDerefNode *>(e))
      return "(* " + printExpr(n->expr) + ")";
   if (auto n = dynamic_cast<ConditionalExprNode *>(e))
      return "(? " + printExpr(n->testExpr) + " " + printExpr(n->trueExpr) + " " + printExpr(n->falseExpr) + ")";
   if (auto n = dynamic_cast<AssignExprNode *>(e))
      return "(= " + printVar(n->varName, n->arrayIndex) + " " + printExpr(n->expr) + ")";
   // The node holds the bare operator, so the equals sign is added here: '+' prints as +=.
   if (auto n = dynamic_cast<AssignOpExprNode *>(e))
      return "(" + opText(n->op) + "= " + printVar(n->varName, n->arrayIndex) + " " + printExpr(n->expr) + ")";
   if (auto n = dynamic_cast<FuncCallExprNode *>(e))
   {
      // Indexed directly by callType, so the order here must follow the values of that type.
      static const char *kinds[] = { "call", "method", "parent" };
      std::string name = n->nameSpace ? std::string(n->nameSpace) + "::" + n->funcName : std::string(n->funcName);
      return std::string("(") + kinds[n->callType] + " " + name + printExprList(n->args) + ")";
   }
   if (auto n = dynamic_cast<SlotAccessNode *>(e))
      return "(. " + printExpr(n->objectExpr) + " " + printVar(n->slotName, n->arrayExpr) + ")";
   if (auto n = dynamic_cast<SlotAssignNode *>(e))
   {
      // Braces appear only when the value list has more than one element: { 1, 2 } prints as { 1 2
      // }, a single value as itself.
      std::string value = n->valueExpr && n->valueExpr->next ? "{" + printExprList(n->valueExpr) + " }" : printExpr(n->valueExpr);
      // An assignment without an object expression prints _ in that place.
      return "(.= " + (n->objectExpr ? printExpr(n->objectExpr) : std::string("_")) + " " +
             printVar(n->slotName, n->arrayExpr) + " " + value + ")";
   }
   if (auto n = dynamic_cast<SlotAssignOpNode *>(e))
      return "(." + opText(n->op) + "= " + printExpr(n->objectExpr) + " " + printVar(n->slotName, n->arrayExpr) +
             " " + printExpr(n->valueExpr) + ")";
   if (auto n = dynamic_cast<ObjectDeclNode *>(e))
   {
      std::string out = std::string(n->structDecl ? "(datablock " : "(new ") + printExpr(n->classNameExpr) + " " +
                        printExpr(n->objectNameExpr);
      if (n->argList)
         out += " (args" + printExprList(n->argList) + ")";
      // Null and empty both count as no parent.
      if (n->parentObject && n->parentObject[0])
         out += std::string(" :") + n->parentObject;
      // Field assignments are printed before nested objects, however the script mixed them.
      for (StmtNode *walk = n->slotDecls; walk; walk = walk->next)
         out += " " + printExpr((ExprNode *) walk);
      for (StmtNode *walk = n->subObjects; walk; walk = walk->next)
         out += " " + printExpr((ExprNode *) walk);
      return out + ")";
   }
   return "?";
}

static std::string printStmt(StmtNode *s)
{
   // Expressions also serve as statements, so they are handed over before the pure statement types
   // are tried.
   if (ExprNode *e = dynamic_cast<ExprNode *>(s))
      return printExpr(e);
   if (dynamic_cast<BreakStmtNode *>(s))
      return "break";
   if (dynamic_cast<ContinueStmtNode *>(s))
      return "continue";
   if (auto n = dynamic_cast<ReturnStmtNode *>(s))
      return n->expr ? "(return " + printExpr(n->expr) + ")" : "(return)";
   if (auto n = dynamic_cast<IfStmtNode *>(s))
   {
      // The star marks an if node whose propagate flag is set, which would not show otherwise.
      std::string out = std::string(n->propagate ? "(if* " : "(if ") + printExpr(n->testExpr) + " (" + printTree(n->ifBlock) + ")";
      if (n->elseBlock)
         out += " (" + printTree(n->elseBlock) + ")";
      return out + ")";
   }
   if (auto n = dynamic_cast<LoopStmtNode *>(s))
   {
      // With neither a start nor a step expression the loop prints as while, so for (; %c; ) and
      // while (%c) read the same.
      if (!n->initExpr && !n->endLoopExpr)
         return "(while " + printExpr(n->testExpr) + " (" + printTree(n->loopBlock) + "))";
      return "(for " + printExpr(n->initExpr) + " " + printExpr(n->testExpr) + " " + printExpr(n->endLoopExpr) +
             " (" + printTree(n->loopBlock) + "))";
   }
   if (auto n = dynamic_cast<FunctionDeclStmtNode *>(s))
   {
      // Builds the full name from the inside out: f, then Ns::f, then Pk/Ns::f when a package is
      // set.
      std::string name = n->nameSpace ? std::string(n->nameSpace) + "::" + n->fnName : std::string(n->fnName);
      if (n->package)
         name = std::string(n->package) + "/" + name;
      std::string params;
      for (StmtNode *walk = n->args; walk; walk = walk->next)
         params += (params.empty() ? "" : " ") + std::string(((VarNode *) walk)->varName);
      return "(function " + name + " (" + params + ") (" + printTree(n->stmts) + "))";
   }
   return "?";
}

// Recurses with printStmt: nested blocks come back here, and statements on one level are separated
// by a single space.
std::string printTree(StmtNode *list)
{
   std::string out;
   for (StmtNode *walk = list; walk; walk = walk->next)
   {
      if (!out.empty())
         out += ' ';
      out += printStmt(walk);
   }
   return out;
}

std::string ScriptTest::parse(const char *text, int *result, const char *fileName)
{
   consoleAllocator.freeBlocks();
   // Cleared so that a parse which fails before setting it prints nothing, not a tree whose memory
   // was just freed.
   statementList = nullptr;
   SetScanBuffer(text, fileName ? StringTable->insert(fileName, false) : nullptr);
   CMD_reset();
   int r = CMDparse();
   // Passes on the parser's own result, 0 for success. The tree is printed in either case.
   if (result)
      *result = r;
   std::string out = printTree(statementList);
   // The nodes live in the blocks released next, so the global must not go on pointing at them.
   statementList = nullptr;
   consoleAllocator.freeBlocks();
   return out;
}

//-----------------------------------------------------------------------------
// Disassembly
//-----------------------------------------------------------------------------

const char *opcodeName(U32 op)
{
   // The position is the opcode's number, so this list must change together with the enum: Return
   // is 13 and PushUint is 65.
   static const char *names[] =
   {
      "DeclareFunction", "CreateObject", "Unused2", "Unused3", "AddObject", "EndObject",
      "JumpIfFloatZero", "JumpIfUintZero", "JumpIfFloatNonzero", "JumpIfUintNonzero",
      "JumpIfZeroKeep", "JumpIfNonzeroKeep", "Jump", "Return",
      "FloatEqual", "FloatGreater", "FloatGreaterEqual", "FloatLess", "FloatLessEqual", "FloatNotEqual",
      "UintXor", "UintModulo", "UintAnd", "UintOr", "UintNot", "FloatNot", "UintComplement",
      "UintShiftRight", "UintShiftLeft", "UintLogicalAnd", "UintLogicalOr",
      "FloatAdd", "FloatSubtract", "FloatMultiply", "FloatDivide", "FloatNegate",
      "SelectVariable", "SelectVariableCreate", "SelectVariableByString", "SelectVariableByStringCreate",
      "LoadVariableUint", "LoadVariableFloat", "LoadVariableString",
      "StoreVariableUint", "StoreVariableFloat", "StoreVariableString",
      "SelectObject", "SelectNewObject", "SelectField", "SelectFieldIndex",
      "LoadFieldUint", "LoadFieldFloat", "LoadFieldString",
      "StoreFieldUint", "StoreFieldFloat", "StoreFieldString",
      "StringToUint", "StringToFloat", "StringToNone", "FloatToUint", "FloatToString", "FloatToNone",
      "UintToFloat", "UintToString", "UintToNone",
      "PushUint", "PushFloat", "PushTaggedString", "PushString", "PushIdentifier",
      "CallResolve", "Call", "Unused72",
      "AdvanceString", "AdvanceStringAppendChar", "AdvanceStringComma", "AdvanceStringNul",
      "RewindString", "TerminateRewindString", "CompareStrings", "PushArgument", "PushArgumentFrame",
      "Breakpoint", "Unused83", "Unused84", "Invalid",
   };
   return op < Compiler::NumOpcodes ? names[op] : "?";
}

// A nonzero word is a pointer to the name. Null prints as a word, while an empty name prints as
// nothing and leaves a double space.
static std::string identText(CodeWord word)
{
   return word ? std::string((const char *) word) : std::string("null");
}

// Walks the code one instruction at a time and prints names and operands. The block must already
// be loaded or compiled, since identifier words are read as pointers.
std::string disassemble(const CodeBlock &block)
{
   using namespace Compiler;
   std::string out;
   U32 ip = 0, functionEnd = 0;
   char buf[64];
   while (ip < block.codeSize)
   {
      // Function bodies index their own string and float tables. If a function ends at @18, words
      // before 18 use the function tables and 18 onward the global ones.
      bool inFn = ip < functionEnd;
      const char *strings = inFn ? block.functionStrings : block.globalStrings;
      const F64 *floats = inFn ? block.functionFloats : block.globalFloats;
      U32 op = U32(block.code[ip]);
      if (!out.empty())
         out += ' ';
      out += opcodeName(op);
      const CodeWord *w = block.code + ip;
      switch (op)
      {
         case DeclareFunction:
            out += " " + identText(w[1]) + " " + identText(w[2]) + " " + identText(w[3]);
            snprintf(buf, sizeof(buf), " %u @%u %u", U32(w[4]), U32(w[5]), U32(w[6]));
            out += buf;
            for (U32 i = 0; i < U32(w[6]); i++)
               out += " " + identText(w[7 + i]);
            functionEnd = U32(w[5]);
            // Steps over the header alone, seven words plus one for each parameter, so two
            // parameters advance 9. The body follows and is printed by the next passes; continue
            // skips the common step below.
            ip += 7 + U32(w[6]);
            continue;
         case CreateObject:
            snprintf(buf, sizeof(buf), " %u @%u", U32(w[2]), U32(w[3]));
            out += " " + identText(w[1]) + buf;
            break;
         // Both forms have the same operand layout: function name, namespace, then a number.
         case CallResolve: case Call:
            snprintf(buf, sizeof(buf), " %u", U32(w[3]));
            out += " " + identText(w[1]) + " " + identText(w[2]) + buf;
            break;
         case SelectVariable: case SelectVariableCreate: case SelectField: case PushIdentifier:
            out += " " + identText(w[1]);
            break;
         case PushString: case PushTaggedString:
            // The operand is a byte offset into the table, whereas a float operand is an index.
            out += " \"" + escapeForPrint(strings + w[1]) + "\"";
            break;
         case PushFloat:
            snprintf(buf, sizeof(buf), " #%g", floats[w[1]]);
            out += buf;
            break;
         case JumpIfFloatZero: case JumpIfUintZero: case JumpIfFloatNonzero: case JumpIfUintNonzero:
         case JumpIfZeroKeep: case JumpIfNonzeroKeep: case Jump:
            snprintf(buf, sizeof(buf), " @%u", U32(w[1]));
            out += buf;
            break;
         default:
            // One operand without special meaning prints as a number; instructions without
            // operands print only their name.
            if (operandCount(op) == 1)
            {
               snprintf(buf, sizeof(buf), " %u", U32(w[1]));
               out += buf;
            }
            break;
      }
      // Relies on operandCount matching the real layout; a wrong count would print operands as
      // opcodes from there on.
      ip += 1 + operandCount(op);
   }
   return out;
}

std::string ScriptTest::compileText(const char *text, bool pure, const char *fileName)
{
   CodeBlock *block = new CodeBlock;
   // When compiling reports false the result is a fixed marker, distinct from the text of any
   // compiled block.
   if (!block->compileText(fileName ? StringTable->insert(fileName, false) : nullptr, text, pure))
   {
      delete block;
      return "<none>";
   }
   // Printed before the block is deleted, as the text is built from its code and tables.
   std::string out = disassemble(*block);
   delete block;
   return out;
}
