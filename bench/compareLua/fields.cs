new ScriptObject(Target) { count = 0; step = 2; };
function run(%o, %n)
{
   for (%r = 0; %r < 10; %r++)
      for (%i = 0; %i < %n; %i++)
         %o.count = (%o.count + %o.step) % 1000;
   return %o.count;
}
echo("result: " @ run(Target, 299999));
