//-----------------------------------------------------------------------------
// Interpreter tests that need to look inside: the stacks after runs that
// end early, how native results of each kind reach the next instruction,
// the exact call messages, tagged literals and the bounded static buffers.
// The language itself is covered by the script tests (tests/scripts).
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

#include "consoleTestEnv.h"
#include "console/codeBlock.h"
#include "console/compiledEval.h"
#include "console/compiler.h"
#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/simBase.h"
#include "core/stringTable.h"

using ConsoleTest::Capture;

// A data block whose preload always fails, with a reason.
class InterpFailingBlock : public SimDataBlock
{
   typedef SimDataBlock Parent;

 public:
   DECLARE_CONOBJECT(InterpFailingBlock);
   bool preload(bool, char *errorBuffer) override
   {
      dStrcpy(errorBuffer, "no sound file");
      return false;
   }
};
IMPLEMENT_CONOBJECT(InterpFailingBlock);

// A sim object that counts its living instances.
class InterpCountedObject : public SimObject
{
   typedef SimObject Parent;

 public:
   static S32 smLiving;
   InterpCountedObject() { smLiving++; }
   ~InterpCountedObject() override { smLiving--; }
   DECLARE_CONOBJECT(InterpCountedObject);
};
S32 InterpCountedObject::smLiving = 0;
IMPLEMENT_CONOBJECT(InterpCountedObject);

// A console class that is not a sim object.
class InterpPlainConsoleClass : public ConsoleObject
{
   typedef ConsoleObject Parent;

 public:
   DECLARE_CONOBJECT(InterpPlainConsoleClass);
};
IMPLEMENT_CONOBJECT(InterpPlainConsoleClass);

namespace
{
   S32 sgCalls = 0;

   S32         nativeInt(SimObject *, S32, const char **) { sgCalls++; return 7; }
   F32         nativeFloat(SimObject *, S32, const char **) { sgCalls++; return 2.5f; }
   bool        nativeBool(SimObject *, S32, const char **) { sgCalls++; return true; }
   void        nativeVoid(SimObject *, S32, const char **) { sgCalls++; }
   const char *nativeArgc(SimObject *, S32 argc, const char **argv)
   {
      sgCalls++;
      char *ret = Con::getReturnBuffer(64);
      dSprintf(ret, 64, "%d %s %s", argc, argv[0], argv[argc - 1]);
      return ret;
   }
   // A result longer than the gap below the arguments.
   const char *nativeLong(SimObject *, S32, const char **argv)
   {
      U32 n = U32(dAtoi(argv[1]));
      char *ret = Con::getReturnBuffer(n + 1);
      dMemset(ret, 'z', n);
      ret[n] = 0;
      return ret;
   }
   // The object a method runs on, seen from a plain native call inside it.
   S32 nativeThis(SimObject *obj, S32, const char **) { return obj ? S32(obj->getId()) : 0; }

   class InterpTest : public ::testing::Test
   {
    protected:
      static void SetUpTestSuite()
      {
         Con::addCommand("tInt", nativeInt, "tInt()", 1, 1);
         Con::addCommand("tFloat", nativeFloat, "tFloat()", 1, 1);
         Con::addCommand("tBool", nativeBool, "tBool()", 1, 1);
         Con::addCommand("tVoid", nativeVoid, "tVoid()", 1, 1);
         Con::addCommand("tArgc", nativeArgc, "tArgc(...)", 1, 0);
         Con::addCommand("tLong", nativeLong, "tLong(n)", 2, 2);
         Con::addCommand("tThis", nativeThis, "tThis()", 1, 1);
      }
      void SetUp() override
      {
         Sim::startManager();
         sgCalls = 0;
      }
      void TearDown() override
      {
         Sim::stopManager();
         // Data blocks made here leave the server table as they found it.
         gServerDBManager.flushTable();
         expectStacksAtBase();
      }

      static std::string eval(const char *text) { return Con::evaluate(text); }

