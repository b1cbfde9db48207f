// Files lying in the working folder when the host starts are read by any
// spelling, from where they lie on disk, even when their names were known
// in another case before (a function name, a class name).
function firstLine(%name)
{
   %file = new FileObject();
   %line = %file.openForRead(%name) ? %file.readLine() : "cannot open " @ %name;
   %file.delete();
   return %line;
}
echo(isFile("Echo") SPC isFile("echo") SPC isFile("FileObject.txt"));
echo(firstLine("Echo"));
echo(firstLine("ECHO"));
echo(firstLine("fileobject.txt"));
