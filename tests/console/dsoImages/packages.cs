// Namespaces, packages and parent calls.
function greet(%who) { return "hello " @ %who; }
function Animal::speak(%this) { return "..."; }
function Animal::name(%this) { return "animal"; }
function Dog::speak(%this) { return "woof and " @ Parent::speak(%this); }
function Dog::name(%this) { return "dog, an " @ Parent::name(%this); }
function ScriptObject::describe(%this) { return "script object " @ %this.getName(); }

// The object's class and superclass chain the namespaces Dog -> Animal.
new ScriptObject(Rex) { class = "Dog"; superClass = "Animal"; };
echo(Rex.speak() SPC "/" SPC Rex.name() SPC "/" SPC Rex.describe());
echo(Dog::speak(Rex) SPC "/" SPC Animal::speak(Rex));

package Loud
{
   function greet(%who) { return strupr(Parent::greet(%who)) @ "!"; }
   function Dog::speak(%this) { return "WOOF, not " @ Parent::speak(%this); }
};

echo(greet("pkg") SPC isPackage(Loud));
activatePackage(Loud);
echo(greet("pkg") SPC "/" SPC Rex.speak());
deactivatePackage(Loud);
echo(greet("pkg") SPC "/" SPC Rex.speak());

echo("[" @ Rex.nothing() @ "]");
echo("[" @ NoSuchObject.speak() @ "]");
