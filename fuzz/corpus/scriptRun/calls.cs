// A seed of its own; the script tests and the README's example seed this
// target too (scripts/fuzz-smoke.sh adds them).
function twice(%x) { return %x * 2; }
new ScriptObject(Seed) { count = 3; };
for (%i = 0; %i < Seed.count; %i++)
   $total = $total + twice(%i);
echo("total " @ $total @ " " @ getWord("a b c", 1));
schedule(10, 0, "echo", "later");
