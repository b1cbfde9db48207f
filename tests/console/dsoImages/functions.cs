// Functions: definition order, arguments, recursion, redefinition, natives.
early();
function early() { return "defined"; }
echo("early " @ early());

function fib(%n)
{
   if (%n < 2)
      return %n;
   return fib(%n - 1) + fib(%n - 2);
}
echo("fib " @ fib(15));

function args(%a, %b, %c) { return "[" @ %a @ "][" @ %b @ "][" @ %c @ "]" SPC %c + 0; }
echo("fewer " @ args(1));
echo("more " @ args(1, 2, 3, 4, 5));

function count(%a0, %a1, %a2, %a3, %a4, %a5, %a6, %a7, %a8, %a9, %a10, %a11, %a12, %a13, %a14, %a15, %a16, %a17, %a18, %a19, %a20)
{
   return %a0 @ "-" @ %a18 @ "-" @ %a19 @ "-" @ %a20 @ ".";
}
echo("many " @ count(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25));

function site() { return "first"; }
function callSite() { return site(); }
echo("site " @ callSite());
function site() { return "second"; }
echo("site " @ callSite());

function callMissing()
{
   for (%i = 0; %i < 2; %i++)
      missing(%i);
}
callMissing();

function noValue() { }
echo("noValue [" @ noValue() @ "]");

echo("native " @ strlen("four") + 1 SPC call("fib", 10));
echo("void [" @ echo("inner") @ "]");
echo("usage [" @ strlen() @ "]");

function loop(%n)
{
   %s = "";
   for (%i = 0; %i < %n; %i++)
   {
      if (%i == 1)
         continue;
      if (%i == 4)
         break;
      %s = %s @ %i;
   }
   while (%n > 0)
      %n--;
   return %s SPC %n;
}
echo("loop " @ loop(10));

function sw(%v)
{
   switch (%v)
   {
      case 1: return "one";
      case 2 or 3: return "two or three";
      default: return "other";
   }
}
function sws(%v)
{
   switch$ (%v)
   {
      case "a": return "A";
      default: return "?";
   }
}
echo("switch " @ sw(1) SPC sw(3) SPC sw(9) SPC sws("A") SPC sws("b"));