      static void expectStacksAtBase()
      {
         EXPECT_EQ(Interpreter::intStackDepth(), 0u);
         EXPECT_EQ(Interpreter::floatStackDepth(), 0u);
         EXPECT_EQ(Interpreter::stringPositions(), 0u);
         EXPECT_EQ(Interpreter::stringFrames(), 0u);
         EXPECT_EQ(Interpreter::stringStart(), 0u);
         EXPECT_EQ(Interpreter::callDepth(), 0u);
         EXPECT_EQ(gEvalState.getFrameCount(), 0u);
      }
   };
}

TEST_F(InterpTest, NumericResultsGoStraightToTheNumericStacks)
{
   struct Case { const char *script, *result; } cases[] = {
      { "return tInt() + 1;",       "8" },
      { "return tInt() @ \"x\";",   "7x" },
      { "return tFloat() * 2;",     "5" },
      { "return tFloat() | 0;",     "2" },
      { "return tBool() + tBool();", "2" },
      { "return tFloat();",          "2.5" },
   };
   for (const Case &c : cases)
      EXPECT_EQ(eval(c.script), c.result) << c.script;

   // A result nobody uses is dropped without a message.
   Capture cap;
   eval("tInt(); tFloat(); tVoid();");
   EXPECT_TRUE(cap.messages().empty()) << cap.all();
}

// Numbers waiting on the stacks while a call runs script again (a native
// that evaluates, a script function, a variable freed under the selection)
// are still there when it returns.
TEST_F(InterpTest, NestedRunsLeaveTheCallersPendingValuesAlone)
{
   eval("function tTwice(%a) { return %a * 2; }");
   struct Case { const char *script, *result; } cases[] = {
      { "return eval(\"return 2 * 3;\") + 10 * (eval(\"return (1 + 1) * 4;\") - 1);", "76" },
      { "return (eval(\"return 6 | 1;\") | 0) + ((tTwice(eval(\"return 3 + 4;\")) | 0) % 4) * 100;", "207" },
      { "return 1 + 2 * (3 + tTwice(tTwice(4) - 1));", "35" },
      { "$tDel = 1; $tDel += eval(\"deleteVariables(\\\"$tDel\\\"); return 2;\"); return $tDel;", "2" },
      { "return tTwice(5) SPC tTwice(\"0123456789abcde\") SPC tTwice(\"x\") @ \"0123456789abcdefg\" @ tTwice(7);",
        "10 2.46914e+08 00123456789abcdefg14" },
   };
   for (const Case &c : cases)
      EXPECT_EQ(eval(c.script), c.result) << c.script;
   eval("function tLocal() { %l = 3; %l += eval(\"return 2 + 2;\"); return %l; }");
   EXPECT_EQ(eval("return tLocal();"), "7");
}

TEST_F(InterpTest, CallMessagesAreExact)
{
   Capture cap;
   EXPECT_EQ(eval("return \"[\" @ tVoid() @ \"]\";"), "[]");
   EXPECT_TRUE(cap.contains("<input> (0): Call to tVoid in <input> uses result of void function call.")) << cap.all();

   cap.clear();
   S32 before = sgCalls;
   EXPECT_EQ(eval("return tInt(1, 2);"), "");
   EXPECT_EQ(sgCalls, before);
   EXPECT_TRUE(cap.contains("<input> (0): ::tInt - wrong number of arguments.")) << cap.all();
   EXPECT_TRUE(cap.contains("<input> (0): usage: tInt()")) << cap.all();

   cap.clear();
   eval("nothingHere(1); Some::thing();");
   EXPECT_TRUE(cap.contains("<input> (0): Unable to find function nothingHere")) << cap.all();
   EXPECT_TRUE(cap.contains("<input> (0): Unable to find function Some::thing")) << cap.all();

   cap.clear();
   eval("new SimObject(PlainFlyer); PlainFlyer.fly();");
   EXPECT_TRUE(cap.contains("<input> (0): Unknown command fly.")) << cap.all();
   SimObject *plain = Sim::findObject("PlainFlyer");
   ASSERT_NE(plain, nullptr);
   EXPECT_TRUE(cap.contains("  Object PlainFlyer(" + std::to_string(plain->getId()) + ") SimObject")) << cap.all();
}

