//-----------------------------------------------------------------------------
// A local's value used as an object's name (%o.field) or as an array's index
// ($a[%i]) is read straight from the local: every result is the one its
// printed text gives, whatever the local holds and however the objects and
// their names change between uses.
//-----------------------------------------------------------------------------
#include "simFixture.h"
#include "console/compiledEval.h"
#include "console/console.h"

static std::string eval(const char *text)
{
   const char *ret = Con::evaluate(text, false, nullptr);
   return ret ? ret : "";
}

namespace
{
   struct Case
   {
      const char *name;
      const char *script;     // a function body: sets up, runs and cleans up; returns the result
      const char *expected;
   };

   // Each case as it runs, and again with every instruction counted (the
   // steps then run one by one, as they were compiled).
   void runCases(const Case *cases, size_t count)
   {
      for (size_t i = 0; i < count; i++)
      {
         const Case &c = cases[i];
         SCOPED_TRACE(c.name);
         const std::string text = std::string("function lnCase() {") + c.script + "} return lnCase();";
         EXPECT_EQ(eval(text.c_str()), c.expected);
         Interpreter::setInstructionBudget(1000000000ull);
         EXPECT_EQ(eval(text.c_str()), c.expected);
         Interpreter::setInstructionBudget(0);
      }
   }
}

