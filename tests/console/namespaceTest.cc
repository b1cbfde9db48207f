//-----------------------------------------------------------------------------
// Namespaces: lookup through parents and the shared cache, linking,
// packages, and the call-stack listing.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include "consoleTestEnv.h"
#include "console/consoleInternal.h"
#include "core/stringTable.h"
#include "console/simManager.h"

using ConsoleTest::Capture;

static StringTableEntry ste(const char *s) { return StringTable->insert(s); }

static const char *cnsA(SimObject *, S32, const char **) { return "A"; }
static const char *cnsB(SimObject *, S32, const char **) { return "B"; }
static const char *cnsC(SimObject *, S32, const char **) { return "C"; }

// What a call of `fn` on namespace `ns` answers, or "none".
static std::string call(const char *ns, const char *fn)
{
   Namespace::Entry *e = Con::lookupNamespace(ns)->lookup(ste(fn));
   if (!e)
      return "none";
   const char *argv[] = {fn};
   return e->execute(1, argv, &gEvalState);
}

TEST(Namespaces, LookupThroughParentsAndCacheInvalidation)
{
   ASSERT_TRUE(Con::linkNamespaces("NsParent", "NsChild"));
   Con::addCommand("NsParent", "f", cnsA, "f()", 0, 0);

   // A child with nothing of its own shares its parent's cache.
   EXPECT_EQ(call("NsChild", "f"), "A");
   EXPECT_EQ(call("NsChild", "g"), "none");

   // Added later to the parent: seen after the caches are invalidated.
   Con::addCommand("NsParent", "g", cnsB, "g()", 0, 0);
   EXPECT_EQ(call("NsChild", "g"), "B");

   // The nearer definition hides the farther one.
   Con::addCommand("NsChild", "f", cnsC, "f()", 0, 0);
   EXPECT_EQ(call("NsChild", "f"), "C");
   EXPECT_EQ(call("NsParent", "f"), "A");
   EXPECT_EQ(Con::lookupNamespace("NsChild")->lookupRecursive(ste("g"))->mNamespace, Con::lookupNamespace("NsParent"));

   // Every visible entry once, by name, the nearest one.
   Vector<Namespace::Entry *> list;
   Con::lookupNamespace("NsChild")->getEntryList(&list);
   ASSERT_EQ(list.size(), 2u);
   EXPECT_STREQ(list[0]->mFunctionName, "f");
   EXPECT_EQ(list[0]->mNamespace, Con::lookupNamespace("NsChild"));
   EXPECT_STREQ(list[1]->mFunctionName, "g");
   // Two visible names (f hides its parent's f): 2 + 1 + 1, made odd.
   EXPECT_EQ(Con::lookupNamespace("NsChild")->mHashSize, 5u);

   // Redefinition reuses the entry object.
   Namespace::Entry *before = Con::lookupNamespace("NsParent")->lookup(ste("g"));
   Con::addCommand("NsParent", "g", cnsA, "g()", 0, 0);
   EXPECT_EQ(Con::lookupNamespace("NsParent")->lookup(ste("g")), before);
   EXPECT_EQ(call("NsChild", "g"), "A");
}

TEST(Namespaces, RelinkingToAnotherParentIsRefused)
{
   ASSERT_TRUE(Con::linkNamespaces("RelinkA", "RelinkChild"));
   EXPECT_TRUE(Con::linkNamespaces("RelinkA", "RelinkChild")) << "the same parent again is fine";
   Capture cap;
   EXPECT_FALSE(Con::linkNamespaces("RelinkB", "RelinkChild"));
   EXPECT_EQ(cap.all(), "Attempting to re-link namespace RelinkChild from RelinkA to RelinkB with non-zero refcount.");
   EXPECT_EQ(Con::lookupNamespace("RelinkChild")->mParent, Con::lookupNamespace("RelinkA"));
   EXPECT_FALSE(Con::classLinkNamespaces(nullptr, Con::lookupNamespace("RelinkChild")));
}

