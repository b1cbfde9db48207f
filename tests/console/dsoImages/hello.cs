// A first script: functions, objects with fields and methods, lists.
function greet(%name)
{
   return "Hello, " @ %name @ "!";
}

function Counter::add(%this, %n)
{
   %this.total += %n;
   return %this.total;
}

echo(greet("world"));

new ScriptObject(Tally) { class = "Counter"; total = 0; };
for ($i = 1; $i <= 4; $i++)
   Tally.add($i);
echo("1 + 2 + 3 + 4 = " @ Tally.total);

$fruit = "apple banana cherry";
echo(getWordCount($fruit) @ " fruit, the second is " @ getWord($fruit, 1));
