function run()
{
   %s = 0;
   for (%r = 0; %r < 5; %r++)
      for (%i = 0; %i < 1000000; %i++)
         %s = (%s + %i * 2 + %r) % 65536;
   return %s;
}
echo("result: " @ run());
