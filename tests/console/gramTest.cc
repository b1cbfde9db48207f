//-----------------------------------------------------------------------------
// Grammar: precedence and grouping, statement forms, switch lowering, the
// syntax errors, and the parser's depth limit.
//-----------------------------------------------------------------------------
#include <string>

#include "console/compilerHarness.h"
#include "console/ast.h"
#include "console/cmdScan.h"
#include "console/compiler.h"
#include "console/console.h"
#include "core/stringTable.h"

// Feeds script text to the parser and checks the shape of the resulting syntax tree, or that the
// text is refused. Most tests use ScriptTest::parse, which returns the tree as bracketed text and
// sets a result of 0 for success or 1 for a syntax error. Tests that need the nodes themselves run
// the scanner and parser directly: they free the allocator's blocks, clear statementList, set the
// scan buffer, call CMD_reset and then CMDparse. The tree hangs from the global statementList and
// lives in consoleAllocator, so its node pointers hold only until the blocks are freed.
int CMDparse();

class GramTest : public ScriptTest {};

// The tree is in prefix form, operator first: "1 + 2 * 3" reads (+ 1 (* 2 3)). Statements in a row
// are separated by a space, and "_" stands in a field assignment that names no object, as inside a
// datablock body.
struct ParseCase
{
   const char *text;
   const char *tree;
};

static void expectTrees(const ParseCase *cases, size_t count)
{
   for (size_t i = 0; i < count; i++)
   {
      // Starts at a value that is neither success nor syntax error, so a parse that never sets it
      // fails the check.
      int result = -1;
      std::string tree = ScriptTest::parse(cases[i].text, &result);
      EXPECT_EQ(result, 0) << "input: " << cases[i].text;
      EXPECT_SAME_TEXT(tree, cases[i].tree) << "input: " << cases[i].text;
   }
}

