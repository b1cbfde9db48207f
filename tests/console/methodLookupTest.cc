//-----------------------------------------------------------------------------
// Method calls through remembered namespace entries: a call in a loop sees
// every new definition, package and class link at once.
//-----------------------------------------------------------------------------
#include "simFixture.h"
#include "console/console.h"

// Calls one script function after each of a series of changes to a method, a package or an
// object's class, and compares the joined results. Script text runs through eval, which turns a
// null return into an empty string.
static std::string eval(const char *text)
{
   const char *ret = Con::evaluate(text, false, nullptr);
   return ret ? ret : "";
}

TEST_F(SimTest, MethodCallsFollowEveryDefinitionAndLink)
{
   // mlCall is defined only once, so the same call in its loop meets every later change.
   eval("function MlBase::hi(%this, %n) { return \"base\" @ %n; }"
        "function mlCall(%o) { for (%i = 0; %i < 3; %i++) %r = %r @ %o.hi(%i) @ \",\"; return %r; }"
        "new ScriptObject(MlObj) { class = \"MlKid\"; superClass = \"MlBase\"; };");
   struct Step
   {
      const char *change;   // evaluated before the call
      const char *expect;   // mlCall(MlObj)
   };
   // Order matters, as each step builds on the script state left before it: deactivating MlPack
   // brings back "again", and MlOther, given no superClass, reaches no hi, so three passes leave
   // three commas.
   const Step steps[] = {
      { "", "base0,base1,base2," },
      { "function MlKid::hi(%this, %n) { return \"kid\" @ %n; }", "kid0,kid1,kid2," },
      { "function MlKid::hi(%this, %n) { return \"again\" @ %n; }", "again0,again1,again2," },
      { "package MlPack { function MlKid::hi(%this, %n) { return \"pack\" @ %n; } }; activatePackage(MlPack);",
        "pack0,pack1,pack2," },
      { "deactivatePackage(MlPack);", "again0,again1,again2," },
      { "MlObj.delete(); new ScriptObject(MlObj) { class = \"MlOther\"; };", ",,," },
      { "MlObj.delete(); new ScriptObject(MlObj) { class = \"MlBase\"; };", "base0,base1,base2," },
      { "function MlBase::hi(%this, %n) { return %this.getName() @ %n; }", "MlObj0,MlObj1,MlObj2," },
   };
   for (const Step &s : steps)
   {
      eval(s.change);
      EXPECT_EQ(eval("return mlCall(MlObj);"), s.expect) << s.change;
   }
   eval("MlObj.delete();");
}
