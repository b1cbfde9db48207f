// FileObject: writing, appending and reading lines.
function readAll(%name)
{
   %file = new FileObject();
   if (!%file.openForRead(%name))
      return "cannot open " @ %name;
   %out = "";
   %n = 0;
   while (!%file.isEOF())
   {
      %out = %out @ "[" @ %file.readLine() @ "]";
      %n++;
   }
   %out = %out SPC %n SPC "after end [" @ %file.readLine() @ "]";
   %file.delete();
   return %out;
}

$f = new FileObject();
echo("write " @ $f.openForWrite("out/lines.txt"));
$f.writeLine("alpha");
$f.writeLine("");
$f.writeLine("gamma delta");
$f.close();
echo("read " @ readAll("out/lines.txt"));

echo("append " @ $f.openForAppend("out/lines.txt"));
$f.writeLine("omega");
$f.close();
echo("read " @ readAll("out/lines.txt"));

echo("truncate " @ $f.openForWrite("out/lines.txt"));
$f.writeLine("only");
// Opening another file closes (and flushes) the first.
$f.openForWrite("out/other.txt");
$f.close();
echo("read " @ readAll("out/lines.txt"));

echo("missing " @ $f.openForRead("out/none.txt") SPC $f.isEOF() SPC "[" @ $f.readLine() @ "]");
$f.writeLine("nowhere");
echo("outside " @ $f.openForWrite("../escape.txt") SPC $f.openForWrite("/tmp/abs.txt"));
$f.delete();