TEST_F(GramTest, PrecedenceAndGrouping)
{
   // Several rows differ from what a C reader expects. The conditional groups to the left, so "a ?
   // b : c ? d : e" tests the result of the first one. An assignment may stand as a right operand
   // and takes in all that follows: "1 + $a = 2" adds 1 to the assignment. "@" binds looser than
   // "+" and "<<" but tighter than "==", and shares its level with "$=".
   static const ParseCase cases[] =
   {
      { "$x = 1 - 2 - 3;",          "(= $x (- (- 1 2) 3))" },
      { "$x = 1 + 2 * 3;",          "(= $x (+ 1 (* 2 3)))" },
      { "$x = 1 @ 2 + 3;",          "(= $x (@ 1 (+ 2 3)))" },
      { "$x = 1 == 2 @ 3;",         "(= $x (== 1 (@ 2 3)))" },
      { "$x = 1 & 2 == 3;",         "(= $x (& 1 (== 2 3)))" },
      { "$x = $a $= \"x\" @ \"y\";", "(= $x (@ ($= $a \"x\") \"y\"))" },
      { "$x = a ? b : c ? d : e;",  "(= $x (? (? a b c) d e))" },
      { "$x = a ? b : c || d;",     "(= $x (? a b (|| c d)))" },
      { "$x = 1 + $a = 2;",         "(= $x (+ 1 (= $a 2)))" },
      { "$x = 1 ? 2 : $a = 3 + 4;", "(= $x (? 1 2 (= $a (+ 3 4))))" },
      { "$x = -%o.f;",              "(= $x (neg (. %o f)))" },
      { "$x = 1 << 2 + 3;",         "(= $x (<< 1 (+ 2 3)))" },
      { "$x = !%o.ok();",           "(= $x (! (method ok %o)))" },
      { "$x = a || b && c | d ^ e & f;", "(= $x (|| a (&& b (| c (^ d (& e f))))))" },
      { "$x = 1 < 2 == 3 > 4;",     "(= $x (== (< 1 2) (> 3 4)))" },
      { "$x = 1 @ 2 << 3;",         "(= $x (@ 1 (<< 2 3)))" },
      { "$x = 1 * 2 % 3 / 4;",      "(= $x (/ (% (* 1 2) 3) 4))" },
      { "$x = ~-!*1;",              "(= $x (~ (neg (! (* 1)))))" },
      { "$x = 1 NL 2 TAB 3 SPC 4;", "(= $x (SPC (TAB (NL 1 2) 3) 4))" },
      { "$x = $a !$= 'b';",         "(= $x (!$= $a 'b'))" },
      { "$x = (1 + 2) * 3;",        "(= $x (* (+ 1 2) 3))" },
   };
   expectTrees(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(GramTest, StatementForms)
{
   // Shorthand is already lowered in the tree: "$i++" becomes += with the float 1f, and a
   // lower-case "parent::" becomes "Parent::". An else belongs to the nearest if, an empty else
   // block leaves no trace, and an index list nests to the left, so [1, 2, 3] is (, (, 1 2) 3).
   // Functions in a package carry its name as "P/".
   static const ParseCase cases[] =
   {
      { "if (a) if (b) x(); else y();",   "(if a ((if b ((call x)) ((call y)))))" },
      { "if (a) { x(); y(); } else { }",  "(if a ((call x) (call y)))" },
      { "while ($i < 3) $i++;",          "(while (< $i 3) ((+= $i 1f)))" },
      { "for ($i = 0; $i < 3; $i += 1) { continue; break; }",
        "(for (= $i 0) (< $i 3) (+= $i 1) (continue break))" },
      { "return; return 5;",             "(return) (return 5)" },
      { "break; continue;",              "break continue" },
      { "function f($a, %b) { return %b; }", "(function f ($a %b) ((return %b)))" },
      { "function Ns::g() {}",           "(function Ns::g () ())" },
      { "package P { function f() {} function Q::g() {} };",
        "(function P/f () ()) (function P/Q::g () ())" },
      { "datablock DataD(n) : base { a = 1; b[1, 2] = 2; datablock = x; };",
        "(datablock DataD n :base (.= _ a 1) (.= _ b[(, 1 2)] 2) (.= _ datablock x))" },
      { "new ClassX(, 1, 2);",           "(new ClassX \"\" (args 1 2))" },
      { "new (%cls)(%name) { a = 1; new ClassY(); new ClassZ(ObjZ) { }; };",
        "(new %cls %name (.= _ a 1) (new ClassY \"\") (new ClassZ ObjZ))" },
      { "%obj.method(1);",               "(method method %obj 1)" },
      { "Parent::onAdd(%this); parent::onAdd(%this); Ns::f();",
        "(parent Parent::onAdd %this) (parent Parent::onAdd %this) (call Ns::f)" },
      { "$a[1, 2, 3] = 4;",              "(= $a[(, (, 1 2) 3)] 4)" },
      { "$a[1] *= 2; $b <<= 1; $c--;",   "(*= $a[1] 2) (<<= $b 1) (-= $c 1f)" },
      { "%o.f = 1; %o.f[2] = 3; %o.g += 4; %o.h++;",
        "(.= %o f 1) (.= %o f[2] 3) (.+= %o g 4) (.+= %o h 1f)" },
      { "%a.b = { 1, 2, 3 };",           "(.= %a b { 1 2 3 })" },
      { "break.foo(); $x = break;",      "(method foo break) (= $x break)" },
      { "$x = new ClassX().y;",          "(= $x (. (new ClassX \"\") y))" },
      { "f(g(), h());",                  "(call f (call g) (call h))" },
   };
   expectTrees(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(GramTest, SwitchLowersToAChainOfIfs)
{
   // Each case becomes an if whose else holds the next case or the default. "or" lists nest to the
   // right, and switch$ compares with $= instead of ==. The star in "if*" appears where another
   // case follows.
   static const ParseCase cases[] =
   {
      { "switch (f()) { case 1 or 2: a(); default: b(); }",
        "(if (|| (== (call f) 1) (== (call f) 2)) ((call a)) ((call b)))" },
      { "switch (%x) { case 1: a(); case 2 or 3 or 4: b(); }",
        "(if* (== %x 1) ((call a)) ((if (|| (== %x 2) (|| (== %x 3) (== %x 4))) ((call b)))))" },
      { "switch$ (%s) { case \"a\": a(); case \"b\": default: }",
        "(if* ($= %s \"a\") ((call a)) ((if ($= %s \"b\") ())))" },
   };
   expectTrees(cases, sizeof(cases) / sizeof(cases[0]));

   // One switch-expression node is shared by every comparison.
   consoleAllocator.freeBlocks();
   // The old list may point into the blocks just freed, so it must not outlive them.
   statementList = nullptr;
   SetScanBuffer("switch (%x) { case 1 or 2: a(); case 3: b(); }", nullptr);
   CMD_reset();
   ASSERT_EQ(CMDparse(), 0);
   IfStmtNode *first = dynamic_cast<IfStmtNode *>(statementList);
   ASSERT_NE(first, nullptr);
   IntBinaryExprNode *orNode = dynamic_cast<IntBinaryExprNode *>(first->testExpr);
   ASSERT_NE(orNode, nullptr);
   // Both sides of the || are comparisons, with the switch expression on the left and the case
   // value on the right.
   ExprNode *e1 = ((BinaryExprNode *) orNode->left)->left;
   ExprNode *e2 = ((BinaryExprNode *) orNode->right)->left;
   // The second case is reached through the else of the first.
   IfStmtNode *second = dynamic_cast<IfStmtNode *>(first->elseBlock);
   ASSERT_NE(second, nullptr);
   EXPECT_TRUE(first->propagate);
   EXPECT_FALSE(second->propagate);
   // Compares addresses, not contents: two equal copies of %x would fail here.
   EXPECT_EQ(e1, e2);
   EXPECT_EQ(((BinaryExprNode *) second->testExpr)->left, e1);
   statementList = nullptr;
   consoleAllocator.freeBlocks();
}

TEST_F(GramTest, SyntaxErrors)
{
   // Among the rules covered: a bare value is no statement, nor is a block on its own; functions
   // and packages stand only at the top level; a switch needs a case before its default; a for
   // needs all three parts; and in an object body fields come before child objects. "5--3" fails
   // because "--" is read as one token.
   static const char *rejected[] =
   {
      "5;", ";", "$a;", "\"s\";", "1 @ 2;", "{ f(); }", "($a = 1);", "(f());",
      "function f() { function g() {} }", "if (1) function f() {}", "package P { };",
      "function f() { package P { function g() {} }; }", "datablock D(n) {};",
      "$a[1][2] = 3;", "f()();", "a::b::c();", "switch (1) { default: f(); }",
      "case 1: f();", "switch (1) { case 1: { a(); } }", "new X(){ new Y(); a = 1; };",
      "f(1,);", "for (;;) f();", "for ($i = 0; $i < 1) f();", "package P { $x = 1; };",
      "$x = 1 +;", "f(", "$a = --1;", "$x = 5--3;", "$x = #;", "$x = \"abc;",
      "if (1) f(); else", "switch (1) { case 1: a(); } ;",
   };
   for (const char *text : rejected)
   {
      int result = -1;
      ScriptTest::parse(text, &result, "bad.cs");
      EXPECT_EQ(result, 1) << "input: " << text;
      // The global flag must agree with the parser's return value.
      EXPECT_TRUE(gConsoleSyntaxError) << "input: " << text;
   }
   // Each parse reports its own error line with file and line.
   messages().clear();
   int result = -1;
   ScriptTest::parse("f();\n\ng(;\n", &result, "lines.cs");
   EXPECT_EQ(result, 1);
   EXPECT_TRUE(logged("lines.cs Line: 3 - Syntax error."));
}

TEST_F(GramTest, ErrorKeepsEarlierItems)
{
   int result = -1;
   // Only what was complete before the error survives: b is dropped, and parsing does not pick up
   // again at c.
   EXPECT_SAME_TEXT(ScriptTest::parse("a(); b(; c();", &result), "(call a)");
   EXPECT_EQ(result, 1);
   // The next parse starts clean.
   EXPECT_SAME_TEXT(ScriptTest::parse("c();", &result), "(call c)");
   EXPECT_EQ(result, 0);
   // The flag raised by the failed parse must not leak into this one.
   EXPECT_FALSE(gConsoleSyntaxError);
}

TEST_F(GramTest, NodesCarryFileAndLine)
{
   consoleAllocator.freeBlocks();
   statementList = nullptr;
   // Keeps the interned pointer, since the check below compares dbgFileName by address.
   StringTableEntry file = StringTable->insert("lines.cs", false);
   SetScanBuffer("f();\nif (1)\n  g();\nwhile (0) {}\n", file);
   CMD_reset();
   ASSERT_EQ(CMDparse(), 0);
   StmtNode *call = statementList;
   // Top-level statements are chained through next in source order.
   StmtNode *ifNode = call->next;
   StmtNode *loop = ifNode->next;
   EXPECT_EQ(call->dbgFileName, file);
   EXPECT_EQ(ifNode->dbgLineNumber, 2);
   EXPECT_EQ(((IfStmtNode *) ifNode)->ifBlock->dbgLineNumber, 3);
   EXPECT_EQ(loop->dbgLineNumber, 4);
   statementList = nullptr;
   consoleAllocator.freeBlocks();
}

TEST_F(GramTest, NestingBeyondTheStackIsASyntaxError)
{
   // Builds balanced parentheses around a 1: a depth of 2 gives "$x = ((1));".
   auto nested = [](int depth) {
      return "$x = " + std::string(depth, '(') + "1" + std::string(depth, ')') + ";";
   };
   int result = -1;
   // The limit lies between 300 and 400 levels, and going past it must end in an ordinary syntax
   // error instead of a crash.
   ScriptTest::parse(nested(300).c_str(), &result);
   EXPECT_EQ(result, 0);
   ScriptTest::parse(nested(400).c_str(), &result, "deep.cs");
   EXPECT_EQ(result, 1);
   EXPECT_TRUE(logged("deep.cs Line: 1 - Syntax error."));

   std::string ifs;
   // Fewer levels suffice here, because each open if keeps its keyword, both parentheses and the
   // condition on the parser's stack until its body is complete: 200 levels hold about 800
   // symbols, against one per level for plain parentheses.
   for (int i = 0; i < 200; i++)
      ifs += "if (1) ";
   ifs += "f();";
   ScriptTest::parse(ifs.c_str(), &result);
   EXPECT_EQ(result, 1);
}
