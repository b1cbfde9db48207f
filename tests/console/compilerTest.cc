//-----------------------------------------------------------------------------
// Compiler: hand-checked code sequences for every statement and expression
// kind, value types and conversions, restricted compilation, warnings and
// the line table.
//
// Each case was checked word by word against the emission rules; jump
// targets (@n) are absolute word positions. The fixture fails any test that
// logs "precompile size mismatch", so every case also checks that the sizing
// and emitting passes agree.
//-----------------------------------------------------------------------------
#include <string>

#include "console/compilerHarness.h"
#include "console/codeBlock.h"
#include "console/console.h"
#include "console/compiler.h"
#include "core/stringTable.h"

// Script snippets are compiled in memory and the resulting code words are compared with sequences
// worked out by hand, most of them held in tables that expectCode walks. Later tests build
// CodeBlock objects directly to check the line table, breakpoints, the list of blocks by file name
// and reference counting, and one drives the sizing and emitting passes on a hand-made node. The
// last ones go through Con::evaluate and compileExec, so the interpreter confirms the evaluation
// order that the tables only show as text. Messages gathered by the fixture serve as evidence
// throughout, so a test that checks warnings in stages clears them between stages.
class CompilerTest : public ScriptTest {};

// One row of a table: a script and the full disassembly it must give. The comparison covers the
// whole text, so a row also fixes the closing Return and the absence of extra words.
struct CodeCase
{
   // Script source, compiled as a complete file of its own, so word positions start at 0 in each
   // row.
   const char *text;
   // Expected words in the format of compileText. An operand takes one position just as an opcode
   // does, which is how the @n targets are counted.
   const char *code;
};

// Takes the row count separately because an array passed as a pointer loses its size; callers
// derive it with sizeof, so a new row needs no other change. The pure flag applies to the whole
// table, which is why restricted scripts have a table of their own.
static void expectCode(const CodeCase *cases, size_t count, bool pure = false)
{
   // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports each
   // failing row, and the streamed input tells which row it was. No file name is passed, so the
   // rows raise no numeric-text warnings.
   for (size_t i = 0; i < count; i++)
      EXPECT_SAME_TEXT(ScriptTest::compileText(cases[i].text, pure), cases[i].code) << "input: " << cases[i].text;
}

