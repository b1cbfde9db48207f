// Objects: new with fields, nested objects, sets and groups, fields by index.
$id = new SimObject(Foo) { bar = 1; baz = "two words"; };
echo("new " @ ($id == Foo.getId()) SPC Foo.bar SPC Foo.baz SPC Foo.getName() SPC Foo.getClassName());
Foo.bar = Foo.bar + 41;
Foo.list[3] = "third";
Foo.grid[1, 2] = "cell";
echo("fields " @ Foo.bar SPC Foo.list[3] SPC Foo.list3 SPC Foo.grid1_2 SPC "[" @ Foo.missing @ "]");
echo("by id " @ $id.bar SPC "[" @ Nobody.bar @ "]");
Nobody.bar = 5;

echo("unknown class " @ new NoSuchClass(X) { a = 1; } SPC "[" @ X.a @ "]");

new SimGroup(Outer)
{
   tag = "outer";
   new SimObject(Child1) { n = 1; };
   new SimSet(InnerSet)
   {
      new SimObject(Child2) { n = 2; };
   };
};
// A child of a set (not a group) joins the root group and the set.
echo("group " @ Outer.getCount() SPC Outer.getObject(0).getName() SPC Child1.getGroup().getName() SPC
     InnerSet.getCount() SPC InnerSet.isMember(Child2) SPC (Child2.getGroup() == Outer.getGroup()));

// A new inside a field initialiser does not take over the outer object.
new SimGroup(G) { a = new SimObject(X2) { inner = "x"; }; b = 2; };
echo("nested " @ (G.a == X2.getId()) SPC G.b SPC "[" @ X2.b @ "]" SPC X2.inner SPC isObject(G));

$instantGroup = Outer;
new SimObject(Placed);
echo("instantGroup " @ Placed.getGroup().getName());
$instantGroup = "";

datablock SimDataBlock(Block) { v = 1; };
datablock SimDataBlock(Block) { v = 2; };
echo("datablock " @ Block.v SPC Block.getGroup().getName());
datablock SimObject(Block) { v = 3; };
echo("datablock kept " @ Block.v);

Foo.delete();
echo("deleted " @ isObject(Foo) SPC "[" @ Foo.bar @ "]");
