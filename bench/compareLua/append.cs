function run()
{
   %s = "";
   for (%i = 0; %i < 30000; %i++)
      %s = %s @ "x" @ (%i % 10);
   return strlen(%s) @ " " @ getSubStr(%s, 1000, 10);
}
echo("result: " @ run());
