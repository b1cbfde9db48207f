// Lines typed after the file (typed.in) run as console commands, one at a
// time, until quit; its value is the host's exit status.
$greeting = "hi";
echo("file ran");
