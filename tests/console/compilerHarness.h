//-----------------------------------------------------------------------------
// Test harness for the script front end: token dumps, printed syntax trees,
// compiled code words, and a capture of console messages.
//-----------------------------------------------------------------------------
#ifndef _EF_TESTS_COMPILERHARNESS_H_
#define _EF_TESTS_COMPILERHARNESS_H_

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/ast.h"
#include "console/codeBlock.h"

/// Brings up the string table and the console once, and records every
/// console message of a test.
class ScriptTest : public ::testing::Test
{
public:
   static std::vector<std::string> &messages();           // lines logged since SetUp

   void SetUp() override;
   void TearDown() override;

   bool logged(const std::string &fragment) const;         // some line contains fragment

   /// The tokens of text, one word each: keywords and operators as spelled,
   /// INT(v), FLT(v), STR"v", TAG'v', ID(v), VAR(v), CAT(c), ILLEGAL.
   static std::string tokens(const char *text);

   /// Parses text; returns the printed top-level statements, and the parse result.
   static std::string parse(const char *text, int *result = nullptr, const char *fileName = nullptr);

   /// Compiles text in memory without running it: the code words as text
   /// ("PushUint 5 SelectVariableCreate $x ..."), with string operands shown
   /// as "quoted" text and float operands as #value.
   static std::string compileText(const char *text, bool pure = false, const char *fileName = nullptr);
};

/// Names are interned without regard to case and keep their first spelling,
/// which may come from any earlier test, so texts holding names compare
/// without regard to case.
std::string lowerCase(std::string text);
#define EXPECT_SAME_TEXT(actual, expected) EXPECT_EQ(lowerCase(actual), lowerCase(expected))

std::string printTree(StmtNode *list);                     // S-expression of a statement list
const char *opcodeName(U32 op);                            // name of an opcode
std::string disassemble(const CodeBlock &block);           // as compileText

#endif // _EF_TESTS_COMPILERHARNESS_H_