TEST_F(InterpTest, ArgumentVectorsHoldTheNameAndAtMostNineteenArguments)
{
   EXPECT_EQ(eval("return tArgc();"), "1 tArgc tArgc");
   EXPECT_EQ(eval("return tArgc(a, b);"), "3 tArgc b");
   EXPECT_EQ(eval("return tArgc(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25);"),
             "20 tArgc 19");
   // Results past the gap below the arguments come back whole.
   EXPECT_EQ(eval("return strlen(tLong(100000));"), "100000");
   EXPECT_EQ(eval("return tLong(600) @ \"!\";"), std::string(600, 'z') + "!");
}

TEST_F(InterpTest, MethodCallsSetThisObjectOnlyForTheirDispatch)
{
   eval("function SimObject::who(%this) { return tThis(); }");
   eval("new SimObject(MethodHost);");
   SimObject *me = Sim::findObject("MethodHost");
   ASSERT_NE(me, nullptr);
   // A plain native call inside the method sees the method's object...
   EXPECT_EQ(eval("return MethodHost.who();"), std::to_string(me->getId()));
   // ...and after the method call nothing is the object any more.
   EXPECT_EQ(gEvalState.thisObject, nullptr);
   EXPECT_EQ(eval("return tThis();"), "0");
}

TEST_F(InterpTest, EveryWayOfRunningAwayEndsWithTheStacksAtBase)
{
   const char *defs =
      "function floats(%n) { return floats(%n + 1) + 1; }"
      "function strs(%n) { return strs(%n + 1) @ \"x\"; }"
      "function frames(%n) { return strlen(%n, frames(%n + 1)); }"
      "function tails(%n) { tails(%n + 1); }"
      "function evals(%n) { return eval(\"evals(\" @ %n + 1 @ \");\"); }"
      "function big() { %s = \"ab\"; while (1) %s = %s @ %s; }";
   eval(defs);
   const char *runs[] = { "floats(0);", "strs(0);", "frames(0);", "tails(0);", "evals(0);", "big();",
                          "return 1 + floats(0);" };
   for (const char *run : runs)
   {
      Capture cap;
      EXPECT_EQ(eval(run), "") << run;
      ASSERT_EQ(cap.messages().size(), 1u) << run << "\n" << cap.all();
      EXPECT_EQ(cap.messages()[0].level, ConsoleLogEntry::Error);
      EXPECT_NE(cap.messages()[0].text.find("the script was ended"), std::string::npos) << cap.all();
      expectStacksAtBase();
      // The next script runs normally.
      EXPECT_EQ(eval("return 6 * 7;"), "42") << "after " << run;
   }
}

TEST_F(InterpTest, TraceLinesAreExact)
{
   eval("function foo(%a, %b) { return %a @ %b; }");
   Capture cap;
   eval("trace(1); foo(1, 2); trace(0);");
   ASSERT_EQ(cap.messages().size(), 4u) << cap.all();
   EXPECT_EQ(cap.messages()[0].text, "Console trace is on.");
   EXPECT_EQ(cap.messages()[1].text, "Entering ::foo(1, 2)");
   EXPECT_EQ(cap.messages()[2].text, "Leaving ::foo - return 12");
   EXPECT_EQ(cap.messages()[3].text, "Console trace is off.");

   // Long arguments are cut to the trace buffer, never past it.
   cap.clear();
   eval("trace(1); foo(tLong(5000), 1); trace(0);");
   ASSERT_GE(cap.messages().size(), 2u);
   EXPECT_EQ(cap.messages()[1].text.size(), 1023u);
   EXPECT_EQ(cap.messages()[1].text.rfind("Entering ::foo(zzz", 0), 0u);
}

TEST_F(InterpTest, LongFieldIndexesAreCutAtTheBuffer)
{
   eval("new SimObject(FieldHost); FieldHost.x[tLong(10000)] = 5;");
   // The index text keeps its first 255 characters.
   EXPECT_EQ(eval("return FieldHost.x[tLong(255)];"), "5");
   EXPECT_EQ(eval("return FieldHost.x[tLong(254)];"), "");
}

