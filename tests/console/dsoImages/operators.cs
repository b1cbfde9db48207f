// Arithmetic, comparison and string operators with their conversions.
echo("add " @ 1 + 2 SPC 7 - 10 SPC 2 * 3.5 SPC 7 / 2 SPC 1 / 0);
echo("mod " @ 7 % 3 SPC -1 % 3 SPC 5 % 0);
echo("shift " @ 1 << 33 SPC 256 >> 4 SPC -1 >> 28);
echo("bits " @ (6 & 3) SPC (6 | 3) SPC (6 ^ 3) SPC ~0);
echo("logic " @ (1 && 0) SPC (1 || 0) SPC !0 SPC !5 SPC !"" SPC (0 && foo()));
echo("compare " @ (1 < 2) SPC (2 <= 1) SPC (3 == 3.0) SPC (3 != 3) SPC (2 > 1) SPC (1 >= 1));
echo("strings " @ ("abc" $= "ABC") SPC ("abc" !$= "ABC") SPC ("a" $= "b"));
echo("concat " @ "a" @ "b" SPC "c" TAB "d" NL "e");
echo("unsigned " @ -1 SPC (-1 & -1) + 0.5 SPC (1 - 2) * 1);
echo("numbers " @ "3.7" + 0 SPC "abc" + 1 SPC 0.1 SPC 1e3 SPC 0x10);
echo("ternary " @ (1 ? "yes" : "no") SPC (0 ? "yes" : "no"));
echo("negate " @ -(2 + 3) SPC - "4");
