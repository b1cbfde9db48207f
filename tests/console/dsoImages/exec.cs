// exec: compiling, reusing the compiled file, missing and bad files.
function writeFile(%name, %text)
{
   %file = new FileObject();
   %file.openForWrite(%name);
   %file.writeLine(%text);
   %file.delete();
}

writeFile("gen/lib.cs", "$loads++; function libValue() { return \"lib \" @ $loads; }");
echo("first " @ exec("gen/lib.cs") SPC libValue());
echo("again " @ exec("gen/lib.cs") SPC libValue() SPC isFile("gen/lib.cs.dso"));

echo("missing " @ exec("gen/none.cs"));
echo("missing mission " @ exec("gen/none.mis"));
echo("no extension " @ exec("gen/noext"));

writeFile("gen/broken.cs", "$before = 1; function ( {");
echo("broken " @ exec("gen/broken.cs") SPC $before SPC isFile("gen/broken.cs.dso"));

writeFile("gen/quiet.cs", "function quietFn() { return 1; } $quietRan = 1;");
echo("nocalls " @ exec("gen/quiet.cs", true) SPC $quietRan);

echo("compile " @ compile("gen/quiet.cs") SPC compile("gen/none.cs"));
echo("eval " @ eval("return 1 + 2;") SPC eval("$evalled = \"yes\";") SPC $evalled);
