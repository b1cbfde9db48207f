//-----------------------------------------------------------------------------
// Script field access through remembered entries and kept numbers: every
// read sees the latest write, whoever made it, and every text is the one a
// plain store would leave.
//-----------------------------------------------------------------------------
#include "simFixture.h"
#include "console/console.h"
#include "console/scriptObject.h"

static std::string eval(const char *text)
{
   const char *ret = Con::evaluate(text, false, nullptr);
   return ret ? ret : "";
}

// A script reading the same fields of one object again and again, with
// writes from C++ and changes to the object in between.
TEST_F(SimTest, ScriptFieldReadsFollowEveryChange)
{
   eval("function sfRead(%o) { return (%o.n + 0) @ \"/\" @ (%o.n | 0) @ \"/\" @ %o.n; }"
        "function sfBump(%o) { %o.n = %o.n + 1; return %o.n; }");
   eval("new ScriptObject(SfObj) { n = 5; };");
   SimObject *obj = Sim::findObject("SfObj");
   ASSERT_NE(obj, nullptr);
   EXPECT_EQ(eval("return sfRead(SfObj);"), "5/5/5");

   struct Step
   {
      std::function<void()> change;
      const char *expect;   // sfRead(SfObj) afterwards
   };
   const Step steps[] = {
      { [&] { obj->setDataField(StringTable->insert("n"), nullptr, "12"); }, "12/12/12" },
      { [&] { obj->setDataField(StringTable->insert("N"), nullptr, "0.1"); }, "0.1/0/0.1" },
      { [&] { eval("sfBump(SfObj);"); }, "1.1/1/1.1" },
      { [&] { obj->setDataField(StringTable->insert("n"), nullptr, "1e3"); }, "1000/1/1e3" },
      { [&] { eval("SfObj.n = 7; SfObj.n = 7;"); }, "7/7/7" },
      { [&] { obj->setDataField(StringTable->insert("n"), nullptr, "07"); }, "7/7/07" },
      { [&] { eval("SfObj.n = 7;"); }, "7/7/7" },
      { [&] { obj->setDataField(StringTable->insert("n"), nullptr, ""); }, "0/0/" },
      { [&] { eval("sfBump(SfObj);"); }, "1/1/1" },
      // Dynamic fields switched off and on again from C++.
      { [&] { obj->setModDynamicFields(false); }, "0/0/" },
      { [&] { obj->setModDynamicFields(true); }, "1/1/1" },
      // By id text and in another case: the same object and field.
      { [&] { eval((std::string(obj->getIdString()) + ".n = 40;").c_str()); }, "40/40/40" },
      { [&] { eval("sFoBJ.n = sfobj.n + 2;"); }, "42/42/42" },
   };
   for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); i++)
   {
      steps[i].change();
      EXPECT_EQ(eval("return sfRead(SfObj);"), steps[i].expect) << "step " << i;
   }

   // Renamed, deleted, and a new object under the old name.
   eval("SfObj.setName(SfOther);");
   EXPECT_EQ(eval("return sfRead(SfObj) @ \"|\" @ sfRead(SfOther);"), "0/0/|42/42/42");
   eval("new ScriptObject(SfObj) { n = 300; };");
   EXPECT_EQ(eval("return sfRead(SfObj) @ \"|\" @ sfBump(SfOther);"), "300/300/300|43");
   eval("SfOther.delete(); SfObj.delete(); new ScriptObject(SfObj) { m = 1; };");
   EXPECT_EQ(eval("return sfRead(SfObj) @ \"|\" @ sfRead(SfOther);"), "0/0/|0/0/");
   eval("SfObj.delete();");
}

// What a numeric store leaves as text, and what reads back from it.
TEST_F(SimTest, NumbersStoredInFieldsKeepTheirPrintedText)
{
   struct Case
   {
      const char *value;   // a script expression stored into the field
      const char *text;    // the field's text
      const char *asFloat; // field + 0
      const char *asInt;   // field | 0
   };
   const Case cases[] = {
      { "1234566.5 + 0.5", "1.23457e+06", "1.23457e+06", "1" },
      { "0.1 * 1", "0.1", "0.1", "0" },
      { "-0.0 * 1", "-0", "0", "0" },
      { "~0", "-1", "-1", "-1" },
      { "1500000000 | 0", "1500000000", "1.5e+09", "1500000000" },
      { "16777217 | 0", "16777217", "1.67772e+07", "16777217" },
      { "999999.5 + 0.5", "1e+06", "1e+06", "1" },
      { "999998.5 + 0.5", "999999", "999999", "999999" },
      { "-7 * 1", "-7", "-7", "-7" },
      { "\"0980\"", "0980", "980", "980" },
      { "\"-0\"", "-0", "0", "0" },
      { "\"-12\"", "-12", "-12", "-12" },
      { "\"1234567890\"", "1234567890", "1.23457e+09", "1234567890" },
   };
   eval("new ScriptObject(SfNum) { x = 1; };");
   // Twice over, so each text is also stored over itself.
   for (int pass = 0; pass < 2; pass++)
      for (const Case &c : cases)
      {
         const std::string store = std::string("SfNum.x = ") + c.value + ";";
         if (pass)
            eval(store.c_str());
         const std::string script = store + " return SfNum.x @ \"/\" @ (SfNum.x + 0) @ \"/\" @ (SfNum.x | 0);";
         EXPECT_EQ(eval(script.c_str()), std::string(c.text) + "/" + c.asFloat + "/" + c.asInt) << c.value;
         SimObject *obj = Sim::findObject("SfNum");
         ASSERT_NE(obj, nullptr);
         EXPECT_STREQ(obj->getDataField(StringTable->insert("x"), nullptr), c.text) << c.value;
      }
   eval("SfNum.delete();");
}

// A persistent field comes before a dynamic one of the same name, also when
// the flag that opens persistent fields changes after a script has read the
// dynamic one.
TEST_F(SimTest, PersistentFieldsStayAheadOfRememberedDynamicOnes)
{
   SimTestThing *thing = make<SimTestThing>("SfThing");
   thing->setModStaticFields(false);
   thing->setDataField(StringTable->insert("count"), nullptr, "77");
   eval("function sfCount() { return SfThing.count + 0; }");
   EXPECT_EQ(eval("return sfCount();"), "77");
   thing->setModStaticFields(true);
   thing->mCount = 3;
   EXPECT_EQ(eval("return sfCount();"), "3");
   eval("SfThing.count = SfThing.count + 1;");
   EXPECT_EQ(thing->mCount, 4);
   EXPECT_EQ(thing->mModified, 1);
   thing->setModStaticFields(false);
   EXPECT_EQ(eval("return sfCount();"), "77");
   thing->deleteObject();
}
