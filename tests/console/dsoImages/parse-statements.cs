package Pk { function h() { Parent::h(); } };
datablock DataD(d) : p { a = -1; };
$h = $g ? !$g : ~$g; $Host::x += 0x1F;
while ($i) $i--;
