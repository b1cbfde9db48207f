function mix(%a, %b, %c) { return (%a + %b * 3 + %c) % 1000; }
function run()
{
   %t = 0;
   for (%r = 0; %r < 10; %r++)
      for (%i = 0; %i < 300000; %i++)
         %t = mix(%t, %i % 7, 5);
   return %t;
}
echo("result: " @ run());