TEST_F(InterpTest, TaggedLiteralsAreRegisteredOnceAndDetagBack)
{
   eval("function tagged() { return 'hello there'; }");
   std::string first = eval("return tagged();");
   std::string second = eval("return tagged();");
   ASSERT_GE(first.size(), 2u);
   EXPECT_EQ(first[0], '\x01');
   EXPECT_EQ(first, second);
   EXPECT_EQ(eval("return getTag(tagged());"), first.substr(1));
   EXPECT_NE(eval("return 'other';"), first);
}

TEST_F(InterpTest, IntArgsLineUpForOneExecute)
{
   eval("function sum3(%a, %b, %c) { return %a + %b + %c; }");
   const char *a = Con::getIntArg(1);
   const char *b = Con::getIntArg(20);
   const char *c = Con::getIntArg(300);
   EXPECT_EQ(std::string(Con::executef(4, "sum3", a, b, c)), "321");
}

TEST_F(InterpTest, ObjectCreationFailuresReportAndYieldZero)
{
   struct Case { const char *script, *message; } cases[] = {
      { "return new NoSuchClass(NoClassObj);", "<input> (0): Unable to instantiate non-conobject class NoSuchClass." },
      { "return new InterpPlainConsoleClass(PlainObj);", "<input> (0): Unable to instantiate non-SimObject class InterpPlainConsoleClass." },
      { "return new SimTestRefuser(RefusedThing);", "<input> (0): Register object failed for object RefusedThing." },
      { "datablock SimObject(NotABlock) { a = 1; }; return isObject(NotABlock);", "<input> (0): Unable to instantiate non-datablock class SimObject." },
      { "datablock InterpFailingBlock(FailingBlk) { a = 1; }; return isObject(FailingBlk);", "<input> (0): preload failed for FailingBlk: no sound file." },
   };
   for (const Case &c : cases)
   {
      Capture cap;
      EXPECT_EQ(eval(c.script), "0") << c.script;
      EXPECT_TRUE(cap.contains(c.message)) << c.script << "\n" << cap.all();
   }

   Capture cap;
   EXPECT_EQ(eval("datablock SimDataBlock(ParentlessBlk) : NoParent { a = 1; }; return ParentlessBlk.a;"), "1");
   EXPECT_TRUE(cap.contains("<input> (0): Unable to find parent object NoParent for SimDataBlock.")) << cap.all();
   EXPECT_EQ(eval("datablock SimDataBlock(ChildBlk) : ParentlessBlk { b = 2; }; return ChildBlk.a SPC ChildBlk.b;"), "1 2");

   // A failed child leaves its parent whole.
   EXPECT_NE(eval("return new SimGroup(FailParentGroup) { new NoSuchClass(FailChild); new SimObject(KeptChild); };"), "0");
   EXPECT_EQ(eval("return FailParentGroup.getCount() SPC KeptChild.getGroup().getName();"), "1 FailParentGroup");
}

TEST_F(InterpTest, ClassNativesRunOnlyOnALiveObjectOfTheirClass)
{
   eval("new SimObject(PlainOne); new SimGroup(GroupOne) { new SimObject(); };");
   eval("function SimObject::countAsSet(%this) { return SimSet::getCount(%this); }"
        "function SimObject::idAfterDelete(%this) { SimObject::delete(%this); return SimObject::getId(%this); }"
        "function SimGroup::countInside(%this) { return SimSet::getCount(%this); }");
   struct Case { const char *script, *result, *message; } cases[] = {
      // No object at all: a plain call at top level.
      { "return SimObject::getId(PlainOne);", "", "<input> (0): SimObject::getId - no object of that class to call it on." },
      // The current object is not of the native's class.
      { "return PlainOne.countAsSet();", "", "<input> (1): SimSet::getCount - no object of that class to call it on." },
      // The current object was deleted by the call before.
      { "return PlainOne.idAfterDelete();", "", "<input> (1): SimObject::getId - no object of that class to call it on." },
   };
   for (const Case &c : cases)
   {
      Capture cap;
      EXPECT_EQ(eval(c.script), c.result) << c.script;
      EXPECT_TRUE(cap.contains(c.message)) << c.script << "\n" << cap.all();
   }
   EXPECT_EQ(Sim::findObject("PlainOne"), nullptr);
   // The method's own object, of a class that includes the native's, is used.
   Capture cap;
   EXPECT_EQ(eval("return GroupOne.countInside();"), "1");
   EXPECT_TRUE(cap.messages().empty()) << cap.all();
}

