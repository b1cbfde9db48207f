new ScriptObject(Ln) { n = 1; s = 2; };
function f(%o, %k) { for (%i = 0; %i < 4; %i++) { %o.n = (%o.n + %o.s) % 7; $a[%i] = %o.n; %k = %k @ $a[%i]; } return %k; }
echo(f(Ln) SPC f(Ln.getId()) SPC f(ln));
function g(%x) { %o = %x * 1; %u = %x | 0; %i = %x * 0.5; return %o.n @ %u.n @ $a[%i] @ $a[%u]; }
echo(g(Ln.getId()) @ g(1234567) @ g(-0) @ g(0.1));
Ln.setName(Lm); echo(f(Ln) @ f(Lm)); Lm.delete(); echo(f(Lm));
