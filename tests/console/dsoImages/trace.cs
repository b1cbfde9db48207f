// Call tracing: entering and leaving lines, indented by call depth.
function foo(%a, %b) { return %a + %b; }
function outer(%x) { echo("inside"); return foo(%x, 1) * 2; }
function Thing::act(%this, %n) { return "acted " @ %n; }
new ScriptObject(T) { class = "Thing"; };

trace(1);
foo(1, 2);
outer(5);
T.act(3);
trace(0);
foo(1, 2);
echo("done");