// A link that would let a namespace inherit from itself is refused, so
// lookups always end. Script objects ask for such links by their class and
// superclass fields.
TEST(Namespaces, LinksThatWouldLoopAreRefused)
{
   Capture cap;
   EXPECT_FALSE(Con::linkNamespaces("LoopSelf", "LoopSelf"));
   EXPECT_EQ(cap.all(), "Refusing to link namespace LoopSelf to LoopSelf: LoopSelf already inherits from LoopSelf.");
   EXPECT_EQ(Con::lookupNamespace("LoopSelf")->mParent, nullptr);

   ASSERT_TRUE(Con::linkNamespaces("LoopTop", "LoopMid"));
   ASSERT_TRUE(Con::linkNamespaces("LoopMid", "LoopLow"));
   EXPECT_FALSE(Con::linkNamespaces("LoopLow", "LoopTop"));
   EXPECT_EQ(Con::lookupNamespace("LoopTop")->mParent, nullptr);
   Con::addCommand("LoopTop", "loopFn", cnsA, "loopFn()", 0, 0);
   EXPECT_EQ(call("LoopLow", "loopFn"), "A");
   EXPECT_EQ(call("LoopTop", "noSuchFn"), "none");

   // The same through script: a class that is its own superclass, and a
   // class naming the base of ScriptObject itself.
   cap.clear();
   Sim::startManager();
   Con::evaluate("new ScriptObject(LoopObjA) { class = \"LoopClass\"; superClass = \"LoopClass\"; };"
                 "new ScriptObject(LoopObjB) { class = \"SimObject\"; };"
                 "$loopResult = LoopObjA.getName() SPC LoopObjB.getName();"
                 "LoopObjA.delete(); LoopObjB.delete();");
   Sim::stopManager();
   EXPECT_STREQ(Con::getVariable("$loopResult"), "LoopObjA LoopObjB");
   EXPECT_FALSE(cap.messages().empty()) << "the refused links are reported";
}

TEST(Namespaces, FindIsExactOnNameAndPackage)
{
   Namespace *plain = Namespace::find(ste("FindMe"));
   EXPECT_EQ(Namespace::find(ste("findme")), plain);
   Namespace *pkg = Namespace::find(ste("FindMe"), ste("FindPkg"));
   EXPECT_NE(pkg, plain);
   EXPECT_EQ(pkg->mPackage, ste("FindPkg"));
   EXPECT_EQ(Con::lookupNamespace(nullptr), Namespace::global());
   EXPECT_EQ(Namespace::global()->mName, nullptr);
}

// Packages: N::f is A; package P1 makes it B, package P2 makes it C.
TEST(Namespaces, PackagesOverrideAndRestore)
{
   Con::addCommand("PkgNs", "f", cnsA, "f()", 0, 0);
   Con::linkNamespaces("PkgBase", "PkgNs");
   Con::addCommand("PkgBase", "base", cnsA, "base()", 0, 0);
   Namespace::find(ste("PkgNs"), ste("P1"))->addCommand(ste("f"), cnsB, "f()", 0, 0);
   Namespace::find(ste("PkgNs"), ste("P2"))->addCommand(ste("f"), cnsC, "f()", 0, 0);
   Namespace::find(nullptr, ste("P2"))->addCommand(ste("pkgGlobal"), cnsC, "pkgGlobal()", 0, 0);

   EXPECT_TRUE(Namespace::isPackage(ste("P1")));
   EXPECT_FALSE(Namespace::isPackage(ste("NotAPackage")));
   EXPECT_STREQ(Con::executef(2, "isPackage", "P2"), "1");
   EXPECT_EQ(call("PkgNs", "f"), "A");
   EXPECT_FALSE(Con::isFunction("pkgGlobal"));

   Con::executef(2, "activatePackage", "P1");
   EXPECT_EQ(call("PkgNs", "f"), "B");
   EXPECT_EQ(call("PkgNs", "base"), "A") << "the parent is still reached";
   Namespace::deactivatePackage(ste("P1"));
   EXPECT_EQ(call("PkgNs", "f"), "A");

   // P1 then P2, deactivate P1: neither stays active.
   Namespace::activatePackage(ste("P1"));
   Namespace::activatePackage(ste("P2"));
   EXPECT_EQ(call("PkgNs", "f"), "C");
   EXPECT_TRUE(Con::isFunction("pkgGlobal"));
   Namespace::activatePackage(ste("P1"));   // already active: ignored
   EXPECT_EQ(Namespace::getActivePackageCount(), 2u);

   // Unlink and relink (around every function declaration) keep the order.
   Namespace::unlinkPackages();
   EXPECT_EQ(Namespace::getActivePackageCount(), 0u);
   EXPECT_EQ(call("PkgNs", "f"), "A");
   Namespace::relinkPackages();
   EXPECT_EQ(Namespace::getActivePackageCount(), 2u);
   EXPECT_EQ(call("PkgNs", "f"), "C");

   Con::executef(2, "deactivatePackage", "P1");
   EXPECT_EQ(Namespace::getActivePackageCount(), 0u);
   EXPECT_FALSE(Namespace::isPackageActive(ste("P2")));
   EXPECT_EQ(call("PkgNs", "f"), "A");
   EXPECT_EQ(call("PkgNs", "base"), "A");
   EXPECT_FALSE(Con::isFunction("pkgGlobal"));
   EXPECT_EQ(Con::lookupNamespace("PkgNs")->lookup(ste("f"))->mNamespace, Con::lookupNamespace("PkgNs"));
}

