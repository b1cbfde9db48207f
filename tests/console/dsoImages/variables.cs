// Global and local variables, typed stores and reads.
$g = 0.1;
echo("float " @ $g SPC $g * 1 SPC ($g | 0) SPC ($g * 10 | 0));
$s = "3.7";
echo("string " @ $s SPC ($s | 0) SPC $s + 0);
$i = 7;
$i++;
$i += 2;
echo("int " @ $i);
%x = 5;
echo("top-level local [" @ %x @ "]");
echo("unset [" @ $never @ "] " @ $never + 0);
$arr[1, 2] = "cell";
echo("array " @ $arr1_2 SPC $arr[1, 2]);
$name = "dyn";
$dyn = "by name";
function locals(%a)
{
   %b = %a * 2;
   $fromFunction = %b;
   return %a SPC %b SPC %never @ ".";
}
echo("locals " @ locals(21) SPC $fromFunction);
echo("after [" @ %b @ "]");
$empty = "x";
$empty = "";
echo("emptied [" @ $empty @ "]");
