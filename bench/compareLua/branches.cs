// Collatz step counts: a while loop, a branch and integer arithmetic.
function run()
{
   %same = 0;
   for (%r = 0; %r < 40; %r++)
   {
      %total = 0;
      for (%n = 1; %n < 1000; %n++)
      {
         %x = %n;
         while (%x != 1)
         {
            if (%x % 2 == 0)
               %x = %x / 2;
            else
               %x = 3 * %x + 1;
            %total++;
         }
      }
      if (%total == 59431)
         %same++;
   }
   return %total SPC %same;
}
echo("result: " @ run());