// Compiled files are outside input. Each case compiles text to a file's
// bytes, turns the last occurrence of a run of instructions into another
// shape, loads the result and runs it.
static void runPatchedCompiledFile(const char *text, const std::vector<U8> &pattern, U32 at, U8 replacement)
{
   U8 *image = nullptr;
   U32 size = 0;
   ASSERT_TRUE(CodeBlock::compileToImage(StringTable->insert("patched.cs"), text, false, image, size));
   S64 last = -1;
   for (U32 i = 0; i + pattern.size() <= size; i++)
      if (!memcmp(image + i, pattern.data(), pattern.size()))
         last = i;
   ASSERT_GE(last, 0);
   image[last + at] = replacement;
   CodeBlock *block = new CodeBlock;
   bool loaded = block->readImage(StringTable->insert("patched.cs"), image + 4, size - 4);
   dFree(image);
   ASSERT_TRUE(loaded);
   block->exec(0, "patched.cs", nullptr, 0, nullptr, false, false);
}

// Code that reads a field through the object selected before a call (which
// deleted it) finds no object, as code from the compiler, which always
// selects again, would.
TEST_F(InterpTest, ACallForgetsTheSelectedObject)
{
   runPatchedCompiledFile(
      "function staleField() { %a = $staleObj.y; $staleObj.delete(); %b = $staleObj.x; return \"[\" @ %b @ \"]\"; }",
      { U8(Compiler::LoadVariableString), U8(Compiler::SelectObject), U8(Compiler::SelectField) }, 1,
      U8(Compiler::StringToNone));
   eval("$staleObj = new SimObject() { x = 5; y = 6; };");
   EXPECT_EQ(eval("return staleField();"), "[]");
}

// A run that would leave a value behind (its drop turned into nothing) is
// ended, so later runs keep the whole stack.
TEST_F(InterpTest, ARunLeavingItsStacksOutOfStepIsEnded)
{
   Capture cap;
   runPatchedCompiledFile("$leftOver = 5;", { U8(Compiler::StoreVariableUint), U8(Compiler::UintToNone) }, 1,
                          U8(Compiler::StringToNone));
   EXPECT_TRUE(cap.contains("Script code out of step with its stacks: the script was ended.")) << cap.all();
   expectStacksAtBase();
}

// An object added with none being created has no failure position to go
// to; the run is ended rather than sent to the start of the block, which
// would run the top-level code again, inside the function.
TEST_F(InterpTest, AnAddWithNoObjectBeingCreatedEndsTheRun)
{
   eval("$strayAddTop = 0;");
   runPatchedCompiledFile("$strayAddTop++; function strayAdd() { return \"q\"; }",
                          { U8(Compiler::PushString), 0, U8(Compiler::Return) }, 0, U8(Compiler::AddObject));
   EXPECT_EQ(eval("return $strayAddTop;"), "1");
   Capture cap;
   EXPECT_EQ(eval("return strayAdd();"), "");
   EXPECT_TRUE(cap.contains("Script code out of step with its stacks: the script was ended.")) << cap.all();
   EXPECT_EQ(eval("return $strayAddTop;"), "1");
   expectStacksAtBase();
}

// A script ended inside an object body frees the objects it was still
// building; they were never registered, so nothing else would.
TEST_F(InterpTest, ObjectsBeingBuiltWhenAScriptEndsAreFreed)
{
   eval("function runaway(%n) { return runaway(%n + 1) + 1; }");
   S32 before = InterpCountedObject::smLiving;
   Capture cap;
   eval("new InterpCountedObject(Outer) { a = new InterpCountedObject(Inner) { b = runaway(0); }; };");
   EXPECT_TRUE(cap.contains("Script calls nested deeper than 1000: the script was ended.")) << cap.all();
   EXPECT_EQ(InterpCountedObject::smLiving, before);
   EXPECT_EQ(Sim::findObject("Outer"), nullptr);
}