// Constants are converted while compiling, so a constant operand appears already in the type its
// user needs and no conversion opcode follows it. Only computed values, such as the sum in the 7 +
// 2.9 row, need one at run time.
TEST_F(CompilerTest, ConstantsInEveryType)
{
   // In "$x = 7 + 2.9 | 0" the sum binds tighter than the bar. The right operand 0 is pushed
   // first, then 2.9 and 7 as floats; FloatAdd gives 9.9, FloatToUint makes it 9, and UintOr
   // combines that with 0. A lone 2.9 or "1.5" is cut to 2 or 1 at compile time. The text "TRUE"
   // counts as 1 and "false" as 0 whatever their case, while a bare word such as abc counts as 0.
   static const CodeCase cases[] =
   {
      { "$x = 5;",         "PushUint 5 SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "$x = 1.5;",       "PushFloat #1.5 SelectVariableCreate $x StoreVariableFloat FloatToNone Return" },
      { "$x = \"s\";",     "PushString \"s\" SelectVariableCreate $x StoreVariableString StringToNone Return" },
      { "$x = 'tag';",     "PushTaggedString \"tag\" SelectVariableCreate $x StoreVariableString StringToNone Return" },
      { "$x = abc;",       "PushIdentifier abc SelectVariableCreate $x StoreVariableString StringToNone Return" },
      // Integer, float and string constants asked for other types.
      { "$x = 7 @ 2.5;",   "PushString \"7\" AdvanceString PushString \"2.5\" RewindString SelectVariableCreate $x StoreVariableString StringToNone Return" },
      { "$x = 7 + 2.9 | 0;", "PushUint 0 PushFloat #2.9 PushFloat #7 FloatAdd FloatToUint UintOr SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "$x = 2.9 | 0;",   "PushUint 0 PushUint 2 UintOr SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "$x = \"1.5\" | 0;", "PushUint 0 PushUint 1 UintOr SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "$x = \"TRUE\" | \"false\";", "PushUint 0 PushUint 1 UintOr SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "$x = abc + 1;",   "PushFloat #1 PushFloat #0 FloatAdd SelectVariableCreate $x StoreVariableFloat FloatToNone Return" },
      { "$x = true @ 1;",  "PushString \"1\" AdvanceString PushString \"1\" RewindString SelectVariableCreate $x StoreVariableString StringToNone Return" },
   };
   expectCode(cases, sizeof(cases) / sizeof(cases[0]));
}

// An assignment emits its value first and selects its target last, just before the store.
// Selecting earlier would not do, because evaluating the value may itself select another variable,
// as in "$x = $y".
TEST_F(CompilerTest, VariablesAndAssignments)
{
   // Text values and text names are built in the same string buffer. For "$a[1] = \"v\"" the
   // AdvanceString after "v" protects it while the name is assembled from $a and 1, and
   // TerminateRewindString returns to "v" before the store. With the number 2 the value is not in
   // that buffer, so neither step appears. Compound forms load the old value after the operand,
   // which leaves it on top as the left side: "$x--" computes $x - 1, not 1 - $x.
   static const CodeCase cases[] =
   {
      { "$x = $y;",        "SelectVariable $y LoadVariableString SelectVariableCreate $x StoreVariableString StringToNone Return" },
      { "$x = $a[1, 2];",  "PushIdentifier $a AdvanceString PushString \"1\" AdvanceStringComma PushString \"2\" RewindString RewindString SelectVariableByString LoadVariableString SelectVariableCreate $x StoreVariableString StringToNone Return" },
      { "$a[1] = \"v\";",  "PushString \"v\" AdvanceString PushIdentifier $a AdvanceString PushString \"1\" RewindString SelectVariableByStringCreate TerminateRewindString StoreVariableString StringToNone Return" },
      { "$a[1] = 2;",      "PushUint 2 PushIdentifier $a AdvanceString PushString \"1\" RewindString SelectVariableByStringCreate StoreVariableUint UintToNone Return" },
      { "$x += 2;",        "PushFloat #2 SelectVariableCreate $x LoadVariableFloat FloatAdd StoreVariableFloat FloatToNone Return" },
      { "$x++; $x--;",     "PushFloat #1 SelectVariableCreate $x LoadVariableFloat FloatAdd StoreVariableFloat FloatToNone PushFloat #1 SelectVariableCreate $x LoadVariableFloat FloatSubtract StoreVariableFloat FloatToNone Return" },
      { "$x[3] %= 2;",     "PushUint 2 PushIdentifier $x AdvanceString PushString \"3\" RewindString SelectVariableByStringCreate LoadVariableUint UintModulo StoreVariableUint UintToNone Return" },
      { "$x >>= $y;",      "SelectVariable $y LoadVariableUint SelectVariableCreate $x LoadVariableUint UintShiftRight StoreVariableUint UintToNone Return" },
      // A chained assignment: the inner one converts to the outer's type.
      { "$x = $y = 1;",    "PushUint 1 SelectVariableCreate $y StoreVariableUint SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "$x = ($y = $z) + 1;", "PushFloat #1 SelectVariable $z LoadVariableFloat SelectVariableCreate $y StoreVariableFloat FloatAdd SelectVariableCreate $x StoreVariableFloat FloatToNone Return" },
   };
   expectCode(cases, sizeof(cases) / sizeof(cases[0]));
}

// Covers the three ways operands are combined: numeric operators take the right side first, string
// operators build left then right in the string buffer, and logical and conditional operators jump
// over the part they do not need.
TEST_F(CompilerTest, Operators)
{
   // In "$x = $a && $b" the words 0 to 2 load $a, 3 and 4 hold the jump, and 5 to 7 load $b, so
   // the target is word 8, where the result is stored. The Keep form leaves the tested value in
   // place as the result when $b is skipped. Both arms of a conditional must leave the same type,
   // since the code after them is shared: in the row with "a" and 2, the 2 is pushed as a string.
   static const CodeCase cases[] =
   {
      // Binary operands: right first, so the left ends on top.
      { "$x = 1 - $y;",    "SelectVariable $y LoadVariableFloat PushFloat #1 FloatSubtract SelectVariableCreate $x StoreVariableFloat FloatToNone Return" },
      { "$x = 3 << 1;",    "PushUint 1 PushUint 3 UintShiftLeft SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "$x = 1 < 2;",     "PushFloat #2 PushFloat #1 FloatLess SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "$x = $a && $b;",  "SelectVariable $a LoadVariableUint JumpIfZeroKeep @8 SelectVariable $b LoadVariableUint SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "$x = $a || $b;",  "SelectVariable $a LoadVariableUint JumpIfNonzeroKeep @8 SelectVariable $b LoadVariableUint SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "$x = $a $= \"b\";", "SelectVariable $a LoadVariableString AdvanceStringNul PushString \"b\" CompareStrings SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "$x = $a !$= \"b\";", "SelectVariable $a LoadVariableString AdvanceStringNul PushString \"b\" CompareStrings UintNot SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "$x = $a SPC $b;", "SelectVariable $a LoadVariableString AdvanceStringAppendChar 32 SelectVariable $b LoadVariableString RewindString SelectVariableCreate $x StoreVariableString StringToNone Return" },
      { "$x = ($a @ $b) + 1;", "PushFloat #1 SelectVariable $a LoadVariableString AdvanceString SelectVariable $b LoadVariableString RewindString StringToFloat FloatAdd SelectVariableCreate $x StoreVariableFloat FloatToNone Return" },
      // '!' works on floats when its operand prefers float or string.
      { "$x = !$a;",       "SelectVariable $a LoadVariableUint UintNot SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "$x = !1.5;",      "PushFloat #1.5 FloatNot SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "$x = !f();",      "PushArgumentFrame CallResolve f null 0 StringToFloat FloatNot SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "$x = ~$a;",       "SelectVariable $a LoadVariableUint UintComplement SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "$x = -$a;",       "SelectVariable $a LoadVariableFloat FloatNegate SelectVariableCreate $x StoreVariableFloat FloatToNone Return" },
      { "$x = *$a;",       "SelectVariable $a LoadVariableString SelectVariableCreate $x StoreVariableString StringToNone Return" },
      { "$x = $a ? 1 : 2;", "SelectVariable $a LoadVariableFloat JumpIfFloatZero @9 PushUint 1 Jump @11 PushUint 2 SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "$x = 1 == 1 ? \"a\" : 2;", "PushFloat #1 PushFloat #1 FloatEqual JumpIfUintZero @11 PushString \"a\" Jump @13 PushString \"2\" SelectVariableCreate $x StoreVariableString StringToNone Return" },
   };
   expectCode(cases, sizeof(cases) / sizeof(cases[0]));
}

// Call arguments are passed as strings, so 1 becomes "1", and a call result comes back as a string
// that is converted or dropped by its user. For a method call the object is pushed as the first
// argument. The last operand of a call tells the kinds apart: 0 for a plain or namespace call, 1
// for a method, 2 for Parent.
TEST_F(CompilerTest, CallsFieldsAndObjects)
{
   // Failure targets can be checked by counting. In the ClassX row the nested CreateObject starts
   // at word 34 and its EndObject fills 40 and 41, so its failure target is 42; the outer
   // EndObject fills 42 and 43, giving 44. Only the outermost object is preceded by PushUint 0 and
   // carries 1 in AddObject and EndObject; a nested one carries 0. CreateObject's second operand
   // is 1 for a datablock and 0 for new.
   static const CodeCase cases[] =
   {
      { "f(1, \"a\");",    "PushArgumentFrame PushString \"1\" PushArgument PushString \"a\" PushArgument CallResolve f null 0 StringToNone Return" },
      { "%o.m(2);",        "PushArgumentFrame SelectVariable %o LoadVariableString PushArgument PushString \"2\" PushArgument Call m null 1 StringToNone Return" },
      { "Parent::f(); Ns::g();", "PushArgumentFrame Call f Parent 2 StringToNone PushArgumentFrame CallResolve g Ns 0 StringToNone Return" },
      // Arguments left to right; binary operands right to left.
      { "f(g(), h());",    "PushArgumentFrame PushArgumentFrame CallResolve g null 0 PushArgument PushArgumentFrame CallResolve h null 0 PushArgument CallResolve f null 0 StringToNone Return" },
      { "$x = f() - g();", "PushArgumentFrame CallResolve g null 0 StringToFloat PushArgumentFrame CallResolve f null 0 StringToFloat FloatSubtract SelectVariableCreate $x StoreVariableFloat FloatToNone Return" },
      { "$x = %o.f[1];",   "PushString \"1\" AdvanceString SelectVariable %o LoadVariableString SelectObject SelectField f TerminateRewindString SelectFieldIndex LoadFieldString SelectVariableCreate $x StoreVariableString StringToNone Return" },
      { "$x = %o.f | 0;",  "PushUint 0 SelectVariable %o LoadVariableString SelectObject SelectField f LoadFieldUint UintOr SelectVariableCreate $x StoreVariableUint UintToNone Return" },
      { "%o.f[1] = 2;",    "PushString \"2\" AdvanceString PushString \"1\" AdvanceString SelectVariable %o LoadVariableString SelectObject SelectField f TerminateRewindString SelectFieldIndex TerminateRewindString StoreFieldString StringToNone Return" },
      { "%o.f = { 1, 2 };", "PushString \"1\" AdvanceString SelectVariable %o LoadVariableString SelectObject SelectField f TerminateRewindString StoreFieldString StringToNone Return" },
      { "%o.f[2] -= 1;",   "PushFloat #1 PushString \"2\" AdvanceString SelectVariable %o LoadVariableString SelectObject SelectField f TerminateRewindString SelectFieldIndex LoadFieldFloat FloatSubtract StoreFieldFloat FloatToNone Return" },
      { "%o.f ^= 1;",      "PushUint 1 SelectVariable %o LoadVariableString SelectObject SelectField f LoadFieldUint UintXor StoreFieldUint UintToNone Return" },
      // Failure positions are the word after each object's EndObject.
      { "new ClassX(name, 1) { a = 1; new ClassY(); };",
        "PushUint 0 PushArgumentFrame PushIdentifier ClassX PushArgument PushIdentifier name PushArgument PushString \"1\" PushArgument "
        "CreateObject  0 @44 PushString \"1\" AdvanceString SelectNewObject SelectField a TerminateRewindString StoreFieldString StringToNone "
        "AddObject 1 PushArgumentFrame PushIdentifier ClassY PushArgument PushString \"\" PushArgument CreateObject  0 @42 AddObject 0 "
        "EndObject 0 EndObject 1 UintToNone Return" },
      { "datablock DataD(n) : pdata { a = 1; };",
        "PushUint 0 PushArgumentFrame PushIdentifier DataD PushArgument PushIdentifier n PushArgument CreateObject pdata 1 @26 "
        "PushString \"1\" AdvanceString SelectNewObject SelectField a TerminateRewindString StoreFieldString StringToNone "
        "AddObject 1 EndObject 1 UintToNone Return" },
      { "$x = new (%c)();", "PushUint 0 PushArgumentFrame SelectVariable %c LoadVariableString PushArgument PushString \"\" PushArgument CreateObject  0 @18 AddObject 1 EndObject 1 SelectVariableCreate $x StoreVariableUint UintToNone Return" },
   };
   expectCode(cases, sizeof(cases) / sizeof(cases[0]));
}

// Loops emit their condition twice, once before the body to skip it altogether and once after it
// to jump back, so each further round costs a single conditional jump. Any change in the length of
// a condition therefore moves later targets twice.
TEST_F(CompilerTest, Statements)
{
   // In the for row the body starts at word 14, the step at 23 and the code after the loop at 39,
   // so break jumps to 39 and continue to 23; sending continue to 14 would skip the step and the
   // test. In the switch row a match on 1 jumps to word 14 with its result kept, and the
   // JumpIfUintZero there tests that same result and falls into the case body. A function's @n is
   // the word after its body, where execution goes on once it is declared.
   static const CodeCase cases[] =
   {
      { "if ($a) f(); else g();", "SelectVariable $a LoadVariableFloat JumpIfFloatZero @13 PushArgumentFrame CallResolve f null 0 StringToNone Jump @19 PushArgumentFrame CallResolve g null 0 StringToNone Return" },
      { "if ($a == 1) f();", "PushFloat #1 SelectVariable $a LoadVariableFloat FloatEqual JumpIfUintZero @14 PushArgumentFrame CallResolve f null 0 StringToNone Return" },
      { "while ($i < 3) $i++;", "PushFloat #3 SelectVariable $i LoadVariableFloat FloatLess JumpIfUintZero @24 PushFloat #1 SelectVariableCreate $i LoadVariableFloat FloatAdd StoreVariableFloat FloatToNone PushFloat #3 SelectVariable $i LoadVariableFloat FloatLess JumpIfUintNonzero @8 Return" },
      { "for ($i = 0; $i < 3; $i++) { if ($i) break; continue; }",
        "PushUint 0 SelectVariableCreate $i StoreVariableUint UintToNone PushFloat #3 SelectVariable $i LoadVariableFloat FloatLess JumpIfUintZero @39 "
        "SelectVariable $i LoadVariableFloat JumpIfFloatZero @21 Jump @39 Jump @23 PushFloat #1 SelectVariableCreate $i LoadVariableFloat FloatAdd "
        "StoreVariableFloat FloatToNone PushFloat #3 SelectVariable $i LoadVariableFloat FloatLess JumpIfUintNonzero @14 Return" },
      { "switch (%x) { case 1 or 2: a(); default: b(); }",
        "PushFloat #1 SelectVariable %x LoadVariableFloat FloatEqual JumpIfNonzeroKeep @14 PushFloat #2 SelectVariable %x LoadVariableFloat FloatEqual "
        "JumpIfUintZero @24 PushArgumentFrame CallResolve a null 0 StringToNone Jump @30 PushArgumentFrame CallResolve b null 0 StringToNone Return" },
      { "function f(%a, %b) { return %a; }", "DeclareFunction f null null 1 @14 2 %a %b SelectVariable %a LoadVariableString Return Return Return" },
      { "function NsG::g() { }", "DeclareFunction g NsG null 0 @8 0 Return Return" },
      { "package Pk { function h() { return; } };", "DeclareFunction h null Pk 1 @9 0 Return Return Return" },
      { "return 1;",       "PushString \"1\" Return Return" },
      { "// only a comment\n", "<none>" },
      { "",                "<none>" },
   };
   expectCode(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(CompilerTest, BreakAndContinueOutsideLoops)
{
   // Both stray statements vanish from the code without leaving a placeholder, and compilation
   // carries on with f(). Each is reported by a message of its own.
   EXPECT_SAME_TEXT(compileText("break; continue; f();", false, "top.cs"), "PushArgumentFrame CallResolve f null 0 StringToNone Return");
   EXPECT_TRUE(logged("top.cs (1): break outside of loop... ignoring."));
   EXPECT_TRUE(logged("top.cs (1): continue outside of loop... ignoring."));
   // Inside a function body but outside a loop, too.
   messages().clear();
   // The operand before @8 is 1 although the body emits nothing but its closing Return. It
   // reflects that the body holds a statement, not that it holds code; a body written as { } gets
   // 0 in the Statements table.
   EXPECT_SAME_TEXT(compileText("function f() { break; }", false, "fn.cs"), "DeclareFunction f null null 1 @8 0 Return Return");
   EXPECT_TRUE(logged("fn.cs (1): break outside of loop... ignoring."));
}

TEST_F(CompilerTest, NumericUseOfTextWarns)
{
   // The text is replaced by 0 at compile time, so the script still compiles and the warning is
   // the only sign of the lost value.
   EXPECT_SAME_TEXT(compileText("$x = \"abc\" + 0;", false, "w.cs"),
             "PushFloat #0 PushFloat #0 FloatAdd SelectVariableCreate $x StoreVariableFloat FloatToNone Return");
   EXPECT_TRUE(logged("w.cs (1): string always evaluates to 0."));
   messages().clear();
   // "true" and "2" have a numeric reading and pass silently, so the single message must come from
   // word. The count would catch a warning raised for either of the others.
   compileText("$x = \"true\" + \"2\" + word;", false, "w.cs");
   EXPECT_EQ(messages().size(), 1u);   // only the bare word
   // Without a file name there is nothing to point at, so no warning.
   messages().clear();
   compileText("$x = \"abc\" + 0;");
   EXPECT_TRUE(messages().empty());
}

// Only $Host:: assignments compile; inside them a disallowed part becomes the
// zero of the type its user expects, so the value stacks stay balanced.
TEST_F(CompilerTest, RestrictedCompilation)
{
   // Disallowed statements emit nothing, but a disallowed part of an expression must still leave
   // one value of the expected type: foo() turns into PushFloat #0 under + and into a string push
   // under @. The prefix is matched without regard to case, as $HOST::Name shows. Reading other
   // variables is allowed, so $m is loaded as usual, whereas the inner ($b = 5) writes one and is
   // replaced. A script with nothing allowed still yields a Return, unlike an empty script, which
   // yields no code.
   static const CodeCase cases[] =
   {
      { "$Host::x = 1 + foo(); $y = 2; function f() {} if (1) g(); new ClassX();",
        "PushFloat #0 PushFloat #1 FloatAdd SelectVariableCreate $Host::x StoreVariableFloat FloatToNone Return" },
      { "$HOST::Name = foo() @ \"!\";",
        "PushString \"\" AdvanceString PushString \"!\" RewindString SelectVariableCreate $HOST::Name StoreVariableString StringToNone Return" },
      { "$Host::a = $b ? 1 : 2;", "PushUint 0 SelectVariableCreate $Host::a StoreVariableUint UintToNone Return" },
      { "$Host::a = %o.f | 1;", "PushUint 1 PushUint 0 UintOr SelectVariableCreate $Host::a StoreVariableUint UintToNone Return" },
      { "$Host::a = ($b = 5) + 1;", "PushFloat #1 PushFloat #0 FloatAdd SelectVariableCreate $Host::a StoreVariableFloat FloatToNone Return" },
      { "$Host::a = ($Host::b = 5);", "PushUint 5 SelectVariableCreate $Host::b StoreVariableUint SelectVariableCreate $Host::a StoreVariableUint UintToNone Return" },
      { "$Host::n += $m;", "SelectVariable $m LoadVariableFloat SelectVariableCreate $Host::n LoadVariableFloat FloatAdd StoreVariableFloat FloatToNone Return" },
      { "$Host::s[1] = f();", "PushString \"\" AdvanceString PushIdentifier $Host::s AdvanceString PushString \"1\" RewindString SelectVariableByStringCreate TerminateRewindString StoreVariableString StringToNone Return" },
      { "%o.f = 1; f(); $x = 1;", "Return" },
   };
   expectCode(cases, sizeof(cases) / sizeof(cases[0]), true);
}

// Each statement inside a function body records (line, first word); the
// packed form adds the opcode found there.
TEST_F(CompilerTest, LineTable)
{
   // The file name goes in as a string table entry, the form compileText takes, and getFileLine
   // later prints it in front of the line number.
   StringTableEntry file = StringTable->insert("lines.cs", false);
   CodeBlock *block = new CodeBlock;
   ASSERT_TRUE(block->compileText(file, "$top = 1;\nfunction f()\n{\n   $a = 1;\n\n   if ($a)\n      g();\n}\n", false));
   ASSERT_EQ(block->lineBreakPairCount, 3u);
   EXPECT_TRUE(block->linePairsPacked);
   U32 line, inst;
   U32 ifIp = block->lineBreakPairs[1].ip;
   EXPECT_TRUE(block->findBreakLine(ifIp, line, inst));
   EXPECT_EQ(line, 6u);
   EXPECT_EQ(inst, U32(Compiler::SelectVariable));
   EXPECT_TRUE(block->findBreakLine(ifIp + 1, line, inst));
   EXPECT_EQ(line, 6u);
   EXPECT_FALSE(block->findBreakLine(0, line, inst));
   EXPECT_EQ(inst, U32(Compiler::Invalid));
   EXPECT_STREQ(block->getFileLine(block->lineBreakPairs[2].ip + 2), "lines.cs (7)");
   EXPECT_STREQ(block->getFileLine(0), "lines.cs (0)");

   // Lines 4, 6 and 7 carry code: 3 lines without, a run of 1, 1 without, a run of 2.
   ASSERT_EQ(block->breakListSize, 4u);
   // The counts alternate, starting with lines that carry no code, and add up to the last line
   // with code: 3 + 1 + 1 + 2 = 7. A table read from the wrong starting kind would swap breakable
   // and plain lines.
   EXPECT_EQ(block->breakList[0], 3u);
   EXPECT_EQ(block->breakList[1], 1u);
   EXPECT_EQ(block->breakList[2], 1u);
   EXPECT_EQ(block->breakList[3], 2u);

   // Breakpoints go in over every recorded position and come out again.
   CodeWord saved = block->code[ifIp];
   // Only the opcode word is replaced and its operands stay where they are, so positions and jump
   // targets remain valid while breakpoints are set.
   block->setAllBreaks();
   EXPECT_EQ(block->code[ifIp], CodeWord(Compiler::Breakpoint));
   // The opcode must come back exactly. A leftover Breakpoint or a different opcode would make the
   // interpreter misread the operands that follow it.
   block->clearAllBreaks();
   EXPECT_EQ(block->code[ifIp], saved);
   delete block;
}

TEST_F(CompilerTest, CodeBlockListAndLifetime)
{
   // Both blocks are compiled under this one entry so that they compete for the same name in the
   // list.
   StringTableEntry file = StringTable->insert("listed.cs", false);
   CodeBlock *older = new CodeBlock;
   ASSERT_TRUE(older->compileText(file, "$x = 1;", false));
   EXPECT_EQ(CodeBlock::find(file), older);
   // Compiling under a name already listed replaces the older block in lookups but does not
   // destroy it, so the test still owns older and has to delete it.
   CodeBlock *newer = new CodeBlock;
   ASSERT_TRUE(newer->compileText(file, "$x = 2;", false));
   EXPECT_EQ(CodeBlock::find(file), newer);
   delete older;                       // already unlisted: leaves the list alone
   EXPECT_EQ(CodeBlock::find(file), newer);
   // A new block has no holder yet, so this takes the count from zero to one and the following
   // release brings it back to zero. After that release newer must not be used or deleted.
   newer->incRefCount();
   newer->decRefCount();               // the last holder lets go: the block is gone
   EXPECT_EQ(CodeBlock::find(file), nullptr);

   // A script with nothing in it leaves no block behind.
   CodeBlock *empty = new CodeBlock;
   // The block disposes of itself when there is nothing to run, so the caller must not delete or
   // use empty after this call.
   EXPECT_STREQ(empty->compileExec(StringTable->insert("empty.cs", false), "// nothing\n", false, false), "");
   EXPECT_EQ(CodeBlock::find(StringTable->insert("empty.cs", false)), nullptr);
}

// Left-nested chains never fill the parser's stack but do deepen the tree;
// past the limit the script is refused rather than exhausting the stack.
TEST_F(CompilerTest, DeepTreesAreRefused)
{
   // Builds a sum of the given number of terms: chain(3, "+") gives "$x = 1 + 1 + 1;". The loop
   // starts at 1 because the first term is already in the opening text. Each added term puts the
   // tree so far under a new node, so depth grows with the number of terms.
   auto chain = [](int terms, const char *op) {
      std::string s = "$x = 1";
      for (int i = 1; i < terms; i++)
         s += std::string(" ") + op + " 1";
      return s + ";";
   };
   // Guards the other side of the limit: a long but plausible expression of 500 terms must still
   // compile.
   EXPECT_NE(compileText(chain(500, "+").c_str()), "<none>");
   EXPECT_SAME_TEXT(compileText(chain(20000, "+").c_str(), false, "deep.cs"), "<none>");
   EXPECT_TRUE(logged("deep.cs: script nests too deeply to compile."));
   // Field access nests to the left in the same way, each .f wrapping the object expression before
   // it, so the limit has to hold for this kind of node as well as for binary operators.
   std::string fields = "$x = %o";
   for (int i = 0; i < 20000; i++)
      fields += ".f";
   fields += ";";
   EXPECT_SAME_TEXT(compileText(fields.c_str()), "<none>");

   // A long case-value list is folded without recursion at parse time.
   std::string cases = "switch (%v) { case 0";
   for (int i = 1; i < 5000; i++)
      cases += " or " + std::to_string(i);
   cases += ": f(); }";
   // Starts at a value other than the success result, so the check below passes only if parse
   // really wrote 0.
   int result = -1;
   parse(cases.c_str(), &result);
   EXPECT_EQ(result, 0);
}

// A node whose emitting pass writes more words than it sized: the writes past
// the sized code are dropped, so the words after it stay untouched, and the
// count it returns still shows the disagreement.
struct OversizedStmtNode : StmtNode
{
   // Claims two words whatever the context, which fixes the room that the emitting pass is given.
   U32 precompileStmt(U32) override { return 2; }
   // Ignores the loop targets and writes six words, three times what was claimed. It returns the
   // advanced position even for words the stream drops; that is what allows a caller to notice the
   // mismatch by comparing counts.
   U32 compileStmt(CodeStream &codeStream, U32 ip, U32, U32) override
   {
      for (U32 i = 0; i < 6; i++)
         codeStream[ip++] = Compiler::PushUint;
      return ip;
   }
};

TEST_F(CompilerTest, EmittingStopsAtTheSizedCode)
{
   OversizedStmtNode node;
   // Eight words are more than the six the node writes from position 1, so even without the
   // stream's limit a stray write would land inside the array, where the checks can see it.
   CodeWord words[8];
   // Fills the buffer with a marker so that an untouched word can be told from a written one.
   for (CodeWord &w : words)
      w = 0xABCD;
   U32 sized = Compiler::precompileBlock(&node, 0);
   // Emission starts at word 1, so the limit is the sized 2 plus 1, or 3 words in all. Words 1 and
   // 2 are accepted; the writes to 3, 4, 5 and 6 are dropped.
   CodeStream stream(words, sized + 1);
   U32 emitted = Compiler::compileBlock(&node, stream, 1, 0, 0);
   // Starting at 1 and advancing six times gives 7, against the 3 that the sizing pass would lead
   // to.
   EXPECT_EQ(emitted, 7u);
   EXPECT_TRUE(stream.overflowed());
   EXPECT_EQ(words[0], CodeWord(0xABCD));
   EXPECT_EQ(words[1], CodeWord(Compiler::PushUint));
   EXPECT_EQ(words[2], CodeWord(Compiler::PushUint));
   for (int i = 3; i < 8; i++)
      EXPECT_EQ(words[i], CodeWord(0xABCD)) << "word " << i;

   // Emitting within the sized code is no overflow.
   CodeStream fits(words, 8);
   // The same node now writes words 0 to 5 of 8. The overflow flag depends on the stream's
   // capacity, not on the size the node claimed, so it stays clear here.
   Compiler::compileBlock(&node, fits, 0, 0, 0);
   EXPECT_FALSE(fits.overflowed());
}

// Con::evaluate reaches the compiler through the console's script seam.
TEST_F(CompilerTest, EvaluateReachesTheCompiler)
{
   // The first line is valid and the error sits after the newline, so the message has to carry
   // both the given file name and a line count that moved on to 2.
   Con::evaluate("$x = 1;\nf(;", false, "evaluated.cs");
   EXPECT_TRUE(logged("evaluated.cs Line: 2 - Syntax error."));
}

//-----------------------------------------------------------------------------
// Compiled code run by the interpreter
//-----------------------------------------------------------------------------

static std::string sgCallLog;

// Leaves a trace of each call in order and hands its tag back, so a script can use it inside
// expressions. The tag is argv[1], the first script argument, and each stage of the test empties
// the shared log before it starts.
static const char *crec(SimObject *, S32, const char **argv)
{
   sgCallLog += argv[1];
   return argv[1];
}

TEST_F(CompilerTest, RunOrderIndexNamesAndRestriction)
{
   // The limits of 2 and 2 count the function name along with the tag, so rec takes exactly one
   // script argument.
   Con::addCommand("rec", crec, "rec(tag)", 2, 2);

   // Arguments left to right; binary operands right to left.
   sgCallLog.clear();
   // The first statement logs g and h for its arguments and then f for the call itself. The
   // subtraction evaluates its right side first, logging g and then f, which together makes
   // "ghfgf". Left-to-right operands would end in "fg" instead.
   Con::evaluate("function tg() { return rec(\"g\"); } function th() { return rec(\"h\"); }"
                 "function tf(%a, %b) { return rec(\"f\"); }"
                 "tf(tg(), th()); $d = tf() - tg();");
   EXPECT_EQ(sgCallLog, "ghfgf");

   // An index list names the variable joined with "_".
   Con::evaluate("$idx[1, 2] = 5; $idxR = $idx1_2;");
   EXPECT_STREQ(Con::getVariable("$idxR"), "5");

   // The switch expression is evaluated again for each comparison made.
   sgCallLog.clear();
   // The text "s" equals neither 1 nor 2, so both comparisons run, each calling rec once, and then
   // the default branch logs b. Had the first value matched, the second call would have been
   // skipped.
   Con::evaluate("switch (rec(\"s\")) { case 1 or 2: rec(\"a\"); default: rec(\"b\"); }");
   EXPECT_EQ(sgCallLog, "ssb");

   // Restricted: only $Host:: assignments, and a disallowed call is a zero,
   // run many times to show the value stacks stay balanced.
   sgCallLog.clear();
   for (int i = 0; i < 2000; i++)
   {
      CodeBlock *block = new CodeBlock;
      // The last argument turns restriction on. The block is not touched after this call, since
      // compileExec may already have disposed of it.
      block->compileExec(nullptr, "$Host::rx = 1 + rec(\"x\"); $ry = 2; rec(\"y\");", false, true);
   }
   // The rejected call contributes 0, so the sum is 1 + 0. The empty log checked below confirms
   // that rec was left out of the code rather than run and ignored.
   EXPECT_STREQ(Con::getVariable("$Host::rx"), "1");
   EXPECT_STREQ(Con::getVariable("$ry"), "");
   EXPECT_EQ(sgCallLog, "");
   EXPECT_FALSE(logged("overflow"));
   EXPECT_FALSE(logged("underflow"));
}
