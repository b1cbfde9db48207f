function run()
{
   for (%i = 0; %i < 100000; %i++)
      $cell[%i] = %i % 97;
   %s = 0;
   for (%r = 0; %r < 20; %r++)
      for (%i = 0; %i < 100000; %i++)
         %s = (%s + $cell[%i]) % 100000;
   return %s;
}
echo("result: " @ run());
