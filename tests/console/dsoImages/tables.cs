// Constants and names of every kind, repeated and in several spellings, so
// the compiler's string, float and identifier tables see each way an entry
// can match or miss an earlier one.
$a = "hello"; $b = "Hello"; $c = "HELLO"; $d = "hello";
$e = 'hello'; $f = 'Hello'; $g = 'hello'; $h = "";
$i = ""; $j = 'x'; $k = "x"; $l = 'tagged string longer than seven';
$m = 1.5; $n = 1.5; $o = 0.0; $p = -0.0; $q = 0; $r = -0;
$s = 1e10; $t = 1e10 + 0.25; $u = 3; $v = "3"; $w = 3 @ ""; $x = 1.5 @ "";
$y = 7 * 1.5; $z = "1.5" * 2; $aa = "abc" + 1; $bb = true; $cc = false;
$dd = echo; $ee = Echo; $ff = "echo"; $gg = "Echo"; $hh = strlen;
$ii = 0.1 + 0.2; $jj = 0.30000000000000004; $kk = 2147483647; $ll = 4294967295;
$mm = 1e-300; $nn = 123456789012; $oo = 6.02e23; $pp = 0xff;

function one(%a, %b)
{
   %x = "hello" @ "Hello" @ 'hello';
   %y = 1.5 + 2.5 + 1.5 + %a;
   %z = "echo" @ echo @ one;
   return %x @ %y @ %z @ %b.field @ %b.Field @ %b.field[%a, 1.5];
}

function Ns::two(%this, %v)
{
   %this.field = 2.5;
   %this.other["key", %v] = "value";
   switch$ (%v)
   {
      case "hello" or "Hello":
         return 'hello';
      case "":
         return "";
      default:
         return %v @ 2.5;
   }
}

package PackA
{
   function one(%a) { return Parent::one(%a, 0.5) @ "pkg"; }
   function Ns::two(%this) { return Parent::two(%this, "hello"); }
};

function three()
{
   for (%i = 0; %i < 10; %i++)
   {
      if (%i % 2 == 0.0)
         continue;
      %s = %s @ %i @ "," @ 0.5;
   }
   while (%s !$= "")
      %s = getSubStr(%s, 1, 1000);
   %o = new ScriptObject(Named) { field = "hello"; Field = 1.5; other[1] = 'hello'; };
   return %o.getId() @ Named.field @ $a @ $A @ $Global::name @ $global::Name;
}

new ScriptObject(Top)
{
   class = Ns;
   value = "HELLO";
   number = 1.5;
   new ScriptObject(Child) { value = "hello"; };
};
$last = Top.two("hello") @ Child.value @ one(1.5, Top) @ three();
