$count = 0;
$step = 3;
for ($r = 0; $r < 3; $r++)
   for ($i = 0; $i < 499999; $i++)
      $count = ($count + $step) % 1000;
echo("result: " @ $count);
