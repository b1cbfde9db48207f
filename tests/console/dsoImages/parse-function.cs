function Ns::f(%a, %b)
{
   for (%i = 0; %i < 3; %i++)
      if (%i == 1) continue; else break;
   switch$ (%a) { case "x" or "y": return %o.f[1]; default: %o.g = { 1, 2 }; }
   return new ClassX(n) { f = 2.25; new ClassY(); };
}
