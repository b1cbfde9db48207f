// Runaway scripts end with one error and the stacks back at their base;
// the host carries on with the next typed line (limits.in).
function down(%n) { return down(%n + 1) + 1; }
function tail(%n) { tail(%n + 1); }
function build(%s) { return build(%s @ "x") @ "y"; }
function args(%n) { return strlen(%n, args(%n + 1)); }
function grow()
{
   %s = "0123456789abcdef";
   for (%i = 0; %i < 40; %i++)
      %s = %s @ %s;
   return strlen(%s);
}
function evalDown(%n) { return eval("evalDown(" @ %n + 1 @ ");"); }
// Two integers wait at each level; the comparison at the bottom finds the
// integer stack full.
function compareDeep(%n) { if (%n <= 0) return 1 < 2; return (compareDeep(%n - 1) | 1) | 1; }
echo("defined");