TEST_F(SimTest, ObjectsNamedByLocalsFollowEveryChange)
{
   // lnGet reads a field twice, so a second read sees what the first found.
   eval("function lnGet(%o) { %a = %o.v; return %a @ \"/\" @ %o.v; }"
        "function lnFloat(%x) { %o = %x * 1; return lnGetLocal(%o); }"
        "function lnInt(%x) { %o = %x | 0; return %o.v; }"
        "function lnGetLocal(%o) { return %o.v; }"
        "function lnTyped(%x) { %o = %x * 1; %f = %o.v; %o = %o @ \"\"; return %f $= %o.v ? \"same\" : %f @ \"~\" @ %o.v; }");
   const Case cases[] = {
      {"plain name", "new ScriptObject(LnA) { v = 1; }; %r = lnGet(LnA); LnA.delete(); return %r;", "1/1"},
      {"deleted", "new ScriptObject(LnA) { v = 1; }; %r = lnGet(LnA); LnA.delete(); return %r @ \"[\" @ lnGet(LnA) @ \"]\";",
       "1/1[/]"},
      {"renamed", "new ScriptObject(LnB) { v = 2; }; %r = lnGet(LnB); LnB.setName(LnC);"
                  "%r = %r SPC lnGet(LnB) SPC lnGet(LnC); LnC.delete(); return %r;",
       "2/2 / 2/2"},
      {"name taken by another", "new ScriptObject(LnD) { v = 3; }; %r = lnGet(LnD); LnD.delete();"
                                "new ScriptObject(LnD) { v = 4; }; %r = %r SPC lnGet(LnD); LnD.delete(); return %r;",
       "3/3 4/4"},
      {"local reassigned", "new ScriptObject(LnE) { v = 5; }; new ScriptObject(LnF) { v = 6; };"
                           "%r = lnGet(LnE) SPC lnGet(LnF) SPC lnGet(LnE) SPC lnGet(LnE.getId()) SPC lnGet(LnF.getId());"
                           "LnE.delete(); LnF.delete(); return %r;",
       "5/5 6/6 5/5 5/5 6/6"},
      {"case variants", "new ScriptObject(LnG) { v = 7; }; %r = lnGet(lng) SPC lnGet(LNG) SPC lnGet(LnG);"
                        "LnG.delete(); return %r;",
       "7/7 7/7 7/7"},
      {"path", "new SimGroup(LnH) { new ScriptObject(LnI) { v = 8; }; }; %r = lnGet(\"LnH/LnI\"); LnH.delete(); return %r;",
       "8/8"},
      {"empty and unset", "return \"[\" @ lnGet(\"\") @ \"][\" @ lnGetLocal() @ \"]\";", "[/][]"},
      {"id held as float", "new ScriptObject(LnJ) { v = 9; }; %r = lnFloat(LnJ.getId()); LnJ.delete(); return %r;", "9"},
      {"id held as integer", "new ScriptObject(LnJ) { v = 9; }; %r = lnInt(LnJ.getId()); LnJ.delete(); return %r;", "9"},
      {"deleted id held as float", "new ScriptObject(LnJ) { v = 9; }; %i = LnJ.getId(); %r = lnFloat(%i); LnJ.delete();"
                                   "return %r @ \"[\" @ lnFloat(%i) @ \"]\";",
       "9[]"},
      // Numbers whose text is not their digits find what that text finds.
      {"float text with a fraction", "new ScriptObject(LnK) { v = 10; }; %r = lnTyped(LnK.getId() + 0.5); LnK.delete(); return %r;",
       "same"},
      {"float text in exponent form", "return lnTyped(1234567) SPC lnTyped(0.1) SPC lnTyped(\"-0\") SPC lnTyped(7.25);",
       "same same same same"},
      {"negative integer", "new ScriptObject(\"-1\") { v = 11; }; %r = lnInt(-1); %d = \"-1\"; %d.delete(); return %r;", "11"},
   };
   runCases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(SimTest, ArraysIndexedByLocalsSelectTheTextsName)
{
   eval("function lnF(%x) { %i = %x * 1; return $lnA[%i] @ \"/\" @ $lnA[%i]; }"
        "function lnU(%x) { %i = %x | 0; return $lnA[%i] @ \"/\" @ $lnA[%i]; }"
        "function lnS(%x) { %i = %x; return $lnA[%i] @ \"/\" @ $lnA[%i]; }"
        "function lnDigitBase(%x) { %i = %x * 1; return $lnA[%i] @ \"/\" @ $lnA1[%i]; }"
        "function lnFill(%n) { for (%i = 0; %i < %n; %i++) $lnB[%i] = %i * 2; for (%i = 0; %i < %n; %i++)"
        " { %s = %s @ $lnB[%i] @ \",\"; $lnB[%i] = \"\"; } return %s; }");
   eval("$lnA0 = zero; $lnA5 = five; $lnA05 = ofive; $lnA15 = fifteen; $lnA[\"1.23457e+06\"] = big;"
        "$lnA[\"0.1\"] = tenth; $lnA[\"-0\"] = negzero; $lnA[\"-1\"] = minus; $lnA[\"1e+06\"] = million;"
        "$lnA999999 = nines; $lnA[\"5.5\"] = half;");
   const Case cases[] = {
      {"float index", "return lnF(5);", "five/five"},
      {"integer index", "return lnU(5);", "five/five"},
      {"zero", "return lnF(0) SPC lnU(0);", "zero/zero zero/zero"},
      {"text with a leading zero", "return lnS(\"05\") SPC lnS(5);", "ofive/ofive five/five"},
      {"exponent form", "return lnF(1234567);", "big/big"},
      {"fraction", "return lnF(0.1) SPC lnF(5.5);", "tenth/tenth half/half"},
      {"negative zero", "return lnF(\"-0\");", "negzero/negzero"},
      {"negative integer", "return lnU(-1) SPC lnF(-1);", "minus/minus minus/minus"},
      {"a million and under", "return lnF(1000000) SPC lnF(999999);", "million/million nines/nines"},
      {"base ending in a digit", "return lnDigitBase(5);", "five/fifteen"},
      {"stores and loads in a loop", "return lnFill(4);", "0,2,4,6,"},
      {"emptied entries", "lnFill(3); return \"[\" @ $lnB1 @ \"]\";", "[]"},
   };
   runCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// A budget that ends the run inside one of these steps ends it at the same
// instruction as the same loop over globals (which compiles to as many
// instructions and is never read from a local).
TEST_F(SimTest, CountedRunsOverLocalNamesEndWhereGlobalOnesDo)
{
   eval("function lnCountL(%o) { for (%i = 0; %i < 100000; %i++) { %o.n = (%o.n + %o.s) % 1000;"
        " $lnC[%i % 7] = %o.n; $lnL = %i SPC %o.n SPC $lnC[%i % 7]; } }"
        "function lnCountG(%unused) { for ($lnI = 0; $lnI < 100000; $lnI++) { $lnO.n = ($lnO.n + $lnO.s) % 1000;"
        " $lnC[$lnI % 7] = $lnO.n; $lnG = $lnI SPC $lnO.n SPC $lnC[$lnI % 7]; } }");
   eval("new ScriptObject(LnL); new ScriptObject(LnG); $lnO = LnG;");
   for (unsigned long long budget : {1ull, 5ull, 6ull, 7ull, 8ull, 40ull, 1001ull, 5003ull, 77777ull})
   {
      SCOPED_TRACE(budget);
      eval("LnL.n = 0; LnL.s = 3; LnG.n = 0; LnG.s = 3; $lnL = \"\"; $lnG = \"\";");
      Interpreter::setInstructionBudget(budget);
      eval("lnCountL(LnL);");
      Interpreter::setInstructionBudget(budget);
      eval("lnCountG(LnL);");
      Interpreter::setInstructionBudget(0);
      EXPECT_EQ(std::string(Con::getVariable("$lnL")), std::string(Con::getVariable("$lnG")));
      EXPECT_EQ(eval("return LnL.n;"), eval("return LnG.n;"));
      if (budget > 1000)
      {
         EXPECT_NE(std::string(Con::getVariable("$lnL")), "");
      }
   }
   eval("LnL.delete(); LnG.delete();");
}
