function Acc::add(%this, %n) { %this.total = (%this.total + %n) % 1000; }
function run(%o)
{
   for (%r = 0; %r < 5; %r++)
      for (%i = 0; %i < 199999; %i++)
         %o.add(%i);
   return %o.total;
}
new ScriptObject(Sum) { class = "Acc"; total = 0; };
echo("result: " @ run(Sum));
