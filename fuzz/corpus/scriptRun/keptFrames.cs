function id(%x) { return %x; }
function two(%a, %b) { %a = %a + 1; %b = %b @ "x"; return %a @ "," @ %b; }
function mk(%a) { if (%a) %extra = "set"; return %a @ ":" @ %extra; }
function del(%a) { deleteVariables("%a"); return "<" @ %a @ ">"; }
function fib(%n) { if (%n < 2) return %n; return fib(%n - 1) + fib(%n - 2); }
echo(id(1 / 3) @ id(1234567 * 1) @ id(-0) @ id("nan") @ id(""));
echo(two(1, 2) @ two("q", "") @ two(2.5) @ two());
echo(mk(1) @ mk(0) @ del(5) @ del(6) @ id(7) @ fib(12));
eval("function id(%y) { return \"re:\" @ %y; }");
echo(id(3) @ fib(5));
