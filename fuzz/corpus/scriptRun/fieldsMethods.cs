function show(%label, %v) { echo(%label @ "=[" @ %v @ "]"); }
function fieldRun()
{
   new ScriptObject(FA) { n = 5; s = "0980"; e = "1e3"; t = "  7x"; };
   %o = FA;
   for (%i = 0; %i < 3; %i++) { %o.n = %o.n + 1; %o.n = (%o.n * 2) % 1000; }
   show("n", %o.n);
   show("s+0", %o.s + 0); show("s|0", %o.s | 0); show("s", %o.s);
   show("e+0", %o.e + 0); show("e|0", %o.e | 0);
   show("t+0", %o.t + 0); show("t|0", %o.t | 0);
   %o.f = 1234566.5 + 0.5; show("big", %o.f); show("big+0", %o.f + 0); show("big|0", %o.f | 0);
   %o.f = 0.1 * 1; show("tenth", %o.f); show("tenth*10", %o.f * 10);
   %o.f = -0.0 * 1; show("negzero", %o.f); show("negzero+0", %o.f + 0);
   %o.f = ~0; show("allbits", %o.f); show("allbits+0", %o.f + 0);
   %o.f = 1500000000 | 0; show("big int", %o.f); show("bigint+0", %o.f + 1);
   %o.f = 16777217 | 0; show("2^24+1", %o.f); show("2^24+1 f", %o.f + 0);
   %o.f = 999999.5 + 0.5; show("1e6", %o.f);
   %o.f = 5; %o.f = "05"; %o.f = 5; show("5 again", %o.f);
   %o.f = 7; %o.f = 7; show("7 twice", %o.f);
   %o.n = ""; show("deleted", %o.n); show("deleted+0", %o.n + 0);
   %o.n = 3; show("back", %o.n + 1);
   // through another name, case variants, id text
   %id = %o.getId();
   %id.n = %id.n + 10; show("by id", fa.n); show("FA case", Fa.n + 0);
   // renamed
   %o.setName("FB"); show("old name", FA.n); show("new name", FB.n + 1);
   FB.n = 40; show("new name store", FB.n);
   // a new object takes the old name
   new ScriptObject(FA) { n = 100; };
   show("new FA", FA.n + 1); show("FB still", FB.n + 1);
   FB.delete(); show("deleted FB", FB.n + 0);
   FA.delete();
   new ScriptObject(FA) { n = 200; };
   show("FA again", FA.n + 0);
   FA.n = FA.n + 1; show("FA+1", FA.n);
   FA.delete();
   // persistent fields on a script object
   new ScriptObject(FC) { class = "CK"; v = 1; };
   show("class", FC.class); FC.v = FC.v + 1; show("v", FC.v);
   FC.delete();
   // indexed fields
   new ScriptObject(FD) { };
   for (%i = 0; %i < 4; %i++) FD.a[%i] = %i * 3;
   show("a2", FD.a[2]); show("a2 plain", FD.a2 + 1);
   FD.a2 = 9; show("a[2] after", FD.a[2]);
   FD.delete();
}
fieldRun();

function CK::add(%this, %n) { %this.total = (%this.total + %n) % 1000; return %this.total; }
function CJ::add(%this, %n) { return "J" @ %n; }
function methodRun()
{
   new ScriptObject(MA) { class = "CK"; total = 0; };
   for (%i = 0; %i < 10; %i++) %r = MA.add(%i);
   show("m total", %r);
   MA.delete();
   show("m gone", MA.add(1));
   new ScriptObject(MA) { class = "CJ"; };
   show("m other class", MA.add(2));
   MA.delete();
   new ScriptObject(MA) { class = "CK"; total = 5; };
   %x = MA.add(1);
   eval("function CK::add(%this, %n) { return \"redefined\" @ %n; }");
   show("m redefined", MA.add(3) @ %x);
   MA.delete();
}
methodRun();

function arrayRun()
{
   for (%i = 0; %i < 20; %i++) $dc[%i] = %i % 7;
   %s = 0;
   for (%i = 0; %i < 20; %i++) %s = %s + $dc[%i];
   show("sum", %s);
   show("plain", $dc5 @ "/" @ $DC[5]);
   $dc5 = "";
   show("deleted", $dc[5] @ "|");
   deleteVariables("$dc1*");
   show("pattern", $dc[1] @ "|" @ $dc[10] @ "|" @ $dc[19] @ "|" @ $dc[2]);
   %n = 1234566.5 + 0.5; $dc[%n] = "big"; show("big", $dc["1.23457e+06"] @ "/" @ $dc1234567);
   %n = 0.1; $dc[%n] = "tenth"; show("tenth", $dc["0.1"]);
   $dc[5] = "z"; show("05", $dc5 @ "/" @ $dc05);
   $dc["05"] = "y"; show("\"05\"", $dc05);
   for (%i = 0; %i < 5; %i++) { $dc[3] = %i; %t = %t @ $dc[3]; $dc[3] = ""; %t = %t @ $dc[3]; }
   show("loop", %t);
}
arrayRun();
echo("done");
new ScriptObject(FE) { x = 1; };
FE.x = "-0"; show("s-0", FE.x @ "/" @ (FE.x + 0) @ "/" @ (FE.x * -1) @ "/" @ (FE.x | 0));
FE.x = "-12"; show("s-12", FE.x @ "/" @ (FE.x + 0) @ "/" @ (FE.x | 0));
FE.x = "1234567890"; show("s10", FE.x @ "/" @ (FE.x + 0) @ "/" @ (FE.x | 0));
FE.x = "123456789"; show("s9", FE.x @ "/" @ (FE.x + 0) @ "/" @ (FE.x | 0));
FE.x = " 5"; show("sp5", FE.x @ "/" @ (FE.x + 0) @ "/" @ (FE.x | 0));
FE.x = "5 "; show("5sp", FE.x @ "/" @ (FE.x + 0) @ "/" @ (FE.x | 0));
FE.delete();
function MlBase::hi(%this, %n) { return "base" @ %n; }
function mlCall(%o) { for (%i = 0; %i < 3; %i++) %r = %r @ %o.hi(%i) @ ","; return %r; }
new ScriptObject(MlObj) { class = "MlKid"; superClass = "MlBase"; };
echo(mlCall(MlObj));
function MlKid::hi(%this, %n) { return "kid" @ %n; }
echo(mlCall(MlObj));
function MlObj::hi(%this, %n) { return "own" @ %n; }
echo(mlCall(MlObj));
package MlPack { function MlKid::hi(%this, %n) { return "pack" @ %n; } }; activatePackage(MlPack);
echo(mlCall(MlObj));
deactivatePackage(MlPack);
echo(mlCall(MlObj));
MlObj.delete(); new ScriptObject(MlObj) { class = "MlOther"; };
echo(mlCall(MlObj));
MlObj.delete(); new ScriptObject(MlObj) { class = "MlBase"; };