TEST(Namespaces, PackageLimit)
{
   char name[32];
   for (int i = 0; i < 512; i++)
   {
      dSprintf(name, sizeof(name), "LimitPkg%d", i);
      Namespace::activatePackage(ste(name));
   }
   ASSERT_EQ(Namespace::getActivePackageCount(), 512u);
   Capture cap;
   Namespace::activatePackage(ste("OneTooMany"));
   EXPECT_EQ(cap.all(), "ActivatePackage(OneTooMany) failed - Max package limit reached: 512");
   Namespace::deactivatePackage(ste("LimitPkg0"));
   EXPECT_EQ(Namespace::getActivePackageCount(), 0u);
}

TEST(Namespaces, BacktraceListsFramesOutermostFirst)
{
   Namespace *ns = Con::lookupNamespace("TraceNs");
   gEvalState.pushFrame(ste("outer"), nullptr);
   gEvalState.pushFrame(ste("method"), ns);
   gEvalState.pushFrame(ste("inner"), Namespace::global());
   Capture cap;
   Con::executef(1, "backtrace");
   EXPECT_EQ(cap.all(), "BackTrace: ->outer->TraceNs::method->inner");
   while (gEvalState.getFrameCount())
      gEvalState.popFrame();
}

// Script functions held by namespaces: defined, overridden by a package,
// and called from native code.
TEST(Namespaces, ScriptFunctionsAndPackagesFromScript)
{
   Con::evaluate("function nsScriptFn(%a) { return %a @ \"!\"; }\n"
                 "package NsScriptPkg { function nsScriptFn(%a) { return \"pkg \" @ Parent::nsScriptFn(%a); } };\n"
                 "function nsBodyless();\n");
   EXPECT_STREQ(Con::executef(2, "nsScriptFn", "hi"), "hi!");
   Namespace::Entry *e = Namespace::global()->lookup(ste("nsScriptFn"));
   ASSERT_NE(e, nullptr);
   EXPECT_EQ(e->mType, Namespace::Entry::ScriptFunctionType);
   EXPECT_NE(e->mCode, nullptr);
   EXPECT_STREQ(Con::executef(1, "nsBodyless"), "");

   Con::evaluate("activatePackage(NsScriptPkg);");
   EXPECT_STREQ(Con::executef(2, "nsScriptFn", "hi"), "pkg hi!");
   Con::evaluate("deactivatePackage(NsScriptPkg);");
   EXPECT_STREQ(Con::executef(2, "nsScriptFn", "hi"), "hi!");
}

TEST(Namespaces, DefinitionsBetweenLookupsAreSeenAtOnce)
{
   // Each definition lands in a namespace that was just looked up through:
   // a leaf whose cache is current, a leaf sharing its empty self's
   // parent cache, and a parent whose children cache through it.
   ASSERT_TRUE(Con::linkNamespaces("GrowBase", "GrowLeaf"));
   Con::addCommand("GrowBase", "shared", cnsA, "shared()", 0, 0);
   EXPECT_EQ(call("GrowLeaf", "shared"), "A");   // GrowLeaf shares GrowBase's cache
   Con::addCommand("GrowLeaf", "own0", cnsB, "own0()", 0, 0);
   EXPECT_EQ(call("GrowLeaf", "own0"), "B");
   EXPECT_EQ(call("GrowLeaf", "shared"), "A");
   EXPECT_EQ(call("GrowBase", "own0"), "none");

   char name[32];
   for (int i = 1; i < 300; i++)
   {
      dSprintf(name, sizeof(name), "own%d", i);
      Con::addCommand("GrowLeaf", name, (i % 2) ? cnsA : cnsC, "", 0, 0);
      EXPECT_EQ(call("GrowLeaf", name), (i % 2) ? "A" : "C") << name;
      dSprintf(name, sizeof(name), "own%d", i / 2);
      EXPECT_NE(call("GrowLeaf", name), "none") << name;
   }
   Con::addCommand("GrowLeaf", "shared", cnsC, "shared()", 0, 0);   // hides the parent's
   EXPECT_EQ(call("GrowLeaf", "shared"), "C");
   EXPECT_EQ(call("GrowBase", "shared"), "A");
   Con::addCommand("GrowBase", "late", cnsB, "late()", 0, 0);       // seen through the child
   EXPECT_EQ(call("GrowLeaf", "late"), "B");

   Vector<Namespace::Entry *> list;
   Con::lookupNamespace("GrowLeaf")->getEntryList(&list);
   ASSERT_EQ(list.size(), 302u);   // own0..own299, shared, late
   for (U32 i = 1; i < list.size(); i++)
      EXPECT_LT(dStricmp(list[i - 1]->mFunctionName, list[i]->mFunctionName), 0);
   EXPECT_EQ(Con::lookupNamespace("GrowLeaf")->lookupRecursive(ste("late"))->mNamespace,
             Con::lookupNamespace("GrowBase"));
}
