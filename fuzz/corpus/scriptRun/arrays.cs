function fill(%n) { for (%i = 0; %i < %n; %i++) $cell[%i] = %i * 3; }
fill(40);
echo($cell7 @ $cell[7] @ $CELL[7] @ $cell["7"] @ $cell["07"]);
$cell07 = "x"; $cell[7] = ""; $cell7 = "y";
deleteVariables("$cell3?");
function big() { %n = 1234566.5 + 0.5; $cell[%n] = "big"; %t = 0.1; $cell[%t] = "t"; $cell[-2] = "n"; $cell[1, 2] = "m"; }
big();
echo($cell["1.23457e+06"] @ $cell1234567 @ $cell["0.1"] @ $cell1_2 @ $cell[99999999999]);