// A built-in's text may already lie in the return area (crafted code can
// put it there): the list functions move it with overlap-safe copies.
TEST_F(InterpTest, ListFunctionsAcceptTextFromTheReturnArea)
{
   struct Case { const char *fn; const char *text; const char *index; const char *extra; const char *expect; };
   const Case cases[] = {
      {"removeWord", "alpha beta gamma", "0", nullptr, "beta gamma"},
      {"removeWord", "alpha beta gamma", "1", nullptr, "alpha gamma"},
      {"setWord", "a b c", "1", "longer", "a longer c"},
      {"setWord", "a bbbbbb c", "1", "x", "a x c"},
   };
   for (const Case &c : cases)
   {
      char *area = Con::getReturnBuffer(U32(dStrlen(c.text) + 1));
      dStrcpy(area, c.text);
      const char *argv[] = {c.fn, area, c.index, c.extra};
      const char *r = Con::execute(c.extra ? 4 : 3, argv);
      EXPECT_STREQ(r, c.expect) << c.fn << " " << c.text;
   }
}

// A script function's result reaches the caller whole, whatever made it: a
// return with a value, a return without one or the end of the body (both
// yield the text the function last left at its base: a call's text result,
// which a later call whose number goes to the numeric stacks leaves there),
// and results fed straight into further calls. Each is read three ways: as
// the whole result, joined with other text, and stored and read back.
TEST_F(InterpTest, ScriptResultsOfEveryKindReachTheCaller)
{
   eval("function tEmpty() { return \"\"; }"
        "function tText(%t) { return %t; }"
        "function tWrap(%t) { return \"(\" @ %t @ \")\"; }"
        "function tNoReturnNative() { tArgc(1, 2); }"
        "function tNoReturnScript() { tText(\"abc\"); }"
        "function tNoReturnLong() { tLong(40); %x = 1; }"
        "function tBareReturn() { tArgc(7); return; if (1) return \"never\"; }"
        "function tLaterShorter() { tLong(30); tText(\"ab\"); }"
        "function tNumberDropped() { tArgc(5); tInt(); }"
        "function tNumberUsed() { tArgc(6); %n = tFloat() * 2; }");
   const std::string long300(300, 'q');
   const std::string z40(40, 'z'), z30(30, 'z');
   struct Case { std::string call, result; } cases[] = {
      { "tEmpty()",                          "" },
      { "tText(\"" + long300 + "\")",        long300 },
      { "tText(\"0123456789abcdef\")",       "0123456789abcdef" },
      { "tText(12345678)",                   "12345678" },
      { "tNoReturnNative()",                 "3 tArgc 2" },
      { "tNoReturnScript()",                 "abc" },
      { "tNoReturnLong()",                   z40 },
      { "tBareReturn()",                     "2 tArgc 7" },
      { "tLaterShorter()",                   "ab" },
      // A native's number that goes straight to the numeric stacks leaves
      // the text below it as it was.
      { "tNumberDropped()",                  "2 tArgc 5" },
      { "tNumberUsed()",                     "2 tArgc 6" },
      { "tWrap(tWrap(tWrap(\"\")))",         "((()))" },
      { "tWrap(tText(tEmpty()) @ tEmpty())", "()" },
      { "tText(tNoReturnScript() @ tBareReturn())", "abc2 tArgc 7" },
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(eval(("return " + c.call + ";").c_str()), c.result) << c.call;
      EXPECT_EQ(eval(("return \"<\" @ " + c.call + " @ \">\";").c_str()), "<" + c.result + ">") << c.call;
      EXPECT_EQ(eval(("$tV = " + c.call + "; return strlen($tV) SPC $tV;").c_str()),
                std::to_string(c.result.size()) + " " + c.result)
         << c.call;
   }
}
